#include <gtest/gtest.h>

#include <QSignalSpy>

#include <sys/stat.h>

#include "tests/app/model/model_fixture.hpp"
#include "tests/app/model/script_helpers.hpp"

namespace fremo::app {
namespace {

const QByteArray twoShots = "app \"/usr/bin/true\"\nsave to \"pictures\"\n\nshot intro\ncapture window\n\nshot outro\ncapture window\n";

class DocumentTest : public ModelFixture {
protected:
    QString script(const QString& name, const QByteArray& bytes = twoShots) {
        const QString path = QDir(home.path()).filePath(name);
        writeBytes(path, bytes);
        return path;
    }
    std::optional<plat::PlistValue> stored(const char* key) {
        auto& domain = preferences->domains[bundleId];
        auto it = domain.find(key);
        return it == domain.end() ? std::nullopt : std::optional<plat::PlistValue>(it->second);
    }
    static QStringList paths(const QList<QUrl>& urls) {
        QStringList list;
        for (const auto& url : urls) list.append(QFileInfo(url.toLocalFile()).fileName());
        return list;
    }
};

TEST_F(DocumentTest, OpeningMakesTheFileTheDocumentAndChecksIt) {
    auto model = makeModel();
    const QString path = script("a.fremo");
    ASSERT_EQ(model->open(QUrl::fromLocalFile(path)), std::nullopt);
    EXPECT_EQ(model->fileURL().toLocalFile(), path);
    EXPECT_EQ(model->text(), QString::fromUtf8(twoShots));
    EXPECT_EQ(model->diskText(), QString::fromUtf8(twoShots));
    EXPECT_TRUE(model->undoStack().isEmpty());
    EXPECT_TRUE(model->selection().isSetup());
    EXPECT_FALSE(model->sections().empty());  // at once
    EXPECT_TRUE(model->shotNames().isEmpty());  // after the check
    EXPECT_EQ(stored("openFile")->asString() ? *stored("openFile")->asString() : "", path.toStdString());
    EXPECT_EQ(paths(model->recentFiles()), QStringList{"a.fremo"});
    settle(*model);
    EXPECT_EQ(model->shotNames(), (QStringList{"intro", "outro"}));
    EXPECT_EQ(model->saveFolder().toLocalFile(), QDir(home.path()).filePath("pictures"));
    EXPECT_FALSE(model->hasUnsavedChanges());
}

TEST_F(DocumentTest, OpeningAnEmptyFileGivesAnEmptyTextAndTheSetup) {
    auto model = makeModel();
    ASSERT_EQ(model->open(QUrl::fromLocalFile(script("empty.fremo", ""))), std::nullopt);
    EXPECT_EQ(model->text(), QString());
    EXPECT_TRUE(model->undoStack().isEmpty());
    EXPECT_TRUE(model->selection().isSetup());
}

TEST_F(DocumentTest, BadFilesAreRefusedWithAMessageAndChangeNothing) {
    const QString folder = home.path();
    struct Case {
        const char* name;
        std::function<QString()> make;
    };
    const Case cases[] = {
        {"not UTF-8", [&] { return script("latin1.fremo", "shot caf\xE9\n"); }},
        {"larger than 1 MB", [&] { return script("big.fremo", QByteArray(1'000'001, 'a')); }},
        {"a folder", [&] { QDir(folder).mkpath("dir.fremo"); return QDir(folder).filePath("dir.fremo"); }},
        {"a FIFO", [&] {
             const QString path = QDir(folder).filePath("pipe.fremo");
             ::mkfifo(QFile::encodeName(path).constData(), 0600);
             return path;
         }},
        {"missing", [&] { return QDir(folder).filePath("missing.fremo"); }},
        {"a dangling link", [&] {
             const QString path = QDir(folder).filePath("dangling.fremo");
             QFile::link(QDir(folder).filePath("nowhere.fremo"), path);
             return path;
         }},
    };
    auto model = makeModel();
    const QString good = script("good.fremo");
    ASSERT_EQ(model->open(QUrl::fromLocalFile(good)), std::nullopt);
    model->setSourceText(model->text() + "# typed\n");
    const auto before = model->recentFiles();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = model->open(QUrl::fromLocalFile(c.make()));
        ASSERT_TRUE(error.has_value());
        EXPECT_FALSE(error->isEmpty());
        EXPECT_EQ(model->fileURL().toLocalFile(), good);
        EXPECT_TRUE(model->text().endsWith("# typed\n"));
        EXPECT_EQ(model->recentFiles(), before);
        EXPECT_EQ(*stored("openFile")->asString(), good.toStdString());
    }
}

TEST_F(DocumentTest, AnUnreadableFileIsRefused) {
    auto model = makeModel();
    const QString path = script("secret.fremo");
    ::chmod(QFile::encodeName(path).constData(), 0);
    PermissionsObeyed obeyed;
    const auto error = model->open(QUrl::fromLocalFile(path));
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains("permission"));
    EXPECT_TRUE(model->fileURL().isEmpty());
}

TEST_F(DocumentTest, RecentFilesKeepTenAndMoveAReopenedFileToTheFront) {
    auto model = makeModel();
    for (int i = 1; i <= 11; ++i) ASSERT_FALSE(model->open(QUrl::fromLocalFile(script(QString("s%1.fremo").arg(i)))));
    EXPECT_EQ(model->recentFiles().size(), 10);
    EXPECT_EQ(paths(model->recentFiles()).first(), "s11.fremo");
    EXPECT_FALSE(paths(model->recentFiles()).contains("s1.fremo"));
    ASSERT_FALSE(model->open(QUrl::fromLocalFile(QDir(home.path()).filePath("./s5.fremo"))));
    EXPECT_EQ(paths(model->recentFiles()).first(), "s5.fremo");
    EXPECT_EQ(paths(model->recentFiles()).count("s5.fremo"), 1);
    EXPECT_EQ(stored("recentFiles")->asArray()->size(), 10u);
}

TEST_F(DocumentTest, TooManyStoredRecentFilesAreCutToTen) {
    plat::PlistArray list;
    for (int i = 0; i < 12; ++i) list.emplace_back(script(QString("r%1.fremo").arg(i)).toStdString());
    preferences->domains[bundleId]["recentFiles"] = plat::PlistValue(list);
    auto model = makeModel();
    EXPECT_EQ(model->recentFiles().size(), 10);
    ASSERT_FALSE(model->open(QUrl::fromLocalFile(script("new.fremo"))));
    EXPECT_EQ(model->recentFiles().size(), 10);
}

TEST_F(DocumentTest, ASeparateLaunchRemembersNothing) {
    auto model = makeModel({"--separate"});
    preferences->domains.clear();
    ASSERT_FALSE(model->open(QUrl::fromLocalFile(script("a.fremo"))));
    model->closeFile();
    model->forgetRecent(QUrl::fromLocalFile("/nothing"));
    EXPECT_EQ(paths(model->recentFiles()), QStringList{"a.fremo"});
    EXPECT_FALSE(stored("recentFiles"));
    EXPECT_FALSE(stored("openFile"));
}

TEST_F(DocumentTest, ReopeningTheLastFile) {
    const QString path = script("last.fremo");
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool opens;
    };
    const Case cases[] = {
        {"stored and present", [] {}, true},
        {"gone", [&] { QFile::remove(path); }, false},
        {"not UTF-8", [&] { writeBytes(path, "\xFF\xFE"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path, twoShots);
        preferences->domains.clear();
        preferences->domains[bundleId]["openFile"] = plat::PlistValue(path.toStdString());
        c.prepare();
        auto model = makeModel();
        model->reopenLastFile();
        EXPECT_EQ(!model->fileURL().isEmpty(), c.opens);
        EXPECT_EQ(*stored("openFile")->asString(), path.toStdString());  // kept either way
    }
    // With a file open nothing happens.
    writeBytes(path, twoShots);
    auto model = makeModel();
    const QString other = script("other.fremo");
    ASSERT_FALSE(model->open(QUrl::fromLocalFile(other)));
    preferences->domains[bundleId]["openFile"] = plat::PlistValue(path.toStdString());
    model->reopenLastFile();
    EXPECT_EQ(model->fileURL().toLocalFile(), other);
}

TEST_F(DocumentTest, TheSampleIsWrittenOnceAndKeepsTheUsersEdits) {
    auto model = makeModel();
    ASSERT_EQ(model->openSample(), std::nullopt);
    const QString sample = model->fileURL().toLocalFile();
    EXPECT_TRUE(sample.endsWith("share/Fremo/Sample/screenshots.fremo"));
    model->setText(model->text() + "\n# mine\n");
    model->save();
    model->closeFile();
    ASSERT_EQ(model->openSample(), std::nullopt);
    EXPECT_TRUE(model->text().endsWith("# mine\n"));
}

TEST_F(DocumentTest, ASampleFolderThatIsAFileFailsTheSample) {
    auto model = makeModel();
    writeBytes(QDir(home.path()).filePath("share/Fremo/Sample"), "in the way");
    const auto error = model->openSample();
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(model->fileURL().isEmpty());
    EXPECT_EQ(readBytes(QDir(home.path()).filePath("share/Fremo/Sample")), "in the way");
}

TEST_F(DocumentTest, ClosingResetsTheDocumentAndDropsAPendingCheck) {
    auto model = makeModel();
    ASSERT_FALSE(model->open(QUrl::fromLocalFile(script("a.fremo"))));
    settle(*model);
    model->setSelection(Selection::shot("outro"));
    model->setText(model->text() + "\nshot extra\ncapture window\n");
    model->recheck();
    model->closeFile();
    settle(*model);
    EXPECT_TRUE(model->fileURL().isEmpty());
    EXPECT_TRUE(model->text().isEmpty());
    EXPECT_FALSE(model->diskText().has_value());
    EXPECT_TRUE(model->shotNames().isEmpty());
    EXPECT_TRUE(model->sections().empty());
    EXPECT_TRUE(model->selection().isSetup());
    EXPECT_TRUE(model->saveFolder().isEmpty());
    EXPECT_FALSE(model->isChecking());
    EXPECT_FALSE(stored("openFile"));
    EXPECT_EQ(model->recentFiles().size(), 1);
    model->closeFile();  // again, with nothing open
    EXPECT_TRUE(model->fileURL().isEmpty());
}

TEST_F(DocumentTest, OpeningAnotherFileDropsTheFirstFilesCheck) {
    auto model = makeModel();
    ASSERT_FALSE(model->open(QUrl::fromLocalFile(script("a.fremo"))));
    ASSERT_FALSE(model->open(QUrl::fromLocalFile(script("b.fremo", "shot only\ncapture window\n"))));
    QSignalSpy names(model.get(), &AppModel::shotNamesChanged);
    settle(*model);
    EXPECT_EQ(model->shotNames(), QStringList{"only"});
    EXPECT_EQ(names.count(), 1);
}

TEST_F(DocumentTest, PruningAndForgettingRecentFiles) {
    auto model = makeModel();
    const QString a = script("a.fremo"), b = script("b.fremo");
    ASSERT_FALSE(model->open(QUrl::fromLocalFile(a)));
    ASSERT_FALSE(model->open(QUrl::fromLocalFile(b)));
    preferences->domains[bundleId].erase("recentFiles");
    model->pruneRecent();
    EXPECT_FALSE(stored("recentFiles"));  // nothing dropped, nothing stored
    QFile::remove(a);
    model->pruneRecent();
    EXPECT_EQ(paths(model->recentFiles()), QStringList{"b.fremo"});
    EXPECT_EQ(stored("recentFiles")->asArray()->size(), 1u);
    preferences->domains[bundleId].erase("recentFiles");
    model->forgetRecent(QUrl::fromLocalFile("/not/in/the/list"));
    EXPECT_TRUE(stored("recentFiles"));  // stored even when nothing was removed
    model->forgetRecent(QUrl::fromLocalFile(b));
    EXPECT_TRUE(model->recentFiles().isEmpty());
}

}  // namespace
}  // namespace fremo::app
