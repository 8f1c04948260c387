// The path chooser's panel and the About view.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "FremoApp/shell/about_window.hpp"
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
