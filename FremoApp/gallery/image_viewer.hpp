// The picture viewer: a window of its own showing one picture of the save folder scaled to fit on a dark
// background. The arrows step through the list it was given (wrapping at both ends), a double click or Ctrl+Super+F
// toggles full screen, Escape leaves full screen or closes the window, and a round button shown while the pointer
// is over the picture reveals the file. There is at most one viewer at a time.
//
// The quick preview stands in for the desktop's quick-look panel: a small window of our own showing one picture
// of a list, which the arrows move through.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QToolButton;

namespace fremo::app {

class Workspace;

// The viewer's first content size: nine tenths of the screen's visible frame, at most 1100 by 800; 990 by 720
// without a screen.
QSize viewerContentSize(std::optional<QSizeF> visibleFrame);

// A path with the home folder written as "~".
QString abbreviatedPath(const QString& path);

class ImageViewerView final : public QWidget {
    Q_OBJECT
public:
    ImageViewerView(QStringList paths, int index, std::shared_ptr<Workspace> workspace);

    const QStringList& paths() const { return paths_; }
    int index() const { return index_; }
    bool hasImage() const { return !image_.isNull(); }
    // The title (the path, with the pixel size when it can be read) and the subtitle (the position).
    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }
    bool folderButtonShown() const;
    // How often the picture was read (stepping within a list of one reads nothing).
    int reads() const { return reads_; }

    void setIndex(int index);
    void toggleFullScreen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void reload();
    void setTitle();
    void placeFolderButton();
    // The neighbours of the shown picture are read ahead off the main thread, so stepping to them shows them at
    // once; a picture read ahead is used only while its file is unchanged.
    struct ReadAhead {
        QDateTime modified;
        qint64 size = -1;
        QImage image;
        QImage fitted;  // scaled to the picture area as it was when read
    };
    // The picture area in device pixels, and the shown picture scaled to it (made once per picture and size).
    QSize fittedSize() const;
    QImage fitted_;
    void readAhead();
    QHash<QString, ReadAhead> readAhead_;
    QSet<QString> reading_;

    QStringList paths_;
    int index_ = 0;
    bool hovering_ = false;
    QImage image_;
    QString title_, subtitle_;
    int reads_ = 0;
    std::shared_ptr<Workspace> workspace_;
    QToolButton* folder_;
    QLabel* deleted_;
};

class ImageViewer {
public:
    ImageViewer() = delete;
    // Opens a new viewer window on the picture at `index`, closing the one open. Does nothing for an empty list
    // or an index outside it.
    static void show(const QStringList& paths, int index, std::shared_ptr<Workspace> workspace);
    // The viewer window last opened, none when none was or it is gone.
    static ImageViewerView* window();
};

class QuickPreview final : public QWidget {
    Q_OBJECT
public:
    QuickPreview(QStringList paths, int index, std::function<void()> onClose, QWidget* parent = nullptr);
    int index() const { return index_; }
    const QStringList& paths() const { return paths_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void reload();
    QStringList paths_;
    int index_;
    QImage image_;
    std::function<void()> onClose_;
};

}  // namespace fremo::app
