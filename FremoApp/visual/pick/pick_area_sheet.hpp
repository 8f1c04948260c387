// The area pick: launches the target application, runs the shot up to its window capture, and opens the area
// overlay on the picture taken there; the rectangle accepted in the overlay goes to the capture step.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "FremoApp/visual/pick/area_geometry.hpp"
#include "FremoApp/visual/pick/pick_panel.hpp"
#include "core/runner/run_values.hpp"

class QPushButton;
class QStackedWidget;

namespace fremo::app {
class AppModel;
}

namespace fremo::app::pick {

class FailureView;

class PickAreaSheet final : public QWidget {
public:
    enum class State { running, failed, picked };

    PickAreaSheet(AppModel& model, QString shot, AreaMode mode, Frame current, CloseAction close,
                  std::function<void(Frame)> use, QWidget* parent = nullptr);

    State state() const;
    const std::optional<QString>& failure() const { return failure_; }
    QPushButton* cancelButton() const { return cancel_; }
    // Present only in the picked state.
    QPushButton* selectAgainButton() const;

    // Opens the overlay on the picture of the pick, starting from the step's rectangle.
    void select();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void start();
    void redraw();

    QPointer<AppModel> model_;
    QString shot_;
    AreaMode mode_;
    Frame current_;
    CloseAction close_;
    std::function<void(Frame)> use_;
    std::optional<QString> failure_;
    std::optional<AreaPick> pick_;
    bool started_ = false;

    QStackedWidget* bodies_ = nullptr;
    FailureView* failureView_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* again_ = nullptr;
};

}  // namespace fremo::app::pick
