// The About window's content: icon, name, tagline, version and build, the update button, links and the
// copyright line.
#pragma once

#include <QWidget>

#include <QUrl>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace fremo::app {
struct BundleInfo;
class Workspace;
}

namespace fremo::shell {

class AboutView : public QWidget {
    Q_OBJECT
public:
    // `version` and `build` are the bundle's texts, none when missing (then "0.0.1" and "1").
    AboutView(std::optional<QString> version, std::optional<QString> build, std::function<void()> checkForUpdates,
              std::function<void(const QUrl&)> openUrl, QWidget* parent = nullptr);

    QLabel* icon() const { return icon_; }
    QLabel* versionLine() const { return version_; }
    QPushButton* checkButton() const { return check_; }
    QList<QLabel*> links() const { return links_; }

private:
    QLabel* icon_;
    QLabel* version_;
    QPushButton* check_;
    QList<QLabel*> links_;
};

// The product's addresses behind the links.
namespace AboutLinks {
inline const char* webPage = "https://fremo.org";
inline const char* supportMail = "support@fremo.org";
inline const char* terms = "https://fremo.org/terms";
inline const char* acknowledgements = "https://fremo.org/terms#acknowledgements";
}  // namespace AboutLinks

}  // namespace fremo::shell
