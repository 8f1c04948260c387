#include "FremoApp/shell/update_controller.hpp"

namespace fremo::shell {

void UpdateController::start() {
    if (controller_) return;
    QString path = bundle_.bundlePath;
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    if (!path.endsWith(QLatin1String(".app"))) return;
    if (!bundle_.updateFeed) return;
    if (!factory_) return;
    controller_ = factory_();
}

void UpdateController::checkForUpdates() {
    if (controller_) controller_->checkForUpdates();
}

}  // namespace fremo::shell
