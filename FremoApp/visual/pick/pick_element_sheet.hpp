// The label pick: launches the target application, lists the labels of its window, lets the user filter them
// and hands the one taken to the field that opened the panel.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "FremoApp/visual/pick/label_list.hpp"
#include "FremoApp/visual/pick/pick_panel.hpp"
#include "core/runner/run_values.hpp"

class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace fremo::app {
class AppModel;
}

namespace fremo::app::pick {

class FailureView;

// The labels that pass a filter: the query trimmed of spaces and tabs, matched case-insensitively anywhere in
// a label; an empty query lets every label through. The order is kept.
QStringList filteredLabels(const QStringList& labels, const QString& query);

class PickElementSheet final : public QWidget {
public:
    enum class Body { waiting, failure, labels };

    PickElementSheet(AppModel& model, CloseAction close, std::function<void(const QString&)> use,
                     QWidget* parent = nullptr);

    Body body() const;
    QStringList filtered() const;
    const std::optional<PickedLabels>& result() const { return result_; }
    std::optional<QString> selected() const;
    QLineEdit* filterField() const { return filter_; }
    LabelList* list() const { return list_; }
    QPushButton* bottomButton() const { return bottom_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void start();
    void refresh();
    void take(const QString& label);
    void submit();
    void redraw();
    void fillList();

    QPointer<AppModel> model_;
    CloseAction close_;
    std::function<void(const QString&)> use_;
    std::optional<PickedLabels> result_;
    bool started_ = false;
    bool taken_ = false;

    QStackedWidget* bodies_ = nullptr;
    FailureView* failure_ = nullptr;
    QPushButton* failureRefresh_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QPushButton* labelsRefresh_ = nullptr;
    LabelList* list_ = nullptr;
    QPushButton* bottom_ = nullptr;
};

}  // namespace fremo::app::pick
