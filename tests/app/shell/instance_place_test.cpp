// Where one user's launches meet: the folder found in the shared temporary folder is taken only when it is this
// user's own and closed to others; else the one in the home; else none, with the reasons in words.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/shell/instance_place.hpp"

using namespace fremo;
using namespace fremo::shell;

namespace {

constexpr uid_t anotherUser = 65534;  // nobody

QByteArray bytes(const QString& path) { return QFile::encodeName(path); }

mode_t modeOf(const QString& path) {
    struct stat status {};
    return ::lstat(bytes(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

struct FolderCase {
    const char* name;
    // Lays out what is at `folder` before the check; false when this machine cannot (the case is then skipped).
    std::function<bool(const QString& folder)> before;
    FolderCheck::Kind expected;
};

bool makeFolder(const QString& folder, mode_t mode) {
    return ::mkdir(bytes(folder).constData(), 0700) == 0 && ::chmod(bytes(folder).constData(), mode) == 0;
}

class FolderChecks : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderChecks, AFolderIsTakenOnlyWhenItIsTheUsersOwnAndClosedToOthers) {
    const FolderCase& given = GetParam();
    QTemporaryDir shared;
    const QString folder = QDir(shared.path()).filePath("fremo-" + QString::number(::geteuid()));
    if (!given.before(folder)) GTEST_SKIP() << "needs root to make a folder of another user";
    const FolderCheck check = claimInstanceFolder(folder, ::geteuid());
    EXPECT_EQ(check.kind, given.expected);
    if (given.expected == FolderCheck::ours) {
        EXPECT_EQ(modeOf(folder), mode_t(0700));
    }
    if (given.expected == FolderCheck::anotherOwner) {
        EXPECT_EQ(check.owner, anotherUser);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FolderChecks,
    ::testing::Values(
        FolderCase{"missing", [](const QString&) { return true; }, FolderCheck::ours},
        FolderCase{"own", [](const QString& f) { return makeFolder(f, 0700); }, FolderCheck::ours},
        FolderCase{"ownForTheGroup", [](const QString& f) { return makeFolder(f, 0750); }, FolderCheck::openToOthers},
        FolderCase{"ownPassableByOthers", [](const QString& f) { return makeFolder(f, 0701); },
                   FolderCheck::openToOthers},
        FolderCase{"anotherUsers",
                   [](const QString& f) {
                       return ::geteuid() == 0 && makeFolder(f, 0700) &&
                              ::chown(bytes(f).constData(), anotherUser, anotherUser) == 0;
                   },
                   FolderCheck::anotherOwner},
        FolderCase{"linkToAnOwnFolder",
                   [](const QString& f) {
                       return makeFolder(f + ".real", 0700) &&
                              ::symlink(bytes(f + ".real").constData(), bytes(f).constData()) == 0;
                   },
                   FolderCheck::symbolicLink},
        FolderCase{"danglingLink",
                   [](const QString& f) { return ::symlink("/nowhere/at/all", bytes(f).constData()) == 0; },
                   FolderCheck::symbolicLink},
        FolderCase{"fileInTheWay",
                   [](const QString& f) {
                       QFile file(f);
                       return file.open(QIODevice::WriteOnly);
                   },
                   FolderCheck::notAFolder},
        FolderCase{"parentMissing",
                   [](const QString& f) { return QDir(QFileInfo(f).path()).removeRecursively(); },
                   FolderCheck::cannotMake}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

TEST(InstanceFolder, AFolderWhoseSocketWouldNotFitALocalSocketAddressIsNotMade) {
    QTemporaryDir shared;
    // A local socket's address holds 107 bytes and a closing zero; "/fremo.socket" is 13 of them.
    const QString base = shared.path() + "/";
    const QString fits = base + QString(107 - 13 - base.size(), QLatin1Char('f'));
    const QString tooLong = fits + "g";
    EXPECT_EQ(claimInstanceFolder(tooLong, ::geteuid()).kind, FolderCheck::pathTooLong);
    EXPECT_FALSE(QFileInfo::exists(tooLong));
    EXPECT_EQ(claimInstanceFolder(fits, ::geteuid()).kind, FolderCheck::ours);
}

class Places : public ::testing::Test {
protected:
    void SetUp() override { app::AppCopy::useKeysAsTexts(false); }

    QTemporaryDir machine;
    InstancePlace::Inputs inputs() const {
        QDir(machine.path()).mkpath("tmp");
        QDir(machine.path()).mkpath("home");
        return {QDir(machine.path()).filePath("tmp"), ::geteuid(), QDir(machine.path()).filePath("home"), "desk-7"};
    }
    QString usual() const { return inputs().sharedTemporary + "/fremo-" + QString::number(::geteuid()); }
    QString inHome() const { return inputs().home + "/.fremo-desk-7"; }
};

TEST_F(Places, LaunchesMeetInTheUsersFolderInTheSharedTemporaryFolder) {
    const InstancePlace place = InstancePlace::find(inputs());
    EXPECT_EQ(place.socketPath, usual() + "/fremo.socket");
    EXPECT_TRUE(place.problems.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(inHome()));
    // The next launch finds the same place in what the first made.
    EXPECT_EQ(InstancePlace::find(inputs()).socketPath, place.socketPath);
}

TEST_F(Places, AFolderInTheWayThereSendsLaunchesToTheHomeAndSaysWhy) {
    {
        QFile file(usual());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const InstancePlace place = InstancePlace::find(inputs());
    EXPECT_EQ(place.socketPath, inHome() + "/fremo.socket");
    EXPECT_EQ(modeOf(inHome()), mode_t(0700));
    EXPECT_EQ(place.problems, QStringList{usual() + " is not a folder."});
    EXPECT_EQ(InstancePlace::find(inputs()).socketPath, place.socketPath);
}

TEST_F(Places, AnotherUsersFolderThereIsNeverTaken) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
    ASSERT_TRUE(makeFolder(usual(), 0700));
    ASSERT_EQ(::chown(bytes(usual()).constData(), anotherUser, anotherUser), 0);
    const InstancePlace place = InstancePlace::find(inputs());
    EXPECT_EQ(place.socketPath, inHome() + "/fremo.socket");
    EXPECT_EQ(place.problems, QStringList{usual() + " belongs to another user (user id 65534)."});
}

TEST_F(Places, WithoutEitherFolderThereIsNoPlaceAndBothReasonsAreSaid) {
    ASSERT_TRUE(makeFolder(usual(), 0777));
    InstancePlace::Inputs given = inputs();
    given.home = QDir(machine.path()).filePath("gone");
    InstancePlace place = InstancePlace::find(given);
    EXPECT_TRUE(place.socketPath.isEmpty());
    EXPECT_EQ(place.problems, (QStringList{"Other users may reach into " + usual() + ".",
                                           given.home + "/.fremo-desk-7 cannot be made: No such file or directory."}));

    given.home.clear();
    place = InstancePlace::find(given);
    EXPECT_TRUE(place.socketPath.isEmpty());
    EXPECT_EQ(place.problems.value(1),
              "The user database names no home folder for user id " + QString::number(::geteuid()) + ".");
}

TEST_F(Places, EveryLaunchOfTheUserComputesTheSamePlaceWhateverItsEnvironment) {
    const char* outer = std::getenv("FREMO_TMPDIR");
    const std::string keptOverride = outer ? outer : "";
    const QByteArray shared = QFile::encodeName(inputs().sharedTemporary);
    ::setenv("FREMO_TMPDIR", shared.constData(), 1);
    const InstancePlace::Inputs first = InstancePlace::Inputs::live();
    EXPECT_EQ(first.sharedTemporary, inputs().sharedTemporary);
    // As su, sudo and ssh leave a launch: another runtime folder or none, another temporary folder and home.
    const std::vector<std::pair<const char*, const char*>> environments = {
        {"XDG_RUNTIME_DIR", nullptr}, {"XDG_RUNTIME_DIR", "/run/user/12345"}, {"TMPDIR", "/var/tmp"},
        {"HOME", "/nonexistent"}};
    for (const auto& [name, value] : environments) {
        const char* kept = std::getenv(name);
        const std::string keptValue = kept ? kept : "";
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
        const InstancePlace::Inputs other = InstancePlace::Inputs::live();
        EXPECT_EQ(other.sharedTemporary, first.sharedTemporary) << name;
        EXPECT_EQ(other.home, first.home) << name;
        EXPECT_EQ(other.host, first.host) << name;
        kept ? ::setenv(name, keptValue.c_str(), 1) : ::unsetenv(name);
    }
    // Without the override it is the machine's own /tmp; a relative one is not taken.
    ::setenv("FREMO_TMPDIR", "relative/tmp", 1);
    EXPECT_EQ(InstancePlace::Inputs::live().sharedTemporary, "/tmp");
    ::unsetenv("FREMO_TMPDIR");
    EXPECT_EQ(InstancePlace::Inputs::live().sharedTemporary, "/tmp");
    if (outer) ::setenv("FREMO_TMPDIR", keptOverride.c_str(), 1);
}

}  // namespace
