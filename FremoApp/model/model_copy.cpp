#include "FremoApp/model/model_copy.hpp"

namespace fremo::app::modelcopy {

// Until the catalogue is in, a text is its key and a formatted text its key followed by the arguments: enough for
// the model's tests, which look for the arguments, never for wording.
QString text(const QString& key) { return key; }

QString format(const QString& key, const QStringList& arguments) {
    QString result = key;
    for (const auto& argument : arguments) result += QLatin1Char(' ') + argument;
    return result;
}

}  // namespace fremo::app::modelcopy
