// The shell's way to its user-visible texts: the application's catalogue, by key.
#pragma once

#include <QString>

namespace fremo::shell {

QString text(const char* key);
QString aboutVersion(const QString& version, const QString& build);

}  // namespace fremo::shell
