// Stand-ins for the model operations the shell calls, for as long as the model does not implement them: each
// records its call and changes the member the shell reads. They are weak, so the model's own definitions win
// wherever they are linked in.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace fremo::app::stubs {

struct ModelStubs {
    QStringList calls;
    QHash<QString, QString> openErrors;  // path -> error
    std::optional<QString> sampleError;
    int previewPictures = 0;
    QString lastFile;  // what reopenLastFile opens, empty: nothing

    static ModelStubs& get();
    void reset() { *this = ModelStubs{}; }
};

}  // namespace fremo::app::stubs
