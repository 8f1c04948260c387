#include "FremoApp/window/main/more_menu.hpp"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/window/main/commands.hpp"
#include "FremoApp/window/main/main_style.hpp"

namespace fremo::app {

MoreMenu::MoreMenu(AppModel& model, CommandSender& commands, QAction* sharedMarkAllUpToDate, QWidget* parent)
    : QToolButton(parent), model_(model), commands_(commands), shared_(sharedMarkAllUpToDate) {
    setObjectName(QStringLiteral("moreMenu"));
    setText(AppCopy::text("browser.more"));
    setIcon(ui::symbol(QStringLiteral("ellipsis.circle")));
    setToolTip(AppCopy::text("browser.more"));
    setPopupMode(QToolButton::InstantPopup);
    setMenu(new QMenu(this));
    // Without the menu's item, the shortcut lives outside the menu so that it works while the menu is closed; it
    // follows the item's state.
    if (!shared_) {
        markAllUpToDate_ = new QAction(this);
        markAllUpToDate_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
        markAllUpToDate_->setShortcutContext(Qt::WindowShortcut);
        connect(markAllUpToDate_, &QAction::triggered, this, [this] { commands_.send(Command::markAllUpToDate); });
        addAction(markAllUpToDate_);
    }
    // The menu is evaluated when it opens, so a folder created meanwhile enables its item.
    connect(menu(), &QMenu::aboutToShow, this, &MoreMenu::refresh);
    for (auto signal : {&AppModel::isRunningChanged, &AppModel::fingerprintsChanged, &AppModel::failuresChanged,
                        &AppModel::galleryChanged, &AppModel::shotNamesChanged, &AppModel::fileURLChanged,
                        &AppModel::saveFolderChanged})
        connect(&model_, signal, this, &MoreMenu::refresh);
    refresh();
}

void MoreMenu::refresh() {
    auto* items = menu();
    items->clear();
    const bool canMark = !model_.isRunning() && model_.hasChangedShots();
    if (markAllUpToDate_) markAllUpToDate_->setEnabled(canMark);

    auto* copy = items->addAction(ui::symbol(QStringLiteral("sparkles")), AppCopy::text("browser.copyAgentInstructions"));
    copy->setObjectName(QStringLiteral("copyAgentInstructions"));
    copy->setToolTip(AppCopy::text("browser.copyAgentInstructionsHelp"));
    connect(copy, &QAction::triggered, this, [this] { commands_.send(Command::copyAgentInstructions); });

    if (shared_) {
        items->addAction(shared_);
    } else {
        auto* mark = items->addAction(ui::symbol(QStringLiteral("checkmark.circle")),
                                      AppCopy::text("browser.markAllUpToDate"));
        mark->setObjectName(QStringLiteral("markAllUpToDate"));
        mark->setToolTip(AppCopy::text("browser.markAllUpToDateHelp"));
        mark->setShortcut(markAllUpToDate_->shortcut());
        mark->setShortcutContext(Qt::WidgetShortcut);  // the window-wide shortcut is the action above
        mark->setEnabled(canMark);
        connect(mark, &QAction::triggered, this, [this] { commands_.send(Command::markAllUpToDate); });
    }

    items->addSeparator();
    if (!model_.fileURL().isEmpty()) {
        const QString script = model_.fileURL().toLocalFile();
        auto* reveal = items->addAction(ui::symbol(QStringLiteral("doc.text")), AppCopy::text("browser.revealFremoFile"));
        reveal->setObjectName(QStringLiteral("revealFremoFile"));
        connect(reveal, &QAction::triggered, this, [this, script] { model_.services().workspace->reveal(script); });
    }
    if (!model_.saveFolder().isEmpty()) {
        const QString folder = model_.saveFolder().toLocalFile();
        auto* open = items->addAction(ui::symbol(QStringLiteral("folder")), AppCopy::text("browser.openPicturesFolder"));
        open->setObjectName(QStringLiteral("openPicturesFolder"));
        open->setEnabled(QFileInfo::exists(folder));
        // Only a folder is ever opened: a file standing where the folder should be is shown in the file
        // manager instead of being run by whatever program claims it.
        connect(open, &QAction::triggered, this, [this, folder] {
            if (QFileInfo(folder).isDir())
                model_.services().workspace->open(QUrl::fromLocalFile(folder));
            else
                model_.services().workspace->reveal(folder);
        });
    }
    items->addSeparator();
    auto* close = items->addAction(ui::symbol(QStringLiteral("xmark.circle")), AppCopy::text("browser.closeFile"));
    close->setObjectName(QStringLiteral("closeFile"));
    close->setToolTip(AppCopy::text("browser.closeFileHelp"));
    connect(close, &QAction::triggered, this, [this] { commands_.send(Command::closeFile); });
}

CloseProjectButton::CloseProjectButton(CommandSender& commands, QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("closeProject"));
    setText(AppCopy::text("browser.close"));
    setIcon(ui::symbol(QStringLiteral("xmark.circle")));
    setToolTip(AppCopy::text("browser.closeHelp"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(this, &QToolButton::clicked, this, [&commands] { commands.send(Command::closeFile); });
}

}  // namespace fremo::app
