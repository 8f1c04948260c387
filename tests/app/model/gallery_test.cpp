#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "FremoApp/model/gallery.hpp"

namespace fremo::app {
namespace {

ExpectedPicture expected(const char* shot, Appearance appearance, const char* file) {
    return {shot, appearance, file};
}

class GalleryTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString path(const QString& name) const { return folder.filePath(name); }
    void touch(const QString& name, const QByteArray& bytes = "x") {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void picture(const QString& name, QSize size, const char* format = "png") {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        QImageWriter writer(path(name), format);
        ASSERT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    }
};

TEST_F(GalleryTest, ScanDatesExpectedPicturesAndCountsOnlyStrayPngFiles) {
    touch("intro-light.png");
    touch("intro-light.failure.png");
    touch("stray.png");
    touch("STRAY2.PNG");         // upper-case ending counts
    touch("Intro-dark.png");     // an expected name in other letter case counts
    touch("notes.txt");
    touch("photo.jpg");
    touch("old.Failure.png");    // only the exact failure ending is left out
    const auto gallery = Gallery::scan(folder.path(),
                                       {expected("intro", Appearance::light, "intro-light.png"),
                                        expected("intro", Appearance::dark, "intro-dark.png")},
                                       {path("intro-light.png"), path("intro-dark.png")});
    ASSERT_EQ(gallery.pictures.size(), 2u);
    const auto& light = gallery.pictures[0];
    EXPECT_EQ(light.shotName, QStringLiteral("intro"));
    EXPECT_EQ(light.variant, QStringLiteral("light"));
    EXPECT_EQ(light.path, path("intro-light.png"));
    EXPECT_TRUE(light.modified.has_value());
    EXPECT_TRUE(light.isNew);
    // Saved by the last run and deleted since: no date, not new.
    EXPECT_EQ(gallery.pictures[1].variant, QStringLiteral("dark"));
    EXPECT_FALSE(gallery.pictures[1].modified.has_value());
    EXPECT_FALSE(gallery.pictures[1].isNew);
    EXPECT_EQ(gallery.otherFiles, 4);
}

// A folder of thousands of pictures is looked at in parts side by side: every entry is still the one of its own
// expected picture, in order, with names that reach elsewhere left out, and a scan that starts from the last one
// finds the same gallery.
TEST_F(GalleryTest, AScanOfThousandsOfPicturesGivesEveryPictureItsOwnEntry) {
    std::vector<ExpectedPicture> pictures;
    for (int shot = 0; shot < 6000; ++shot) {
        const std::string name = "s" + std::to_string(shot);
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            const std::string file = name + (appearance == Appearance::dark ? "-dark.png" : "-light.png");
            pictures.push_back({name, appearance, file});
            if (shot % 3 != 0) touch(QString::fromStdString(file));
        }
        if (shot % 1000 == 0) pictures.push_back({name, Appearance::light, "../" + name + ".png"});
        if (shot % 500 == 0) touch(QString::fromStdString(name + "-stray.png"));
    }
    const Gallery gallery = Gallery::scan(folder.path(), pictures, {});
    ASSERT_EQ(gallery.pictures.size(), 12'000u);
    for (std::size_t index = 0; index < gallery.pictures.size(); ++index) {
        const GalleryPicture& entry = gallery.pictures[index];
        const int shot = static_cast<int>(index / 2);
        const bool dark = index % 2 == 1;
        ASSERT_EQ(entry.shotName, QString("s%1").arg(shot)) << index;
        EXPECT_EQ(entry.variant, dark ? QStringLiteral("dark") : QStringLiteral("light")) << index;
        EXPECT_EQ(entry.path, path(QString("s%1-%2.png").arg(shot).arg(entry.variant))) << index;
        EXPECT_EQ(entry.modified.has_value(), shot % 3 != 0) << index;
    }
    EXPECT_EQ(gallery.otherFiles, 12);
    EXPECT_EQ(Gallery::scan(folder.path(), pictures, {}, &gallery), gallery);
}

TEST_F(GalleryTest, NamesThatReachOutsideTheFolderAreIgnored) {
    QTemporaryDir outside;
    QFile(outside.filePath("secret.png")).open(QIODevice::WriteOnly);
    const auto escape = QStringLiteral("../") + QDir(outside.path()).dirName() + QStringLiteral("/secret.png");
    const auto gallery = Gallery::scan(folder.path(),
                                       {expected("a", Appearance::light, escape.toUtf8().constData()),
                                        expected("b", Appearance::light, ".."),
                                        expected("c", Appearance::light, ""),
                                        expected("d", Appearance::light, "sub/d.png"),
                                        expected("e", Appearance::light, "e.png")},
                                       {});
    ASSERT_EQ(gallery.pictures.size(), 1u);
    EXPECT_EQ(gallery.pictures[0].shotName, QStringLiteral("e"));
}

TEST_F(GalleryTest, AnUnusableSaveFolderGivesUndatedPicturesAndNoOtherFiles) {
    touch("file.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    const std::vector<ExpectedPicture> pictures{expected("a", Appearance::light, "a.png")};
    for (const auto& bad : {path("missing"), path("file.png"), path("fifo"), QString()}) {
        const auto gallery = Gallery::scan(bad, pictures, {});
        ASSERT_EQ(gallery.pictures.size(), 1u);
        EXPECT_FALSE(gallery.pictures[0].modified.has_value());
        EXPECT_EQ(gallery.otherFiles, 0);
    }
}

// Whatever stands under an expected name dates the picture exactly when a look at that name finds something,
// and a missing one stays undated; the folder is reached as given, through a link or with a trailing slash.
TEST_F(GalleryTest, EveryKindOfEntryUnderAnExpectedNameIsDatedAsALookFindsIt) {
    ASSERT_TRUE(QDir().mkpath(path("pictures")));
    const QString pictures = path("pictures");
    touch("pictures/file.png");
    ASSERT_TRUE(QDir().mkpath(path("pictures/folder.png")));
    ASSERT_EQ(::symlink("nowhere.png", QFile::encodeName(path("pictures/dangling.png")).constData()), 0);
    ASSERT_EQ(::symlink("file.png", QFile::encodeName(path("pictures/link.png")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pictures/fifo.png")).constData(), 0600), 0);
    touch("pictures/stray.png");
    ASSERT_EQ(::symlink("pictures", QFile::encodeName(path("linked")).constData()), 0);
    const struct { const char* name; bool dated; } cases[] = {
        {"file.png", true}, {"folder.png", true}, {"dangling.png", true}, {"link.png", true},
        {"fifo.png", true}, {"missing.png", false}, {"File.png", false}, {"file.png.png", false}};
    std::vector<ExpectedPicture> expectedPictures;
    for (const auto& c : cases) expectedPictures.push_back(expected(c.name, Appearance::light, c.name));
    // Two shots expecting the same picture both see it.
    expectedPictures.push_back(expected("again", Appearance::dark, "file.png"));
    for (const QString& folderPath : {pictures, pictures + QStringLiteral("/"), path("linked")}) {
        SCOPED_TRACE(folderPath.toStdString());
        const auto gallery = Gallery::scan(folderPath, expectedPictures, {});
        ASSERT_EQ(gallery.pictures.size(), std::size(cases) + 1);
        for (std::size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(gallery.pictures[i].modified.has_value(), cases[i].dated) << cases[i].name;
        EXPECT_EQ(gallery.pictures.back().modified, gallery.pictures[0].modified);
        EXPECT_EQ(gallery.pictures.back().variant, QStringLiteral("dark"));
        EXPECT_EQ(gallery.otherFiles, 1);  // stray.png
    }
    // A folder that may be searched but not listed still dates the pictures it holds (root reads any folder).
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(pictures).constData(), 0311), 0);
        const auto gallery = Gallery::scan(pictures, expectedPictures, {});
        ::chmod(QFile::encodeName(pictures).constData(), 0755);
        ASSERT_EQ(gallery.pictures.size(), std::size(cases) + 1);
        for (std::size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(gallery.pictures[i].modified.has_value(), cases[i].dated) << cases[i].name;
        EXPECT_EQ(gallery.otherFiles, 0);
    }
}

// A scan that borrows the texts of an earlier one gives exactly what a fresh scan gives, whatever changed between.
TEST_F(GalleryTest, AnEarlierScanChangesNothingButTheWork) {
    ASSERT_TRUE(QDir().mkpath(path("other")));
    touch("b-light.png");
    touch("stray.png");
    const std::vector<ExpectedPicture> before{expected("a", Appearance::light, "a-light.png"),
                                              expected("b", Appearance::light, "b-light.png"),
                                              expected("b", Appearance::dark, "b-dark.png"),
                                              expected("\xC3\xA9t\xC3\xA9", Appearance::light, "\xC3\xA9t\xC3\xA9.png")};
    const struct { const char* change; QString folder; std::vector<ExpectedPicture> pictures; } cases[] = {
        {"nothing", folder.path(), before},
        {"another folder", path("other"), before},
        {"the same folder with a slash", folder.path() + QStringLiteral("/"), before},
        {"a shot inserted", folder.path(),
         {before[0], expected("new", Appearance::light, "new.png"), before[1], before[2], before[3]}},
        {"a shot renamed", folder.path(),
         {before[0], expected("c", Appearance::light, "b-light.png"), before[2], before[3]}},
        {"a variant changed", folder.path(),
         {before[0], expected("b", Appearance::dark, "b-light.png"), before[2], before[3]}},
        {"a picture renamed", folder.path(), {before[0], expected("b", Appearance::light, "b.png"), before[3]}},
        {"fewer pictures", folder.path(), {before[1]}},
        {"none", folder.path(), {}},
    };
    const Gallery earlier = Gallery::scan(folder.path(), before, {path("b-light.png")});
    for (const auto& c : cases) {
        const QSet<QString> newPaths{c.folder + QStringLiteral("/b-light.png"), path("b-light.png")};
        EXPECT_EQ(Gallery::scan(c.folder, c.pictures, newPaths, &earlier), Gallery::scan(c.folder, c.pictures, newPaths))
            << c.change;
    }
}

TEST_F(GalleryTest, ShotsGroupRunsOfTheSameShot) {
    Gallery gallery;
    for (const char* name : {"a", "a", "b", "a"}) gallery.pictures.push_back({name, "light", {}, {}, {}, false});
    const auto shots = gallery.shots();
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(shots[0].name, QStringLiteral("a"));
    EXPECT_EQ(shots[0].pictures.size(), 2u);
    EXPECT_EQ(shots[1].name, QStringLiteral("b"));
    EXPECT_EQ(shots[2].name, QStringLiteral("a"));
}

TEST_F(GalleryTest, AspectRatioReadsOnlyAPicturesSize) {
    picture("wide.png", {300, 100});
    picture("tall.webp", {100, 400}, "webp");
    touch("text.png", "not a picture");
    picture("whole.png", {64, 64});
    QFile whole(path("whole.png"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    touch("cut.png", whole.read(10));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.png")).constData(), 0600), 0);
    struct Case { const char* name; std::optional<double> ratio; };
    const Case cases[] = {{"wide.png", 3.0}, {"tall.webp", 0.25}, {"text.png", std::nullopt},
                          {"cut.png", std::nullopt}, {"missing.png", std::nullopt}, {"fifo.png", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(Gallery::aspectRatio(path(c.name)), c.ratio) << c.name;
}

TEST_F(GalleryTest, ThumbnailsAreCachedPerPathRevisionAndWholeSize) {
    picture("big.png", {2880, 1800});
    const auto first = Thumbnails::image(path("big.png"), 96, 1);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->size(), QSize(96, 60));
    // Same whole size: the cached image, even after the file changed.
    picture("big.png", {100, 100});
    EXPECT_EQ(Thumbnails::image(path("big.png"), 96.7, 1)->size(), QSize(96, 60));
    // A new revision reads the file again.
    EXPECT_EQ(Thumbnails::image(path("big.png"), 96, 2)->size(), QSize(96, 96));
    // Smaller pictures are not enlarged; WebP pictures are read too.
    picture("small.webp", {40, 20}, "webp");
    EXPECT_EQ(Thumbnails::image(path("small.webp"), 220, 2)->size(), QSize(40, 20));
}

TEST_F(GalleryTest, ANewerRevisionDropsTheThumbnailsOfOlderOnes) {
    picture("a.png", {200, 100});
    picture("b.png", {200, 100});
    EXPECT_EQ(Thumbnails::image(path("a.png"), 50, 500)->size(), QSize(50, 25));
    picture("a.png", {100, 100});
    EXPECT_EQ(Thumbnails::image(path("a.png"), 50, 500)->size(), QSize(50, 25));  // still the cached one
    ASSERT_TRUE(Thumbnails::image(path("b.png"), 50, 501).has_value());          // a newer revision arrives
    EXPECT_EQ(Thumbnails::image(path("a.png"), 50, 500)->size(), QSize(50, 50));  // read again
}

TEST_F(GalleryTest, ACachedThumbnailIsFoundWithoutReadingTheFile) {
    picture("cached.png", {300, 150});
    EXPECT_FALSE(Thumbnails::cached(path("cached.png"), 100, 1000).has_value());
    ASSERT_TRUE(Thumbnails::image(path("cached.png"), 100, 1000).has_value());
    ASSERT_TRUE(QFile::remove(path("cached.png")));
    const auto found = Thumbnails::cached(path("cached.png"), 100.4, 1000);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->size(), QSize(100, 50));
    EXPECT_FALSE(Thumbnails::cached(path("cached.png"), 120, 1000).has_value());
    EXPECT_FALSE(Thumbnails::cached(path("cached.png"), 100, 1001).has_value());
    EXPECT_FALSE(Thumbnails::cached(path("cached.png"), std::nan(""), 1000).has_value());
}

TEST_F(GalleryTest, UnreadablePicturesGiveNoThumbnailAndAreTriedAgain) {
    touch("text.png", "not a picture");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.png")).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(path("folder.png")));
    for (const auto* name : {"text.png", "fifo.png", "folder.png", "missing.png"})
        EXPECT_FALSE(Thumbnails::image(path(name), 96, 7).has_value()) << name;
    for (double size : {0.0, -5.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(Thumbnails::image(path("text.png"), size, 7).has_value());
    // Not cached: once the file is a picture, the same request reads it.
    picture("text.png", {50, 50});
    EXPECT_TRUE(Thumbnails::image(path("text.png"), 96, 7).has_value());
}

// A picture that shows no image is deleted only when nothing is left at its path; whatever is there (cut short,
// not a picture, a folder, a FIFO, a file that may not be read) is unreadable.
TEST_F(GalleryTest, APictureThatCannotBeShownIsDeletedOnlyWhenItsFileIsGone) {
    picture("whole.png", {40, 30});
    QFile::copy(path("whole.png"), path("cut.png"));
    QFile cut(path("cut.png"));
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    ASSERT_TRUE(cut.resize(cut.size() / 2));
    cut.close();
    touch("empty.png", "");
    touch("text.png", "not a picture");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.png")).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(path("folder.png")));
    ASSERT_TRUE(QFile::link(path("nowhere.png"), path("dangling.png")));
    touch("file");
    using Kind = PictureTrouble::Kind;
    const std::pair<const char*, Kind> cases[] = {
        {"cut.png", Kind::unreadable},   {"empty.png", Kind::unreadable},    {"text.png", Kind::unreadable},
        {"fifo.png", Kind::unreadable},  {"folder.png", Kind::unreadable},   {"missing.png", Kind::deleted},
        {"dangling.png", Kind::deleted}, {"file/inside.png", Kind::deleted},
    };
    for (const auto& [name, kind] : cases) {
        EXPECT_FALSE(Thumbnails::image(path(name), 96, 3).has_value()) << name;
        EXPECT_EQ(PictureTrouble::of(path(name)).kind, kind) << name;
    }
    EXPECT_EQ(PictureTrouble{Kind::unreadable}.key(), std::string("browser.unreadable"));
    EXPECT_EQ(PictureTrouble{Kind::deleted}.key(), std::string("browser.deleted"));
}

}  // namespace
}  // namespace fremo::app
