// Revealing a file asks the desktop's file manager, over a real bus of the test's own, to show it selected in its
// folder; without a file manager, or when it refuses, the folder is opened instead.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FremoApp/model/services/live_services.hpp"
#include "tests/app/model/model_test_access.hpp"
#include "tests/app/model/private_bus.hpp"

namespace fremo::app {
namespace {

// A file manager that keeps what it was asked to show, or refuses.
class RecordingFileManager final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    struct Asked {
        QStringList uris;
        QString startupId;
    };
    std::vector<Asked> asked;
    bool refuses = false;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        asked.push_back({uris, startupId});
        if (refuses) sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show that"));
    }
};

class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus.address().isEmpty()) GTEST_SKIP() << "no dbus-daemon to start a bus of our own";
    }

    // The recorder under the file manager's well-known name.
    bool putFileManagerOnTheBus() {
        service = QDBusConnection::connectToBus(bus.address(), QStringLiteral("file manager of the test"));
        return service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                      QDBusConnection::ExportAllSlots) &&
               service.registerService(QStringLiteral("org.freedesktop.FileManager1"));
    }
    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("file manager of the test")); }

    QString file(const QString& name) {
        const QString path = root.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile made(path);
        EXPECT_TRUE(made.open(QIODevice::WriteOnly));
        return path;
    }

    PrivateBus bus;
    QTemporaryDir root;
    QDBusConnection service{QString()};
    RecordingFileManager fileManager;
    std::vector<QUrl> opened;
    std::function<bool(const QUrl&)> opener = [this](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
};

TEST_F(FileManagerTest, TheFileManagerShowsTheFileSelectedAndNothingElseOpens) {
    ASSERT_TRUE(putFileManagerOnTheBus());
    LiveWorkspace workspace(root.filePath("Trash"), opener, bus.address());
    const QString script = file(QStringLiteral("my project #1/screenshots.fremo"));
    workspace.reveal(script);
    ASSERT_TRUE(drainUntil([&] { return !fileManager.asked.empty(); }));
    ASSERT_EQ(fileManager.asked.size(), 1u);
    EXPECT_EQ(fileManager.asked[0].uris, QStringList{QString::fromUtf8(QUrl::fromLocalFile(script).toEncoded())});
    EXPECT_EQ(QUrl(fileManager.asked[0].uris.value(0)).toLocalFile(), script);
    EXPECT_EQ(fileManager.asked[0].startupId, QString());
    // A folder is shown selected in the folder that holds it.
    workspace.reveal(root.filePath("my project #1"));
    ASSERT_TRUE(drainUntil([&] { return fileManager.asked.size() == 2; }));
    EXPECT_EQ(QUrl(fileManager.asked[1].uris.value(0)).toLocalFile(), root.filePath("my project #1"));
    drainUntil([] { return false; }, 200);
    EXPECT_TRUE(opened.empty());
}

TEST_F(FileManagerTest, WithoutAFileManagerOrWhenItRefusesTheFolderOpens) {
    const QString picture = file(QStringLiteral("shots/intro-light.png"));
    const QUrl folder = QUrl::fromLocalFile(root.filePath("shots"));

    // Nobody on the bus owns the file manager's name.
    LiveWorkspace workspace(root.filePath("Trash"), opener, bus.address());
    workspace.reveal(picture);
    ASSERT_TRUE(drainUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<QUrl>{folder});

    // The file manager answers with an error.
    ASSERT_TRUE(putFileManagerOnTheBus());
    fileManager.refuses = true;
    workspace.reveal(picture);
    ASSERT_TRUE(drainUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(fileManager.asked.size(), 1u);
    EXPECT_EQ(opened[1], folder);

    // No bus at all: the folder opens at once.
    LiveWorkspace withoutBus(root.filePath("Trash"), opener, QString());
    withoutBus.reveal(picture);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2], folder);
}

}  // namespace
}  // namespace fremo::app

#include "file_manager_test.moc"
