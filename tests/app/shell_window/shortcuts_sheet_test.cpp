// Every key the shortcuts sheet lists does what its row says: the sheet's own rows are read, each key cap is
// pressed as this desktop names it, and the row's effect is checked in the shell hosting the real main view.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QSlider>
#include <QTest>

#include <functional>
#include <map>

#include "FremoApp/gallery/gallery_view.hpp"
#include "FremoApp/gallery/image_viewer.hpp"
#include "FremoApp/shell/main_window.hpp"
#include "FremoApp/shell/settings_window.hpp"
#include "FremoApp/window/main/content_view.hpp"
#include "FremoApp/window/main/run_controls.hpp"
#include "FremoApp/window/main/shortcuts_view.hpp"
#include "FremoApp/window/shots_sidebar.hpp"
#include "FremoApp/window/source/grammar_reference.hpp"
#include "tests/app/shell/shell_fixture.hpp"

using namespace fremo;
using namespace fremo::shell;
using namespace fremo::shell::testing;

namespace {

// A key cap as the sheet shows it ("Ctrl+Super+S", "Ctrl++", "Esc", "←") as the key and modifiers a user presses.
QKeyCombination pressedKey(const QString& shown) {
    static const std::map<QString, Qt::Key> arrows = {
        {QStringLiteral("←"), Qt::Key_Left}, {QStringLiteral("→"), Qt::Key_Right},
        {QStringLiteral("↑"), Qt::Key_Up},   {QStringLiteral("↓"), Qt::Key_Down}};
    if (auto arrow = arrows.find(shown); arrow != arrows.end()) return QKeyCombination(arrow->second);
    if (shown == QStringLiteral("?")) return QKeyCombination(Qt::Key_Question);
    Qt::KeyboardModifiers modifiers;
    QString rest = shown;
    for (const auto& [name, modifier] : {std::pair{QStringLiteral("Ctrl+"), Qt::ControlModifier},
                                         std::pair{QStringLiteral("Alt+"), Qt::AltModifier},
                                         std::pair{QStringLiteral("Shift+"), Qt::ShiftModifier},
                                         std::pair{QStringLiteral("Super+"), Qt::MetaModifier}}) {
        if (rest.startsWith(name) && rest.size() > name.size()) {
            modifiers |= modifier;
            rest.remove(0, name.size());
        }
    }
    const QKeySequence key = QKeySequence::fromString(rest, QKeySequence::PortableText);
    EXPECT_EQ(key.count(), 1) << shown.toStdString();
    return QKeyCombination(modifiers, key.count() == 1 ? key[0].key() : Qt::Key_unknown);
}

}  // namespace

using ShortcutsSheet = ShellFixture;

TEST_F(ShortcutsSheet, EveryKeyItListsDoesWhatItsRowSays) {
    for (const char* key : {"suppressHandsOffWarning", "suppressCleanDesktopWarning", "suppressDarkMacWarning"})
        preferences->domains["org.fremo.Fremo"][key] = plat::PlistValue(true);
    QDir(home.path()).mkpath(QStringLiteral("Demo.app"));
    QDir(home.path()).mkpath(QStringLiteral("screenshots"));
    for (const char* name : {"intro-light", "intro-dark", "outro-light", "outro-dark"}) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::gray);
        ASSERT_TRUE(image.save(QDir(home.path()).filePath(QStringLiteral("screenshots/%1.png").arg(name))));
    }
    const QString script =
        write("s.fremo", "app Demo.app\n\nshot intro\ncapture window\n\nshot outro\ncapture window\n");
    rememberOpenFile(script);
    engine->latch = latch;
    launch();
    ASSERT_TRUE(app::drainUntil([&] { return !model().isChecking() && !model().gallery().pictures.empty(); }));
    ASSERT_TRUE(app::refreshedGallery(model()));
    MainWindow* window = delegate->window();
    auto* content = window->findChild<app::ContentView*>();
    ASSERT_NE(content, nullptr);
    const auto activate = [&] {
        QApplication::setActiveWindow(window);
        settle();
    };
    activate();
    QWidget* target = window;
    const auto press = [&](const QString& cap) {
        // The main window has the keys, as it has when the user types there: a popup closed a moment ago or a
        // window that went away hands the activation back only later.
        if (target == window) {
            ASSERT_TRUE(app::drainUntil([&] {
                if (QApplication::activeWindow() != window) QApplication::setActiveWindow(window);
                return QApplication::activeWindow() == window && !QApplication::activePopupWidget();
            }));
        }
        const QKeyCombination key = pressedKey(app::ShortcutsView::shownCap(cap));
        QTest::keyClick(target->windowHandle(), key.key(), key.keyboardModifiers());
        settle();
    };
    const auto selectShot = [&](const QString& name) {
        model().setMode(app::EditorMode::visual);
        model().setSelection(app::Selection::shot(name));
        settle();
    };
    // A key that shows or hides a part: pressed twice, the part is back as it was.
    const auto togglesTwice = [&](const QString& cap, const std::function<bool()>& shown) {
        const bool before = shown();
        press(cap);
        EXPECT_NE(shown(), before);
        press(cap);
        EXPECT_EQ(shown(), before);
    };
    const QString picture = QDir(home.path()).filePath(QStringLiteral("screenshots/%1.png"));
    app::GalleryView* gallery = nullptr;
    const auto showGallery = [&] {
        target = window;
        activate();
        QTest::keyClick(window->windowHandle(), Qt::Key_3, Qt::ControlModifier);
        gallery = window->findChild<app::GalleryView*>();
        ASSERT_NE(gallery, nullptr);
        ASSERT_TRUE(app::drainUntil([&] { return gallery->grid()->hasFocus(); }));
    };

    // What each row's keys do, by the row's label; the keys come in the order the row lists them.
    using Check = std::function<void(const QStringList& keys)>;
    const std::map<QString, Check> checks = {
        {"shell.shortcuts.newFile",
         [&](const QStringList& keys) {
             const auto asked = dialogs->asked.size();
             press(keys[0]);
             ASSERT_EQ(dialogs->asked.size(), asked + 1);
             EXPECT_TRUE(dialogs->asked.back().startsWith(QStringLiteral("save:")));
         }},
        {"shell.shortcuts.open",
         [&](const QStringList& keys) {
             dialogs->answers = {script};
             press(keys[0]);
             EXPECT_EQ(dialogs->asked.back(), QStringLiteral("open"));
             EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(script));
         }},
        {"shell.shortcuts.close",
         [&](const QStringList& keys) {
             press(keys[0]);
             EXPECT_TRUE(model().fileURL().isEmpty());
             dialogs->answers = {script};
             QTest::keyClick(window->windowHandle(), Qt::Key_O, Qt::ControlModifier);
             ASSERT_TRUE(app::drainUntil([&] { return !model().isChecking() && model().shotNames().size() == 2; }));
             ASSERT_TRUE(app::refreshedGallery(model()));
         }},
        {"shell.shortcuts.undoRedo",
         [&](const QStringList& keys) {
             const QString before = model().text();
             model().addShot();
             const QString after = model().text();
             ASSERT_NE(after, before);
             press(keys[0]);
             EXPECT_EQ(model().text(), before);
             press(keys[1]);
             EXPECT_EQ(model().text(), after);
             press(keys[0]);
             ASSERT_EQ(model().text(), before);
         }},
        {"shell.shortcuts.settings",
         [&](const QStringList& keys) {
             press(keys[0]);
             ASSERT_NE(delegate->settingsWindow(), nullptr);
             EXPECT_TRUE(delegate->settingsWindow()->isVisible());
             delegate->settingsWindow()->close();
             activate();
         }},
        {"shell.shortcuts.modes",
         [&](const QStringList& keys) {
             const app::EditorMode modes[] = {app::EditorMode::visual, app::EditorMode::source, app::EditorMode::gallery};
             for (int i : {2, 1, 0}) {
                 press(keys[i]);
                 EXPECT_EQ(model().mode(), modes[i]) << keys[i].toStdString();
             }
         }},
        {"shell.shortcuts.sidebar",
         [&](const QStringList& keys) { togglesTwice(keys[0], [&] { return content->sidebarShown(); }); }},
        {"shell.shortcuts.preview",
         [&](const QStringList& keys) { togglesTwice(keys[0], [&] { return content->showPreview(); }); }},
        {"shell.shortcuts.lightDark",
         [&](const QStringList& keys) {
             selectShot(QStringLiteral("intro"));
             model().setPreviewVariant(QStringLiteral("light"));
             press(keys[0]);
             EXPECT_EQ(model().previewVariant(), QStringLiteral("dark"));
             press(keys[1]);
             EXPECT_EQ(model().previewVariant(), QStringLiteral("light"));
         }},
        {"shell.shortcuts.reference",
         [&](const QStringList& keys) {
             model().setMode(app::EditorMode::source);
             settle();
             auto* button = window->findChild<app::GrammarReferenceButton*>();
             ASSERT_NE(button, nullptr);
             press(keys[0]);
             EXPECT_TRUE(app::drainUntil([&] { return button->isShowing() && button->popover(); }));
             ASSERT_NE(button->popover(), nullptr);
             button->popover()->close();
             EXPECT_TRUE(app::drainUntil([&] { return !QApplication::activePopupWidget(); }));
             model().setMode(app::EditorMode::visual);
             activate();
         }},
        {"shell.shortcuts.thisList",
         [&](const QStringList& keys) {
             selectShot(QStringLiteral("intro"));
             window->findChild<app::ShotsSidebar*>()->list()->setFocus();
             press(keys[0]);
             EXPECT_TRUE(model().showingShortcuts());
             model().setShowingShortcuts(false);
             activate();
         }},
        {"shell.shortcuts.run.run",
         [&](const QStringList& keys) {
             model().setSelection(app::Selection::setup());
             settle();
             auto* run = window->findChild<QWidget*>(QStringLiteral("runButton"));
             ASSERT_NE(run, nullptr);
             ASSERT_TRUE(run->isEnabled());
             press(keys[0]);
             EXPECT_TRUE(app::drainUntil([&] { return model().isRunning(); }));
         }},
        {"shell.shortcuts.stop",
         [&](const QStringList& keys) {
             ASSERT_TRUE(model().isRunning());
             press(keys[0]);
             EXPECT_TRUE(runEnds());
         }},
        // A key of the whole desktop, grabbed on the display (pressed for real on the test desktop): the cap is the
        // combination the break holds, and the break stops a run.
        {"shell.shortcuts.stopAnywhere",
         [&](const QStringList& keys) {
             ASSERT_NE(emergencyBreak, nullptr);
             EXPECT_EQ(keys[0], emergencyBreak->shortcut().displayString);
             latch = std::make_shared<app::Latch>();
             engine->latch = latch;
             model().run(std::nullopt);
             ASSERT_TRUE(model().isRunning());
             breakTrigger();
             EXPECT_TRUE(runEnds());
         }},
        {"shell.shortcuts.runSettings",
         [&](const QStringList& keys) {
             auto* controls = window->findChild<app::RunControls*>();
             ASSERT_NE(controls, nullptr);
             press(keys[0]);
             EXPECT_TRUE(app::drainUntil([&] { return controls->showingOptions(); }));
             // The popover has the keys now; Escape dismisses it.
             if (QWidget* popover = QApplication::activePopupWidget()) QTest::keyClick(popover, Qt::Key_Escape);
             EXPECT_TRUE(app::drainUntil([&] { return !controls->showingOptions() && !QApplication::activePopupWidget(); }));
             activate();
         }},
        {"shell.shortcuts.newShot",
         [&](const QStringList& keys) {
             const auto shots = model().shotNames().size();
             selectShot(QStringLiteral("intro"));
             window->findChild<app::ShotsSidebar*>()->list()->setFocus();
             press(keys[0]);
             ASSERT_TRUE(app::drainUntil([&] { return model().shotNames().size() == shots + 1; }, 20000));
             QTest::keyClick(window->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
             ASSERT_TRUE(app::drainUntil([&] { return model().shotNames().size() == shots; }, 20000));
         }},
        {"shell.shortcuts.deleteShot",
         [&](const QStringList& keys) {
             selectShot(QStringLiteral("outro"));
             window->findChild<app::ShotsSidebar*>()->list()->setFocus();
             fakes.alerts->answers.push_back({false, false});
             const auto asked = fakes.alerts->shown.size();
             press(keys[0]);
             EXPECT_TRUE(app::drainUntil([&] { return fakes.alerts->shown.size() == asked + 1; }));
             EXPECT_EQ(model().shotNames().size(), 2);
         }},
        {"shell.shortcuts.markAllUpToDate",
         [&](const QStringList& keys) {
             app::ModelTestAccess::setFingerprints(model(), {{QStringLiteral("intro"), QStringLiteral("older")},
                                                             {QStringLiteral("outro"), QStringLiteral("older")}});
             emit model().fingerprintsChanged();
             ASSERT_TRUE(model().hasChangedShots());
             press(keys[0]);
             EXPECT_TRUE(app::drainUntil([&] { return !model().hasChangedShots(); }));
         }},
        {"shell.shortcuts.move",
         [&](const QStringList& keys) {
             showGallery();
             const QStringList arrows = keys[0].split(u' ');
             ASSERT_EQ(arrows.size(), 4);
             // The gallery starts at the selected shot's first picture (the second shot's, here): up to the first.
             if (gallery->current() == picture.arg("outro-light")) press(arrows[2]);
             ASSERT_EQ(gallery->current(), picture.arg("intro-light"));
             for (const auto& [arrow, current] : {std::pair{1, "intro-dark"}, std::pair{3, "outro-dark"},
                                                  std::pair{0, "outro-light"}, std::pair{2, "intro-light"}}) {
                 press(arrows[arrow]);
                 EXPECT_EQ(gallery->current(), picture.arg(current)) << arrows[arrow].toStdString();
             }
         }},
        {"shell.shortcuts.openPicture",
         [&](const QStringList& keys) {
             showGallery();
             press(keys[0]);
             ASSERT_TRUE(app::drainUntil([] { return app::ImageViewer::window() && app::ImageViewer::window()->isVisible(); }));
             auto* viewer = app::ImageViewer::window();
             EXPECT_EQ(viewer->paths().value(viewer->index()), picture.arg("intro-light"));
             viewer->close();
         }},
        {"shell.shortcuts.quickLook",
         [&](const QStringList& keys) {
             showGallery();
             // The cap is the space bar's name, not a combination of its own.
             EXPECT_EQ(keys[0], app::AppCopy::text("shell.shortcuts.keySpace"));
             QTest::keyClick(window->windowHandle(), Qt::Key_Space);
             ASSERT_NE(gallery->quickLook(), nullptr);
             QTest::keyClick(window->windowHandle(), Qt::Key_Space);
             EXPECT_EQ(gallery->quickLook(), nullptr);
         }},
        {"shell.shortcuts.trash",
         [&](const QStringList& keys) {
             showGallery();
             fakes.alerts->answers.push_back({false, false});
             const auto asked = fakes.alerts->shown.size();
             press(keys[0]);
             EXPECT_TRUE(app::drainUntil([&] { return fakes.alerts->shown.size() == asked + 1; }));
         }},
        {"shell.shortcuts.size",
         [&](const QStringList& keys) {
             showGallery();
             auto* slider = window->findChild<QSlider*>(QStringLiteral("thumbnailHeight"));
             ASSERT_NE(slider, nullptr);
             const int start = slider->value();
             press(keys[0]);
             EXPECT_GT(slider->value(), start);
             press(keys[1]);
             press(keys[1]);
             EXPECT_LT(slider->value(), start);
             press(keys[2]);
             EXPECT_EQ(slider->value(), 220);
         }},
        {"shell.shortcuts.step",
         [&](const QStringList& keys) {
             app::ImageViewer::show({picture.arg("intro-light"), picture.arg("intro-dark"), picture.arg("outro-light")},
                                    0, nullptr);
             target = app::ImageViewer::window();
             press(keys[0]);
             EXPECT_EQ(app::ImageViewer::window()->index(), 2);
             press(keys[1]);
             EXPECT_EQ(app::ImageViewer::window()->index(), 0);
         }},
        {"shell.shortcuts.fullScreen",
         [&](const QStringList& keys) {
             auto* viewer = app::ImageViewer::window();
             ASSERT_EQ(target, viewer);
             press(keys[0]);
             EXPECT_TRUE(viewer->isFullScreen());
             press(keys[0]);
             EXPECT_FALSE(viewer->isFullScreen());
             press(keys[0]);
             ASSERT_TRUE(viewer->isFullScreen());
         }},
        {"shell.shortcuts.closeViewer",
         [&](const QStringList& keys) {
             auto* viewer = app::ImageViewer::window();
             ASSERT_EQ(target, viewer);
             press(keys[0]);  // out of full screen first
             EXPECT_FALSE(viewer->isFullScreen());
             EXPECT_TRUE(viewer->isVisible());
             press(keys[0]);
             EXPECT_FALSE(viewer->isVisible());
         }},
    };

    const auto groups = app::ShortcutsView::groups(emergencyBreak->shortcut().displayString);
    int rows = 0;
    for (const auto& group : groups) {
        for (const auto& row : group.rows) {
            SCOPED_TRACE(row.label.toStdString());
            const auto check = checks.find(row.label);
            ASSERT_NE(check, checks.end()) << "no check for this row";
            check->second(row.keys);
            ++rows;
        }
    }
    EXPECT_EQ(rows, 26);
}

