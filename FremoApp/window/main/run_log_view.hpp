// The run log panel: the lines of the current or last run, each marked as a failure, a written picture or a
// plain message, under a header with the running state and a copy button.
#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace fremo::app {

class RunLogView final : public QWidget {
    Q_OBJECT
public:
    enum class LineKind { failure, pictureWritten, plain };
    static LineKind kindOf(const QString& line);

    explicit RunLogView(QWidget* parent = nullptr);
    // Shows these lines; the newest is scrolled into view whenever the count changes.
    void setLines(const QStringList& lines);
    void setRunning(bool running);

    // Lines of any length are kept, but a row never lays out more than this many characters: a runaway message
    // must not make the panel unusable.
    static constexpr int longestShownLine = 2000;

    // The text the copy button puts on the clipboard.
    static QString joined(const QStringList& lines);

private:
    void copyLog();
    void rebuildRows(int from);

    QStringList lines_;
    bool running_ = false;
    QLabel* statusDot_ = nullptr;
    QLabel* statusText_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    // The log shows its end, and keeps showing it as rows are added and laid out.
    bool followsEnd_ = true;
    QWidget* rowsHost_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QLabel* placeholder_ = nullptr;
};

}  // namespace fremo::app
