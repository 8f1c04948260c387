// Every shot's status on a large script, after edits of the text, changes of the pictures, of the stored
// fingerprints, of the failures and of the script file's date: always what the statuses' rules give when worked out
// from scratch, shot by shot.
#include <gtest/gtest.h>

#include <QFileInfo>

#include <map>

#include <fcntl.h>
#include <sys/stat.h>

#include "core/editing/shot_edits.hpp"
#include "tests/app/model/model_fixture.hpp"
#include "tests/app/model/model_test_access.hpp"

namespace fremo::app {
namespace {

// The fingerprints of the shots in the model's text, read afresh.
using Prints = std::map<QString, std::optional<std::string>>;
Prints currentPrints(const AppModel& model, const QStringList& shots) {
    std::vector<std::string> names;
    for (const QString& shot : shots) names.push_back(shot.toStdString());
    const auto prints = ShotEdits::fingerprints(names, model.text().toStdString());
    Prints byName;
    for (qsizetype i = 0; i < shots.size(); ++i) byName[shots[i]] = prints[static_cast<std::size_t>(i)];
    return byName;
}

// The status as the rules read, from the model's members, without any index.
ShotStatus fromScratch(const AppModel& model, const QString& shot, const Prints& prints) {
    if (model.failures().contains(shot)) return {ShotStatus::Kind::failed, model.failures().value(shot)};
    int pictures = 0, dated = 0;
    std::optional<QDateTime> oldest;
    for (const GalleryPicture& picture : model.gallery().pictures) {
        if (picture.shotName != shot) continue;
        ++pictures;
        if (!picture.modified) continue;
        ++dated;
        if (!oldest || *picture.modified < *oldest) oldest = picture.modified;
    }
    if (dated == 0) return {ShotStatus::Kind::notShot, {}};
    if (dated < pictures) return {ShotStatus::Kind::stale, {}};
    if (model.fingerprints().contains(shot)) {
        const auto& current = prints.at(shot);
        const bool same = current && QString::fromStdString(*current) == model.fingerprints().value(shot);
        return {same ? ShotStatus::Kind::upToDate : ShotStatus::Kind::stale, {}};
    }
    if (model.fileURL().isEmpty()) return {ShotStatus::Kind::upToDate, {}};
    const QFileInfo script(model.fileURL().toLocalFile());
    const QDateTime modified = script.exists() ? script.lastModified() : QDateTime();
    if (!modified.isValid()) return {ShotStatus::Kind::upToDate, {}};
    return {modified > *oldest ? ShotStatus::Kind::stale : ShotStatus::Kind::upToDate, {}};
}

bool hasEveryPicture(const AppModel& model, const QString& shot) {
    bool any = false;
    for (const GalleryPicture& picture : model.gallery().pictures) {
        if (picture.shotName != shot) continue;
        if (!picture.modified) return false;
        any = true;
    }
    return any;
}

// Every shot of the script (and a few that are not in it) has the status worked out from scratch; the counts and
// whether shots changed agree with them.
void expectAsFromScratch(const AppModel& model) {
    const QStringList others = {"missing", "s7 ", "S7", "caf\u00e9"};
    const Prints prints = currentPrints(model, model.shotNames() + others);
    ShotStatusCounts expected;
    for (const QString& shot : model.shotNames()) {
        const ShotStatus status = fromScratch(model, shot, prints);
        ASSERT_EQ(model.status(shot), status) << shot.toStdString();
        switch (status.kind) {
        case ShotStatus::Kind::upToDate: ++expected.upToDate; break;
        case ShotStatus::Kind::notShot: ++expected.notShot; break;
        case ShotStatus::Kind::failed: ++expected.failed; break;
        case ShotStatus::Kind::stale:
            ++expected.stale;
            if (hasEveryPicture(model, shot)) ++expected.changed;
            break;
        }
    }
    for (const QString& shot : others) ASSERT_EQ(model.status(shot), fromScratch(model, shot, prints));
    EXPECT_EQ(model.statusCounts(), expected);
    EXPECT_EQ(model.hasChangedShots(), expected.changed > 0);
}

void setModified(const QString& path, const QDateTime& when) {
    const qint64 ms = when.toMSecsSinceEpoch();
    const timespec times[2] = {{ms / 1000, (ms % 1000) * 1000000}, {ms / 1000, (ms % 1000) * 1000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

class ShotStatuses : public OpenScriptFixture {
protected:
    static constexpr int shots = 3000;
    QDateTime scriptDate = QDateTime::currentDateTime().addSecs(-600);

    // Shots of every kind, repeating every 8: with both pictures, one, none, none expected (no capture); a name
    // twice; two names that are equal once composed; steps that differ between shots.
    static QString name(int shot) {
        return shot == 1500 ? QStringLiteral("caf\u00e9") : shot == 1501 ? QStringLiteral("cafe\u0301")
             : shot == 2999 ? QStringLiteral("s7")
                            : QStringLiteral("s%1").arg(shot);
    }
    static QByteArray script() {
        QByteArray text = "app Demo.app\nsave to pictures\nappearance light and dark\n\nbefore each shot\npress escape\n";
        for (int i = 0; i < shots; ++i) {
            text += "\nshot " + name(i).toUtf8() + "\nclick \"Item " + QByteArray::number(i % 13) + "\"\n";
            if (i % 8 != 3) text += "capture window\n";
        }
        return text;
    }
    QString picture(int shot, const char* variant) const {
        return QDir(home.path()).filePath(QStringLiteral("pictures/%1-%2.png").arg(name(shot)).arg(variant));
    }

    // The script's date changed from outside, as the model meets it: looked at on the file watcher's call, and
    // taken once it has had time to settle.
    void dateScript(const QDateTime& when) {
        setModified(path, when);
        model->checkDisk();
        fakes.clock->advance(AppModel::outsideChangeSettling);
        model->checkDisk();
    }

    void SetUp() override {
        QDir(home.path()).mkpath("pictures");
        for (int i = 0; i < shots; ++i) {
            if (i % 8 == 2 || i % 8 == 3) continue;  // none taken; none expected
            // Pictures older and newer than the script, so shots without a stored fingerprint go both ways.
            const QDateTime when = scriptDate.addSecs(i % 5 == 0 ? -60 : 60);
            for (const char* variant : {"light", "dark"}) {
                if (i % 8 == 1 && variant == std::string("dark")) continue;  // one of two
                writeBytes(picture(i, variant), "png");
                setModified(picture(i, variant), when);
            }
        }
        openScript(script());
        dateScript(scriptDate);
        ASSERT_EQ(model->shotNames().size(), shots);
        // Stored fingerprints for two shots in three (current for most, outdated for some), failures for a few.
        const Prints current = currentPrints(*model, model->shotNames());
        QMap<QString, QString> prints;
        QMap<QString, QString> failures;
        for (int i = 0; i < shots; ++i) {
            const QString shot = model->shotNames()[i];
            if (i % 3 != 0) {
                const auto& print = current.at(shot);
                prints.insert(shot, i % 17 == 0 ? QStringLiteral("outdated") : QString::fromStdString(*print));
            }
            if (i % 101 == 0) failures.insert(shot, QStringLiteral("failed: %1").arg(i));
        }
        ModelTestAccess::setFingerprints(*model, prints);
        ModelTestAccess::setFailures(*model, failures);
    }
};

TEST_F(ShotStatuses, AreWhatTheRulesGiveForEveryShot) {
    ASSERT_NO_FATAL_FAILURE(expectAsFromScratch(*model));
    const ShotStatusCounts counts = model->statusCounts();
    // Every kind is there, so that a wrong index cannot hide behind one kind.
    EXPECT_GT(counts.upToDate, 100);
    EXPECT_GT(counts.stale, 100);
    EXPECT_GT(counts.notShot, 100);
    EXPECT_GT(counts.failed, 10);
    EXPECT_GT(counts.changed, 100);
}

TEST_F(ShotStatuses, AreWhatTheRulesGiveWhenTheScriptIsOpenedAgain) {
    // The fingerprints stored as a run leaves them; the script opened by a new start, its first check reading the
    // shots' fingerprints for the statuses.
    plat::PlistDict stored;
    for (auto it = model->fingerprints().cbegin(); it != model->fingerprints().cend(); ++it)
        stored.emplace(it.key().toStdString(), plat::PlistValue(it.value().toStdString()));
    preferences->domains[bundleId]["fingerprints:" + path.toStdString()] = plat::PlistValue(stored);
    const QMap<QString, QString> fingerprints = model->fingerprints();
    model = makeModel();
    ASSERT_EQ(model->open(QUrl::fromLocalFile(path)), std::nullopt);
    settle(*model);
    ASSERT_EQ(model->fingerprints(), fingerprints);
    ASSERT_NO_FATAL_FAILURE(expectAsFromScratch(*model));
    EXPECT_GT(model->statusCounts().upToDate, 100);
    EXPECT_GT(model->statusCounts().changed, 100);
    // The statuses go on from there: an edit of one shot, then of the block every shot shares.
    model->setText(QString(model->text()).replace("shot s1000\nclick \"Item 12\"", "shot s1000\nclick \"Item 9\""));
    ASSERT_NO_FATAL_FAILURE(expectAsFromScratch(*model));
    model->setText(QString(model->text()).replace("press escape", "press return"));
    ASSERT_NO_FATAL_FAILURE(expectAsFromScratch(*model));
}

TEST_F(ShotStatuses, FollowEveryEditOfTheText) {
    const QString text = model->text();
    const auto edit = [&](const QString& from, const QString& to) {
        QString edited = model->text();
        const auto at = edited.indexOf(from);
        ASSERT_GE(at, 0) << from.toStdString();
        model->setText(edited.replace(at, from.size(), to));
    };
    // A step of one shot, then the same words again; a step that only changes its spacing.
    edit("shot s1000\nclick \"Item 12\"", "shot s1000\nclick \"Item 99\"");
    ASSERT_NO_FATAL_FAILURE(expectAsFromScratch(*model));
    edit("shot s1000\nclick \"Item 99\"", "shot s1000\nclick   \"Item 12\"");
    ASSERT_NO_FATAL_FAILURE(expectAsFromScratch(*model));
    // The block every shot shares; a shot renamed in the text before its check; the first of two equal names.
    edit("press escape", "press return");
    ASSERT_NO_FATAL_FAILURE(expectAsFromScratch(*model));
    edit("shot s2000\n", "shot renamed\n");
    ASSERT_NO_FATAL_FAILURE(expectAsFromScratch(*model));
    edit("shot caf\u00e9\nclick", "shot caf\u00e9\nwait 1 second\nclick");
    ASSERT_NO_FATAL_FAILURE(expectAsFromScratch(*model));
    // Back to the text the fingerprints were taken from, and the same text set without a signal.
    model->setText(text);
    ASSERT_NO_FATAL_FAILURE(expectAsFromScratch(*model));
    ModelTestAccess::setText(*model, QString(text).replace("press escape", "press tab"));
    ASSERT_NO_FATAL_FAILURE(expectAsFromScratch(*model));
}

TEST_F(ShotStatuses, FollowThePicturesTheFingerprintsTheFailuresAndTheScriptsDate) {
    // A picture deleted and one taken, then the gallery read again.
    ASSERT_TRUE(QFile::remove(picture(4, "dark")));
    writeBytes(picture(2, "light"), "png");
    ASSERT_TRUE(refreshedGallery(*model));
    ASSERT_NO_FATAL_FAILURE(expectAsFromScratch(*model));
    // Everything accepted as it is.
    model->markAllUpToDate();
    ASSERT_NO_FATAL_FAILURE(expectAsFromScratch(*model));
    EXPECT_EQ(model->statusCounts().changed, 0);
    // Fingerprints and failures changed from outside the commands.
    ModelTestAccess::setFingerprints(*model, {});
    ASSERT_NO_FATAL_FAILURE(expectAsFromScratch(*model));
    ModelTestAccess::setFailures(*model, {{"s9", "failed: late"}, {"s10", "failed: late"}});
    ASSERT_NO_FATAL_FAILURE(expectAsFromScratch(*model));
    // The script saved later than every picture, as after a keystroke; then dated back before them.
    model->setText(model->text() + "\n");
    model->save();
    ASSERT_NO_FATAL_FAILURE(expectAsFromScratch(*model));
    dateScript(scriptDate.addSecs(-3600));
    ASSERT_NO_FATAL_FAILURE(expectAsFromScratch(*model));
    EXPECT_EQ(model->statusCounts().changed, 0);
}

}  // namespace
}  // namespace fremo::app
