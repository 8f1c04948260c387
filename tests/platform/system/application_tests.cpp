// Applications in the three forms a script may name them: bundle, desktop entry, executable file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/system/application.hpp"
#include "platform/system/desktop_entry.hpp"
#include "tests/platform/system/scoped_environment.hpp"
#include "tests/platform/system/temp_home.hpp"
#include "tests/platform/system/test_bundle.hpp"

namespace fremo::plat {
namespace {

std::string writeWithMode(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
}

TEST(DesktopEntry, ExecLinesAsTheFormatQuotesThem) {
    struct Case {
        const char* exec;  // as written after "Exec=" in the file
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"gnome-calculator", {"gnome-calculator"}},
        {"libreoffice --calc %U", {"libreoffice", "--calc"}},
        {"/usr/lib/firefox-esr/firefox-esr %u", {"/usr/lib/firefox-esr/firefox-esr"}},
        {"app  --a   --b", {"app", "--a", "--b"}},
        {"app %f %F %u %U %d %D %n %N %i %c %k %v %m", {"app"}},
        {"app --file=%f", {"app", "--file="}},
        {"app 100%%", {"app", "100%"}},
        {"\"/opt/My App/run\" --x", {"/opt/My App/run", "--x"}},
        {"app \"say \\\"hi\\\"\" \"\\$HOME\" \"a\\`b\"", {"app", "say \"hi\"", "$HOME", "a`b"}},
        // The string escapes come first: \\\\ in the file is one backslash in a quoted argument.
        {"app \"back\\\\\\\\slash\"", {"app", "back\\slash"}},
        {"app\\sname --x", {"app", "name", "--x"}},
        {"app \"\"", {"app", ""}},
    };
    for (const auto& c : cases) {
        const auto entry = parseDesktopEntry(std::string("[Desktop Entry]\nExec=") + c.exec + "\n");
        ASSERT_TRUE(entry) << c.exec;
        std::string problem;
        EXPECT_EQ(execWords(*entry->string("Exec"), problem), c.words) << c.exec;
        EXPECT_EQ(problem, "") << c.exec;
    }
    std::string problem;
    execWords("app \"open", problem);
    EXPECT_EQ(problem, "its Exec line has a quote that is not closed");
    execWords("app %x", problem);
    EXPECT_EQ(problem, "its Exec line has \"%x\", which is no field code");
    execWords("app 100%", problem);
    EXPECT_EQ(problem, "its Exec line has \"%\", which is no field code");
}

TEST(DesktopEntry, OnlyTheDesktopEntryGroupCounts) {
    // Groups before it are passed over; the first group after it ends it, a second "[Desktop Entry]" too.
    const auto entry = parseDesktopEntry(
        "\xEF\xBB\xBF# a note\n\n[Other Group]\nName=Not this\nIcon=not-this\n"
        "[Desktop Entry]\r\nName = Calculator \r\nName[de]=Rechner\nExec=first\nExec=second\nHidden=true\n"
        "Comment=Tab\\there\\\\\n"
        "[Desktop Action new]\nExec=other\nName=Other\n[Desktop Entry]\nIcon=second-group\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->string("Name"), "Calculator");
    EXPECT_EQ(entry->string("Exec"), "first");
    EXPECT_EQ(entry->string("Comment"), "Tab\there\\");
    EXPECT_EQ(entry->string("Icon"), std::nullopt);
    EXPECT_TRUE(entry->isTrue("Hidden"));
    EXPECT_FALSE(entry->isTrue("Terminal"));
    EXPECT_FALSE(parseDesktopEntry("[Desktop Action x]\nExec=x\n"));
    EXPECT_FALSE(parseDesktopEntry("Exec=x\n"));
}

// A localised key is read in the form for the locale as LC_MESSAGES writes it: lang_COUNTRY@MODIFIER, lang_COUNTRY,
// lang@MODIFIER, lang, then the key itself.
TEST(DesktopEntry, ALocalisedValueIsTheOneForTheMessagesLocale) {
    const auto entry = parseDesktopEntry(
        "[Desktop Entry]\nName=Calculator\nName[de]=Rechner\nName[de_AT]=Taschenrechner\nName[fr]=Calculatrice\n"
        "Name[sr]=\xD0\x9A\xD0\xB0\xD0\xBB\xD0\xBA\xD1\x83\xD0\xBB\xD0\xB0\xD1\x82\xD0\xBE\xD1\x80\n"
        "Name[sr@latin]=Kalkulator\nName[sr_ME@latin]=Kalkulator ME\nName[ca@valencia]=Calculadora\n"
        "Comment[de]=Nur\\sdeutsch\n");
    ASSERT_TRUE(entry);
    const struct {
        const char* key;
        const char* locale;
        std::optional<std::string> value;
    } cases[] = {
        {"Name", "en_US", "Calculator"},
        {"Name", "de_DE", "Rechner"},
        {"Name", "de", "Rechner"},
        {"Name", "de_AT", "Taschenrechner"},
        {"Name", "de_AT.UTF-8", "Taschenrechner"},
        {"Name", "fr_FR@euro", "Calculatrice"},
        {"Name", "", "Calculator"},
        {"Name", "sr_RS", "\xD0\x9A\xD0\xB0\xD0\xBB\xD0\xBA\xD1\x83\xD0\xBB\xD0\xB0\xD1\x82\xD0\xBE\xD1\x80"},
        {"Name", "sr_RS@latin", "Kalkulator"},
        {"Name", "sr@latin", "Kalkulator"},
        {"Name", "sr_ME@latin", "Kalkulator ME"},
        {"Name", "sr_ME.UTF-8@latin", "Kalkulator ME"},
        {"Name", "ca_ES@valencia", "Calculadora"},
        {"Name", "ca_ES", "Calculator"},
        {"Comment", "de_DE", "Nur deutsch"},
        {"Comment", "en_US", std::nullopt},
        {"Icon", "de_DE", std::nullopt},
        {"Nam", "de", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(entry->localeString(c.key, c.locale), c.value) << c.key << " " << c.locale;
}

class Applications : public ::testing::Test {
protected:
    testing::TempHome home;
    testing::ScopedEnvironment environment;
    std::string bin = home.root + "/bin";
    void SetUp() override {
        writeWithMode(bin + "/tool", "#!/bin/sh\n", 0755);
        environment.set("PATH", bin + ":/usr/bin:/bin");
        // Names as the entries give them, whatever the language of whoever runs the tests.
        for (const char* name : {"LC_ALL", "LC_MESSAGES"}) environment.set(name, std::nullopt);
        environment.set("LANG", "C.UTF-8");
    }

    std::string entry(const std::string& file, const std::string& keys) {
        return writeWithMode(home.root + "/" + file, "[Desktop Entry]\nType=Application\n" + keys);
    }
};

TEST_F(Applications, ADesktopEntryStartsItsExecLineByItsFileName) {
    const auto reading = readApplication(entry(
        "org.example.Tool.desktop", "Name=Example Tool\nExec=tool --fresh %U\nTryExec=tool\nPath=/srv\nIcon=tool\n"));
    ASSERT_TRUE(reading.application) << reading.problem;
    const Application& app = *reading.application;
    EXPECT_EQ(app.kind, ApplicationKind::desktopEntry);
    EXPECT_EQ(app.name, "Example Tool");
    EXPECT_EQ(app.icon, "tool");
    EXPECT_EQ(app.identifier, "org.example.Tool");
    EXPECT_EQ(app.program, bin + "/tool");
    EXPECT_EQ(app.arguments, std::vector<std::string>{"--fresh"});
    EXPECT_EQ(app.workingFolder, "/srv");
    EXPECT_EQ(app.programDescription, "the desktop entry's program tool");

    // Without a Name the file names it; a file name that is no identifier is made one.
    const auto plain = readApplication(entry("my_tool 2.desktop", "Exec=" + bin + "/tool\n"));
    ASSERT_TRUE(plain.application) << plain.problem;
    EXPECT_EQ(plain.application->name, "my_tool 2");
    EXPECT_EQ(plain.application->identifier, "my-tool-2");
    EXPECT_EQ(plain.application->program, bin + "/tool");
    EXPECT_EQ(plain.application->icon, "");
}

TEST_F(Applications, ADesktopEntryIsNamedInTheLanguageOfTheUsersMessages) {
    const std::string path = entry("org.example.Calc.desktop",
                                   "Name=Calculator\nName[de]=Rechner\nIcon=calc\nIcon[de]=rechner\nExec=tool\n");
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"de_DE.UTF-8", "Rechner"}, {"de_CH", "Rechner"}, {"fr_FR", "Calculator"}, {"C", "Calculator"}};
    for (const auto& [locale, name] : cases) {
        environment.set("LC_MESSAGES", locale);
        const auto reading = readApplication(path);
        ASSERT_TRUE(reading.application) << reading.problem;
        EXPECT_EQ(reading.application->name, name) << *locale;
        const auto display = applicationDisplay(path);
        ASSERT_TRUE(display);
        EXPECT_EQ(display->name, name) << *locale;
        EXPECT_EQ(display->icon, reading.application->icon) << *locale;
        EXPECT_EQ(display->icon, name == "Rechner" ? "rechner" : "calc") << *locale;
    }
}

TEST_F(Applications, DesktopEntriesThatCannotBeStartedAreRefused) {
    struct Case {
        const char* keys;
        std::string problem;
    };
    const Case cases[] = {
        {"Exec=tool\nHidden=true\n", "the desktop entry is hidden (Hidden=true), which means deleted"},
        {"Name=No program\n", "the desktop entry has no Exec line, so it names no program"},
        {"Exec=  %U\n", "the desktop entry has no Exec line, so it names no program"},
        {"Exec=tool\nTryExec=not-installed-anywhere\n",
         "the desktop entry's TryExec program not-installed-anywhere is not installed"},
        {"Exec=tool\nTryExec=/nowhere/tool\n", "the desktop entry's TryExec program /nowhere/tool is not installed"},
        {"Exec=not-installed-anywhere --x\n",
         "the desktop entry's program not-installed-anywhere is not in any folder of PATH"},
        {"Exec=tool %z\n", "the desktop entry cannot be started: its Exec line has \"%z\", which is no field code"},
    };
    for (const auto& c : cases) {
        const auto reading = readApplication(entry("refused.desktop", c.keys));
        EXPECT_FALSE(reading.application) << c.keys;
        EXPECT_EQ(reading.problem, c.problem) << c.keys;
    }
    writeWithMode(home.root + "/group.desktop", "[Desktop Action x]\nExec=tool\n");
    EXPECT_EQ(readApplication(home.root + "/group.desktop").problem,
              "the file has no [Desktop Entry] group, so it is no desktop entry");
}

TEST_F(Applications, AnExecutableFileIsTheProgramItself) {
    const auto reading = readApplication(bin + "/tool");
    ASSERT_TRUE(reading.application) << reading.problem;
    EXPECT_EQ(reading.application->kind, ApplicationKind::executable);
    EXPECT_EQ(reading.application->name, "tool");
    EXPECT_EQ(reading.application->identifier, "tool");
    EXPECT_EQ(reading.application->program, bin + "/tool");
    EXPECT_TRUE(reading.application->arguments.empty());
    EXPECT_EQ(reading.application->programDescription, "the program " + bin + "/tool");
}

TEST_F(Applications, ABundleKeepsItsOwnIdentifierAndIsNamedAfterItsFolder) {
    const std::string app = testing::makeBundle(home.root + "/My Tool.app", "com.example.My", "exit 0");
    const auto reading = readApplication(app + "/");
    ASSERT_TRUE(reading.application) << reading.problem;
    EXPECT_EQ(reading.application->kind, ApplicationKind::bundle);
    EXPECT_EQ(reading.application->path, app);
    EXPECT_EQ(reading.application->name, "My Tool");
    EXPECT_EQ(reading.application->identifier, "com.example.My");
    EXPECT_EQ(reading.application->program, app + "/Contents/MacOS/run");
    EXPECT_FALSE(readApplication(testing::makeBundle(home.root + "/Bad.app", "a b", "")).application->identifier)
        << "a bundle's invalid identifier is no identifier";
}

TEST_F(Applications, WhatIsNoneOfTheThreeIsToldSo) {
    const std::string sentence = notAnApplicationProblem();
    EXPECT_NE(sentence.find("application bundle"), std::string::npos);
    EXPECT_NE(sentence.find("desktop entry"), std::string::npos);
    EXPECT_NE(sentence.find("executable file"), std::string::npos);
    std::filesystem::create_directories(home.root + "/Folder");
    const std::string notes = writeWithMode(home.root + "/notes.txt", "hello\n");
    for (const std::string& path : {home.root + "/Folder", notes, std::string("/dev/null")}) {
        EXPECT_EQ(readApplication(path).problem, sentence) << path;
        EXPECT_FALSE(applicationKindAt(path)) << path;
        EXPECT_FALSE(applicationDisplay(path)) << path;
    }
    EXPECT_EQ(readApplication(home.root + "/missing").problem, "nothing is there");
    EXPECT_FALSE(applicationKindAt(home.root + "/missing"));
    // A folder named as a bundle is chosen as one, but without Contents/Info.plist it lacks what makes one.
    std::filesystem::create_directories(home.root + "/Empty.app/Contents");
    EXPECT_EQ(applicationKindAt(home.root + "/Empty.app"), ApplicationKind::bundle);
    EXPECT_EQ(readApplication(home.root + "/Empty.app").problem, sentence);
}

// Which form a path has is told by its name and type alone, as the chooser lists a folder and the launcher takes the
// path; what people know it by is read only from a desktop entry, also one that cannot be started.
TEST_F(Applications, EachFormIsKnownByItsNameAndTypeAndShownByTheNameAUserKnows) {
    const std::string bundle = testing::makeBundle(home.root + "/Demo.app", "com.example.Demo", "exit 0");
    std::filesystem::create_directories(home.root + "/My Demo.app/Contents");
    std::filesystem::create_directories(home.root + "/Loud.APP");
    testing::makeBundle(home.root + "/Unnamed", "com.example.Unnamed", "exit 0");
    std::filesystem::create_directories(home.root + "/plain folder");
    const std::string calc = entry("org.example.Calc.desktop",
                                   "# a comment\nName=Calculator\\sPlus\nExec=calc %U\nIcon=accessories-calculator\n"
                                   "[Desktop Action New]\nName=Other\nIcon=other\n");
    const std::string nameless = writeWithMode(home.root + "/nameless.desktop", "[Desktop Entry]\nExec=x\n");
    const std::string hidden = entry("hidden.desktop", "Name=Hidden Tool\nExec=tool\nHidden=true\n");
    const std::string groupless = writeWithMode(home.root + "/groupless.desktop", "Name=No group\n", 0755);
    const std::string loud = entry("Loud.DESKTOP", "Name=Loud\nExec=tool\n");
    const std::string link = home.root + "/bin/tool-link";
    std::filesystem::create_symlink(bin + "/tool", link);
    const std::string notes = writeWithMode(home.root + "/notes.txt", "notes");
    const std::string suffixOnly = writeWithMode(home.root + "/.desktop", "[Desktop Entry]\nExec=tool\n");

    struct Case {
        std::string path;
        std::optional<ApplicationKind> kind;
        std::string name;
        std::string icon;
    };
    const Case cases[] = {
        {bundle, ApplicationKind::bundle, "Demo", ""},
        {bundle + "/", ApplicationKind::bundle, "Demo", ""},
        {home.root + "/My Demo.app", ApplicationKind::bundle, "My Demo", ""},
        {home.root + "/Loud.APP", ApplicationKind::bundle, "Loud", ""},
        {home.root + "/Unnamed", std::nullopt, "", ""},
        {home.root + "/plain folder", std::nullopt, "", ""},
        {calc, ApplicationKind::desktopEntry, "Calculator Plus", "accessories-calculator"},
        {nameless, ApplicationKind::desktopEntry, "nameless", ""},
        {hidden, ApplicationKind::desktopEntry, "Hidden Tool", ""},
        {groupless, ApplicationKind::desktopEntry, "groupless", ""},
        {loud, ApplicationKind::desktopEntry, "Loud", ""},
        {bin + "/tool", ApplicationKind::executable, "tool", ""},
        {link, ApplicationKind::executable, "tool-link", ""},
        {notes, std::nullopt, "", ""},
        {suffixOnly, std::nullopt, "", ""},
        {home.root + "/missing", std::nullopt, "", ""},
        {"/dev/null", std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(applicationKindAt(c.path), c.kind);
        const auto display = applicationDisplay(c.path);
        ASSERT_EQ(display.has_value(), c.kind.has_value());
        if (!display) continue;
        EXPECT_EQ(display->kind, *c.kind);
        EXPECT_EQ(display->name, c.name);
        EXPECT_EQ(display->icon, c.icon);
        // What can be started is shown as it is read for the launch.
        if (const auto reading = readApplication(c.path); reading.application) {
            EXPECT_EQ(reading.application->kind, display->kind);
            EXPECT_EQ(reading.application->name, display->name);
            EXPECT_EQ(reading.application->icon, display->icon);
        }
    }
    EXPECT_FALSE(readApplication(hidden).application) << "shown, but not started";
    EXPECT_EQ(readApplication(home.root + "/Unnamed").problem, notAnApplicationProblem())
        << "a bundle is a folder named Name.app";
}

TEST(SafeIdentifier, NamesBecomeValidIdentifiers) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"org.gnome.Calculator", "org.gnome.Calculator"},
        {"xcalc", "xcalc"},
        {"kcm_kwin_effects", "kcm-kwin-effects"},
        {"my app", "my-app"},
        {"a__b  c", "a-b-c"},
        {"\xC3\x9C"
         "berApp",
         "-berApp"},
        {"a..b", "a.b"},
        {".GlobalPreferences", "GlobalPreferences"},
        {"trailing.", "trailing"},
        {"...", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(safeIdentifier(name), expected) << name;
}

}  // namespace
}  // namespace fremo::plat
