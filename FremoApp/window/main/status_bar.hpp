// The one-line bar under the editor area: the script, its problems, the pictures folder with a summary of the
// pictures and the shots to shoot again, and the run-log toggle that counts failures not seen yet.
#pragma once

#include <QPushButton>
#include <QWidget>

#include <functional>

class QLabel;
class QFrame;

namespace fremo::app {

class AppModel;

// A flat button showing a path with the home folder as "~", shortened in the middle to fit. A click reveals
// the path in the file manager, or its folder when the path no longer exists.
class PathButton final : public QPushButton {
    Q_OBJECT
public:
    PathButton(AppModel& model, const QString& symbol, const QString& help, QWidget* parent = nullptr);
    void setPath(const QString& path);
    const QString& path() const { return path_; }
    // The path with the home folder abbreviated to "~".
    static QString abbreviated(const QString& path, const QString& home);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void reveal();
    void updateText();
    AppModel& model_;
    QString path_;
    QString shown_;
};

class StatusBar final : public QWidget {
    Q_OBJECT
public:
    // `makeProblemsList` builds the list the problems popover shows.
    StatusBar(AppModel& model, std::function<QWidget*(QWidget*)> makeProblemsList, QWidget* parent = nullptr);

    // The summary of the pictures and the shots that changed since they were shot.
    QString summary() const;
    // The failures counted on the run-log toggle: the log's failures while unseen, else 0.
    int unseenFailures() const;

private:
    void refresh();
    void toggleProblems();

    AppModel& model_;
    std::function<QWidget*(QWidget*)> makeProblemsList_;
    PathButton* script_ = nullptr;
    QPushButton* problems_ = nullptr;
    PathButton* saveFolder_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* runLogToggle_ = nullptr;
    QWidget* problemsPopover_ = nullptr;
};

}  // namespace fremo::app
