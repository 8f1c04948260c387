// The live adapters on the test desktop (run through with-desktop), against the demo application.
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "adapters/live_capturer.hpp"
#include "adapters/live_ui_driver.hpp"
#include "adapters/live_window_locator.hpp"

extern char** environ;

namespace fremo {
namespace {

using namespace std::chrono_literals;

std::string tempFolder() {
    const char* t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

// A demo application process started for a test and ended with it.
class DemoProcess {
public:
    explicit DemoProcess(std::vector<std::string> environment) {
        static int counter = 0;
        log_ = tempFolder() + "/demo-events-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".log";
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("DEMO_EVENT_LOG=" + log_);
        for (auto& e : environment) env.push_back(std::move(e));
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string exe = std::string(FREMO_DEMO_APP_BUNDLE) + "/Contents/MacOS/DemoApp";
        char* argv[] = {exe.data(), nullptr};
        if (posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = 0;
    }
    ~DemoProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::remove(log_.c_str());
    }
    pid_t pid() const { return pid_; }

    std::string log() const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Waits up to 3 s for a line in the event log.
    bool logged(const std::string& line) const {
        for (int i = 0; i < 60; ++i) {
            if (("\n" + log()).find("\n" + line + "\n") != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    void clearLog() const { std::ofstream(log_, std::ios::trunc); }

private:
    pid_t pid_ = 0;
    std::string log_;
};

std::optional<WindowInfo> waitForWindow(LiveWindowLocator& locator, pid_t pid,
                                        const std::optional<std::string>& title = std::nullopt) {
    for (int i = 0; i < 100; ++i) {
        if (auto window = locator.window(pid, title)) return window;
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

std::optional<ElementFrame> waitForElement(LiveUIDriver& ui, pid_t pid, const std::string& label) {
    for (int i = 0; i < 20; ++i) {
        if (auto frame = ui.locateElement(pid, label)) return frame;
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

bool inside(const Point2& p, const Frame& f) {
    return p.x >= f.origin.x && p.y >= f.origin.y && p.x < f.origin.x + f.size.width &&
           p.y < f.origin.y + f.size.height;
}

std::array<int, 4> pixel(const CapturedImage& image, int x, int y) {
    const auto& b = *image.bitmap;
    const std::uint8_t* p = &b.rgba[(static_cast<std::size_t>(y) * b.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

class LiveAdaptersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) return;
        demo_ = new DemoProcess({"DEMO_DATA_FILE=" + tempFolder() + "/missing-data-file"});
        LiveWindowLocator locator;
        window_ = waitForWindow(locator, demo_->pid(), std::string("Demo"));
        LiveUIDriver ui;
        if (window_) hello_ = waitForElement(ui, demo_->pid(), "Hello");
    }
    static void TearDownTestSuite() {
        delete demo_;
        demo_ = nullptr;
    }
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run through tests/desktop/with-desktop";
        ASSERT_TRUE(window_) << "the demo window did not appear";
        ASSERT_TRUE(hello_) << "the demo's accessibility tree did not appear";
    }

    static inline DemoProcess* demo_ = nullptr;
    static inline std::optional<WindowInfo> window_;
    static inline std::optional<ElementFrame> hello_;
    LiveWindowLocator locator_;
    LiveUIDriver ui_;
    LiveCapturer capturer_;
};

TEST_F(LiveAdaptersTest, LocatesTheWindowAndTheButtonInsideIt) {
    auto window = locator_.window(demo_->pid(), std::nullopt);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->id, window_->id);
    EXPECT_FALSE(locator_.window(demo_->pid(), std::string("demo")));  // titles match with their case
    auto hello = ui_.locateElement(demo_->pid(), "Hello");
    ASSERT_TRUE(hello);
    EXPECT_GT(hello->size.width, 10);
    EXPECT_GT(hello->size.height, 10);
    EXPECT_TRUE(inside(hello->center(), window->frame));
    EXPECT_FALSE(ui_.locateElement(demo_->pid(), "hello"));
}

// The demo keeps a hidden label "Hello" ahead of its button "Hello", at the same depth: the walk skips it.
TEST_F(LiveAdaptersTest, AHiddenWidgetBeforeAVisibleOneWithTheSameLabelIsPassedOver) {
    auto hello = ui_.locateElement(demo_->pid(), "Hello");
    ASSERT_TRUE(hello);
    EXPECT_GT(hello->size.width, 10);
    EXPECT_TRUE(inside(hello->center(), window_->frame));
    EXPECT_TRUE(ui_.ownsPoint(hello->center(), demo_->pid()));
    const auto labels = ui_.allLabels(demo_->pid());
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "Hello"), 1);
}

TEST_F(LiveAdaptersTest, TheLargestWindowIsTheMainOneAndTitlesPickOthers) {
    auto open = ui_.locateElement(demo_->pid(), "Open Second Window");
    ASSERT_TRUE(open);
    ui_.click(open->center());
    auto second = waitForWindow(locator_, demo_->pid(), std::string("Second"));
    ASSERT_TRUE(second);
    auto main = locator_.window(demo_->pid(), std::nullopt);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->id, window_->id);  // the small window in front is not the main one
    EXPECT_NE(second->id, main->id);
    // The second window is in front: its elements come first.
    auto close = ui_.locateElement(demo_->pid(), "Close Second");
    ASSERT_TRUE(close);
    EXPECT_TRUE(inside(close->center(), second->frame));
    ui_.click(close->center());
    for (int i = 0; i < 50 && locator_.window(demo_->pid(), std::string("Second")); ++i) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_FALSE(locator_.window(demo_->pid(), std::string("Second")));
}

TEST_F(LiveAdaptersTest, AllLabelsHoldTitlesNamesAndPlaceholders) {
    std::vector<std::string> labels = ui_.allLabels(demo_->pid());
    for (const char* expected : {"Demo", "Hello", "Open Second Window", "Quit", "Name field", "Your name", "Ready"}) {
        EXPECT_NE(std::find(labels.begin(), labels.end(), expected), labels.end()) << expected;
    }
}

TEST_F(LiveAdaptersTest, ClicksAndDoubleClicksArrive) {
    demo_->clearLog();
    auto hello = ui_.locateElement(demo_->pid(), "Hello");
    ASSERT_TRUE(hello);
    ui_.click(hello->center());
    EXPECT_TRUE(demo_->logged("clicked Hello")) << demo_->log();
    auto status = ui_.locateElement(demo_->pid(), "Hello clicked");
    ASSERT_TRUE(status);
    std::this_thread::sleep_for(500ms);  // keep the next press from pairing with the click
    demo_->clearLog();
    ui_.doubleClick(status->center());
    EXPECT_TRUE(demo_->logged("double-click Hello clicked at " + std::to_string(static_cast<int>(status->center().x)) +
                              "," + std::to_string(static_cast<int>(status->center().y))))
        << demo_->log();
}

TEST_F(LiveAdaptersTest, KeyCombinationsAndUnicodeTextArriveExactly) {
    auto field = ui_.locateElement(demo_->pid(), "Name field");
    ASSERT_TRUE(field);
    ui_.click(field->center());
    EXPECT_TRUE(ui_.focusedElementAcceptsText(demo_->pid()));
    demo_->clearLog();
    KeyCombo combo;
    combo.modifiers = {KeyCombo::Modifier::command, KeyCombo::Modifier::shift};
    combo.key = "k";
    ui_.press(combo);
    EXPECT_TRUE(demo_->logged("key Ctrl+Shift+K")) << demo_->log();
    ui_.typeText("h\xC3\xA9llo \xF0\x9F\x98\x80");
    EXPECT_TRUE(demo_->logged("text h\xC3\xA9llo \xF0\x9F\x98\x80")) << demo_->log();
    // Select all and delete, so that the field is empty again.
    KeyCombo selectAll;
    selectAll.modifiers = {KeyCombo::Modifier::command};
    selectAll.key = "a";
    ui_.press(selectAll);
    ui_.press(KeyCombo{{}, "delete", {}, false});
    EXPECT_TRUE(demo_->logged("text ")) << demo_->log();

    // With a button focused, keys still reach the application, whose window has the keyboard focus (as they reach a
    // terminal, which accessibility does not call editable).
    auto hello = ui_.locateElement(demo_->pid(), "Hello");
    ASSERT_TRUE(hello);
    ui_.click(hello->center());
    EXPECT_TRUE(ui_.receivesKeys(demo_->pid()));
    EXPECT_TRUE(ui_.focusedElementAcceptsText(demo_->pid()));
}

TEST_F(LiveAdaptersTest, TypesMoreDistinctCharactersThanTheKeymapHasSpareKeys) {
    auto field = ui_.locateElement(demo_->pid(), "Name field");
    ASSERT_TRUE(field);
    ui_.click(field->center());
    const std::string text = "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5\xCE\xB6\xCE\xB7\xCE\xB8\xCE\xB9\xCE\xBA"
                             "\xCE\xBB\xCE\xBC\xCE\xBD\xCE\xBE\xCE\xBF\xCF\x80\xCF\x81\xCF\x83\xCF\x84\xCF\x85"
                             "\xCF\x86\xCF\x87\xCF\x88\xCF\x89 \xD0\xB6\xE4\xB8\xAD A\xCE\xB1";
    ui_.typeText(text);
    EXPECT_TRUE(demo_->logged("text " + text)) << demo_->log();
    KeyCombo selectAll;
    selectAll.modifiers = {KeyCombo::Modifier::command};
    selectAll.key = "a";
    ui_.press(selectAll);
    ui_.press(KeyCombo{{}, "delete", {}, false});
    EXPECT_TRUE(demo_->logged("text ")) << demo_->log();
}

TEST_F(LiveAdaptersTest, PointsAndKeysFollowTheWindowStacking) {
    auto window = locator_.window(demo_->pid(), std::string("Demo"));
    ASSERT_TRUE(window);
    Point2 middle{window->frame.origin.x + window->frame.size.width / 2,
                  window->frame.origin.y + window->frame.size.height / 2};
    ui_.locateElement(demo_->pid(), "Hello");  // brings the demo to the front
    EXPECT_TRUE(ui_.ownsPoint(middle, demo_->pid()));
    EXPECT_TRUE(ui_.receivesKeys(demo_->pid()));
    EXPECT_FALSE(ui_.ownsPoint({5, 5}, demo_->pid()));  // the menu bar strip

    DemoProcess other({"DEMO_TITLE=Other", "DEMO_NO_TRAY=1"});
    auto otherWindow = waitForWindow(locator_, other.pid(), std::string("Other"));
    ASSERT_TRUE(otherWindow);
    std::this_thread::sleep_for(300ms);
    Point2 otherMiddle{otherWindow->frame.origin.x + otherWindow->frame.size.width / 2,
                       otherWindow->frame.origin.y + otherWindow->frame.size.height / 2};
    EXPECT_FALSE(ui_.ownsPoint(otherMiddle, demo_->pid()));
    EXPECT_TRUE(ui_.ownsPoint(otherMiddle, other.pid()));
    EXPECT_TRUE(ui_.receivesKeys(other.pid()));
    EXPECT_FALSE(ui_.receivesKeys(demo_->pid()));

    // A covered window is still captured whole: the swatch shows through the other window.
    auto swatch = ui_.locateElement(demo_->pid(), "Swatch");  // brings the demo to the front again
    ASSERT_TRUE(swatch);
    ASSERT_TRUE(waitForElement(ui_, other.pid(), "Hello"));  // and the other one back over it
    auto demoWindow = locator_.window(demo_->pid(), std::string("Demo"));
    ASSERT_TRUE(demoWindow);
    std::this_thread::sleep_for(200ms);
    CapturedImage image = capturer_.captureWindow(demoWindow->id);
    int sx = static_cast<int>(swatch->center().x - demoWindow->frame.origin.x);
    int sy = static_cast<int>(swatch->center().y - demoWindow->frame.origin.y);
    EXPECT_EQ(pixel(image, sx, sy), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_F(LiveAdaptersTest, ResizesMaximizesAndGoesFullScreenAndBack) {
    ui_.resizeWindow(demo_->pid(), WindowSize::points({800, 600}));
    auto window = locator_.window(demo_->pid(), std::string("Demo"));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->frame, (Frame{{80, 80}, {800, 600}}));

    ui_.resizeWindow(demo_->pid(), WindowSize::maximized());
    window = locator_.window(demo_->pid(), std::string("Demo"));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->frame, (Frame{{0, 24}, {1440, 876}}));  // below the menu bar strip

    ui_.resizeWindow(demo_->pid(), WindowSize::fullScreen());
    window = locator_.window(demo_->pid(), std::string("Demo"));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->frame, (Frame{{0, 0}, {1440, 900}}));

    ui_.resizeWindow(demo_->pid(), WindowSize::points({520, 400}));
    window = locator_.window(demo_->pid(), std::string("Demo"));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->frame, (Frame{{80, 80}, {520, 400}}));

    ui_.resizeWindow(demo_->pid(), WindowSize::points({100, 100}));  // below the minimum size
    window = locator_.window(demo_->pid(), std::string("Demo"));
    ASSERT_TRUE(window);
    EXPECT_GT(window->frame.size.width, 100);
}

TEST_F(LiveAdaptersTest, ClicksTheMenuBarItem) {
    demo_->clearLog();
    auto position = ui_.clickMenuBarItem(demo_->pid());
    ASSERT_TRUE(position);
    EXPECT_EQ(position->y, 0);
    EXPECT_GT(position->x, 1000);
    EXPECT_TRUE(demo_->logged("tray clicked")) << demo_->log();
    DemoProcess none({"DEMO_NO_TRAY=1", "DEMO_TITLE=Trayless"});
    ASSERT_TRUE(waitForWindow(locator_, none.pid(), std::string("Trayless")));
    EXPECT_FALSE(ui_.clickMenuBarItem(none.pid()));
}

TEST_F(LiveAdaptersTest, CapturesWindowsRectanglesAndDisplaysWithExactSizesAndColours) {
    ui_.resizeWindow(demo_->pid(), WindowSize::points({520, 400}));
    auto window = locator_.window(demo_->pid(), std::string("Demo"));
    ASSERT_TRUE(window);
    CapturedImage image = capturer_.captureWindow(window->id);
    EXPECT_EQ(image.scale, 1.0);
    EXPECT_EQ(image.pixelWidth(), 520);
    EXPECT_EQ(image.pixelHeight(), 400);

    auto swatch = ui_.locateElement(demo_->pid(), "Swatch");
    ASSERT_TRUE(swatch);
    CapturedImage rect = capturer_.captureScreenRect(Frame{swatch->origin, swatch->size}, demo_->pid(), Desktop::clean);
    EXPECT_EQ(rect.pixelWidth(), static_cast<int>(swatch->size.width));
    EXPECT_EQ(rect.pixelHeight(), static_cast<int>(swatch->size.height));
    EXPECT_EQ(pixel(rect, rect.pixelWidth() / 2, rect.pixelHeight() / 2), (std::array<int, 4>{255, 0, 0, 255}));

    CapturedImage screen = capturer_.captureFullScreen({100, 100}, demo_->pid(), Desktop::clean);
    EXPECT_EQ(screen.pixelWidth(), 1440);
    EXPECT_EQ(screen.pixelHeight(), 900);
    EXPECT_EQ(pixel(screen, 1430, 890), (std::array<int, 4>{0x2f, 0x6f, 0x9f, 255}));  // the wallpaper

    // Another application's window is left out of a clean capture and kept as is.
    DemoProcess other({"DEMO_TITLE=Cover", "DEMO_NO_TRAY=1"});
    auto cover = waitForWindow(locator_, other.pid(), std::string("Cover"));
    ASSERT_TRUE(cover);
    std::this_thread::sleep_for(300ms);
    int cx = static_cast<int>(cover->frame.origin.x + cover->frame.size.width / 2);
    int cy = static_cast<int>(cover->frame.origin.y + cover->frame.size.height - 10);
    CapturedImage asIs = capturer_.captureFullScreen({100, 100}, demo_->pid(), Desktop::asIs);
    CapturedImage clean = capturer_.captureFullScreen({100, 100}, demo_->pid(), Desktop::clean);
    EXPECT_NE(pixel(asIs, cx, cy), pixel(clean, cx, cy));

    EXPECT_THROW(
        {
            try {
                capturer_.captureWindow(12345);
            } catch (const CapturerError& e) {
                EXPECT_STREQ(e.what(), "no window with id 12345");
                throw;
            }
        },
        CapturerError);
    EXPECT_THROW(capturer_.captureScreenRect(Frame{{5000, 5000}, {10, 10}}, demo_->pid(), Desktop::asIs),
                 CapturerError);
}

TEST_F(LiveAdaptersTest, AVanishedWindowIsAnErrorNotACrash) {
    DemoProcess brief({"DEMO_TITLE=Brief", "DEMO_NO_TRAY=1"});
    auto window = waitForWindow(locator_, brief.pid(), std::string("Brief"));
    ASSERT_TRUE(window);
    kill(brief.pid(), SIGKILL);
    for (int i = 0; i < 50 && locator_.window(brief.pid(), std::nullopt); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(locator_.window(brief.pid(), std::nullopt));
    EXPECT_THROW(capturer_.captureWindow(window->id), CapturerError);
    EXPECT_FALSE(ui_.locateElement(brief.pid(), "Hello"));
    EXPECT_FALSE(ui_.ownsPoint({window->frame.origin.x + 5, window->frame.origin.y + 5}, brief.pid()));
}

}  // namespace
}  // namespace fremo
