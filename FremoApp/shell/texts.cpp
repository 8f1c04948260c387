#include "FremoApp/shell/texts.hpp"

#include "FremoApp/model/app_copy.hpp"

namespace fremo::shell {

QString text(const char* key) { return app::AppCopy::text(key); }

QString text(const char* key, const QStringList& arguments) {
    std::vector<app::AppCopy::Argument> filled(arguments.begin(), arguments.end());
    return app::AppCopy::format(QString::fromLatin1(key), filled);
}

QString aboutVersion(const QString& version, const QString& build) { return app::AppCopy::Shell::aboutVersion(version, build); }

}  // namespace fremo::shell
