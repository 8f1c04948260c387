#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "core/language/grammar.hpp"

namespace fremo::app {
namespace {

// Switches the table to the keys-as-texts mode for one test and back afterwards.
struct KeysAsTexts {
    KeysAsTexts() { AppCopy::useKeysAsTexts(true); }
    ~KeysAsTexts() { AppCopy::useKeysAsTexts(false); }
};

// The placeholders %1..%9 a text holds.
QSet<int> placeholders(const QString& text) {
    QSet<int> found;
    static const QRegularExpression pattern(QStringLiteral("%([1-9])"));
    for (auto it = pattern.globalMatch(text); it.hasNext();) found.insert(it.next().captured(1).toInt());
    return found;
}

TEST(AppCopy, LooksUpEnglishTextsAndShowsAMissingKeyAsItself) {
    EXPECT_EQ(AppCopy::text("model.mode.source"), QStringLiteral("Source"));
    EXPECT_EQ(AppCopy::text("shell.menu.open"), QStringLiteral("Open…"));
    EXPECT_EQ(AppCopy::text("browser.noSuchKey"), QStringLiteral("browser.noSuchKey"));
    EXPECT_EQ(AppCopy::text(""), QString());
}

TEST(AppCopy, TheTableHoldsEveryKeyWithPlaceholdersOnlyWhereAFormatterFillsThem) {
    const auto keys = AppCopy::tableKeys();
    EXPECT_EQ(keys.size(), 496);
    QMap<QString, int> arity;
    for (const auto& [key, count] : AppCopy::formatterKeys()) arity[key] = count;
    for (const auto& key : keys) {
        const auto text = AppCopy::text(key);
        EXPECT_FALSE(text.trimmed().isEmpty()) << key.toStdString();
        QSet<int> expected;
        for (int i = 1; i <= arity.value(key, 0); ++i) expected.insert(i);
        EXPECT_EQ(placeholders(text), expected) << key.toStdString() << ": " << text.toStdString();
        // Run-log notes must not read as failures or saved pictures when the log is counted.
        if (key.startsWith(QStringLiteral("model.run.")) || key == QStringLiteral("model.run.stopping")) {
            EXPECT_FALSE(text.contains(QStringLiteral("failed:"))) << key.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral(": saved "))) << key.toStdString();
        }
    }
    for (const auto& [key, count] : AppCopy::formatterKeys()) EXPECT_TRUE(keys.contains(key)) << key.toStdString();
}

// Every key literal in the application's sources must be in the table: a missing one would show as its key.
TEST(AppCopy, EveryKeyTheApplicationLooksUpIsInTheTable) {
    const auto list = AppCopy::tableKeys();
    const QSet<QString> keys(list.begin(), list.end());
    static const QRegularExpression literal(
        QStringLiteral("\"((?:shell|browser|editors|model|problems|donotdisturb)\\.[a-z][A-Za-z0-9]*(?:\\.[a-z][A-Za-z0-9]*)*)\""));
    int seen = 0;
    QDirIterator files(QStringLiteral(FREMO_SOURCE_DIR "/FremoApp"), {QStringLiteral("*.cpp"), QStringLiteral("*.hpp")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto source = QString::fromUtf8(file.readAll());
        for (auto it = literal.globalMatch(source); it.hasNext();) {
            const auto key = it.next().captured(1);
            ++seen;
            // A literal that only begins keys ("editors.kind" + a step's name) is fine when some key follows it.
            const bool prefix = std::any_of(keys.begin(), keys.end(), [&](const QString& k) {
                return k.startsWith(key) && k.size() > key.size() && k.at(key.size()).isUpper();
            });
            EXPECT_TRUE(keys.contains(key) || prefix) << key.toStdString() << " in " << file.fileName().toStdString();
        }
    }
    EXPECT_GT(seen, 0);
}

// The string literals of a C++ source file, without those of comments and include lines.
QStringList literalsOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString source = QString::fromUtf8(file.readAll());
    QStringList found;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (source.mid(i, 2) == QStringLiteral("//") || source.mid(i, 8) == QStringLiteral("#include")) {
            i = source.indexOf(u'\n', i);
            if (i < 0) break;
        } else if (source.mid(i, 2) == QStringLiteral("/*")) {
            i = source.indexOf(QStringLiteral("*/"), i + 2);
            if (i < 0) break;
            ++i;
        } else if (c == u'"' || (c == u'\'' && (i == 0 || !source[i - 1].isLetterOrNumber()))) {
            QString literal;
            for (++i; i < source.size() && source[i] != c; ++i) {
                if (source[i] == u'\\' && i + 1 < source.size()) ++i;
                literal += source[i];
            }
            if (c == u'"') found << literal;
        }
    }
    return found;
}

// Every text the user reads names this desktop, not the Mac: the strings table (each form of a text that counts),
// the language reference's meanings, the instructions for an agent with their head line, and the run log's lines
// and failures that the runner writes. Neither the Mac's names for its parts nor its key symbols appear; the
// language's own words (`switch mac appearance`, `cmd`, `option`, `control`) may.
TEST(AppCopy, TextsNameThisDesktopNotTheMac) {
    static const QRegularExpression mac(QStringLiteral(
        "(?i:\\bmac(os)?\\b|\\bthe dock\\b)|\\bOS X\\b|\\bFinder\\b|\\bDock\\b|\\bSpaces\\b|\\ba Space\\b|Mission Control|"
        "Control Cent(er|re)|System (Settings|Preferences|Events)|\\bSpotlight\\b|\\bLaunchpad\\b|\\bRetina\\b|"
        "\\bApple(Script)?\\b|\\biCloud\\b|Quick ?[Ll]ook|\\b(Cmd|Command|Option)[-+]|\\b(Command|Option) key|"
        "[\u2318\u2325\u21E7\u2303\u232B\u2326\u21A9\u238B\u21E5\u23CF]"));
    // Only the language's own words may name the Mac.
    static const QStringList languageWords = {QStringLiteral("switch mac appearance")};
    auto check = [](const QString& where, const QString& text) {
        QString rest = text;
        for (const QString& word : languageWords) rest.replace(word, QStringLiteral("_"), Qt::CaseInsensitive);
        const auto match = mac.match(rest);
        EXPECT_FALSE(match.hasMatch()) << where.toStdString() << ": \"" << match.captured().toStdString() << "\" in "
                                       << text.toStdString();
    };

    // The strings table as it is compiled in, with every form of every text.
    QFile table(QStringLiteral(":/Fremo_FremoApp/en.json"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QJsonObject texts = QJsonDocument::fromJson(table.readAll()).object();
    ASSERT_EQ(texts.size(), AppCopy::tableKeys().size());
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        if (it.value().isString()) check(it.key(), it.value().toString());
        const QJsonObject forms = it.value().toObject();
        for (auto form = forms.begin(); form != forms.end(); ++form) check(it.key(), form.value().toString());
    }

    for (const auto* entries : {&Grammar::settings(), &Grammar::steps()}) {
        for (const Grammar::Entry& entry : *entries) {
            check(QString::fromStdString(entry.word), QString::fromStdString(entry.meaning));
            check(QString::fromStdString(entry.word), QString::fromStdString(entry.example));
        }
    }

    QFile instructions(QStringLiteral(FREMO_SOURCE_DIR "/FremoApp/resources/bundle/SKILL.md"));
    ASSERT_TRUE(instructions.open(QIODevice::ReadOnly));
    int line = 0;
    for (const QString& each : QString::fromUtf8(instructions.readAll()).split(u'\n'))
        check(QStringLiteral("SKILL.md:%1").arg(++line), each);

    // The head line of the instructions, and what the runner writes into the run log.
    QStringList sources = {QStringLiteral(FREMO_SOURCE_DIR "/FremoApp/shell/app_delegate.cpp")};
    QDirIterator runner(QStringLiteral(FREMO_SOURCE_DIR "/core/runner"), {QStringLiteral("*.cpp"), QStringLiteral("*.hpp")},
                        QDir::Files, QDirIterator::Subdirectories);
    while (runner.hasNext()) sources << runner.next();
    int literals = 0;
    bool head = false;
    for (const QString& source : sources) {
        for (const QString& literal : literalsOf(source)) {
            check(QFileInfo(source).fileName(), literal);
            head |= literal.startsWith(QStringLiteral("Write a fremo file"));
            ++literals;
        }
    }
    EXPECT_TRUE(head);
    EXPECT_GT(literals, 150);
}

TEST(AppCopy, FormattersFillTheirArgumentsInOrderInOnePass) {
    struct Case { QString actual; QString expected; };
    const Case cases[] = {
        {AppCopy::Shell::aboutVersion("1.2", "34"), "Version 1.2 (34)"},
        {AppCopy::Browser::xOfY(2, 5), "2 of 5"},
        {AppCopy::Problems::atLine(12, "Unknown step"), "Line 12: Unknown step"},
        {AppCopy::Editors::pickAreaMeasure(300, 200, 10, -4), "300 × 200 at 10, -4"},
        // An argument holding a placeholder or a printf directive stays as it is.
        {AppCopy::Browser::externalChangeTitle("50%1 %@ %2.fremo"), "“50%1 %@ %2.fremo” changed on disk"},
        {AppCopy::Problems::atLine(3, "%1%2"), "Line 3: %1%2"},
        {AppCopy::DoNotDisturb::couldNotRunShortcut("On", "%3", "set up"), "The shortcut “On” did not work: %3\n\nset up"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(AppCopy, ACountOfOneTakesTheSingularWhereTheTextHasOne) {
    struct Case { QString actual; const char* expected; };
    const Case cases[] = {
        {AppCopy::Browser::problemCount(1), "1 problem"},
        {AppCopy::Browser::problemCount(2), "2 problems"},
        {AppCopy::Browser::problemCount(0), "0 problems"},
        {AppCopy::Browser::pictureCount(1), "1 picture"},
        {AppCopy::Browser::pictureCount(11), "11 pictures"},
        {AppCopy::Browser::otherPictures(1), "1 other picture in the folder"},
        {AppCopy::Editors::stepCount(1), "1 step"},
        {AppCopy::Editors::stepCount(-1), "-1 steps"},
        {AppCopy::Problems::heading(1), "1 problem"},
        {AppCopy::Problems::heading(3), "3 problems"},
        // Texts without a form of their own read the same for one.
        {AppCopy::Browser::runLogFailed(1), "1 failed"},
        {AppCopy::Browser::shotsChanged(1), "1 changed"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
    // The plain look-up gives the general form.
    EXPECT_EQ(AppCopy::text("browser.problemCount"), QStringLiteral("%1 problems"));
}

TEST(AppCopy, SizesAndPointerPositionsIgnoreTheLocaleOtherNumbersFollowIt) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const auto localised = QLocale().toString(1440);
    QLocale::setDefault(previous);
    if (localised == QStringLiteral("1440")) GTEST_SKIP() << "this Qt writes Arabic numbers with ASCII digits";
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(AppCopy::Editors::useSize(1440, 900), QStringLiteral("Use 1440 × 900"));
    EXPECT_EQ(AppCopy::Editors::pickAreaPointer(12, 34), QStringLiteral("12, 34"));
    EXPECT_FALSE(AppCopy::Browser::pictureCount(1440).contains(QStringLiteral("1440")));
    QLocale::setDefault(previous);
    // Large counts are not grouped in any locale.
    EXPECT_EQ(AppCopy::Browser::pictureCount(12345), QStringLiteral("12345 pictures"));
}

TEST(AppCopy, BlockCardsFallBackToTheStartupCard) {
    struct Case { Stage stage; const char* title; const char* symbol; };
    const Case cases[] = {
        {Stage::afterLaunch, "Startup", "power"},
        {Stage::beforeEachShot, "Before Each Shot", "arrow.right.to.line"},
        {Stage::afterEachShot, "After Each Shot", "arrow.left.to.line"},
        {Stage::beforeLaunch, "Startup", "power"},
        {Stage::shot, "Startup", "power"},
        {Stage::afterQuit, "Startup", "power"},
    };
    for (const auto& c : cases) {
        const auto block = AppCopy::Editors::block(c.stage);
        EXPECT_EQ(block.title, QString::fromUtf8(c.title));
        EXPECT_EQ(block.systemImage, QString::fromUtf8(c.symbol));
        EXPECT_FALSE(block.detail.isEmpty());
        EXPECT_NE(block.detail, block.emptyDetail);
    }
    KeysAsTexts keysMode;
    EXPECT_EQ(AppCopy::Editors::block(Stage::afterEachShot),
              (AppCopy::Editors::BlockCopy{"editors.afterEachShot", "editors.afterEachShotDetail",
                                           "editors.afterEachShotEmptyDetail", "arrow.left.to.line"}));
}

TEST(AppCopy, KeysAsTextsShowsKeysAndTheFormattersArguments) {
    KeysAsTexts keysMode;
    EXPECT_EQ(AppCopy::text("shell.menu.open"), QStringLiteral("shell.menu.open"));
    EXPECT_EQ(AppCopy::Browser::xOfY(2, 5), QStringLiteral("browser.xOfY 2 5"));
    EXPECT_EQ(AppCopy::Problems::heading(3), QStringLiteral("problems.heading 3"));
    EXPECT_EQ(EditorModes::title(EditorMode::gallery), QStringLiteral("model.mode.gallery"));
}

TEST(AppCopy, ModeAndShotStatusTitles) {
    EXPECT_EQ(EditorModes::title(EditorMode::visual), QStringLiteral("Visual"));
    EXPECT_EQ(EditorModes::title(EditorMode::source), QStringLiteral("Source"));
    EXPECT_EQ(EditorModes::title(EditorMode::gallery), QStringLiteral("Gallery"));
    struct Case { ShotStatus::Kind kind; const char* key; };
    const Case cases[] = {{ShotStatus::Kind::failed, "model.status.failed"},
                          {ShotStatus::Kind::upToDate, "model.status.upToDate"},
                          {ShotStatus::Kind::stale, "model.status.stale"},
                          {ShotStatus::Kind::notShot, "model.status.notShot"}};
    for (const auto& c : cases)
        EXPECT_EQ((ShotStatus{c.kind, QStringLiteral("boom")}.title()), AppCopy::text(c.key));
}

}  // namespace
}  // namespace fremo::app
