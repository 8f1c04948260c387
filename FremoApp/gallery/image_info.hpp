// Picture information shared by the gallery, the preview panel, the picture viewer and the window-size fields:
// a picture file's pixel size read from its header, the hint that tells what a window size comes to in pixels on
// the screen the window is on, and the bar listing the last run's notices.
#pragma once

#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

#include "FremoApp/look/card_shape.hpp"

class QScreen;
#include <QWindow>

namespace fremo::app {

// The pixel width and height of a picture file, read from its header without decoding it; none when the file
// is missing, is no picture or does not tell its size.
std::optional<QSizeF> pixelSize(const QString& path);

// What the size hint shows for a window size on a screen with that visible frame and scale.
struct SizeHintContent {
    bool tooSmall = false;
    int pixelWidth = 0, pixelHeight = 0;
    int scale = 0;  // the scale cut to a whole number, for the help text
};
SizeHintContent sizeHintContent(QSizeF size, QSizeF visible, double scale);

// The short text after a window size's fields: its size in pixels on the screen the window is on, or a warning
// that the screen is too small for it. It follows moves of its window to another screen and changes of the
// screens while it is shown.
class SizeHint final : public QWidget {
    Q_OBJECT
public:
    explicit SizeHint(QSizeF size, QWidget* parent = nullptr);
    void setSize(QSizeF size);
    QSizeF size() const { return size_; }
    // The text and help shown now (empty without any screen).
    QString text() const;
    QString help() const { return toolTip(); }
    bool warns() const { return warns_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void update();
    void follow();
    QScreen* screenShown() const;

    QSizeF size_;
    bool warns_ = false;
    QLabel* icon_;
    QLabel* label_;
    QPointer<QWindow> window_;
    std::vector<QMetaObject::Connection> screenConnections_;
};

// The notices of the last run, one row each, on a light blue card.
class NoticesBar final : public look::CardFrame {
    Q_OBJECT
public:
    explicit NoticesBar(const QStringList& notices, QWidget* parent = nullptr);
    // The rows' texts, as shown.
    QStringList shownTexts() const;
};

// A notice as the bar shows it: its first character in upper case, the rest unchanged.
QString noticeText(const QString& notice);

}  // namespace fremo::app
