// The one-line bar under the editor area: the script, its problems, the pictures folder with a summary of the
// pictures and the shots to shoot again, and the run-log toggle that counts failures not seen yet.
#pragma once

#include <QPushButton>
#include <QWidget>

#include <functional>
#include <utility>

class QLabel;
class QFrame;

namespace fremo::app {

class AppModel;

// A flat button showing a path with the home folder as "~", shortened in the middle to fit; its tooltip holds the
// whole path above what the button is for. A click reveals the path in the file manager, or its folder when the
// path no longer exists.
class PathButton final : public QPushButton {
    Q_OBJECT
public:
    PathButton(AppModel& model, const QString& symbol, const QString& help, QWidget* parent = nullptr);
    void setPath(const QString& path);
    const QString& path() const { return path_; }
    // The path with the home folder abbreviated to "~".
    static QString abbreviated(const QString& path, const QString& home);

    // The width at which the button shows the beginning of its path and its name (the last part), or all of a
    // shorter path.
    int shortWidth() const;
    // The width at which the button shows four characters of each end of its path, or all of a shorter one.
    int leastWidth() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The width at which the button shows `shown` beside its symbol, or its whole path where that is narrower.
    int widthShowing(const QString& shown) const;
    void reveal();
    void updateText();
    AppModel& model_;
    QString help_;
    QString path_;
    QString shown_;
};

// The widths two paths get in a row with `room` for both, each wanting its own width. Where both do not fit, the
// first, the open script, gets three fifths of the room, or its short width (its beginning and its name) where
// that is more, and more where the second wants less; the second keeps its least width all the same.
std::pair<int, int> sharedRoom(int room, int first, int second, int firstShort, int secondLeast);

class StatusBar final : public QWidget {
    Q_OBJECT
public:
    // `makeProblemsList` builds the list the problems popover shows.
    StatusBar(AppModel& model, std::function<QWidget*(QWidget*)> makeProblemsList, QWidget* parent = nullptr);

    // The summary of the pictures and the shots that changed since they were shot.
    QString summary() const;
    // The failures counted on the run-log toggle: the log's failures while unseen, else 0.
    int unseenFailures() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void toggleProblems();
    // Shares the room the bar's other items leave between the two paths, so that a long one does not take it all.
    void sharePathRoom();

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
