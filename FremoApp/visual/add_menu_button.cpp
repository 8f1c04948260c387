#include "FremoApp/visual/add_menu_button.hpp"

#include <QHBoxLayout>
#include <QMenu>
#include <QTimer>

#include "FremoApp/visual/visual_copy.hpp"

namespace fremo::app::visual {

AddMenuButton::AddMenuButton(const char* titleKey, std::vector<StepKind> kinds, std::function<void(StepKind)> add,
                             QWidget* parent)
    : DashedFrame(parent), add_(std::move(add)) {
    setObjectName(QString::fromLatin1(titleKey));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 14, 0, 14);
    button_ = new QToolButton(this);
    button_->setObjectName(QString::fromLatin1(titleKey));
    button_->setText(text(titleKey));
    setSymbol(button_, QStringLiteral("plus"));
    button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button_->setAutoRaise(true);
    button_->setPopupMode(QToolButton::InstantPopup);
    button_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    QFont font = button_->font();
    font.setWeight(QFont::Medium);
    button_->setFont(font);
    menu_ = new QMenu(button_);
    button_->setMenu(menu_);
    row->addStretch(1);
    row->addWidget(button_);
    row->addStretch(1);
    setKinds(std::move(kinds));
}

void AddMenuButton::setKinds(std::vector<StepKind> kinds) {
    if (kinds == kinds_ && !menu_->actions().isEmpty()) return;
    kinds_ = std::move(kinds);
    // An action may be the one whose trigger led here: take the old ones away later.
    for (QAction* old : menu_->actions()) {
        menu_->removeAction(old);
        old->deleteLater();
    }
    for (const StepKind kind : kinds_) {
        QAction* action = menu_->addAction(symbolIcon(symbol(kind)), title(kind));
        action->setData(static_cast<int>(kind));
        action->setProperty("symbol", symbol(kind));
        // The owner writes the script and may redraw this menu; let the menu close first.
        connect(action, &QAction::triggered, this, [this, kind] {
            if (add_) add_(kind);
        });
    }
}

}  // namespace fremo::app::visual
