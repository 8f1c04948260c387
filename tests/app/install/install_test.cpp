// The installed tree: `cmake --install` into a temporary prefix lays out the bundle, the launchers, the desktop
// entry, the script type and the icon, and the launchers start their programs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/system/plist.hpp"

namespace {

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

std::optional<std::string> plistText(const QString& path, const std::string& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    const auto root = fremo::plat::parsePlist(bytes.toStdString());
    if (!root || !root->asDict()) return std::nullopt;
    const auto found = root->asDict()->find(key);
    if (found == root->asDict()->end() || !found->second.asString()) return std::nullopt;
    return *found->second.asString();
}

class InstallTree : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix = new QTemporaryDir;
        QProcess install;
        install.start(QStringLiteral(FREMO_CMAKE),
                      {"--install", QStringLiteral(FREMO_BUILD_DIR), "--prefix", prefix->path()});
        ASSERT_TRUE(install.waitForFinished(120000));
        output = QString::fromUtf8(install.readAllStandardOutput() + install.readAllStandardError());
        status = install.exitCode();
    }
    static void TearDownTestSuite() { delete prefix; }
    static QString at(const QString& relative) { return QDir(prefix->path()).filePath(relative); }

    static inline QTemporaryDir* prefix = nullptr;
    static inline QString output;
    static inline int status = -1;
};

TEST_F(InstallTree, InstallsTheBundleWithItsInformationAndResources) {
    ASSERT_EQ(status, 0) << output.toStdString();
    const QString plist = at("lib/fremo/Fremo.app/Contents/Info.plist");
    EXPECT_EQ(plistText(plist, "CFBundleIdentifier"), "org.fremo.Fremo");
    EXPECT_EQ(plistText(plist, "CFBundleExecutable"), "Fremo");
    EXPECT_TRUE(plistText(plist, "CFBundleShortVersionString"));
    // No crash-report endpoint and no update feed: neither client starts.
    EXPECT_FALSE(plistText(plist, "CrashReportDSN"));
    EXPECT_FALSE(plistText(plist, "SUFeedURL"));
    EXPECT_TRUE(readText(at("lib/fremo/Fremo.app/Contents/Resources/SKILL.md")).startsWith("# Writing a fremo file"));
    EXPECT_TRUE(QFileInfo(at("lib/fremo/Fremo.app/Contents/Resources/Fremo.svg")).isFile());
    // The helper that gives each launch a session bus of its own sits beside the program.
    EXPECT_TRUE(QFileInfo(at("lib/fremo/Fremo.app/Contents/MacOS/fremo-launch-bus")).isExecutable());
    EXPECT_TRUE(QFileInfo(at("lib/fremo/Fremo.app/Contents/MacOS/Fremo")).isExecutable());
    EXPECT_TRUE(QFileInfo(at("bin/Fremo")).isExecutable());
}

TEST_F(InstallTree, DesktopEntryOpensScriptsOfItsOwnType) {
    ASSERT_EQ(status, 0) << output.toStdString();
    const QString entry = readText(at("share/applications/org.fremo.Fremo.desktop"));
    EXPECT_TRUE(entry.contains("Exec=" + at("bin/Fremo") + " %F")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("MimeType=text/x-fremo;"));
    EXPECT_TRUE(entry.contains("Icon=org.fremo.Fremo"));
    const QString mime = readText(at("share/mime/packages/org.fremo.Fremo.xml"));
    EXPECT_TRUE(mime.contains("type=\"text/x-fremo\""));
    EXPECT_TRUE(mime.contains("<glob pattern=\"*.fremo\"/>"));
    EXPECT_TRUE(QFileInfo(at("share/icons/hicolor/scalable/apps/org.fremo.Fremo.svg")).isFile());
}

// The install brings the desktop's databases up to date, so the desktop takes a .fremo file for a script of its own
// type, which Fremo opens, instead of plain text.
TEST_F(InstallTree, TheDesktopKnowsTheScriptTypeAndThatFremoOpensIt) {
    ASSERT_EQ(status, 0) << output.toStdString();
    EXPECT_TRUE(QFileInfo(at("share/mime/mime.cache")).isFile()) << output.toStdString();
    EXPECT_TRUE(QFileInfo(at("share/mime/text/x-fremo.xml")).isFile());
    EXPECT_TRUE(readText(at("share/applications/mimeinfo.cache")).contains("text/x-fremo=org.fremo.Fremo.desktop;"))
        << readText(at("share/applications/mimeinfo.cache")).toStdString();
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/gio"))) GTEST_SKIP() << "gio is not installed";
    QTemporaryDir user;
    const QString script = QDir(user.path()).filePath(QStringLiteral("screenshots.fremo"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("app Demo.app\n");
    file.close();
    // What the desktop's file manager asks, with only the prefix's databases and the system's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), user.path());
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), at("share") + QStringLiteral(":/usr/share"));
    QProcess gio;
    gio.setProcessEnvironment(environment);
    gio.start(QStringLiteral("/usr/bin/gio"),
              {QStringLiteral("info"), QStringLiteral("--attributes=standard::content-type"), script});
    ASSERT_TRUE(gio.waitForFinished(30000));
    EXPECT_TRUE(
        QString::fromUtf8(gio.readAllStandardOutput()).contains(QStringLiteral("standard::content-type: text/x-fremo")))
        << gio.readAllStandardError().toStdString();
}

// Installed into a staging folder, as a package is built, the databases are left to the package.
TEST(StagedInstall, LeavesTheDesktopsDatabasesToThePackage) {
    QTemporaryDir stage;
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), stage.path());
    install.setProcessEnvironment(environment);
    install.start(QStringLiteral(FREMO_CMAKE),
                  {"--install", QStringLiteral(FREMO_BUILD_DIR), "--prefix", QStringLiteral("/opt/fremo-staged")});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    const QString share = stage.path() + QStringLiteral("/opt/fremo-staged/share");
    EXPECT_TRUE(QFileInfo(share + QStringLiteral("/mime/packages/org.fremo.Fremo.xml")).isFile());
    EXPECT_FALSE(QFileInfo::exists(share + QStringLiteral("/mime/mime.cache")));
    EXPECT_FALSE(QFileInfo::exists(share + QStringLiteral("/applications/mimeinfo.cache")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/opt/fremo-staged"))) << "nothing is written outside the stage";
}

TEST_F(InstallTree, TheCommandLineLauncherRunsTheInstalledTool) {
    ASSERT_EQ(status, 0) << output.toStdString();
    const QString launcher = at("bin/fremo");
    ASSERT_TRUE(QFileInfo(launcher).isExecutable());
    QTemporaryDir work;
    const QString script = QDir(work.path()).filePath("screenshots.fremo");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("app Missing.app\n\nshot intro\ncapture window\n");
    file.close();
    QProcess tool;
    tool.setWorkingDirectory(work.path());
    tool.start(launcher, {"check", script});
    ASSERT_TRUE(tool.waitForFinished(30000));
    // It ran and judged the file (the app line names a missing application, a problem): not a launch failure.
    EXPECT_NE(tool.exitCode(), 127) << tool.readAllStandardError().toStdString();
    QProcess usage;
    usage.start(launcher, {"check", "a", "b", "c"});
    ASSERT_TRUE(usage.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(usage.readAllStandardError()).contains("usage: fremo check"));
}

TEST(BuildBundle, TheBuildTreeHoldsTheSameBundle) {
    const QString contents = QStringLiteral(FREMO_BUILD_DIR "/Fremo.app/Contents");
    EXPECT_EQ(plistText(contents + "/Info.plist", "CFBundleIdentifier"), "org.fremo.Fremo");
    EXPECT_TRUE(QFileInfo(contents + "/Resources/SKILL.md").isFile());
    EXPECT_TRUE(QFileInfo(contents + "/MacOS/fremo-osascript").isExecutable());
    EXPECT_TRUE(QFileInfo(contents + "/MacOS/fremo-launch-bus").isExecutable());
    EXPECT_TRUE(QFileInfo(contents + "/MacOS/Fremo").isExecutable());
}

}  // namespace
