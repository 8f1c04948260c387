// The editor area in source mode: the whole script in the text editor and, while the script has problems, a
// short list of them under it. Every change of the text while it is shown is saved and checked at once.
#pragma once

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include "FremoApp/model/app_model.hpp"

namespace fremo::app {

class FremoTextEditor;
class ProblemRows;

class EditorView final : public QWidget {
    Q_OBJECT

public:
    explicit EditorView(AppModel& model, QWidget* parent = nullptr);

    FremoTextEditor* textEditor() const { return editor_; }
    QFrame* divider() const { return divider_; }
    QScrollArea* problemsList() const { return list_; }

    // The zero-based lines with problems: each problem's line minus one, problems of the whole file left out.
    static QSet<int> problemLines(const std::vector<Diagnostic>& diagnostics);

private:
    void updateEditor();
    void rebuildProblems();

    AppModel& model_;
    FremoTextEditor* editor_ = nullptr;
    QFrame* divider_ = nullptr;
    QScrollArea* list_ = nullptr;
    ProblemRows* rows_ = nullptr;
};

}  // namespace fremo::app
