// Small utility panels that float above other windows, for the pick tools' sheets: at most one open at a
// time and one per kind ("label", "area", "size"). Closing a panel ends the model's element picking.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace fremo::app {
class AppModel;
}

namespace fremo::shell {

class FloatingPanel : public QWidget {
    Q_OBJECT
public:
    using Content = std::function<QWidget*(std::function<void()> close)>;

    // Brings the open panel of `kind` to the front (ignoring `title` and `content`), or closes any other panel
    // and opens a new one for `kind`.
    static void show(const QString& kind, const QString& title, app::AppModel& model, const Content& content);
    // The open panel of a kind, null when none.
    static FloatingPanel* openPanel(const QString& kind);
    static QList<FloatingPanel*> openPanels();

    const QString& kind() const { return kind_; }
    QWidget* content() const { return content_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FloatingPanel(const QString& kind, app::AppModel& model);
    static QHash<QString, QPointer<FloatingPanel>>& table();

    app::AppModel& model_;
    QString kind_;
    QWidget* content_ = nullptr;
};

}  // namespace fremo::shell
