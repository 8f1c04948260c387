// The notice above the editors while the script could not be saved: the writer's message, what becomes of the
// changes, and a button that tries again. It is there exactly while the model has a save problem, so it goes as
// soon as a write succeeds. Otherwise it says when the saved script has grown larger than Fremo opens.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace fremo::app {

class AppModel;

class SaveProblemBar final : public QWidget {
    Q_OBJECT
public:
    explicit SaveProblemBar(AppModel& model, QWidget* parent = nullptr);

    QLabel* problem() const { return problem_; }
    QLabel* detail() const { return detail_; }
    QPushButton* trySaving() const { return trySaving_; }

private:
    void refresh();

    AppModel& model_;
    QLabel* problem_ = nullptr;
    QLabel* detail_ = nullptr;
    QPushButton* trySaving_ = nullptr;
};

}  // namespace fremo::app
