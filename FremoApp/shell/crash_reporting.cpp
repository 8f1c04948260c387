#include "FremoApp/shell/crash_reporting.hpp"

#include <QVariantList>

namespace fremo::shell {

namespace {

bool continuesName(QChar c) {
    // A path component goes on while letters, digits and the usual name characters follow.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.');
}

}  // namespace

QString replacingHome(const QString& text, const QString& homeIn) {
    QString home = homeIn;
    while (home.size() > 1 && home.endsWith(QLatin1Char('/'))) home.chop(1);
    if (home.isEmpty() || home == QLatin1String("/")) return text;
    QString result;
    result.reserve(text.size());
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(home, from);
        if (at < 0) break;
        const qsizetype end = at + home.size();
        const bool wholeAtEnd = end == text.size() || !continuesName(text.at(end));
        // "/home/al" must not turn "/home/alice" into "~ice"; nor may "x/home/al" lose its start.
        const bool wholeAtStart = at == 0 || !continuesName(text.at(at - 1));
        result += QStringView(text).mid(from, at - from);
        if (wholeAtEnd && wholeAtStart) {
            result += QLatin1Char('~');
        } else {
            result += home;
        }
        from = end;
    }
    result += QStringView(text).mid(from);
    return result;
}

QVariant replacingHome(const QVariant& value, const QString& home) {
    switch (value.typeId()) {
    case QMetaType::QString: return replacingHome(value.toString(), home);
    case QMetaType::QStringList: {
        QStringList list = value.toStringList();
        for (auto& item : list) item = replacingHome(item, home);
        return list;
    }
    case QMetaType::QVariantList: {
        QVariantList list = value.toList();
        for (auto& item : list) item = replacingHome(item, home);
        return list;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) it.value() = replacingHome(it.value(), home);
        return map;
    }
    default: return value;
    }
}

Breadcrumb cleanBreadcrumb(Breadcrumb breadcrumb, const QString& home) {
    breadcrumb.message = replacingHome(breadcrumb.message, home);
    breadcrumb.category = replacingHome(breadcrumb.category, home);
    breadcrumb.data = replacingHome(QVariant(breadcrumb.data), home).toMap();
    return breadcrumb;
}

CrashEvent cleanEvent(CrashEvent event, const QString& home) {
    if (event.message) {
        // A new message with only the formatted text: the parameters could carry the path in pieces.
        event.message = replacingHome(*event.message, home);
        event.messageParameters.clear();
    }
    for (auto& exception : event.exceptions) {
        if (exception.value) exception.value = replacingHome(*exception.value, home);
        exception.type = replacingHome(exception.type, home);
        for (auto& path : exception.framePaths) path = replacingHome(path, home);
    }
    event.tags = replacingHome(QVariant(event.tags), home).toMap();
    event.extra = replacingHome(QVariant(event.extra), home).toMap();
    return event;
}

bool startCrashReportingIfConfigured(const std::optional<QString>& endpoint, CrashReportClient* client,
                                     std::function<QString()> homeFolder) {
    if (!endpoint || endpoint->isEmpty() || !client) return false;
    CrashReportOptions options;
    options.endpoint = *endpoint;
    options.sendPersonalData = false;
    options.beforeBreadcrumb = [homeFolder](Breadcrumb b) { return cleanBreadcrumb(std::move(b), homeFolder()); };
    options.beforeSend = [homeFolder](CrashEvent e) { return cleanEvent(std::move(e), homeFolder()); };
    client->start(options);
    return true;
}

}  // namespace fremo::shell
