#include "FremoApp/model/app_copy.hpp"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace fremo::app::AppCopy {

namespace {

const QString resourceFolder = QStringLiteral(":/Fremo_FremoApp/");

// The texts by key; a text that counts something may have a form of its own for a count of one, written in the
// file as {"one": "%1 picture", "other": "%1 pictures"}, whose "other" form is the key's text.
struct Table {
    QHash<QString, QString> texts;
    QHash<QString, QString> forOne;
};

std::optional<Table> readTable(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    Table table;
    const auto object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString()) {
            table.texts.insert(it.key(), it.value().toString());
        } else if (it.value().isObject()) {
            const auto forms = it.value().toObject();
            if (!forms.value(QStringLiteral("other")).isString()) continue;
            table.texts.insert(it.key(), forms.value(QStringLiteral("other")).toString());
            if (forms.value(QStringLiteral("one")).isString())
                table.forOne.insert(it.key(), forms.value(QStringLiteral("one")).toString());
        }
    }
    return table;
}

// The table of the user's first language we have, English otherwise. Found once, on first use, from any thread.
const Table& table() {
    static const Table loaded = [] {
        for (const auto& language : QLocale().uiLanguages()) {
            auto name = language.section(QLatin1Char('-'), 0, 0).toLower();
            if (name == QLatin1String("en")) break;
            if (auto found = readTable(resourceFolder + name + QStringLiteral(".json"))) return *found;
        }
        if (auto english = readTable(resourceFolder + QStringLiteral("en.json"))) return *english;
        // The table is part of the program; without it no window could say anything.
        std::fputs("unable to find bundle named Fremo_FremoApp\n", stderr);
        std::abort();
    }();
    return loaded;
}

std::atomic<bool> keysAsTexts{false};

int formatterArity(const QString& key) {
    for (const auto& [name, count] : formatterKeys())
        if (name == key) return count;
    return 0;
}

QString number(std::int64_t value, bool withLocale) {
    if (!withLocale) return QString::number(value);
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<qlonglong>(value));
}

}  // namespace

QString text(const QString& key) {
    if (keysAsTexts.load()) {
        QString shown = key;
        for (int index = 1; index <= formatterArity(key); ++index) shown += QStringLiteral(" %") + QString::number(index);
        return shown;
    }
    const auto& loaded = table().texts;
    auto found = loaded.constFind(key);
    return found == loaded.constEnd() ? key : *found;
}

QString format(const QString& key, const std::vector<Argument>& arguments, bool withLocale) {
    // A count of one takes the text's form for one, when it has one.
    QString pattern = text(key);
    if (!keysAsTexts.load() && arguments.size() == 1 && arguments.front().isNumber && arguments.front().number == 1) {
        auto one = table().forOne.constFind(key);
        if (one != table().forOne.constEnd()) pattern = *one;
    }
    QString result;
    result.reserve(pattern.size() + 16 * static_cast<qsizetype>(arguments.size()));
    // One pass over the pattern: a placeholder is read only from the pattern, never from an inserted argument.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
            const QChar next = pattern.at(i + 1);
            if (next == QLatin1Char('%')) {
                result += QLatin1Char('%');
                ++i;
                continue;
            }
            if (next.isDigit() && next != QLatin1Char('0')) {
                const auto index = static_cast<size_t>(next.digitValue());
                if (index <= arguments.size()) {
                    const auto& argument = arguments[index - 1];
                    result += argument.isNumber ? number(argument.number, withLocale) : argument.text;
                    ++i;
                    continue;
                }
            }
        }
        result += c;
    }
    return result;
}

void useKeysAsTexts(bool on) { keysAsTexts.store(on); }

QStringList tableKeys() { return table().texts.keys(); }

const std::vector<std::pair<QString, int>>& formatterKeys() {
    static const std::vector<std::pair<QString, int>> keys{
        {QStringLiteral("shell.about.version"), 2},
        {QStringLiteral("shell.grammar.noMatch"), 1},
        {QStringLiteral("shell.grammar.insertHelp"), 1},
        {QStringLiteral("shell.instance.elsewhere"), 1},
        {QStringLiteral("shell.instance.folderCannotBeMade"), 2},
        {QStringLiteral("shell.instance.folderIsLink"), 1},
        {QStringLiteral("shell.instance.folderIsNoFolder"), 1},
        {QStringLiteral("shell.instance.folderOfAnotherUser"), 2},
        {QStringLiteral("shell.instance.folderOpenToOthers"), 1},
        {QStringLiteral("shell.instance.folderPathTooLong"), 1},
        {QStringLiteral("shell.instance.heldForPanel"), 1},
        {QStringLiteral("shell.instance.heldForQuestion"), 1},
        {QStringLiteral("shell.instance.heldForRun"), 1},
        {QStringLiteral("shell.instance.kept"), 1},
        {QStringLiteral("shell.instance.lockUnusable"), 2},
        {QStringLiteral("shell.instance.noHome"), 1},
        {QStringLiteral("shell.instance.notOpened"), 1},
        {QStringLiteral("shell.instance.socketOfAnotherUser"), 2},
        {QStringLiteral("shell.instance.unguardedDetail"), 1},
        {QStringLiteral("browser.externalChangeTitle"), 1},
        {QStringLiteral("browser.pictureCount"), 1},
        {QStringLiteral("browser.shotsChanged"), 1},
        {QStringLiteral("browser.summaryJoin"), 2},
        {QStringLiteral("browser.problemCount"), 1},
        {QStringLiteral("browser.runLogFailed"), 1},
        {QStringLiteral("browser.deleteShotTitle"), 1},
        {QStringLiteral("browser.doNotDisturbDetail"), 1},
        {QStringLiteral("browser.viewPicture"), 1},
        {QStringLiteral("browser.viewPictureHelp"), 1},
        {QStringLiteral("browser.notShotYetHelp"), 1},
        {QStringLiteral("browser.xOfY"), 2},
        {QStringLiteral("browser.otherPictures"), 1},
        {QStringLiteral("browser.moveToTrashTitle"), 1},
        {QStringLiteral("browser.titleSize"), 2},
        {QStringLiteral("browser.sizeInPixels"), 2},
        {QStringLiteral("browser.sizeInPixelsHelp"), 1},
        {QStringLiteral("editors.deleteShotTitle"), 1},
        {QStringLiteral("editors.useSize"), 2},
        {QStringLiteral("editors.pickAreaPointer"), 2},
        {QStringLiteral("editors.pickAreaMeasure"), 4},
        {QStringLiteral("editors.stepCount"), 1},
        {QStringLiteral("model.handsOff.message"), 1},
        {QStringLiteral("model.cleanDesktop.message"), 1},
        {QStringLiteral("model.outsideAccess.message"), 1},
        {QStringLiteral("model.run.doNotDisturbProblem"), 1},
        {QStringLiteral("model.shortcutTaken"), 1},
        {QStringLiteral("model.unsaved.title"), 1},
        {QStringLiteral("model.scriptGone"), 1},
        {QStringLiteral("model.saveFolderUnwatched"), 1},
        {QStringLiteral("model.leftovers.preferencePutBack"), 1},
        {QStringLiteral("model.leftovers.programEnded"), 2},
        {QStringLiteral("model.leftovers.folderRemoved"), 1},
        {QStringLiteral("model.tooLargeToOpen"), 4},
        {QStringLiteral("problems.heading"), 1},
        {QStringLiteral("problems.atLine"), 2},
        {QStringLiteral("donotdisturb.setUp"), 2},
        {QStringLiteral("donotdisturb.couldNotRunShortcuts"), 1},
        {QStringLiteral("donotdisturb.couldNotRunShortcut"), 3},
    };
    return keys;
}

namespace Shell {
QString aboutVersion(const QString& version, const QString& build) {
    return format(QStringLiteral("shell.about.version"), {version, build});
}
QString grammarNoMatch(const QString& query) { return format(QStringLiteral("shell.grammar.noMatch"), {query}); }
QString grammarInsertHelp(const QString& snippet) {
    return format(QStringLiteral("shell.grammar.insertHelp"), {snippet});
}
}  // namespace Shell

namespace Browser {
QString externalChangeTitle(const QString& fileName) {
    return format(QStringLiteral("browser.externalChangeTitle"), {fileName});
}
QString pictureCount(std::int64_t count) { return format(QStringLiteral("browser.pictureCount"), {count}); }
QString shotsChanged(std::int64_t count) { return format(QStringLiteral("browser.shotsChanged"), {count}); }
QString summaryJoin(const QString& first, const QString& second) {
    return format(QStringLiteral("browser.summaryJoin"), {first, second});
}
QString problemCount(std::int64_t count) { return format(QStringLiteral("browser.problemCount"), {count}); }
QString runLogFailed(std::int64_t count) { return format(QStringLiteral("browser.runLogFailed"), {count}); }
QString deleteShotTitle(const QString& shotName) {
    return format(QStringLiteral("browser.deleteShotTitle"), {shotName});
}
QString doNotDisturbDetail(const QString& setUp) {
    return format(QStringLiteral("browser.doNotDisturbDetail"), {setUp});
}
QString viewPicture(const QString& label) { return format(QStringLiteral("browser.viewPicture"), {label}); }
QString viewPictureHelp(const QString& label) { return format(QStringLiteral("browser.viewPictureHelp"), {label}); }
QString notShotYetHelp(const QString& variant) {
    return format(QStringLiteral("browser.notShotYetHelp"), {variant});
}
QString xOfY(std::int64_t position, std::int64_t count) {
    return format(QStringLiteral("browser.xOfY"), {position, count});
}
QString otherPictures(std::int64_t count) { return format(QStringLiteral("browser.otherPictures"), {count}); }
QString moveToTrashTitle(const QString& fileName) {
    return format(QStringLiteral("browser.moveToTrashTitle"), {fileName});
}
QString titleSize(std::int64_t width, std::int64_t height) {
    return format(QStringLiteral("browser.titleSize"), {width, height});
}
QString sizeInPixels(std::int64_t width, std::int64_t height) {
    return format(QStringLiteral("browser.sizeInPixels"), {width, height});
}
QString sizeInPixelsHelp(std::int64_t pixelsPerPoint) {
    return format(QStringLiteral("browser.sizeInPixelsHelp"), {pixelsPerPoint});
}
}  // namespace Browser

namespace Editors {
BlockCopy block(Stage stage) {
    const char* base = "editors.startup";
    const char* symbol = "power";
    if (stage == Stage::beforeEachShot) {
        base = "editors.beforeEachShot";
        symbol = "arrow.right.to.line";
    } else if (stage == Stage::afterEachShot) {
        base = "editors.afterEachShot";
        symbol = "arrow.left.to.line";
    }
    const QString key = QString::fromLatin1(base);
    return {text(key), text(key + QStringLiteral("Detail")), text(key + QStringLiteral("EmptyDetail")),
            QString::fromLatin1(symbol)};
}
QString deleteShotTitle(const QString& shotName) {
    return format(QStringLiteral("editors.deleteShotTitle"), {shotName});
}
QString useSize(std::int64_t width, std::int64_t height) {
    return format(QStringLiteral("editors.useSize"), {width, height}, false);
}
QString pickAreaPointer(std::int64_t x, std::int64_t y) {
    return format(QStringLiteral("editors.pickAreaPointer"), {x, y}, false);
}
QString pickAreaMeasure(std::int64_t width, std::int64_t height, std::int64_t x, std::int64_t y) {
    return format(QStringLiteral("editors.pickAreaMeasure"), {width, height, x, y}, false);
}
QString stepCount(std::int64_t count) { return format(QStringLiteral("editors.stepCount"), {count}); }
}  // namespace Editors

namespace Model {
QString handsOffMessage(const QString& shortcut) {
    return format(QStringLiteral("model.handsOff.message"), {shortcut});
}
QString cleanDesktopMessage(const QString& shortcut) {
    return format(QStringLiteral("model.cleanDesktop.message"), {shortcut});
}
QString outsideAccessMessage(const QString& paths) {
    return format(QStringLiteral("model.outsideAccess.message"), {paths});
}
QString doNotDisturbProblem(const QString& problem) {
    return format(QStringLiteral("model.run.doNotDisturbProblem"), {problem});
}
QString shortcutTaken(const QString& shortcut) { return format(QStringLiteral("model.shortcutTaken"), {shortcut}); }
QString unsavedTitle(const QString& fileName) { return format(QStringLiteral("model.unsaved.title"), {fileName}); }
QString scriptGone(const QString& fileName) { return format(QStringLiteral("model.scriptGone"), {fileName}); }
QString saveFolderUnwatched(const QString& folder) {
    return format(QStringLiteral("model.saveFolderUnwatched"), {folder});
}
QString tooLargeToOpen(const QString& fileName, const QString& size, const QString& over, const QString& limit) {
    return format(QStringLiteral("model.tooLargeToOpen"), {fileName, size, over, limit});
}
}  // namespace Model

namespace Problems {
QString heading(std::int64_t count) { return format(QStringLiteral("problems.heading"), {count}); }
QString atLine(std::int64_t line, const QString& message) {
    return format(QStringLiteral("problems.atLine"), {line, message});
}
}  // namespace Problems

namespace DoNotDisturb {
QString setUp(const QString& on, const QString& off) {
    return format(QStringLiteral("donotdisturb.setUp"), {on, off});
}
QString couldNotRunShortcuts(const QString& reason) {
    return format(QStringLiteral("donotdisturb.couldNotRunShortcuts"), {reason});
}
QString couldNotRunShortcut(const QString& name, const QString& message, const QString& setUp) {
    return format(QStringLiteral("donotdisturb.couldNotRunShortcut"), {name, message, setUp});
}
}  // namespace DoNotDisturb

}  // namespace fremo::app::AppCopy
