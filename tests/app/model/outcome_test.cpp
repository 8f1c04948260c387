// A run's outcome and each shot's status: failures, fingerprints, notices, new files, appearance ignored.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "core/editing/shot_edits.hpp"
#include "tests/app/model/model_fixture.hpp"
#include "tests/app/model/model_test_access.hpp"

namespace fremo::app {
namespace {

ShotResult result(const std::string& name, Appearance appearance, std::vector<std::string> saved = {},
                  std::optional<std::string> failure = std::nullopt, std::vector<std::string> notices = {}) {
    ShotResult r;
    r.shotName = name;
    r.appearance = appearance;
    r.savedFiles = std::move(saved);
    r.failure = std::move(failure);
    r.notices = std::move(notices);
    return r;
}

const QString scriptText = QStringLiteral(
    "app Demo.app\n\nshot one\ncapture window\n\nshot two\nwait 1\ncapture window\n\nshot three\ncapture window\n");

QString printOf(const QString& shot, const QString& text) {
    return QString::fromStdString(*ShotEdits::fingerprint(shot.toStdString(), text.toStdString()));
}

class Outcome : public ModelFixture {
protected:
    std::unique_ptr<AppModel> model;
    QString scriptPath;

    void SetUp() override {
        scriptPath = home.filePath(QStringLiteral("screenshots.fremo"));
        model = makeModel();
        ModelTestAccess::openText(*model, scriptPath, scriptText);
        ModelTestAccess::setShotNames(*model, {"one", "two", "three"});
    }

    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = home.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    plat::PlistDict storedPrints() {
        auto& stored = preferences->domains[bundleId];
        auto found = stored.find(ModelTestAccess::fingerprintsKey(*model).toStdString());
        if (found == stored.end() || !found->second.asDict()) return {};
        return *found->second.asDict();
    }

    // Pictures of a shot in the gallery: one per date; none for a missing file.
    static std::vector<GalleryPicture> pictures(const QString& shot, std::vector<std::optional<QDateTime>> dates) {
        std::vector<GalleryPicture> list;
        int i = 0;
        for (const auto& date : dates) {
            GalleryPicture p;
            p.shotName = shot;
            p.variant = i == 0 ? QStringLiteral("light") : QStringLiteral("dark");
            p.path = shot + QString::number(i++);
            p.modified = date;
            list.push_back(p);
        }
        return list;
    }
};

TEST_F(Outcome, FailuresAndFingerprintsFollowEachShotsResults) {
    ModelTestAccess::setFailures(*model, {{"two", "failed: old"}, {"three", "failed: kept"}});
    ModelTestAccess::setFingerprints(*model, {{"two", "old print"}, {"three", "kept print"}});
    const RunReport report{{result("one", Appearance::light), result("two", Appearance::light, {}, "failed: light"),
                            result("one", Appearance::dark), result("two", Appearance::dark, {}, "failed: dark")}};
    ModelTestAccess::recordRunEnd(*model, report, scriptText);
    EXPECT_EQ(model->failures(), (QMap<QString, QString>{{"two", "failed: light"}, {"three", "failed: kept"}}));
    EXPECT_EQ(model->fingerprints(),
              (QMap<QString, QString>{{"one", printOf("one", scriptText)}, {"two", "old print"}, {"three", "kept print"}}));
    EXPECT_EQ(storedPrints().size(), 3u);
    EXPECT_EQ(storedPrints()["one"], plat::PlistValue(printOf("one", scriptText).toStdString()));
}

TEST_F(Outcome, ARunOfOneAppearanceClearsFailuresButKeepsFingerprints) {
    ModelTestAccess::setFailures(*model, {{"one", "failed: before"}});
    ModelTestAccess::setFingerprints(*model, {{"one", "old print"}});
    ModelTestAccess::recordRunEnd(*model, RunReport{{result("one", Appearance::dark)}}, scriptText, false);
    EXPECT_TRUE(model->failures().isEmpty());
    EXPECT_EQ(model->fingerprints(), (QMap<QString, QString>{{"one", "old print"}}));
    EXPECT_EQ(storedPrints().size(), 1u) << "the map is written after every run, also unchanged";
}

TEST_F(Outcome, AFingerprintIsTakenFromTheTextTheRunStartedFrom) {
    const QString edited = QString(scriptText).replace(QStringLiteral("wait 1"), QStringLiteral("wait 2"));
    ModelTestAccess::setText(*model, edited);
    ModelTestAccess::recordRunEnd(*model, RunReport{{result("two", Appearance::light)}}, scriptText);
    EXPECT_EQ(model->fingerprints().value("two"), printOf("two", scriptText));
    // A shot the run's text no longer has loses its print.
    ModelTestAccess::setFingerprints(*model, {{"gone", "x"}});
    ModelTestAccess::recordRunEnd(*model, RunReport{{result("gone", Appearance::light)}}, scriptText);
    EXPECT_FALSE(model->fingerprints().contains("gone"));
}

TEST_F(Outcome, NoticesNewFilesAndUnseenFailures) {
    const RunReport report{{result("one", Appearance::light, {"/s/one-light.png"}, std::nullopt, {"A", "B"}),
                            result("two", Appearance::light, {"/s/two.png"}, std::nullopt, {"A"}),
                            result("one", Appearance::dark, {"/s/one-dark.png"}, std::nullopt, {"C", "B"})}};
    ModelTestAccess::setShowRunLogField(*model, false);
    ModelTestAccess::setRunLog(*model, {"[t] failed: x"});
    ModelTestAccess::recordRunEnd(*model, report, scriptText);
    EXPECT_EQ(model->runNotices(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(model->newPaths(), (QSet<QString>{"/s/one-light.png", "/s/two.png", "/s/one-dark.png"}));
    EXPECT_TRUE(model->unseenFailures());
    // The next run replaces the notices and the new files, and never clears unseen failures.
    ModelTestAccess::setRunLog(*model, {});
    ModelTestAccess::recordRunEnd(*model, RunReport{}, scriptText);
    EXPECT_TRUE(model->runNotices().isEmpty());
    EXPECT_TRUE(model->newPaths().isEmpty());
    EXPECT_TRUE(model->unseenFailures());
}

TEST_F(Outcome, TheFirstShotWithBothPicturesDecidesWhetherTheAppearanceWasIgnored) {
    const auto same1 = file("s1l", "pixels"), same2 = file("s1d", "pixels");
    const auto diff1 = file("d1l", "light pixels"), diff2 = file("d1d", "dark pixels!");
    const auto big1 = file("b1l", QByteArray(200000, 'x')), big2 = file("b1d", QByteArray(200000, 'x') + "y");
    struct Case {
        const char* name;
        std::vector<ShotResult> results;
        bool expected;
    };
    const Case cases[] = {
        {"identical", {result("a", Appearance::light, {same1.toStdString()}), result("a", Appearance::dark, {same2.toStdString()})}, true},
        {"different", {result("a", Appearance::light, {diff1.toStdString()}), result("a", Appearance::dark, {diff2.toStdString()})}, false},
        {"differ only at the end", {result("a", Appearance::light, {big1.toStdString()}), result("a", Appearance::dark, {big2.toStdString()})}, false},
        {"first pair decides",
         {result("a", Appearance::light, {diff1.toStdString()}), result("b", Appearance::light, {same1.toStdString()}),
          result("a", Appearance::dark, {diff2.toStdString()}), result("b", Appearance::dark, {same2.toStdString()})}, false},
        {"a shot without pictures is skipped",
         {result("a", Appearance::light), result("b", Appearance::light, {same1.toStdString()}),
          result("a", Appearance::dark, {diff2.toStdString()}), result("b", Appearance::dark, {same2.toStdString()})}, true},
        {"light only", {result("a", Appearance::light, {same1.toStdString()})}, false},
        {"nothing", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppModel::lightAndDarkMatch(c.results), c.expected);
    }
    const RunReport identical{cases[0].results};
    ModelTestAccess::recordRunEnd(*model, identical, scriptText, true, false);
    EXPECT_TRUE(model->appearanceIgnored());
    ModelTestAccess::recordRunEnd(*model, identical, scriptText, true, true);
    EXPECT_FALSE(model->appearanceIgnored()) << "a run that switched the desktop never says so";
}

TEST_F(Outcome, StatusFollowsFailuresPicturesAndFingerprints) {
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    const QDateTime future = QDateTime::currentDateTime().addSecs(3600);
    struct Case {
        const char* name;
        std::vector<std::optional<QDateTime>> dates;
        std::optional<QString> failure;
        std::optional<QString> print;  // the stored one; "current" stands for the shot's current print
        bool fileOpen;
        ShotStatus expected;
    };
    const QString current = printOf("two", scriptText);
    const Case cases[] = {
        {"failed even when up to date", {future}, "failed: x", current, true, {ShotStatus::Kind::failed, "failed: x"}},
        {"no pictures", {}, std::nullopt, current, true, {ShotStatus::Kind::notShot, {}}},
        {"none exists", {std::nullopt, std::nullopt}, std::nullopt, current, true, {ShotStatus::Kind::notShot, {}}},
        {"one missing", {future, std::nullopt}, std::nullopt, current, true, {ShotStatus::Kind::stale, {}}},
        {"print matches", {past, past}, std::nullopt, current, true, {ShotStatus::Kind::upToDate, {}}},
        {"print differs", {future}, std::nullopt, QStringLiteral("older"), true, {ShotStatus::Kind::stale, {}}},
        {"no print, script newer", {past}, std::nullopt, std::nullopt, true, {ShotStatus::Kind::stale, {}}},
        {"no print, pictures newer", {future}, std::nullopt, std::nullopt, true, {ShotStatus::Kind::upToDate, {}}},
        {"no print, no file", {past}, std::nullopt, std::nullopt, false, {ShotStatus::Kind::upToDate, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = makeModel();
        if (c.fileOpen) ModelTestAccess::openText(*m, scriptPath, scriptText);
        else ModelTestAccess::setText(*m, scriptText);
        ModelTestAccess::setGallery(*m, Gallery{pictures("two", c.dates), 0});
        if (c.failure) ModelTestAccess::setFailures(*m, {{"two", *c.failure}});
        if (c.print) ModelTestAccess::setFingerprints(*m, {{"two", *c.print}});
        EXPECT_EQ(m->status("two"), c.expected);
    }
}

TEST_F(Outcome, EditingAShotMakesItStaleAndUndoingTheEditMakesItUpToDateAgain) {
    ModelTestAccess::recordRunEnd(*model, RunReport{{result("two", Appearance::light)}}, scriptText);
    // The gallery as a scan of the save folder would find it after the run.
    ModelTestAccess::setGallery(*model, Gallery{pictures("two", {QDateTime::currentDateTime()}), 0});
    EXPECT_EQ(model->status("two").kind, ShotStatus::Kind::upToDate);
    ModelTestAccess::setText(*model, QString(scriptText).replace("wait 1", "wait 3"));
    EXPECT_EQ(model->status("two").kind, ShotStatus::Kind::stale);
    ModelTestAccess::setText(*model, QString(scriptText).replace("wait 1", "wait   1"));
    EXPECT_EQ(model->status("two").kind, ShotStatus::Kind::upToDate) << "the same words again";
}

TEST_F(Outcome, MarkAllUpToDateAcceptsOnlyStaleShotsWithEveryPicture) {
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    auto gallery = pictures("one", {past});                       // stale: no print, script newer
    auto two = pictures("two", {past, std::nullopt});             // stale, a picture missing
    auto three = pictures("three", {past});                       // failed
    gallery.insert(gallery.end(), two.begin(), two.end());
    gallery.insert(gallery.end(), three.begin(), three.end());
    ModelTestAccess::setGallery(*model, Gallery{gallery, 0});
    ModelTestAccess::setFailures(*model, {{"three", "failed: x"}});
    EXPECT_TRUE(model->hasChangedShots());
    model->markAllUpToDate();
    EXPECT_EQ(model->fingerprints(), (QMap<QString, QString>{{"one", printOf("one", scriptText)}}));
    EXPECT_EQ(model->status("one").kind, ShotStatus::Kind::upToDate);
    EXPECT_EQ(model->status("two").kind, ShotStatus::Kind::stale);
    EXPECT_EQ(model->failures().size(), 1);
    EXPECT_FALSE(model->hasChangedShots()) << "a stale shot with a missing picture does not count";
    EXPECT_EQ(storedPrints().size(), 1u);
}

TEST_F(Outcome, TheFingerprintKeyNamesTheScriptOrNothing) {
    EXPECT_EQ(ModelTestAccess::fingerprintsKey(*model), QStringLiteral("fingerprints:") + scriptPath);
    EXPECT_EQ(ModelTestAccess::fingerprintsKey(*makeModel()), QStringLiteral("fingerprints:"));
}

}  // namespace
}  // namespace fremo::app
