#include "FremoApp/gallery/shot_buttons.hpp"

#include <QHBoxLayout>
#include <QToolButton>

#include "FremoApp/gallery/style.hpp"
#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/model/app_copy.hpp"

namespace fremo::app {

ShotButtons::ShotButtons(const ShotActions& actions, bool titled, bool small, QWidget* parent)
    : QWidget(parent), titled_(titled), small_(small) {
    setObjectName(QStringLiteral("shotButtons"));
    look::setBackground(this, look::Role::windowBackground, 0.85);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(8);
    const int iconSize = small ? 12 : 16;
    auto add = [&](const QString& key, const QString& text, const QString& symbol, const QString& help) {
        auto* button = symbolButton(key, text, symbol, this);
        button->setToolButtonStyle(titled ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        button->setIconSize(QSize(iconSize, iconSize));
        if (small) button->setFont(look::font(look::TextStyle::subheadline));
        setHelp(button, help);
        row->addWidget(button);
        return button;
    };
    auto* run = add(QStringLiteral("browser.run"), AppCopy::text("browser.run"), QStringLiteral("play.fill"),
                    AppCopy::text("browser.runThisShotHelp"));
    run->setEnabled(actions.canRun);
    connect(run, &QToolButton::clicked, this, [run = actions.run] {
        if (run) run();
    });
    auto* edit = add(QStringLiteral("browser.edit"), AppCopy::text("browser.edit"), QStringLiteral("pencil"),
                     AppCopy::text("browser.editShotHelp"));
    connect(edit, &QToolButton::clicked, this, [edit = actions.edit] {
        if (edit) edit();
    });
    for (const auto& view : actions.views) {
        auto* button = add(QStringLiteral("view.") + view.label,
                           titled ? view.label : AppCopy::Browser::viewPicture(view.label),
                           QStringLiteral("magnifyingglass"), AppCopy::Browser::viewPictureHelp(view.label));
        connect(button, &QToolButton::clicked, this, [action = view.action] {
            if (action) action();
        });
    }
    row->addStretch();
}

}  // namespace fremo::app
