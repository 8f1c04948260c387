// The Run button and the run-settings button at the end of the toolbar, and the run options popover.
#pragma once

#include <QPushButton>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QCheckBox;
class QLabel;

namespace fremo::app {

class AppModel;

class RunOptionsView final : public QWidget {
    Q_OBJECT
public:
    explicit RunOptionsView(AppModel& model, QWidget* parent = nullptr);

private:
    void refresh();
    AppModel& model_;
    QList<QPushButton*> appearanceSegments_;
    QCheckBox* switchMac_ = nullptr;
    QCheckBox* doNotDisturb_ = nullptr;
};

class RunControls final : public QWidget {
    Q_OBJECT
public:
    explicit RunControls(AppModel& model, QWidget* parent = nullptr);

    // The shot the Run button runs: none in the gallery or with the setup selected.
    std::optional<QString> shot() const;
    // How many run options differ from their defaults.
    int overrides() const;
    bool showingOptions() const;
    QPushButton* runButton() const { return run_; }
    QPushButton* settingsButton() const { return settings_; }

private:
    void refresh();
    void toggleOptions();

    AppModel& model_;
    QPushButton* run_ = nullptr;
    QPushButton* settings_ = nullptr;
    QWidget* popover_ = nullptr;
};

}  // namespace fremo::app
