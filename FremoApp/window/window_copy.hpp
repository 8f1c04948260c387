// The texts the window's views show, by key. A stand-in for the application's catalogue while it is being
// built: every text is its key, and a formatted text is the key followed by its arguments.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace fremo::app::WindowCopy {

inline QString text(const char* key) { return QString::fromLatin1(key); }

inline QString format(const char* key, const QStringList& arguments) {
    QString result = QString::fromLatin1(key);
    for (const QString& argument : arguments) result += QLatin1Char(' ') + argument;
    return result;
}

namespace Problems {
inline QString heading(std::int64_t count) { return format("problems.heading", {QString::number(count)}); }
inline QString atLine(std::int64_t line, const QString& message) {
    return format("problems.atLine", {QString::number(line), message});
}
}  // namespace Problems

namespace Browser {
inline QString problemCount(std::int64_t count) { return format("browser.problemCount", {QString::number(count)}); }
inline QString deleteShotTitle(const QString& name) { return format("browser.deleteShotTitle", {name}); }
}  // namespace Browser

namespace Shell {
inline QString grammarNoMatch(const QString& query) { return format("shell.grammar.noMatch", {query}); }
inline QString grammarInsertHelp(const QString& snippet) { return format("shell.grammar.insertHelp", {snippet}); }
}  // namespace Shell

}  // namespace fremo::app::WindowCopy
