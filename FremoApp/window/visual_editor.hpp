// The editor area in visual mode: the problems of the selected part of the script above the card editor of
// that part, the setup editor for the setup and the shot editor for a shot, in a centred column at most 820
// pixels wide.
#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

#include "FremoApp/model/app_model.hpp"

namespace fremo::app {

class ProblemsBox;

// How the host makes the card editors, which live in their own room. Until they are set, a placeholder
// naming the part stands in.
struct VisualEditorFactories {
    std::function<QWidget*(AppModel& model, QWidget* parent)> setupEditor;
    std::function<QWidget*(AppModel& model, const QString& shotName, QWidget* parent)> shotEditor;
};
void setVisualEditorFactories(VisualEditorFactories factories);

class VisualEditor final : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int columnWidth = 820;

    explicit VisualEditor(AppModel& model, QWidget* parent = nullptr);

    ProblemsBox* problemsBox() const { return box_; }
    QWidget* hostedEditor() const { return editor_; }
    QWidget* column() const { return column_; }
    // The selection the hosted editor was made for.
    const Selection& hostedSelection() const { return hosted_; }

private:
    void refreshProblems();
    void refreshEditor();

    AppModel& model_;
    QWidget* column_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    ProblemsBox* box_ = nullptr;
    QPointer<QWidget> editor_;
    Selection hosted_;
};

}  // namespace fremo::app
