// The mouse wheel turned over a point of a window, as the window gets it from the desktop: to the widget under the
// point and marked as coming from the user, so that Qt gives that widget the focus by its policy and hands the wheel
// on to the widgets under it when it leaves it.
#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace fremo::app {

// `notches` down, or up when negative; what the widget under the point did with the wheel.
inline bool turnWheel(QWidget& window, QPoint at, int notches) {
    QWidget* under = window.childAt(at);
    if (!under) under = &window;
    const QPoint local = under->mapFrom(&window, at);
    QWheelEvent wheel(local, under->mapToGlobal(local), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(under, &wheel);
    return wheel.isAccepted();
}

// Over the middle of a widget.
inline bool turnWheelOver(QWidget& widget, int notches) {
    QWidget& window = *widget.window();
    return turnWheel(window, widget.mapTo(&window, widget.rect().center()), notches);
}

}  // namespace fremo::app
