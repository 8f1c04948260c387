// The main window's content: the main view with the views of every room in their places.
#include "FremoApp/window/main_view.hpp"

#include <QAction>
#include <QMainWindow>
#include <QToolBar>

#include "FremoApp/gallery/gallery_views.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/emergency_break.hpp"
#include "FremoApp/visual/visual_editors.hpp"
#include "FremoApp/window/main/commands.hpp"
#include "FremoApp/window/main/content_view.hpp"
#include "FremoApp/window/problems.hpp"
#include "FremoApp/window/shots_sidebar.hpp"
#include "FremoApp/window/source/editor_view.hpp"
#include "FremoApp/window/source/grammar_reference.hpp"
#include "FremoApp/window/visual_editor.hpp"

namespace fremo::window {

namespace {

// Hands the views' commands to the shell, which carries them out as the main menu does.
class ShellCommandSender final : public QObject, public app::CommandSender {
public:
    ShellCommandSender(ShellCommands commands, QObject* parent) : QObject(parent), commands_(std::move(commands)) {}
    void send(const QString& command) override {
        const std::pair<const QString&, const std::function<void()>&> routes[] = {
            {app::Command::openDocument, commands_.openDocument},
            {app::Command::newDocument, commands_.newDocument},
            {app::Command::openSample, commands_.openSample},
            {app::Command::copyAgentInstructions, commands_.copyAgentInstructions},
            {app::Command::markAllUpToDate, commands_.markAllUpToDate},
            {app::Command::closeFile, commands_.closeFile},
        };
        for (const auto& [name, action] : routes)
            if (name == command && action) action();
    }

private:
    ShellCommands commands_;
};

}  // namespace

QWidget* makeMainView(app::AppModel& model, const ShellCommands& commands, QWidget* parent) {
    // The visual host makes the card editors of the visual room, whose path fields choose with the shell's chooser.
    const app::visual::VisualHooks hooks{commands.choosePath, {}};
    app::setVisualEditorFactories({
        [hooks](app::AppModel& m, QWidget* p) { return app::visual::makeSetupEditor(m, p, hooks); },
        [hooks](app::AppModel& m, const QString& shot, QWidget* p) {
            return app::visual::makeShotEditor(m, shot, p, hooks);
        },
    });

    app::MainViewParts parts;
    parts.sidebar = [](app::AppModel& m, QWidget* p) -> QWidget* { return new app::ShotsSidebar(m, p); };
    parts.sourceEditor = [](app::AppModel& m, QWidget* p) -> QWidget* { return new app::EditorView(m, p); };
    parts.visualEditor = [](app::AppModel& m, QWidget* p) -> QWidget* { return new app::VisualEditor(m, p); };
    parts.gallery = [](app::AppModel& m, QWidget* p) { return app::makeGalleryView(m, p); };
    parts.preview = [](app::AppModel& m, QWidget* p) { return app::makePreviewPanel(m, p); };
    parts.problemsList = [](app::AppModel& m, QWidget* p) -> QWidget* { return new app::ProblemsList(m, p); };
    parts.grammarReferenceButton = [](app::AppModel& m, QWidget* p) -> QWidget* {
        return new app::GrammarReferenceButton(m, p);
    };
    parts.markAllUpToDateAction = commands.markAllUpToDateAction;
    parts.onboardingShown = commands.onboardingShown;
    parts.emergencyBreakText = [&model] {
        return app::GlobalShortcut::emergencyBreak(*model.services().defaults).displayString;
    };

    auto* sender = new ShellCommandSender(commands, nullptr);
    auto* view = new app::ContentView(model, *sender, std::move(parts), parent);
    sender->setParent(view);
    if (auto* window = qobject_cast<QMainWindow*>(parent)) window->addToolBar(Qt::TopToolBarArea, view->toolbar());
    return view;
}

}  // namespace fremo::window
