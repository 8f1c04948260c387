// The window-size pick: launches the target application, reads the size of its window every 0.3 seconds while
// the panel is open, and hands the size the user takes to the resize-window step that opened the panel.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "FremoApp/visual/pick/pick_panel.hpp"
#include "core/language/model.hpp"

class QPushButton;
class QStackedWidget;
class QTimer;

namespace fremo::app {
class AppModel;
}

namespace fremo::app::pick {

class FailureView;

class PickSizeSheet final : public QWidget {
public:
    enum class Body { waiting, failure, size };
    static constexpr int pollMilliseconds = 300;

    PickSizeSheet(AppModel& model, CloseAction close, std::function<void(Size2)> use, QWidget* parent = nullptr);

    Body body() const;
    const std::optional<Size2>& size() const { return size_; }
    const std::optional<QString>& failure() const { return failure_; }
    // Present only while a size has been read.
    QPushButton* takeButton() const;
    QPushButton* cancelButton() const { return cancel_; }
    int reads() const { return reads_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void start();
    void poll();
    void take();
    void redraw();

    QPointer<AppModel> model_;
    CloseAction close_;
    std::function<void(Size2)> use_;
    std::optional<QString> failure_;
    std::optional<Size2> size_;
    bool started_ = false;
    bool taken_ = false;
    int reads_ = 0;

    QStackedWidget* bodies_ = nullptr;
    FailureView* failureView_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* take_ = nullptr;
    QTimer* timer_ = nullptr;
};

}  // namespace fremo::app::pick
