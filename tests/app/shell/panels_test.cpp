// The path chooser's panel, the About view and the single-instance hand-over.
#include <QLabel>
#include <QLocalSocket>
#include <QPushButton>
#include <QTest>

#include <thread>

#include "FremoApp/shell/about_window.hpp"
#include "FremoApp/shell/single_instance.hpp"
#include "tests/app/shell/shell_fixture.hpp"

using namespace fremo;
using namespace fremo::shell;
using namespace fremo::shell::testing;

using Panels = ShellFixture;

TEST_F(Panels, PathChooserStartsInTheScriptFolderAndGivesItsPathText) {
    make({"--separate"});
    const QString base = QDir(home.path()).filePath("Shots");
    dialogs->answers = {base + "/images/back.png", std::nullopt};
    EXPECT_EQ(PathChooser::choose(PathChooser::Kind::image, base, *dialogs), "images/back.png");
    EXPECT_EQ(dialogs->lastStart, base);
    EXPECT_FALSE(dialogs->lastSetup.folders);
    EXPECT_EQ(PathChooser::choose(PathChooser::Kind::folder, base, *dialogs), std::nullopt);
    EXPECT_TRUE(dialogs->lastSetup.mayCreateFolders);
}

TEST(AboutViewTest, VersionDefaultsKeepTheIconSpaceAndLinksOpen) {
    app::AppCopy::useKeysAsTexts(true);
    QStringList opened;
    int checks = 0;
    AboutView missing(std::nullopt, std::nullopt, [&] { ++checks; }, [&](const QUrl& url) { opened << url.toString(); });
    EXPECT_TRUE(missing.versionLine()->text().contains("0.0.1"));
    EXPECT_TRUE(missing.versionLine()->text().contains(" 1"));
    EXPECT_EQ(missing.icon()->size(), QSize(96, 96));
    EXPECT_EQ(missing.width(), 360);
    AboutView given(QStringLiteral("2.3"), QStringLiteral("45"), {}, {});
    EXPECT_TRUE(given.versionLine()->text().contains("2.3"));
    EXPECT_TRUE(given.versionLine()->text().contains("45"));
    QTest::mouseClick(missing.checkButton(), Qt::LeftButton);
    QTest::mouseClick(missing.checkButton(), Qt::LeftButton);
    EXPECT_EQ(checks, 2);
    ASSERT_EQ(missing.links().size(), 4);
    emit missing.links()[1]->linkActivated(QString());
    EXPECT_EQ(opened, QStringList{"mailto:support@fremo.org"});
}

TEST(SingleInstanceTest, ALaterLaunchHandsItsFilesToTheRunningOne) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("fremo.socket");
    SingleInstance running(path);
    // Nobody listens yet: no hand-over.
    EXPECT_FALSE(running.handOver({}, 200));
    QList<QUrl> received;
    int handed = 0;
    ASSERT_TRUE(running.listen([&](const QList<QUrl>& files) {
        received = files;
        ++handed;
    }));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());
    bool tookIt = false;
    std::thread second([&] {
        SingleInstance later(path);
        tookIt = later.handOver({QUrl::fromLocalFile("/tmp/a.fremo"), QUrl("https://x.example/b")}, 3000);
    });
    QDeadlineTimer deadline(5000);
    while (handed == 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    second.join();
    EXPECT_TRUE(tookIt);
    EXPECT_EQ(received, QList<QUrl>{QUrl::fromLocalFile("/tmp/a.fremo")});
}

TEST(SingleInstanceTest, ASocketLeftBehindIsTakenOver) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("fremo.socket");
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance instance(path);
    EXPECT_TRUE(instance.listen([](const QList<QUrl>&) {}));
}
