// The shell's rules that need no window: crash-report cleaning, path texts, key combinations, menu states,
// zoom steps, the window's growth and the settings window's fit.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include "FremoApp/shell/crash_reporting.hpp"
#include "FremoApp/shell/main_window.hpp"
#include "FremoApp/shell/menu_rules.hpp"
#include "FremoApp/shell/path_chooser.hpp"
#include "FremoApp/shell/settings_window.hpp"
#include "FremoApp/shell/shortcut_recorder.hpp"
#include "FremoApp/shell/update_controller.hpp"

using namespace fremo::shell;

namespace {

class RecordingClient final : public CrashReportClient {
public:
    std::optional<CrashReportOptions> started;
    void start(const CrashReportOptions& options) override { started = options; }
};

}  // namespace

TEST(CrashReporting, StartsOnlyWithANonEmptyEndpoint) {
    for (const auto& endpoint : {std::optional<QString>{}, std::optional<QString>{QString()}}) {
        RecordingClient client;
        EXPECT_FALSE(startCrashReportingIfConfigured(endpoint, &client, [] { return QStringLiteral("/home/al"); }));
        EXPECT_FALSE(client.started);
    }
    RecordingClient client;
    EXPECT_TRUE(startCrashReportingIfConfigured(QStringLiteral("https://reports.example/1"), &client,
                                                [] { return QStringLiteral("/home/al"); }));
    ASSERT_TRUE(client.started);
    EXPECT_EQ(client.started->endpoint, "https://reports.example/1");
    EXPECT_FALSE(client.started->sendPersonalData);
    // No client in the program: nothing starts even with an endpoint.
    EXPECT_FALSE(startCrashReportingIfConfigured(QStringLiteral("x"), nullptr, [] { return QString(); }));
}

TEST(CrashReporting, HomeIsReplacedOnlyAsAWholePath) {
    const QString home = QStringLiteral("/home/al");
    const std::vector<std::pair<QString, QString>> cases = {
        {"/home/al/x.fremo and /home/al/y", "~/x.fremo and ~/y"},
        {"/home/al", "~"},
        {"open /home/al: denied", "open ~: denied"},
        {"/home/alice/x", "/home/alice/x"},      // another user's folder that starts alike
        {"/data/home/al/x", "/data/home/al/x"},  // the same letters inside another path
        {"no path", "no path"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(replacingHome(in, home), out) << in.toStdString();
    // A home of "/" or none would rewrite every path: nothing changes.
    EXPECT_EQ(replacingHome(QStringLiteral("/a/b"), QStringLiteral("/")), QStringLiteral("/a/b"));
    EXPECT_EQ(replacingHome(QStringLiteral("/a/b"), QString()), QStringLiteral("/a/b"));
}

TEST(CrashReporting, FiltersCleanEveryTextAndKeepEverything) {
    RecordingClient client;
    startCrashReportingIfConfigured(QStringLiteral("e"), &client, [] { return QStringLiteral("/home/al"); });
    Breadcrumb crumb{QStringLiteral("read /home/al/a and /home/al/b"), QStringLiteral("file /home/al"),
                     {{QStringLiteral("count"), 3},
                      {QStringLiteral("/home/al key"), QStringLiteral("/home/al/c")},
                      {QStringLiteral("nested"), QVariantMap{{QStringLiteral("p"), QStringLiteral("/home/al/d")}}}}};
    const Breadcrumb cleaned = client.started->beforeBreadcrumb(crumb);
    EXPECT_EQ(cleaned.message, "read ~/a and ~/b");
    EXPECT_EQ(cleaned.category, "file ~");
    EXPECT_EQ(cleaned.data.value("count"), QVariant(3));
    EXPECT_EQ(cleaned.data.value("/home/al key").toString(), "~/c");  // keys stay as they are
    EXPECT_EQ(cleaned.data.value("nested").toMap().value("p").toString(), "~/d");

    CrashEvent event;
    event.message = QStringLiteral("cannot open /home/al/s.fremo");
    event.messageParameters = {QStringLiteral("/home/al/s.fremo")};
    event.exceptions = {{QStringLiteral("at /home/al/s"), QStringLiteral("E"), {QStringLiteral("/home/al/src/a.cpp")}},
                        {std::nullopt, QStringLiteral("F"), {}}};
    event.extra = {{QStringLiteral("file"), QStringLiteral("/home/al/z")}};
    const CrashEvent out = client.started->beforeSend(event);
    EXPECT_EQ(out.message, "cannot open ~/s.fremo");
    EXPECT_TRUE(out.messageParameters.isEmpty());
    EXPECT_EQ(out.exceptions[0].value, "at ~/s");
    EXPECT_EQ(out.exceptions[0].framePaths[0], "~/src/a.cpp");
    EXPECT_FALSE(out.exceptions[1].value.has_value());
    EXPECT_EQ(out.extra.value("file").toString(), "~/z");
}

TEST(PathChooser, PathTextsAreRelativeInsideTheBaseElseWithTilde) {
    const QString home = QStringLiteral("/Users/me");
    const std::optional<QString> base = QStringLiteral("/Users/me/Shots");
    struct Case {
        QString path;
        std::optional<QString> base;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"/Users/me/Shots/images/back.png", base, "images/back.png"},
        {"/Users/me/Other/x.png", base, "~/Other/x.png"},
        {"/Users/me/Shots", base, "~/Shots"},
        {"/Users/me/Shots/a.png", QStringLiteral("/Users/me/Other/../Shots"), "a.png"},
        {"/Users/me/Shots/app.app", std::nullopt, "/Users/me/Shots/app.app"},
        {"/opt/tools/x.app", base, "/opt/tools/x.app"},
        {"/Users/meadow/x", base, "/Users/meadow/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(PathChooser::relative(c.path, c.base, home), c.expected) << c.path.toStdString();
}

TEST(PathChooser, PanelSetUpPerKind) {
    using Kind = PathChooser::Kind;
    struct Case {
        Kind kind;
        bool files, folders, bundles, applications, mayCreateFolders;
    };
    // The application kind takes a bundle (a folder here), a desktop entry or a program, and nothing else.
    const Case cases[] = {
        {Kind::app, true, false, true, true, false},
        {Kind::folder, false, true, false, false, true},
        {Kind::image, true, false, false, false, false},
        {Kind::fileOrFolder, true, true, true, false, false},
    };
    for (const auto& c : cases) {
        const auto setup = PathChooser::setup(c.kind);
        EXPECT_EQ(setup.files, c.files) << int(c.kind);
        EXPECT_EQ(setup.folders, c.folders) << int(c.kind);
        EXPECT_EQ(setup.bundles, c.bundles) << int(c.kind);
        EXPECT_EQ(setup.applications, c.applications) << int(c.kind);
        EXPECT_EQ(setup.mayCreateFolders, c.mayCreateFolders) << int(c.kind);
    }
    EXPECT_EQ(PathChooser::setup(Kind::app).nameFilter, "");
    EXPECT_TRUE(PathChooser::setup(Kind::image).nameFilter.contains("*.png"));
}

TEST(PathChooser, ABundleIsAFolderNamedDotApp) {
    QTemporaryDir root;
    for (const char* folder : {"Demo.app", "Upper.APP", "plain", "app", ".app"}) QDir(root.path()).mkpath(folder);
    QFile file(root.filePath("notes.app"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const char* name : {"Demo.app", "Upper.APP"}) EXPECT_TRUE(PathChooser::isBundle(root.filePath(name))) << name;
    for (const char* name : {"plain", "app", ".app", "notes.app", "missing.app"})
        EXPECT_FALSE(PathChooser::isBundle(root.filePath(name))) << name;
}

TEST(KeyCombinations, ConversionTable) {
    struct Case {
        std::uint32_t code;
        Qt::KeyboardModifiers modifiers;
        std::optional<KeyCombination> expected;
    };
    const auto ctrl = Qt::ControlModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier, meta = Qt::MetaModifier;
    const std::vector<Case> cases = {
        {47, alt | shift | ctrl, KeyCombination{47, 0xB00, "⌥⇧⌘."}},
        {0, meta | alt, KeyCombination{0, 0x1800, "⌃⌥A"}},
        {96, ctrl, KeyCombination{96, 0x100, "⌘F5"}},
        {49, alt, KeyCombination{49, 0x800, "⌥Space"}},
        {36, meta | shift, KeyCombination{36, 0x1200, "⌃⇧↩"}},
        {0, shift, std::nullopt},
        {0, Qt::NoModifier, std::nullopt},
        {200, ctrl, std::nullopt},  // a key without a name or character
    };
    for (const auto& c : cases) EXPECT_EQ(combinationFrom(c.code, c.modifiers), c.expected) << c.code;
}

TEST(KeyCombinations, KeyPressesMapByHardwareKeyOrQtKey) {
    // Alt+Shift+Ctrl+period on X11: hardware key 60 (evdev 52); Qt names it by what it typed (">").
    QKeyEvent x11(QEvent::KeyPress, Qt::Key_Greater, Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier, 60, 0, 0);
    EXPECT_EQ(combinationFromEvent(x11), (KeyCombination{47, 0xB00, "⌥⇧⌘."}));
    QKeyEvent noHardware(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(combinationFromEvent(noHardware), (KeyCombination{40, 0x900, "⌥⌘K"}));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_EQ(Keys::virtualKeyCode(escape), Keys::escape);
    EXPECT_EQ(Keys::keyName(111), "F12");
    EXPECT_FALSE(Keys::keyName(0));
}

TEST(MenuRules, EnabledAndCheckedStates) {
    struct Case {
        const char* what;
        Command command;
        MenuInputs in;
        bool enabled;
    };
    MenuInputs open;
    open.fileOpen = true;
    MenuInputs running = open;
    running.running = true;
    running.modelCanUndo = running.modelCanRedo = running.hasChangedShots = true;
    MenuInputs undoable = open;
    undoable.modelCanUndo = true;
    MenuInputs fieldUndo = running;
    fieldUndo.fieldCanUndo = true;
    MenuInputs pictures = open;
    pictures.previewPictures = 2;
    MenuInputs onePicture = open;
    onePicture.previewPictures = 1;
    MenuInputs galleryPictures = pictures;
    galleryPictures.mode = 2;
    MenuInputs hiddenPreview = pictures;
    hiddenPreview.previewShown = false;
    MenuInputs changed = open;
    changed.hasChangedShots = true;
    MenuInputs onboarding = open;
    onboarding.onboardingShowing = true;
    const std::vector<Case> cases = {
        {"modes need a file", Command::modeSource, MenuInputs{}, false},
        {"modes with a file", Command::modeGallery, open, true},
        {"modes while the onboarding shows", Command::modeVisual, onboarding, false},
        {"zoom while the onboarding shows", Command::zoomIn, onboarding, true},
        {"undo with history", Command::undo, undoable, true},
        {"undo without history", Command::undo, open, false},
        {"undo during a run", Command::undo, running, false},
        {"redo during a run", Command::redo, running, false},
        {"a field undoes during a run", Command::undo, fieldUndo, true},
        {"two pictures", Command::nextPicture, pictures, true},
        {"one picture", Command::previousPicture, onePicture, false},
        {"gallery mode", Command::nextPicture, galleryPictures, false},
        {"preview hidden", Command::nextPicture, hiddenPreview, false},
        {"changed shots", Command::markAllUpToDate, changed, true},
        {"nothing changed", Command::markAllUpToDate, open, false},
        {"mark all during a run", Command::markAllUpToDate, running, false},
        {"zoom always", Command::zoomIn, MenuInputs{}, true},
        {"settings always", Command::settings, MenuInputs{}, true},
        {"close always", Command::closeFile, MenuInputs{}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(commandState(c.command, c.in).enabled, c.enabled) << c.what;
    // The current mode keeps its check mark while the items are disabled.
    MenuInputs noFile;
    noFile.mode = 1;
    EXPECT_EQ(commandState(Command::modeSource, noFile).checked, true);
    EXPECT_EQ(commandState(Command::modeVisual, noFile).checked, false);
    EXPECT_FALSE(commandState(Command::zoomIn, noFile).checked.has_value());
}

TEST(MenuRules, ZoomSteps) {
    std::vector<double> heights;
    double h = Zoom::defaultHeight;
    for (int i = 0; i < 6; ++i) heights.push_back(h = Zoom::in(h));
    EXPECT_EQ(heights, (std::vector<double>{275, 343.75, 429.6875, 537.109375, 600, 600}));
    heights.clear();
    h = Zoom::defaultHeight;
    for (int i = 0; i < 4; ++i) heights.push_back(h = Zoom::out(h));
    EXPECT_EQ(heights, (std::vector<double>{176, 140.8, 120, 120}));
}

TEST(MainWindowRules, GrowsToTheEditorSizeAndNeverShrinks) {
    EXPECT_EQ(grownSize(QSize(1000, 700)), QSize(1280, 820));
    EXPECT_EQ(grownSize(QSize(1500, 700)), QSize(1500, 820));
    EXPECT_EQ(grownSize(QSize(1280, 820)), std::nullopt);
    EXPECT_EQ(grownSize(QSize(2000, 1000)), std::nullopt);
}

TEST(SettingsFit, KeepsTheTopLeftAndStaysOnTheVisibleArea) {
    const QRect visible(0, 25, 1440, 850);  // below a 25-high panel
    struct Case {
        const char* what;
        QRect frame;
        QSize page;
        std::optional<QRect> visible;
        QRect expected;
    };
    const int chrome = 60;
    const std::vector<Case> cases = {
        {"fits: top-left kept", QRect(100, 100, 480, 360), QSize(480, 250), visible, QRect(100, 100, 480, 310)},
        {"too tall: capped to the visible area", QRect(100, 100, 480, 360), QSize(480, 2000), visible,
         QRect(100, 25, 480, 850)},
        {"top above the visible area moves down", QRect(100, 0, 480, 360), QSize(480, 200), visible,
         QRect(100, 25, 480, 260)},
        {"bottom would leave the area: moves up", QRect(100, 700, 480, 360), QSize(480, 300), visible,
         QRect(100, 515, 480, 360)},
        {"no screen: only the size", QRect(100, -50, 480, 360), QSize(480, 250), std::nullopt, QRect(100, -50, 480, 310)},
        {"unknown page: unchanged", QRect(100, 100, 480, 360), QSize(0, 0), visible, QRect(100, 100, 480, 360)},
    };
    for (const auto& c : cases) EXPECT_EQ(fittedFrame(c.frame, c.page, chrome, c.visible), c.expected) << c.what;
}

TEST(Updater, StartsOnceFromABundleWithAFeed) {
    int made = 0, checks = 0;
    struct Counting : UpdaterFramework {
        int* checks;
        void checkForUpdates() override { ++*checks; }
    };
    auto factory = [&] {
        ++made;
        auto u = std::make_unique<Counting>();
        u->checks = &checks;
        return u;
    };
    struct Case {
        QString path;
        std::optional<QString> feed;
        bool starts;
    };
    for (const Case& c : std::vector<Case>{{"/opt/Fremo.app", QStringLiteral("https://u"), true},
                                           {"/opt/Fremo.app/", QStringLiteral("https://u"), true},
                                           {"/opt/Fremo.app", std::nullopt, false},
                                           {"/home/al/build", QStringLiteral("https://u"), false},
                                           {"/opt/Fremo.APP", QStringLiteral("https://u"), false}}) {
        fremo::app::BundleInfo bundle;
        bundle.bundlePath = c.path;
        bundle.updateFeed = c.feed;
        UpdateController updater(bundle, factory);
        made = checks = 0;
        updater.start();
        updater.start();
        updater.checkForUpdates();
        EXPECT_EQ(made, c.starts ? 1 : 0) << c.path.toStdString();
        EXPECT_EQ(checks, c.starts ? 1 : 0) << c.path.toStdString();
    }
}
