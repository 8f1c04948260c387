// The catalogue of the application's user-visible texts. Every text the model and the views show is named by a
// dotted key ("shell.menu.open") and looked up, each time it is needed, in the strings table compiled into the
// program (FremoApp/resources/strings/<language>.json). A key the table lacks shows as the key itself.
//
// Texts with arguments have formatters; their placeholders are %1, %2, ... in argument order and are replaced in
// one pass, so an argument that itself holds "%1" or "%@" is shown as it is.
//
// Texts from scripts, target applications, file names and the runner never pass through here.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "core/language/model.hpp"

namespace fremo::app::AppCopy {

// The text of a key in the user's language, or the key itself when the table lacks it.
QString text(const QString& key);
inline QString text(const char* key) { return text(QString::fromLatin1(key)); }

// One formatter argument: a text, or a whole number written in the user's locale (or without one).
struct Argument {
    Argument(const QString& value) : text(value) {}
    Argument(const char* value) : text(QString::fromUtf8(value)) {}
    Argument(std::int64_t value) : number(value), isNumber(true) {}
    Argument(int value) : number(value), isNumber(true) {}
    Argument(long long value) : number(static_cast<std::int64_t>(value)), isNumber(true) {}
    QString text;
    std::int64_t number = 0;
    bool isNumber = false;
};

// The key's text with its placeholders replaced in one pass. Numbers use the current locale's digits (no
// grouping), or plain ASCII digits when `withLocale` is false.
QString format(const QString& key, const std::vector<Argument>& arguments, bool withLocale = true);

// Tests: every key's text becomes the key itself, followed by its placeholders (" %1 %2") when it is a
// formatter's, so formatted texts still show their arguments ("browser.xOfY 2 5").
void useKeysAsTexts(bool on);

// The keys of the table and the texts of the built-in English one, for the checks of the table.
QStringList tableKeys();
// The formatters' keys and how many arguments each takes.
const std::vector<std::pair<QString, int>>& formatterKeys();

namespace Shell {
QString aboutVersion(const QString& version, const QString& build);
QString grammarNoMatch(const QString& query);
QString grammarInsertHelp(const QString& snippet);
}  // namespace Shell

namespace Browser {
QString externalChangeTitle(const QString& fileName);
QString pictureCount(std::int64_t count);
QString shotsChanged(std::int64_t count);
QString summaryJoin(const QString& first, const QString& second);
QString problemCount(std::int64_t count);
QString runLogFailed(std::int64_t count);
QString deleteShotTitle(const QString& shotName);
QString doNotDisturbDetail(const QString& setUp);
QString viewPicture(const QString& label);
QString viewPictureHelp(const QString& label);
QString notShotYetHelp(const QString& variant);
QString xOfY(std::int64_t position, std::int64_t count);
QString otherPictures(std::int64_t count);
QString moveToTrashTitle(const QString& fileName);
QString titleSize(std::int64_t width, std::int64_t height);
QString sizeInPixels(std::int64_t width, std::int64_t height);
QString sizeInPixelsHelp(std::int64_t pixelsPerPoint);
}  // namespace Browser

namespace Editors {
struct BlockCopy {
    QString title;
    QString detail;       // the card's explanation
    QString emptyDetail;  // the card's explanation while the block is empty
    QString systemImage;  // a symbol name, not localised
    bool operator==(const BlockCopy&) const = default;
};
// The card of a block; a stage without a card of its own gets the startup block's.
BlockCopy block(Stage stage);

QString deleteShotTitle(const QString& shotName);
QString useSize(std::int64_t width, std::int64_t height);           // without the locale
QString pickAreaPointer(std::int64_t x, std::int64_t y);            // without the locale
QString pickAreaMeasure(std::int64_t width, std::int64_t height, std::int64_t x, std::int64_t y);  // without
QString stepCount(std::int64_t count);
}  // namespace Editors

namespace Model {
QString handsOffMessage(const QString& shortcut);
QString cleanDesktopMessage(const QString& shortcut);
QString outsideAccessMessage(const QString& paths);
QString doNotDisturbProblem(const QString& problem);
QString shortcutTaken(const QString& shortcut);
QString unsavedTitle(const QString& fileName);
// The script is saved but larger than Fremo opens: its size, how much too large, and the limit, each a byte count.
// The script is no longer at its path (deleted or moved away by another program).
QString scriptGone(const QString& fileName);
// The save folder cannot be watched, as the system's file watches are used up: a note of the run log.
QString saveFolderUnwatched(const QString& folder);
QString tooLargeToOpen(const QString& fileName, const QString& size, const QString& over, const QString& limit);
}  // namespace Model

namespace Problems {
QString heading(std::int64_t count);
QString atLine(std::int64_t line, const QString& message);
}  // namespace Problems

namespace DoNotDisturb {
QString setUp(const QString& on, const QString& off);
QString couldNotRunShortcuts(const QString& reason);
QString couldNotRunShortcut(const QString& name, const QString& message, const QString& setUp);
}  // namespace DoNotDisturb

}  // namespace fremo::app::AppCopy
