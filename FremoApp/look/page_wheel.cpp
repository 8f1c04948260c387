#include "FremoApp/look/page_wheel.hpp"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

namespace fremo::look {

namespace {

// The fields whose value the wheel turns. A scroll bar is the page's own and keeps the wheel.
bool turnsWithTheWheel(const QObject* object) {
    if (qobject_cast<const QScrollBar*>(object)) return false;
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object) ||
           qobject_cast<const QAbstractSlider*>(object);
}

// Whether the field lies in a scroll area, up to its window.
bool onAPageThatScrolls(const QWidget* field) {
    for (const QWidget* above = field->parentWidget(); above; above = above->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(above)) return true;
        if (above->isWindow()) break;
    }
    return false;
}

// Qt gives a field the focus as the wheel turns over it when its policy holds this bit, before anything else sees
// the wheel; without it a field still takes the focus from a click or Tab.
void leaveTheWheelNoFocus(QWidget* field) {
    constexpr int byWheel = Qt::WheelFocus & ~Qt::StrongFocus;
    field->setFocusPolicy(static_cast<Qt::FocusPolicy>(field->focusPolicy() & ~byWheel));
}

class PageWheel final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Polish && type != QEvent::Wheel) return false;
        if (!turnsWithTheWheel(watched)) return false;
        auto* field = static_cast<QWidget*>(watched);
        if (type == QEvent::Polish) {
            leaveTheWheelNoFocus(field);
            return false;
        }
        if (field->hasFocus() || !onAPageThatScrolls(field)) return false;
        // Left to the widgets under the field, the page's scroll area among them.
        event->ignore();
        return true;
    }
};

}  // namespace

void letTheWheelScrollPages(QApplication& application) {
    // The filter goes with the application it was installed in.
    static QPointer<PageWheel> installed;
    if (installed) return;
    installed = new PageWheel(&application);
    application.installEventFilter(installed);
    // Fields polished before are given their policy here; the others when they are polished.
    for (QWidget* widget : QApplication::allWidgets())
        if (turnsWithTheWheel(widget)) leaveTheWheelNoFocus(widget);
}

}  // namespace fremo::look
