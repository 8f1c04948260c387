#include <QAction>
#include <QDir>
#include <QMenu>

#include "FremoApp/window/main/more_menu.hpp"
#include "tests/app/mainview/mainview_fixture.hpp"

namespace fremo::app {
namespace {

class MoreMenuTest : public MainViewFixture {
protected:
    QAction* item(MoreMenu& menu, const char* name) {
        menu.refresh();
        return menu.menu()->findChild<QAction*>(QString::fromLatin1(name));
    }
};

TEST_F(MoreMenuTest, ItemsFollowTheFileAndItsPicturesFolder) {
    auto model = makeModel();
    MoreMenu menu(*model, commands);
    EXPECT_EQ(item(menu, "revealFremoFile"), nullptr);
    EXPECT_EQ(item(menu, "openPicturesFolder"), nullptr);
    EXPECT_FALSE(item(menu, "markAllUpToDate")->isEnabled());  // nothing is stale

    const QString script = writeScript(QStringLiteral("screenshots.fremo"), cleanScript);
    openScript(*model, script);
    ASSERT_NE(item(menu, "revealFremoFile"), nullptr);
    // The folder the script names does not exist yet: the item is there but disabled until it does.
    ASSERT_NE(item(menu, "openPicturesFolder"), nullptr);
    EXPECT_FALSE(item(menu, "openPicturesFolder")->isEnabled());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("screenshots")));
    EXPECT_TRUE(item(menu, "openPicturesFolder")->isEnabled());

    item(menu, "revealFremoFile")->trigger();
    ASSERT_EQ(fakes.workspace->revealed.size(), 1u);
    EXPECT_EQ(fakes.workspace->revealed[0], script);
    item(menu, "closeFile")->trigger();
    item(menu, "copyAgentInstructions")->trigger();
    EXPECT_EQ(commands.sent, (QStringList{Command::closeFile, Command::copyAgentInstructions}));
}

TEST_F(MoreMenuTest, APicturesFolderThatIsAFileIsRevealedNeverOpened) {
    auto model = makeModel();
    MoreMenu menu(*model, commands);
    writeScript(QStringLiteral("screenshots"), "not a folder");
    openScript(*model, writeScript(QStringLiteral("screenshots.fremo"), cleanScript));
    auto* open = item(menu, "openPicturesFolder");
    ASSERT_NE(open, nullptr);
    open->trigger();
    EXPECT_TRUE(fakes.workspace->opened.empty());
    ASSERT_EQ(fakes.workspace->revealed.size(), 1u);
    EXPECT_EQ(fakes.workspace->revealed[0], home.filePath(QStringLiteral("screenshots")));
}

}  // namespace
}  // namespace fremo::app
