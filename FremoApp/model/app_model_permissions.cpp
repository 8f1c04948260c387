// Permissions: the three flags, their refresh and the request for the appearance-switching permission. The
// queries that may start a program or wait run on the executor; their answers come back on the main thread.
#include <QCoreApplication>
#include <QPointer>

#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/privacy_settings.hpp"

namespace fremo::app {

namespace {
// Runs `then` on the main thread with the model, unless the model is gone by then.
void backOnMain(QPointer<AppModel> model, std::function<void(AppModel&)> then) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [model, then = std::move(then)] {
            if (model) then(*model);
        },
        Qt::QueuedConnection);
}
}  // namespace

void AppModel::setAutomationGranted(bool granted) {
    services_.defaults->setBool(automationGrantedKey, granted);
    assign(automationGranted_, granted, &AppModel::automationGrantedChanged);
}

void AppModel::refreshPermissions() {
    assign(accessibilityGranted_, services_.permissions->accessibilityTrusted(false),
           &AppModel::accessibilityGrantedChanged);
    assign(screenRecordingGranted_, services_.permissions->screenCaptureAllowed(),
           &AppModel::screenRecordingGrantedChanged);
    switch (services_.permissions->automation(false)) {
    case PermissionProbe::Automation::granted: setAutomationGranted(true); break;
    case PermissionProbe::Automation::denied:
    case PermissionProbe::Automation::needsConsent: setAutomationGranted(false); break;
    case PermissionProbe::Automation::undetermined:
        if (!resolvingAutomation_) {
            resolvingAutomation_ = true;
            resolveAutomation();
        }
        break;
    }
}

void AppModel::resolveAutomation() {
    auto probe = services_.permissions;
    QPointer<AppModel> model(this);
    services_.executor->run([probe, model] {
        probe->launchAppearanceService();
        const auto answer = probe->automation(false);
        backOnMain(model, [answer](AppModel& self) {
            self.resolvingAutomation_ = false;
            if (answer == PermissionProbe::Automation::granted) self.setAutomationGranted(true);
            else if (answer != PermissionProbe::Automation::undetermined) self.setAutomationGranted(false);
        });
    });
}

void AppModel::requestAutomation() {
    auto probe = services_.permissions;
    QPointer<AppModel> model(this);
    services_.executor->run([probe, model] {
        const auto answer = probe->automation(true);
        backOnMain(model, [answer](AppModel& self) {
            if (answer == PermissionProbe::Automation::granted) {
                self.setAutomationGranted(true);
                return;
            }
            if (answer != PermissionProbe::Automation::undetermined) self.setAutomationGranted(false);
            self.services_.workspace->open(privacySettingsPane(QStringLiteral("Automation")));
        });
    });
}

}  // namespace fremo::app
