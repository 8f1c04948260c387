#include "tests/app/shell/model_stubs.hpp"

#include "FremoApp/model/app_model.hpp"

#define WEAK __attribute__((weak))

namespace fremo::app {

namespace stubs {
ModelStubs& ModelStubs::get() {
    static ModelStubs state;
    return state;
}
}  // namespace stubs

using stubs::ModelStubs;


WEAK std::optional<QString> AppModel::open(const QUrl& url) {
    auto& s = ModelStubs::get();
    s.calls << QStringLiteral("open:") + url.toLocalFile();
    if (s.openErrors.contains(url.toLocalFile())) return s.openErrors.value(url.toLocalFile());
    assign(fileURL_, url, &AppModel::fileURLChanged);
    return std::nullopt;
}
WEAK void AppModel::reopenLastFile() {
    auto& s = ModelStubs::get();
    s.calls << QStringLiteral("reopenLastFile");
    if (!s.lastFile.isEmpty()) assign(fileURL_, QUrl::fromLocalFile(s.lastFile), &AppModel::fileURLChanged);
}
WEAK std::optional<QString> AppModel::openSample() {
    ModelStubs::get().calls << QStringLiteral("openSample");
    return ModelStubs::get().sampleError;
}
WEAK void AppModel::closeFile() {
    ModelStubs::get().calls << QStringLiteral("closeFile");
    assign(fileURL_, QUrl(), &AppModel::fileURLChanged);
}
WEAK void AppModel::pruneRecent() { ModelStubs::get().calls << QStringLiteral("pruneRecent"); }
WEAK void AppModel::checkDisk() { ModelStubs::get().calls << QStringLiteral("checkDisk"); }
WEAK void AppModel::stepHistory(bool undoing) {
    ModelStubs::get().calls << (undoing ? QStringLiteral("undo") : QStringLiteral("redo"));
}
WEAK void AppModel::refreshPermissions() { ModelStubs::get().calls << QStringLiteral("refreshPermissions"); }
WEAK void AppModel::refreshGallery() { ModelStubs::get().calls << QStringLiteral("refreshGallery"); }
WEAK void AppModel::stepPreviewPicture(int by) { ModelStubs::get().calls << QStringLiteral("step:%1").arg(by); }
WEAK std::vector<GalleryPicture> AppModel::previewPictures() const {
    return std::vector<GalleryPicture>(static_cast<size_t>(ModelStubs::get().previewPictures));
}


}  // namespace fremo::app
