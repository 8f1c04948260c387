// The views that show the open script's problems: one problem (ProblemRow), every problem of the script
// (ProblemsList, in the status bar's popover) and a given list as a red card (ProblemsBox, above the visual
// editor). The only action they offer is showing a problem's line in the source.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

#include "FremoApp/look/card_shape.hpp"
#include "FremoApp/look/elided_label.hpp"
#include "FremoApp/model/app_model.hpp"

namespace fremo::app {

using look::ElidedLabel;

class ProblemRow final : public QWidget {
    Q_OBJECT

public:
    ProblemRow(AppModel& model, Diagnostic problem, QWidget* parent = nullptr);

    const Diagnostic& problem() const { return problem_; }
    QLabel* textLabel() const { return text_; }
    ElidedLabel* lineTextLabel() const { return lineText_; }  // none when the problem has no line text
    QPushButton* showButton() const { return show_; }         // none for a problem of the whole file

private:
    AppModel& model_;
    Diagnostic problem_;
    QLabel* text_ = nullptr;
    ElidedLabel* lineText_ = nullptr;
    QPushButton* show_ = nullptr;
};

// Rows are laid out by position: two equal problems are two rows.
void fillProblemRows(QVBoxLayout* layout, AppModel& model, const std::vector<Diagnostic>& problems,
                     bool withSymbol = false);

// Every problem of the script, following each new check: 460 wide, as high as its rows up to 360, then scrolling.
class ProblemsList final : public QScrollArea {
    Q_OBJECT

public:
    explicit ProblemsList(AppModel& model, QWidget* parent = nullptr);
    QList<ProblemRow*> rows() const;

private:
    void rebuild();

    AppModel& model_;
    QWidget* content_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
};

// A given list of problems on a light red card with a heading; absent (hidden, no room) when the list is empty.
class ProblemsBox final : public look::CardFrame {
    Q_OBJECT

public:
    ProblemsBox(AppModel& model, std::vector<Diagnostic> problems, QWidget* parent = nullptr);
    void setProblems(std::vector<Diagnostic> problems);
    const std::vector<Diagnostic>& problems() const { return problems_; }
    QLabel* heading() const { return heading_; }
    QList<ProblemRow*> rows() const;

private:
    AppModel& model_;
    std::vector<Diagnostic> problems_;
    QLabel* heading_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
};

}  // namespace fremo::app
