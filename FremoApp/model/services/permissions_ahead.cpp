#include "FremoApp/model/services/permissions_ahead.hpp"

#include <utility>

namespace fremo::app {

namespace {

class AnsweredAhead final : public PermissionProbe {
public:
    AnsweredAhead(std::shared_ptr<PermissionProbe> probe, std::shared_ptr<PermissionsAhead::Answers> answers)
        : probe_(std::move(probe)), answers_(std::move(answers)) {}

    bool accessibilityTrusted(bool prompt) override {
        if (!prompt && answers_->accessibility.valid()) return std::exchange(answers_->accessibility, {}).get();
        return probe_->accessibilityTrusted(prompt);
    }
    bool screenCaptureAllowed() override {
        if (answers_->capture.valid()) return std::exchange(answers_->capture, {}).get();
        return probe_->screenCaptureAllowed();
    }
    bool requestScreenCapture() override { return probe_->requestScreenCapture(); }
    Automation automation(bool ask) override { return probe_->automation(ask); }
    bool launchAppearanceService() override { return probe_->launchAppearanceService(); }

private:
    std::shared_ptr<PermissionProbe> probe_;
    std::shared_ptr<PermissionsAhead::Answers> answers_;
};

}  // namespace

PermissionsAhead::PermissionsAhead(std::function<std::unique_ptr<PermissionProbe>()> make)
    : answers_(std::make_shared<Answers>()) {
    answers_->accessibility =
        std::async(std::launch::async, [make] { return make()->accessibilityTrusted(false); }).share();
    answers_->capture = std::async(std::launch::async, [make] { return make()->screenCaptureAllowed(); }).share();
}

PermissionsAhead::~PermissionsAhead() {
    // The answers nobody took are still waited for: their threads end before the program does.
    for (auto* answer : {&answers_->accessibility, &answers_->capture})
        if (answer->valid()) answer->wait();
}

std::shared_ptr<PermissionProbe> PermissionsAhead::answering(std::shared_ptr<PermissionProbe> probe) {
    return std::make_shared<AnsweredAhead>(std::move(probe), answers_);
}

}  // namespace fremo::app
