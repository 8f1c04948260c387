// The welcome screen shown while no script is open: open, new, sample and the agent instructions, and beside
// them the recent scripts.
#pragma once

#include <QPushButton>
#include <QUrl>
#include <QWidget>

class QLabel;
class QToolButton;
class QMenu;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace fremo::app {

class AppModel;
class CommandSender;

// Confirms a copy of the agent instructions with "copied" for two seconds after each press.
class CopyAgentInstructionsButton final : public QPushButton {
    Q_OBJECT
public:
    explicit CopyAgentInstructionsButton(CommandSender& commands, QWidget* parent = nullptr);
    bool copied() const { return copied_; }
    static constexpr int resetMilliseconds = 2000;

private:
    void setCopied(bool copied);
    CommandSender& commands_;
    bool copied_ = false;
};

// One remembered script: its folder's name over its file name; the cross forgets it.
class RecentFileCard final : public QWidget {
    Q_OBJECT
public:
    RecentFileCard(const QUrl& url, std::function<void()> remove, std::function<void()> open,
                   std::function<void()> reveal, QWidget* parent = nullptr);
    const QUrl& url() const { return url_; }
    // The card's context menu (remove from the list, show in the file manager), for `parent`.
    QMenu* contextMenu(QWidget* parent);
    // The longest folder or file name the card takes in (a name of the file system is at most 255 bytes).
    static constexpr int longestName = 255;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QUrl url_;
    QToolButton* removeButton_ = nullptr;
    std::function<void()> remove_, open_, reveal_;
};

class RecentColumn final : public QWidget {
    Q_OBJECT
public:
    explicit RecentColumn(AppModel& model, QWidget* parent = nullptr);
    QList<RecentFileCard*> cards() const;

private:
    void rebuild();
    AppModel& model_;
    QVBoxLayout* cards_ = nullptr;
};

class NoFileView final : public QWidget {
    Q_OBJECT
public:
    NoFileView(AppModel& model, CommandSender& commands, QWidget* parent = nullptr);
    // The scale of the welcome column's spacings for an area of this height.
    static double scaleFor(double height);
    double scale() const { return scale_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyScale();
    void updateRecentColumn();

    AppModel& model_;
    double scale_ = 1;
    QScrollArea* welcome_ = nullptr;
    QList<std::pair<QSpacerItem*, int>> paddings_;  // the top paddings and their unscaled heights
    QWidget* recentDivider_ = nullptr;
    RecentColumn* recent_ = nullptr;
};

}  // namespace fremo::app
