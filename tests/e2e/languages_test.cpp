// Shots in another language of a real program: `argument -AppleLanguages (de)` reaches a program that follows
// gettext's LANGUAGE, whose menus then read in German and can be clicked by their German labels.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "adapters/live_runner_ports.hpp"
#include "core/runner/runner.hpp"
#include "tests/e2e/e2e_support.hpp"

namespace fremo::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* calculator = "/usr/bin/kcalc";
constexpr const char* gtkCalculator = "/usr/bin/galculator";

class RealProgramLanguages : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto problem = desktopProblem()) GTEST_SKIP() << *problem;
        if (!fs::exists(calculator)) GTEST_SKIP() << calculator << " is not installed (scripts/install-deps)";
        sandbox_ = std::make_unique<Sandbox>();
    }
    void TearDown() override {
        if (HasFailure() && sandbox_) std::cerr << "run log:\n" << log_.text();
    }

    // A bundle around an installed program: its launcher runs the program in its place.
    std::string bundleOf(const std::string& name, const std::string& identifier, const std::string& program) const {
        const std::string bundle = sandbox_->root() + "/" + name + ".app";
        sandbox_->write(bundle + "/Contents/Info.plist",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                        "\t<key>CFBundleExecutable</key>\n\t<string>launcher</string>\n"
                        "\t<key>CFBundleIdentifier</key>\n\t<string>" + identifier + "</string>\n"
                        "</dict>\n</plist>\n");
        const std::string launcher =
            sandbox_->write(bundle + "/Contents/MacOS/launcher", "#!/bin/sh\nexec " + program + " \"$@\"\n");
        ::chmod(launcher.c_str(), 0755);
        return bundle;
    }

    std::unique_ptr<Sandbox> sandbox_;
    CollectingLog log_;
};

TEST_F(RealProgramLanguages, TheKdeCalculatorShowsGermanMenusAndTheirLabelsAreClicked) {
    const std::string text = "app \"" + bundleOf("Calculator", "org.kde.kcalc", calculator) +
                             "\"\n"
                             "appearance light\n"
                             "argument -AppleLanguages (de)\n"
                             "save to shots\n"
                             "wait for window up to 30 seconds\n"
                             "shot calculator-de\n"
                             "click \"Datei\"\n"
                             "wait for \"Beenden\"\n"
                             "press escape without focus\n"
                             "wait for \"Bearbeiten\"\n"
                             "capture window\n";
    const Baseline baseline = Baseline::of(*sandbox_);
    const RunReport report =
        Runner::run(sandbox_->script(text), {}, liveRunnerPorts(std::make_shared<StopSignal>()), log_);
    expectLeftClean(*sandbox_, baseline);

    ASSERT_EQ(report.results.size(), 1u);
    EXPECT_FALSE(report.results[0].failure) << *report.results[0].failure;
    const std::string picture = sandbox_->project() + "/shots/calculator-de.png";
    EXPECT_EQ(report.results[0].savedFiles, std::vector<std::string>{picture});
    EXPECT_EQ(readPicture(picture).kind, plat::PictureKind::png);
    // FREMO_E2E_PICTURE=file keeps the German picture (the README shows it).
    if (const char* keep = std::getenv("FREMO_E2E_PICTURE")) {
        std::error_code ec;
        fs::copy_file(picture, keep, fs::copy_options::overwrite_existing, ec);
    }
}

// A GTK program with its own translations: its menu bar reads in German too, and in English without the argument.
TEST_F(RealProgramLanguages, AGtkCalculatorShowsGermanMenus) {
    if (!fs::exists(gtkCalculator)) GTEST_SKIP() << gtkCalculator << " is not installed (scripts/install-deps)";
    const std::string text = "app \"" + bundleOf("GtkCalculator", "net.sf.galculator", gtkCalculator) +
                             "\"\n"
                             "appearance light\n"
                             "save to shots\n"
                             "wait for window up to 30 seconds\n"
                             "shot galculator-de\n"
                             "argument -AppleLanguages (de)\n"
                             "wait for \"Bearbeiten\"\n"
                             "capture window\n"
                             "\n"
                             "shot galculator-en\n"
                             "wait for \"Edit\"\n";
    const Baseline baseline = Baseline::of(*sandbox_);
    const RunReport report =
        Runner::run(sandbox_->script(text), {}, liveRunnerPorts(std::make_shared<StopSignal>()), log_);
    expectLeftClean(*sandbox_, baseline);

    ASSERT_EQ(report.results.size(), 2u);
    EXPECT_FALSE(report.results[0].failure) << *report.results[0].failure;
    EXPECT_FALSE(report.results[1].failure) << "without the argument it is English: " << *report.results[1].failure;
    const std::string picture = sandbox_->project() + "/shots/galculator-de.png";
    if (const char* keep = std::getenv("FREMO_E2E_PICTURE")) {
        std::error_code ec;
        fs::copy_file(picture, std::string(keep) + ".gtk.png", fs::copy_options::overwrite_existing, ec);
    }
}

}  // namespace
}  // namespace fremo::e2e
