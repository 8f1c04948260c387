#include "FremoApp/look/default_button.hpp"

#include <QAbstractButton>
#include <QShortcut>

#include "FremoApp/look/card_shape.hpp"

namespace fremo::look {

void makeDefaultButton(QAbstractButton* button) {
    glassProminentButtonStyle(button);
    button->setProperty("fremoDefault", true);
    // Shortcuts of the button's window: they are live only while the button is shown and enabled.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), button);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled()) button->click();
        });
    }
}

bool isDefaultButton(const QAbstractButton* button) { return button->property("fremoDefault").toBool(); }

}  // namespace fremo::look
