// The shell's way to its user-visible texts: the application's catalogue, by key.
#pragma once

#include <QString>
#include <QStringList>

namespace fremo::shell {

QString text(const char* key);
// The key's text with its placeholders (%1, %2, ...) filled from `arguments` in one pass.
QString text(const char* key, const QStringList& arguments);
QString aboutVersion(const QString& version, const QString& build);

}  // namespace fremo::shell
