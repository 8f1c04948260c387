// The views that show the open script's problems: one problem (ProblemRow), every problem of the script
// (ProblemsList, in the status bar's popover) and a given list as a red card (ProblemsBox, above the visual
// editor). The only action they offer is showing a problem's line in the source.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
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

// The rows of a list of problems, in a layout of their own (after them, a stretch when asked for). Rows are laid out
// by position: two equal problems are two rows. A long list is made a part at a time: the first rows at once, more
// than a list shows before it scrolls; in a list inside a scrolling view (`view`), the next part in a later turn
// while the end of the rows made is near what the view shows, whether it was scrolled near or the view is tall
// enough for them (a hidden view waits until it is shown); elsewhere a part in each later turn of the loop. A script
// with thousands of problems then holds neither its window's first frame nor the keys typed after it.
class ProblemRows final : public QObject {
    Q_OBJECT

public:
    ProblemRows(QVBoxLayout* layout, AppModel& model, bool withSymbol, bool stretch, QScrollArea* view,
                QObject* parent);

    void show(std::vector<Diagnostic> problems);

    static constexpr std::size_t firstPart = 32;
    static constexpr std::size_t laterPart = 64;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void make(std::size_t count);
    void followView();

    QVBoxLayout* layout_;
    QScrollArea* view_;
    AppModel& model_;
    bool withSymbol_;
    std::vector<Diagnostic> problems_;
    std::size_t made_ = 0;
    QList<QWidget*> parts_;  // the widgets that hold the rows made, a part each
    QTimer more_;  // a timer, not a queued call: a window being shown does not wait for the later parts
};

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
    ProblemRows* rows_ = nullptr;
};

// A given list of problems on a light red card with a heading; absent (hidden, no room) when the list is empty.
class ProblemsBox final : public look::CardFrame {
    Q_OBJECT

public:
    // In a scrolling `view`, its rows are made as the view is scrolled to them (ProblemRows).
    ProblemsBox(AppModel& model, std::vector<Diagnostic> problems, QWidget* parent = nullptr,
                QScrollArea* view = nullptr);
    void setProblems(std::vector<Diagnostic> problems);
    const std::vector<Diagnostic>& problems() const { return problems_; }
    QLabel* heading() const { return heading_; }
    QList<ProblemRow*> rows() const;

private:
    AppModel& model_;
    std::vector<Diagnostic> problems_;
    QLabel* heading_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    ProblemRows* rows_ = nullptr;
};

}  // namespace fremo::app
