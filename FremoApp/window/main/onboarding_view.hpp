// The permissions onboarding: one card per permission with its state and a Grant button, and Start.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace fremo::app {

class AppModel;

class PermissionsOnboardingView final : public QWidget {
    Q_OBJECT
public:
    PermissionsOnboardingView(AppModel& model, std::function<void()> start, QWidget* parent = nullptr);

private:
    void rebuild();

    AppModel& model_;
    std::function<void()> start_;
    QVBoxLayout* cards_ = nullptr;
    QPushButton* startButton_ = nullptr;
    QLabel* relaunchNote_ = nullptr;
};

}  // namespace fremo::app
