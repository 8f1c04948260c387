#include "FremoApp/shell/texts.hpp"

// The catalogue is not part of the model library yet; until it is, every text shows as its key, which is also
// what the tests' strings table does.
namespace fremo::shell {

QString text(const char* key) { return QString::fromUtf8(key); }

QString aboutVersion(const QString& version, const QString& build) {
    return QStringLiteral("shell.about.version %1 %2").arg(version, build);
}

}  // namespace fremo::shell
