// What an application path names, as the views show and choose it: the platform's reading in Qt's terms, for items
// as a folder listing has them and for names and icons in any script.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <utility>

#include "FremoApp/model/services/application_path.hpp"

namespace fremo::app {
namespace {

class ApplicationPathTest : public ::testing::Test {
protected:
    QString make(const QString& name, const QByteArray& contents, QFile::Permissions permissions) {
        const QString path = root.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        file.setPermissions(permissions);
        return path;
    }
    static constexpr QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    static constexpr QFile::Permissions executable = readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

    QTemporaryDir root;
};

TEST_F(ApplicationPathTest, ItemsOfAListingAreTheKindTheLauncherTakesThemFor) {
    QDir(root.path()).mkpath(QStringLiteral("Caf\u00e9.app/Contents"));
    QDir(root.path()).mkpath(QStringLiteral("plain folder"));
    make(QStringLiteral("Rechner.desktop"), "[Desktop Entry]\nExec=x\n", readable);
    make(QStringLiteral("bin/\u00fcbersicht"), "#!/bin/sh\n", executable);
    make(QStringLiteral("notes.txt"), "notes", readable);
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("bin/\u00fcbersicht")), root.filePath(QStringLiteral("run"))));

    const std::map<QString, std::optional<ApplicationKind>> expected = {
        {QStringLiteral("Caf\u00e9.app"), ApplicationKind::bundle},
        {QStringLiteral("plain folder"), std::nullopt},
        {QStringLiteral("Rechner.desktop"), ApplicationKind::desktopEntry},
        {QStringLiteral("bin"), std::nullopt},
        {QStringLiteral("notes.txt"), std::nullopt},
        {QStringLiteral("run"), ApplicationKind::executable},
    };
    const QFileInfoList listed = QDir(root.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    ASSERT_EQ(listed.size(), qsizetype(expected.size()));
    for (const QFileInfo& item : listed) {
        SCOPED_TRACE(item.fileName().toStdString());
        EXPECT_EQ(applicationKind(item), expected.at(item.fileName()));
        EXPECT_EQ(applicationKind(item), plat::applicationKindAt(QFile::encodeName(item.filePath()).toStdString()));
    }
    EXPECT_EQ(applicationKind(QFileInfo(root.filePath(QStringLiteral("bin/\u00fcbersicht")))),
              ApplicationKind::executable);
    EXPECT_EQ(applicationKind(QFileInfo(root.filePath(QStringLiteral("missing")))), std::nullopt);
}

TEST_F(ApplicationPathTest, NamesAndIconsComeAcrossWhateverTheirLetters) {
    QDir(root.path()).mkpath(QStringLiteral("Caf\u00e9.app/Contents"));
    const QString entry = make(QStringLiteral("org.example.Calc.desktop"),
                               "[Desktop Entry]\nName=Rechner f\xC3\xBCr \xC3\x9C\nExec=calc\n"
                               "Icon=/opt/\xC3\xBC/calc.png\n",
                               readable);
    const QString program = make(QStringLiteral("bin/\u00fcbersicht"), "#!/bin/sh\n", executable);
    const std::pair<QString, std::optional<ApplicationPath>> cases[] = {
        {root.filePath(QStringLiteral("Caf\u00e9.app")),
         ApplicationPath{ApplicationKind::bundle, QStringLiteral("Caf\u00e9"), {}}},
        {entry, ApplicationPath{ApplicationKind::desktopEntry, QStringLiteral("Rechner f\u00fcr \u00dc"),
                                QStringLiteral("/opt/\u00fc/calc.png")}},
        {program, ApplicationPath{ApplicationKind::executable, QStringLiteral("\u00fcbersicht"), {}}},
        {root.filePath(QStringLiteral("missing")), std::nullopt},
    };
    const auto shown = [](const std::optional<ApplicationPath>& application) {
        return application ? QStringList{QString::number(int(application->kind)), application->name, application->icon}
                           : QStringList{};
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(shown(applicationAt(path)), shown(expected)) << path.toStdString();
}

}  // namespace
}  // namespace fremo::app
