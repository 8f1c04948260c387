// Starting the crash and error reporting client, and the two filters that keep the user's home folder out of
// what it sends. The client is started only when the bundle names an endpoint.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fremo::shell {

struct Breadcrumb {
    QString message;
    QString category;
    QVariantMap data;
};

struct CrashException {
    std::optional<QString> value;
    QString type;
    std::vector<QString> framePaths;
};

struct CrashEvent {
    // The message's formatted text, and the parameters it was formatted from (dropped by the filter).
    std::optional<QString> message;
    QStringList messageParameters;
    std::vector<CrashException> exceptions;
    QVariantMap tags;
    QVariantMap extra;
};

struct CrashReportOptions {
    QString endpoint;
    bool sendPersonalData = false;
    // Both filters keep every item (they never drop one); they only clean it.
    std::function<Breadcrumb(Breadcrumb)> beforeBreadcrumb;
    std::function<CrashEvent(CrashEvent)> beforeSend;
};

// The reporting client; none ships with the program, so the endpoint is the only thing that could start one.
class CrashReportClient {
public:
    virtual ~CrashReportClient() = default;
    virtual void start(const CrashReportOptions& options) = 0;
};

// `text` with the home folder written as "~" wherever it stands as a whole path: followed by "/" or by a
// character that cannot continue a folder name. A home of "/" or an empty one changes nothing.
QString replacingHome(const QString& text, const QString& home);
// Every text in a value, however deeply nested in lists and maps, cleaned; other values left alone.
QVariant replacingHome(const QVariant& value, const QString& home);

Breadcrumb cleanBreadcrumb(Breadcrumb breadcrumb, const QString& home);
CrashEvent cleanEvent(CrashEvent event, const QString& home);

// Starts the client when `endpoint` is a non-empty text; returns whether it did. The filters read the home
// folder each time they run.
bool startCrashReportingIfConfigured(const std::optional<QString>& endpoint, CrashReportClient* client,
                                     std::function<QString()> homeFolder);

}  // namespace fremo::shell
