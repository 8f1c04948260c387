// The texts the model itself produces, looked up by key. A thin stand-in kept in one place until the application's
// catalogue is in: every caller goes through these two functions, so switching to the catalogue touches only the
// implementation.
#pragma once

#include <QString>
#include <QStringList>

namespace fremo::app::modelcopy {

// The text of the key.
QString text(const QString& key);
// The text of the key with its placeholders replaced by the arguments, in one pass.
QString format(const QString& key, const QStringList& arguments);

}  // namespace fremo::app::modelcopy
