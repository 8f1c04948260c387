#include <gtest/gtest.h>

#include <QAccessible>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "FremoApp/gallery/gallery_view.hpp"
#include "FremoApp/gallery/gallery_views.hpp"
#include "FremoApp/gallery/image_info.hpp"
#include "FremoApp/gallery/image_viewer.hpp"
#include "FremoApp/gallery/picture_readers.hpp"
#include "FremoApp/gallery/style.hpp"
#include "FremoApp/look/motion.hpp"
#include "tests/app/gallery/gallery_fixture.hpp"

namespace fremo::app {
namespace {

class GalleryViewTest : public GalleryFixture {
protected:
    std::unique_ptr<GalleryView> show(AppModel& model, int width = 1232) {
        auto view = std::make_unique<GalleryView>(model);
        view->resize(width, 700);
        view->show();
        drain();
        return view;
    }
    // Waits until every thumbnail of the view has been read or found missing.
    static bool thumbnailsSettled(GalleryView& view) {
        return drainUntil([&] {
            for (auto* cell : view.cells())
                for (auto* face : cell->card()->faces()) {
                    face->load();
                    if (face->state() == PictureFace::State::loading) return false;
                }
            return true;
        });
    }
    static QStringList buttonNames(ShotCard* card) {
        QStringList names;
        if (!card->buttons()) return names;
        for (auto* button : card->buttons()->findChildren<QToolButton*>()) names << button->objectName();
        return names;
    }
};

TEST_F(GalleryViewTest, KeysMoveTheCurrentPictureThroughTheGrid) {
    auto model = makeGalleryModel({{"s1"}, {"s2"}, {"s3"}, {"s4"}, {"s5"}});
    for (const char* shot : {"s1", "s2", "s3", "s4", "s5"}) picture(QString(shot) + "-light.png", {40, 30});
    ASSERT_TRUE(refreshedGallery(*model));
    auto view = show(*model);
    view->gridResized(1200);
    ASSERT_EQ(view->columns(), 3);
    // Appearing makes the first existing picture current; the grid takes the focus on a later turn.
    EXPECT_EQ(view->current(), path("s1-light.png"));
    EXPECT_TRUE(view->focused());
    view->setCurrent(std::nullopt);

    EXPECT_TRUE(view->handleKey(Qt::Key_Right, {}, false));
    EXPECT_EQ(view->current(), path("s1-light.png"));
    struct Case { QString from; int key; QString to; };
    const Case cases[] = {{"s2", Qt::Key_Down, "s5"}, {"s3", Qt::Key_Down, "s5"}, {"s4", Qt::Key_Up, "s1"},
                          {"s5", Qt::Key_Right, "s5"}, {"s1", Qt::Key_Left, "s1"}, {"s2", Qt::Key_Right, "s3"}};
    for (const auto& c : cases) {
        view->setCurrent(path(c.from + "-light.png"));
        EXPECT_TRUE(view->handleKey(c.key, {}, true));
        EXPECT_EQ(view->current(), path(c.to + "-light.png")) << c.from.toStdString();
    }
    // The keys reach the grid from the keyboard, and the ring marks the current picture while it has the focus.
    QTest::keyClick(view->grid(), Qt::Key_Left);
    EXPECT_EQ(view->current(), path("s2-light.png"));
    EXPECT_TRUE(view->cell("s2")->card()->faces()[0]->ringShown());
    EXPECT_FALSE(view->cell("s3")->card()->faces()[0]->ringShown());
    view->gridFocusChanged(false);
    EXPECT_FALSE(view->cell("s2")->card()->faces()[0]->ringShown());
    view->gridFocusChanged(true);

    EXPECT_TRUE(view->handleKey(Qt::Key_Escape, {}, false));
    EXPECT_EQ(view->current(), std::nullopt);
    EXPECT_FALSE(view->cell("s2")->card()->faces()[0]->ringShown());
    EXPECT_FALSE(view->handleKey(Qt::Key_Escape, {}, false));
}

TEST_F(GalleryViewTest, KeysWithNothingToActOnAreNotConsumed) {
    auto model = makeGalleryModel({{"a", {Appearance::light, Appearance::dark}}});
    picture("a-light.png", {40, 30});
    ASSERT_TRUE(refreshedGallery(*model));
    auto view = show(*model);
    view->setCurrent(path("a-dark.png"));  // not shot yet
    for (int key : {Qt::Key_Return, Qt::Key_Space}) EXPECT_FALSE(view->handleKey(key, {}, false)) << key;
    EXPECT_FALSE(view->handleKey(Qt::Key_Backspace, Qt::ControlModifier, false));
    view->setCurrent(path("a-light.png"));
    struct Case { Qt::KeyboardModifiers modifiers; bool repeat; };
    const Case refused[] = {{Qt::NoModifier, false}, {Qt::ControlModifier | Qt::ShiftModifier, false},
                            {Qt::ControlModifier | Qt::AltModifier, false}, {Qt::ControlModifier, true}};
    for (const auto& c : refused) EXPECT_FALSE(view->handleKey(Qt::Key_Backspace, c.modifiers, c.repeat));
    drain();
    EXPECT_TRUE(fakes.alerts->shown.empty());
    EXPECT_FALSE(view->deleting().has_value());
    EXPECT_FALSE(GalleryView(*makeGalleryModel({})).handleKey(Qt::Key_Right, {}, false));
}

TEST_F(GalleryViewTest, CommandDeleteMovesTheConfirmedPictureToTheTrash) {
    auto model = makeGalleryModel({{"a", {Appearance::light, Appearance::dark}}}, true);
    picture("a-light.png", {40, 30});
    picture("a-dark.png", {40, 30}, "jpeg");
    ASSERT_TRUE(refreshedGallery(*model));
    auto view = show(*model);
    view->setCurrent(path("a-dark.png"));

    // Cancelled: nothing moves.
    fakes.alerts->answers.push_back({false, false});
    EXPECT_TRUE(view->handleKey(Qt::Key_Backspace, Qt::ControlModifier, false));
    EXPECT_EQ(view->deleting()->path, path("a-dark.png"));
    drain();
    ASSERT_EQ(fakes.alerts->shown.size(), 1u);
    EXPECT_EQ(fakes.alerts->shown[0].title, QString("browser.moveToTrashTitle a-dark.png"));
    EXPECT_EQ(fakes.alerts->shown[0].message, QString("browser.moveToTrashMessage"));
    EXPECT_EQ(fakes.alerts->shown[0].continueTitle, QString("browser.moveToTrash"));
    EXPECT_TRUE(QFileInfo::exists(path("a-dark.png")));
    EXPECT_FALSE(view->deleting().has_value());

    // Confirmed: the file lands in the Trash and its face shows as not shot yet; the current picture stays.
    EXPECT_TRUE(view->handleKey(Qt::Key_Backspace, Qt::ControlModifier, false));
    drain();
    EXPECT_FALSE(QFileInfo::exists(path("a-dark.png")));
    EXPECT_TRUE(QFileInfo::exists(trashed("a-dark.png")));
    EXPECT_EQ(view->cell("a")->card()->face(path("a-dark.png"))->state(), PictureFace::State::notShot);
    EXPECT_EQ(view->current(), path("a-dark.png"));
    EXPECT_TRUE(fakes.alerts->errors.empty());
}

TEST_F(GalleryViewTest, AFailedMoveIsShownAndTheGalleryIsReadAgain) {
    auto model = makeGalleryModel({{"a"}});
    picture("a-light.png", {40, 30});
    ASSERT_TRUE(refreshedGallery(*model));
    fakes.workspace->trashAnswer = [](const QString&) { return std::optional<QString>("no Trash here"); };
    auto view = show(*model);
    const auto revision = model->imageRevision();
    view->requestTrash(model->gallery().pictures[0]);
    drain();
    ASSERT_EQ(fakes.alerts->errors.size(), 1u);
    EXPECT_EQ(fakes.alerts->errors[0].first, QString("no Trash here"));
    EXPECT_EQ(model->imageRevision(), revision + 1);
    EXPECT_TRUE(QFileInfo::exists(path("a-light.png")));
}

TEST_F(GalleryViewTest, CardsShowTheirPicturesPlaceholdersAndCaption) {
    auto model = makeGalleryModel({{"half", {Appearance::light, Appearance::dark}},
                                   {"none", {Appearance::light, Appearance::dark}},
                                   {"new"}});
    picture("half-light.png", {1600, 1000});
    picture("new-light.png", {64, 48}, "webp");
    ModelTestAccess::setNewPaths(*model, {path("new-light.png")});
    ASSERT_TRUE(refreshedGallery(*model));
    auto view = show(*model);
    ASSERT_TRUE(thumbnailsSettled(*view));

    auto* half = view->cell("half");
    const auto& faces = half->card()->faces();
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0]->state(), PictureFace::State::image);
    EXPECT_EQ(faces[1]->state(), PictureFace::State::notShot);
    EXPECT_NEAR(faces[1]->width() / double(faces[1]->height()), 1.6, 0.02);
    EXPECT_EQ(faces[1]->property("help").toString(), QString("browser.notShotYetHelp dark"));
    // A screen reader reads each face as its picture's file, and a placeholder as not taken yet.
    const auto spoken = [](QWidget* face, QAccessible::Text text) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(face);
        return read ? read->text(text) : QString();
    };
    EXPECT_EQ(spoken(faces[0], QAccessible::Name), QString("half-light.png"));
    EXPECT_EQ(spoken(faces[1], QAccessible::Name), QString("half-dark.png"));
    EXPECT_EQ(spoken(faces[1], QAccessible::Description), QString("browser.notShotYetHelp dark"));
    EXPECT_EQ(half->captionName(), QString("half"));
    EXPECT_FALSE(half->dateText().isEmpty());
    EXPECT_EQ(half->countText(), QString("browser.xOfY 1 2"));
    EXPECT_TRUE(half->notShotText().isEmpty());
    EXPECT_FALSE(half->badgeShown());

    auto* none = view->cell("none");
    for (auto* face : none->card()->faces()) {
        EXPECT_EQ(face->state(), PictureFace::State::notShot);
        EXPECT_NEAR(face->width() / double(face->height()), 4.0 / 3.0, 0.02);
    }
    EXPECT_EQ(none->notShotText(), QString("browser.notShotYet"));
    EXPECT_TRUE(none->dateText().isEmpty());
    EXPECT_TRUE(view->cell("new")->badgeShown());

    // The buttons show only while the pointer is over the card: run, edit and one view per existing picture.
    EXPECT_EQ(half->card()->buttons(), nullptr);
    half->card()->setHovering(true);
    EXPECT_EQ(buttonNames(half->card()), QStringList({"browser.run", "browser.edit", "view.light"}));
    EXPECT_EQ(spoken(half->card()->buttons()->findChild<QToolButton*>("browser.run"), QAccessible::Description),
              QString("browser.runThisShotHelp"));
    none->card()->setHovering(true);
    EXPECT_EQ(buttonNames(none->card()), QStringList({"browser.run", "browser.edit"}));
    half->card()->setHovering(false);
    EXPECT_EQ(half->card()->buttons(), nullptr);
}

// A thumbnail is drawn fitted and centred in its face, the face's corners cut round, and drawn anew when the face changes
// size. It is read on the gallery's own reader threads: with every thread of the shared pool busy, thumbnails
// still arrive.
TEST_F(GalleryViewTest, ThumbnailsAreReadOffTheSharedPoolAndDrawnFittedWithRoundCorners) {
    picture("a-light.png", {160, 100});
    const auto stamp = QFileInfo(path("a-light.png")).lastModified();
    const GalleryPicture shown{"a", "light", "a-light.png", path("a-light.png"), stamp, false};

    QSemaphore release;
    QThreadPool& shared = *QThreadPool::globalInstance();
    for (int i = 0; i < shared.maxThreadCount(); ++i) shared.start([&release] { release.acquire(); });
    PictureFace face(shown, 77, {}, nullptr);
    face.resize(100, 100);
    face.load();
    const bool arrived = drainUntil([&] { return face.state() != PictureFace::State::loading; });
    release.release(shared.maxThreadCount());
    shared.waitForDone();
    ASSERT_TRUE(arrived);
    ASSERT_EQ(face.state(), PictureFace::State::image);

    // 160 x 100 fitted into 100 x 100: 100 x 62.5, centred; the picture's blue inside, nothing drawn above or below
    // it, and the corners of the picture cut round.
    const QColor blue(40, 120, 200);
    // Colours at points of the face, whatever the screen's pixel density.
    const auto at = [](const QImage& image, double x, double y) {
        return image.pixelColor(static_cast<int>(x * image.devicePixelRatio()),
                                static_cast<int>(y * image.devicePixelRatio()));
    };
    const QImage drawn = face.grab().toImage();
    EXPECT_EQ(at(drawn, 50, 50), blue);
    EXPECT_EQ(at(drawn, 50, 25), blue);
    EXPECT_EQ(at(drawn, 5, 50), blue);
    EXPECT_NE(at(drawn, 50, 10), blue);  // above the picture
    // A face of the picture's own shape: filled to its edges, its corners cut round.
    face.resize(80, 50);
    const QImage smaller = face.grab().toImage();
    EXPECT_EQ(smaller.size() / smaller.devicePixelRatio(), QSize(80, 50));
    EXPECT_EQ(at(smaller, 40, 25), blue);
    EXPECT_EQ(at(smaller, 40, 0.2), blue);
    EXPECT_EQ(at(smaller, 0.2, 25), blue);
    EXPECT_NE(at(smaller, 0.2, 0.2), blue);
}

// A face reads its picture at the size it shows it, not at the picture's own size: a 1280 x 800 picture in a small
// face holds no more pixels than the face has (to the step the size is rounded up to). A face made larger reads the
// picture again, at its new size.
TEST_F(GalleryViewTest, AFaceHoldsItsPictureAtTheSizeItShowsIt) {
    picture("big-light.png", {1280, 800});
    const GalleryPicture shown{"big", "light", "big-light.png", path("big-light.png"),
                               QFileInfo(path("big-light.png")).lastModified(), false};
    PictureFace face(shown, 78, {}, nullptr);
    for (const QSize size : {QSize(200, 125), QSize(400, 250), QSize(90, 140)}) {
        face.resize(size);
        const int side = face.thumbnailSide();
        const double pixels = std::max(size.width(), size.height()) * face.devicePixelRatioF();
        EXPECT_GE(side, pixels);
        EXPECT_LT(side, pixels + 16);
        ASSERT_TRUE(drainUntil([&] {
            face.load();
            return face.state() == PictureFace::State::image &&
                   std::max(face.thumbnail().width(), face.thumbnail().height()) == side;
        })) << size.width() << " x " << size.height();
        EXPECT_EQ(face.thumbnail().size(), QSize(1280, 800).scaled(side, side, Qt::KeepAspectRatio));
    }
}

// A face that lets go of its picture before the reading was delivered keeps nothing, and one whose reading had not
// begun yet costs no reading at all.
TEST_F(GalleryViewTest, AFaceThatLetsGoBeforeItsPictureArrivesKeepsNothing) {
    picture("late-light.png", {1280, 800});
    const GalleryPicture shown{"late", "light", "late-light.png", path("late-light.png"),
                               QFileInfo(path("late-light.png")).lastModified(), false};
    QSemaphore gate;
    QThreadPool& readers = thumbnailReaders();
    for (int i = 0; i < readers.maxThreadCount(); ++i) readers.start([&gate] { gate.acquire(); });
    PictureFace face(shown, 79, {}, nullptr);
    face.resize(200, 125);
    const int side = face.thumbnailSide();
    face.load();
    EXPECT_EQ(face.state(), PictureFace::State::loading);
    face.release();
    gate.release(readers.maxThreadCount());
    readers.waitForDone();
    drain();
    EXPECT_EQ(face.state(), PictureFace::State::loading);
    EXPECT_TRUE(face.thumbnail().isNull());
    EXPECT_FALSE(Thumbnails::cached(path("late-light.png"), side, 79).has_value()) << "read although let go";
    // Painted again, it reads the picture.
    EXPECT_TRUE(drainUntil([&] {
        face.load();
        return face.state() == PictureFace::State::image;
    }));
}

// The row of buttons slides in from the bottom edge on a spring and out again; with reduced motion it fades in
// place with a short ease-out. The row going out takes no clicks and is gone once its motion ends.
TEST_F(GalleryViewTest, TheButtonRowComesAndGoesWithMotion) {
    look::Motion::setEnabled(true);
    auto model = makeGalleryModel({{"a", {Appearance::light, Appearance::dark}}});
    picture("a-light.png", {40, 30});
    ASSERT_TRUE(refreshedGallery(*model));
    auto view = show(*model);
    auto* card = view->cell("a")->card();
    const auto rows = [card] { return card->findChildren<ShotButtons*>().size(); };
    const auto finish = [card] {
        QPointer<QAbstractAnimation> animation = card->hoverAnimation();
        if (!animation || animation->state() != QAbstractAnimation::Running) return true;
        QSignalSpy finished(animation.data(), &QAbstractAnimation::finished);
        const bool ended = finished.wait(3000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ended;
    };

    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "full motion");
        look::Motion::setReduceMotion(reduce);
        card->setHovering(true);
        ShotButtons* row = card->buttons();
        ASSERT_NE(row, nullptr);
        const int restingY = card->height() - row->height();
        ASSERT_NE(card->hoverAnimation(), nullptr);
        EXPECT_EQ(card->hoverAnimation()->duration(), reduce ? 150 : (look::Spring{0.3, 1.0}.durationMs()));
        if (reduce) {
            EXPECT_EQ(row->y(), restingY);
            auto* fade = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
            ASSERT_NE(fade, nullptr);
            EXPECT_LT(fade->opacity(), 0.5);
        } else {
            EXPECT_GT(row->y(), restingY);
        }
        ASSERT_TRUE(finish());
        EXPECT_EQ(row->y(), restingY);
        EXPECT_EQ(row->graphicsEffect(), nullptr);

        card->setHovering(false);
        EXPECT_EQ(card->buttons(), nullptr);
        EXPECT_EQ(rows(), 1);
        EXPECT_TRUE(row->testAttribute(Qt::WA_TransparentForMouseEvents));
        ASSERT_TRUE(finish());
        EXPECT_EQ(rows(), 0);
    }

    // Hovering again while the row still goes out finishes that first: one row at a time.
    look::Motion::setReduceMotion(false);
    card->setHovering(true);
    card->setHovering(false);
    card->setHovering(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rows(), 1);
    ASSERT_TRUE(finish());
    card->setHovering(false);
    ASSERT_TRUE(finish());
    look::Motion::setReduceMotion(std::nullopt);

    // Without animations the row is there or gone at once.
    look::Motion::setEnabled(false);
    card->setHovering(true);
    EXPECT_EQ(card->hoverAnimation(), nullptr);
    EXPECT_EQ(card->buttons()->y(), card->height() - card->buttons()->height());
    card->setHovering(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rows(), 0);
    look::Motion::setEnabled(true);
}

TEST_F(GalleryViewTest, CardButtonsRunEditAndViewTheirShot) {
    auto model = makeGalleryModel({{"a", {Appearance::light, Appearance::dark}}, {"b"}});
    picture("a-dark.png", {40, 30});
    picture("b-light.png", {40, 30});
    ASSERT_TRUE(refreshedGallery(*model));
    auto view = show(*model);
    auto* card = view->cell("a")->card();
    card->setHovering(true);
    auto* run = card->buttons()->findChild<QToolButton*>("browser.run");
    EXPECT_TRUE(run->isEnabled());
    // A run in progress disables only the run buttons.
    ModelTestAccess::setRunningFlag(*model, true);
    card->setHovering(false);
    card->setHovering(true);
    EXPECT_FALSE(card->buttons()->findChild<QToolButton*>("browser.run")->isEnabled());
    EXPECT_TRUE(card->buttons()->findChild<QToolButton*>("browser.edit")->isEnabled());
    ModelTestAccess::setRunningFlag(*model, false);

    model->setMode(EditorMode::gallery);
    card->setHovering(false);
    card->setHovering(true);
    card->buttons()->findChild<QToolButton*>("browser.edit")->click();
    EXPECT_EQ(model->selection(), Selection::shot("a"));
    EXPECT_EQ(model->mode(), EditorMode::visual);

    // A view button opens the viewer on a later turn, with the existing pictures only.
    card = view->cell("a")->card();
    card->setHovering(true);
    QPointer<ImageViewerView> before = ImageViewer::window();
    card->buttons()->findChild<QToolButton*>("view.dark")->click();
    EXPECT_EQ(ImageViewer::window(), before.data());  // not inside the click
    drain();
    ASSERT_NE(ImageViewer::window(), nullptr);
    EXPECT_EQ(ImageViewer::window()->paths(), QStringList({path("a-dark.png"), path("b-light.png")}));
    EXPECT_EQ(ImageViewer::window()->index(), 0);
    ImageViewer::window()->close();
}

TEST_F(GalleryViewTest, ThumbnailMenuRevealsOrAsksToTrashAndDeletedFilesShowAPlaceholder) {
    auto model = makeGalleryModel({{"a", {Appearance::light, Appearance::dark}}});
    picture("a-light.png", {40, 30});
    picture("a-dark.png", {40, 30});
    ASSERT_TRUE(refreshedGallery(*model));
    // Cut short after the scan: it still exists, but no picture can be read from it. It is unreadable, not deleted.
    ASSERT_NO_FATAL_FAILURE(cutInHalf(path("a-dark.png")));
    auto view = show(*model);
    ASSERT_TRUE(thumbnailsSettled(*view));
    auto* light = view->cell("a")->card()->face(path("a-light.png"));
    auto* dark = view->cell("a")->card()->face(path("a-dark.png"));
    EXPECT_EQ(dark->state(), PictureFace::State::unreadable);
    EXPECT_EQ(dark->property("help").toString(), path("a-dark.png"));
    EXPECT_EQ(dark->makeContextMenu(nullptr), nullptr);
    // Its shot keeps the status its pictures and text give it: the picture is there.
    EXPECT_EQ(model->status("a").kind, ShotStatus::Kind::upToDate);

    // Gone since the scan: deleted.
    GalleryPicture gone = dark->picture();
    gone.path = path("gone.png");
    PictureFace goneFace(gone, model->imageRevision(), {}, nullptr);
    goneFace.resize(40, 30);
    ASSERT_TRUE(drainUntil([&] {
        goneFace.load();
        return goneFace.state() != PictureFace::State::loading;
    }));
    EXPECT_EQ(goneFace.state(), PictureFace::State::deleted);
    EXPECT_EQ(goneFace.property("help").toString(), path("gone.png"));

    std::unique_ptr<QMenu> menu(light->makeContextMenu(nullptr));
    ASSERT_NE(menu, nullptr);
    menu->findChild<QAction*>("browser.showInFinder")->trigger();
    EXPECT_EQ(fakes.workspace->revealed, std::vector<QString>{path("a-light.png")});
    fakes.alerts->answers.push_back({false, false});
    menu->findChild<QAction*>("browser.moveToTrashEllipsis")->trigger();
    drain();
    EXPECT_EQ(fakes.alerts->shown.size(), 1u);
    EXPECT_TRUE(fakes.workspace->trashed.empty());
    EXPECT_TRUE(QFileInfo::exists(path("a-light.png")));
}

TEST_F(GalleryViewTest, TheSliderAndTheZoomCommandsShareTheStoredHeight) {
    auto model = makeGalleryModel({{"a"}});
    picture("a-light.png", {40, 30});
    ASSERT_TRUE(refreshedGallery(*model));
    auto view = show(*model, 800);
    ASSERT_EQ(view->gridWidth(), 800);
    EXPECT_EQ(view->slider()->value(), 220);
    EXPECT_EQ(view->columns(), 2);
    view->slider()->setValue(120);
    EXPECT_EQ(model->thumbnailHeight(), 120);
    EXPECT_EQ(view->columns(), 3);
    EXPECT_EQ(view->slider()->minimum(), 120);
    EXPECT_EQ(view->slider()->maximum(), 600);
    // Written elsewhere (the zoom commands): the slider and the cards follow, within the range.
    model->setThumbnailHeight(800);
    EXPECT_EQ(view->slider()->value(), 600);
    EXPECT_EQ(view->columns(), 1);
    EXPECT_EQ(view->cell("a")->card()->height(), 600);
}

TEST_F(GalleryViewTest, BarsPlaceholderOtherPicturesAndFolderButtonFollowTheModel) {
    auto empty = makeGalleryModel({});
    auto blank = show(*empty);
    EXPECT_TRUE(blank->placeholder()->isVisible());
    EXPECT_EQ(blank->placeholder()->title(), QString("browser.noScreenshots"));
    EXPECT_EQ(blank->placeholder()->description(), QString("browser.noScreenshotsDetail"));
    ModelTestAccess::setRunningFlag(*empty, true);
    EXPECT_EQ(blank->placeholder()->title(), QString("browser.runningTitle"));

    auto model = makeGalleryModel({{"a"}});
    picture("stray.png", {10, 10});
    ASSERT_TRUE(refreshedGallery(*model));
    auto view = show(*model);
    EXPECT_FALSE(view->placeholder()->isVisible());
    EXPECT_EQ(view->appearanceBar(), nullptr);
    EXPECT_EQ(view->noticesBar(), nullptr);
    EXPECT_TRUE(view->otherPictures()->isVisible());
    EXPECT_EQ(view->otherPictures()->text(), QString("browser.otherPictures 1"));

    ModelTestAccess::setAppearanceIgnored(*model, true);
    ModelTestAccess::setRunNotices(*model, {"the window was moved", "Retina"});
    ASSERT_NE(view->appearanceBar(), nullptr);
    ASSERT_NE(view->noticesBar(), nullptr);
    EXPECT_EQ(static_cast<NoticesBar*>(view->noticesBar())->shownTexts(),
              QStringList({"The window was moved", "Retina"}));
    ModelTestAccess::setRunNotices(*model, {});
    EXPECT_EQ(view->noticesBar(), nullptr);

    // The folder button opens a folder; a file at that path is only shown in the file manager.
    ASSERT_TRUE(view->openFolderButton()->isVisible());
    EXPECT_EQ(view->openFolderButton()->property("help").toString(), folder());
    view->openFolderButton()->click();
    ASSERT_EQ(fakes.workspace->opened.size(), 1u);
    EXPECT_EQ(fakes.workspace->opened[0], QUrl::fromLocalFile(folder()));
    ModelTestAccess::setSaveFolder(*model, path("stray.png"));
    ASSERT_TRUE(refreshedGallery(*model));
    view->openFolderButton()->click();
    EXPECT_EQ(fakes.workspace->opened.size(), 1u);
    EXPECT_EQ(fakes.workspace->revealed, std::vector<QString>{path("stray.png")});
    ModelTestAccess::setSaveFolder(*model, path("missing"));
    ASSERT_TRUE(refreshedGallery(*model));
    EXPECT_FALSE(view->openFolderButton()->isVisibleTo(view.get()));
}

TEST_F(GalleryViewTest, TheAppearanceBarTurnsTheOptionOnAndRunsAgain) {
    auto model = makeGalleryModel({{"a"}});
    AppearanceIgnoredBar bar(*model);
    bar.show();
    EXPECT_FALSE(bar.explaining());
    bar.learnMore();
    ASSERT_TRUE(bar.explaining());
    EXPECT_NE(bar.popover()->findChild<QLabel*>("browser.switchExplain3"), nullptr);
    // Return in the explanation works like its button; without an open script the run request does nothing.
    QTest::keyClick(bar.popover(), Qt::Key_Return);
    EXPECT_FALSE(bar.explaining());
    EXPECT_TRUE(model->switchMacAppearance());
    EXPECT_FALSE(model->isRunning());
}

TEST_F(GalleryViewTest, CardsAreMadeAsTheyComeIntoView) {
    std::vector<Shot> shots;
    for (int i = 0; i < 60; ++i) shots.push_back({"s" + std::to_string(i)});
    auto model = makeGalleryModel(shots);
    picture("s59-light.png", {40, 30});
    ASSERT_TRUE(refreshedGallery(*model));
    ModelTestAccess::setSelectionField(*model, Selection::shot("s0"));
    auto view = show(*model, 800);
    EXPECT_LT(view->cells().size(), 20u);
    EXPECT_EQ(view->cell("s40"), nullptr);
    // Moving the current picture far down makes its card and scrolls to it.
    EXPECT_TRUE(view->handleKey(Qt::Key_Down, {}, false));
    view->setCurrent(path("s59-light.png"));
    ASSERT_NE(view->cell("s59"), nullptr);
    EXPECT_GT(view->findChild<QScrollArea*>()->verticalScrollBar()->value(), 0);
    // Selecting a shot scrolls its card to the top.
    model->setSelection(Selection::shot("s20"));
    drain();
    EXPECT_NE(view->cell("s20"), nullptr);
    EXPECT_EQ(view->findChild<QScrollArea*>()->verticalScrollBar()->value(), view->cell("s20")->y());
}

// After a scroll through many pictures the window holds only those near the view; the others come back from the
// cache when they scroll into view again.
TEST_F(GalleryViewTest, CardsFarOutOfViewLetGoOfTheirPictures) {
    std::vector<Shot> shots;
    for (int i = 0; i < 60; ++i) {
        shots.push_back({"s" + std::to_string(i)});
        picture(QStringLiteral("s%1-light.png").arg(i), {40, 30});
    }
    auto model = makeGalleryModel(shots);
    auto view = show(*model, 800);
    ASSERT_TRUE(thumbnailsSettled(*view));
    const auto faceOf = [&](const char* shot) { return view->cell(shot)->card()->faces().front(); };
    ASSERT_EQ(faceOf("s0")->state(), PictureFace::State::image);

    QScrollBar* bar = view->findChild<QScrollArea*>()->verticalScrollBar();
    bar->setValue(bar->maximum());
    drain();
    ASSERT_NE(view->cell("s59"), nullptr);
    EXPECT_EQ(faceOf("s0")->state(), PictureFace::State::loading) << "let go";
    EXPECT_TRUE(drainUntil([&] {
        faceOf("s59")->load();
        return faceOf("s59")->state() == PictureFace::State::image;
    }));

    bar->setValue(0);
    drain();
    faceOf("s0")->load();
    EXPECT_EQ(faceOf("s0")->state(), PictureFace::State::image) << "taken again from the cache";
}

TEST_F(GalleryViewTest, SpaceTogglesTheQuickPreviewAndADoubleClickOpensTheViewer) {
    auto model = makeGalleryModel({{"a", {Appearance::light, Appearance::dark}}, {"b"}});
    picture("a-light.png", {40, 30});
    picture("b-light.png", {40, 30});
    ASSERT_TRUE(refreshedGallery(*model));
    auto view = show(*model);
    view->setCurrent(path("a-light.png"));
    EXPECT_TRUE(view->handleKey(Qt::Key_Space, {}, false));
    ASSERT_NE(view->quickLook(), nullptr);
    EXPECT_EQ(view->quickLook()->paths(), QStringList({path("a-light.png"), path("b-light.png")}));
    EXPECT_TRUE(view->handleKey(Qt::Key_Right, {}, false));
    EXPECT_TRUE(view->handleKey(Qt::Key_Right, {}, false));
    EXPECT_TRUE(view->handleKey(Qt::Key_Space, {}, false));  // closes it, whatever is current now
    drain();
    EXPECT_EQ(view->quickLook(), nullptr);

    // A double click on a placeholder does nothing; on a thumbnail it opens the viewer on a later turn.
    QPointer<ImageViewerView> before = ImageViewer::window();
    QTest::mouseDClick(view->cell("a")->card()->face(path("a-dark.png")), Qt::LeftButton);
    drain();
    EXPECT_EQ(ImageViewer::window(), before.data());
    QTest::mouseDClick(view->cell("b")->card()->face(path("b-light.png")), Qt::LeftButton);
    drain();
    ASSERT_NE(ImageViewer::window(), nullptr);
    EXPECT_EQ(ImageViewer::window()->index(), 1);
    ImageViewer::window()->close();
}

TEST_F(GalleryViewTest, TheFactoryMakesTheGallery) {
    auto model = makeGalleryModel({{"a"}});
    std::unique_ptr<QWidget> view(makeGalleryView(*model, nullptr));
    EXPECT_NE(dynamic_cast<GalleryView*>(view.get()), nullptr);
}

}  // namespace
}  // namespace fremo::app
