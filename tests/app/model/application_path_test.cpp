// What an application path names, as the views show and choose it: a bundle, a desktop entry or an executable,
// with the name a user knows it by.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

TEST_F(ApplicationPathTest, EachKindIsKnownWithTheNameAUserKnowsItBy) {
    QDir(root.path()).mkpath("My Demo.app/Contents");
    QDir(root.path()).mkpath("plain folder");
    const QString entry = make("org.example.Calc.desktop",
                               "# a comment\n[Desktop Entry]\nType=Application\nName=Calculator\\sPlus\n"
                               "Exec=calc %U\nIcon=accessories-calculator\n[Desktop Action New]\nName=Other\n",
                               readable);
    const QString nameless = make("nameless.desktop", "[Desktop Entry]\nExec=x\n", readable);
    const QString program = make("bin/xcalc", "#!/bin/sh\n", executable);
    const QString text = make("notes.txt", "notes", readable);
    const QString link = root.filePath("bin/calc-link");
    ASSERT_TRUE(QFile::link(program, link));

    struct Case {
        QString path;
        std::optional<ApplicationKind> kind;
        QString name;
        QString icon;
    };
    const Case cases[] = {
        {root.filePath("My Demo.app"), ApplicationKind::bundle, "My Demo", ""},
        {entry, ApplicationKind::desktopEntry, "Calculator Plus", "accessories-calculator"},
        {nameless, ApplicationKind::desktopEntry, "nameless", ""},
        {program, ApplicationKind::executable, "xcalc", ""},
        {link, ApplicationKind::executable, "calc-link", ""},
        {text, std::nullopt, "", ""},
        {root.filePath("plain folder"), std::nullopt, "", ""},
        {root.filePath("missing"), std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(applicationKind(QFileInfo(c.path)), c.kind);
        const auto application = applicationAt(c.path);
        ASSERT_EQ(application.has_value(), c.kind.has_value());
        if (!application) continue;
        EXPECT_EQ(application->kind, *c.kind);
        EXPECT_EQ(application->name, c.name);
        EXPECT_EQ(application->icon, c.icon);
    }
}

TEST(DesktopEntryValues, TheEntrysGroupAndTheUsersLanguageDecide) {
    const QString entry = QStringLiteral(
        "[Other Group]\nName=Not this\n"
        "[Desktop Entry]\nName = Calculator \nName[de]=Rechner\nName[de_AT]=Taschenrechner\nName[fr]=Calculatrice\n"
        "Comment=Tab\\there\\\\\nName=Second name is ignored\n"
        "[Desktop Entry]\nIcon=second-group\n");
    const struct {
        const char* key;
        const char* locale;
        std::optional<QString> value;
    } cases[] = {
        {"Name", "en_US", QString("Calculator")},
        {"Name", "de_DE", QString("Rechner")},
        {"Name", "de_AT", QString("Taschenrechner")},
        {"Name", "de_AT.UTF-8", QString("Taschenrechner")},
        {"Name", "fr_FR@euro", QString("Calculatrice")},
        {"Name", "", QString("Calculator")},
        {"Comment", "en_US", QString("Tab\there\\")},
        {"Icon", "en_US", std::nullopt},
        {"Nam", "en_US", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktopEntryValue(entry, c.key, c.locale), c.value) << c.key << " " << c.locale;
}

}  // namespace
}  // namespace fremo::app
