// The floating pick panel: a small window above the others that hosts one pick sheet. At most one is open; closing
// it by any road ends the model's pick launch, so no target application is left running.
#pragma once

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace fremo::app {
class AppModel;
}

namespace fremo::app::pick {

// What a host gives a sheet: an action that closes the panel around it. Called after the panel has gone it does
// nothing.
using CloseAction = std::function<void()>;
// Builds the view a panel hosts, given the panel's close action.
using PanelContent = std::function<QWidget*(CloseAction close)>;

class FloatingPanel final : public QWidget {
public:
    // Opens the panel of `kind` ("label", "size" or "area") with the view `content` builds. When that kind is
    // already open it is only brought forward (its view is kept); any other open panel is closed first.
    static void show(const QString& kind, const QString& title, AppModel& model, const PanelContent& content);

    // The panels open now, by kind.
    static QMap<QString, QPointer<FloatingPanel>> open();

    const QString& kind() const { return kind_; }
    QWidget* content() const { return content_; }

    ~FloatingPanel() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    FloatingPanel(const QString& kind, const QString& title, AppModel& model);
    void windowWillClose();

    QString kind_;
    QPointer<AppModel> model_;
    QWidget* content_ = nullptr;
    bool ended_ = false;
    bool forwarding_ = false;
};

}  // namespace fremo::app::pick
