#include <QDir>
#include <QFile>
#include <QLabel>

#include "FremoApp/model/app_model.hpp"
#include "FremoApp/window/main/status_bar.hpp"
#include "tests/app/mainview/mainview_fixture.hpp"

namespace fremo::app {
namespace {

class StatusBarTest : public MainViewFixture {};

// The summary follows the script as it is edited: a shot taken before an edit of its steps counts as changed at once,
// and as up to date again once the edit is taken back.
TEST_F(StatusBarTest, TheSummaryCountsAShotChangedByAnEditAtOnce) {
    auto model = makeModel();
    const QByteArray script = "app /bin\nsave to shots\nappearance light\n\nshot main\nresize window 640 x 420\n"
                              "capture window\n";
    const QString path = writeScript(QStringLiteral("screenshots.fremo"), script);
    // The shot's one picture (a single appearance has no suffix), taken before the script was last written.
    QDir(home.path()).mkpath(QStringLiteral("shots"));
    QFile picture(home.filePath(QStringLiteral("shots/main.png")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("picture");
    picture.flush();
    ASSERT_TRUE(picture.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    picture.close();
    openScript(*model, path);
    model->refreshGallery();
    ASSERT_EQ(model->status(QStringLiteral("main")).kind, ShotStatus::Kind::stale);
    model->markAllUpToDate();
    ASSERT_EQ(model->status(QStringLiteral("main")).kind, ShotStatus::Kind::upToDate);

    StatusBar bar(*model, nullptr);
    auto* summary = bar.findChild<QLabel*>(QStringLiteral("summary"));
    ASSERT_NE(summary, nullptr);
    const QString pictures = AppCopy::Browser::pictureCount(1);
    EXPECT_EQ(summary->text().toStdString(), pictures.toStdString());

    // The window size changed in the visual editor.
    auto block = ShotBlock::find("main", model->text().toStdString());
    ASSERT_TRUE(block && !block->lines.empty());
    block->lines[0] = ShotLine::step(EditableStep::ResizeWindow{WindowSize::points({800, 420})});
    model->apply(*block);
    ASSERT_EQ(model->status(QStringLiteral("main")).kind, ShotStatus::Kind::stale);
    EXPECT_EQ(summary->text().toStdString(),
              AppCopy::Browser::summaryJoin(pictures, AppCopy::Browser::shotsChanged(1)).toStdString())
        << "the bar should count the changed shot as soon as the script changes";

    // Taken back with undo, the edit leaves nothing changed.
    model->stepHistory(true);
    ASSERT_EQ(model->status(QStringLiteral("main")).kind, ShotStatus::Kind::upToDate);
    EXPECT_EQ(summary->text().toStdString(), pictures.toStdString());
}

}  // namespace
}  // namespace fremo::app
