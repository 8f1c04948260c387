#include "FremoApp/window/source/editor_view.hpp"

#include "FremoApp/look/after_paint.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/window/problems.hpp"
#include "FremoApp/window/source/fremo_text_editor.hpp"

namespace fremo::app {

EditorView::EditorView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    editor_ = new FremoTextEditor(this);
    layout->addWidget(editor_, 1);
    // The view's keyboard goes to its text.
    setFocusProxy(editor_);
    divider_ = new QFrame(this);
    divider_->setFrameShape(QFrame::HLine);
    divider_->setFrameShadow(QFrame::Plain);
    layout->addWidget(divider_);
    list_ = new QScrollArea(this);
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMaximumHeight(160);
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(10, 8, 10, 8);
    rows->setSpacing(8);
    rows_ = new ProblemRows(rows, model_, true, true, list_, this);
    list_->setWidget(content);
    layout->addWidget(list_);

    // Fremo's own text pasted back into the script it came from goes in as it was: the editor knows the script's file.
    const auto followFile = [this] { editor_->setScriptPath(model_.fileURL().toLocalFile()); };
    followFile();
    connect(&model_, &AppModel::fileURLChanged, this, followFile);

    // The user's edits are the only writes of the source text; undo and redo are the model's.
    connect(editor_, &FremoTextEditor::textEdited, this, [this](const QString& text) { model_.setSourceText(text); });
    connect(editor_, &FremoTextEditor::historyStep, this, [this](bool undoing) { model_.stepHistory(undoing); });
    connect(editor_, &FremoTextEditor::inserted, this, [this] { model_.setSourceInsertion(std::nullopt); });

    // Every change of the text while the editor is shown, whatever made it, is saved and checked; the calls go
    // back into the model, so they wait for the model's signal to finish. The save only hands the text to the
    // script's writer, so it goes at once, before the key is drawn, and the disk works while the screen does; the
    // check reads the whole script, so it starts once the key is drawn, before the views that only follow the edit.
    connect(&model_, &AppModel::textChanged, this, &EditorView::updateEditor);
    connect(&model_, &AppModel::textChanged, this, [this] { model_.save(); }, Qt::QueuedConnection);
    auto* check = new look::AfterPaint([this] { model_.recheck(); }, this, look::AfterPaint::Turn::early);
    connect(&model_, &AppModel::textChanged, check, &look::AfterPaint::request);
    for (auto signal : {&AppModel::selectionChanged, &AppModel::sectionsChanged, &AppModel::sourceJumpChanged,
                        &AppModel::sourceInsertionChanged}) {
        connect(&model_, signal, this, &EditorView::updateEditor);
    }
    connect(&model_, &AppModel::diagnosticsChanged, this, [this] {
        rebuildProblems();
        updateEditor();
    });
    rebuildProblems();
    updateEditor();
}

QSet<int> EditorView::problemLines(const std::vector<Diagnostic>& diagnostics) {
    QSet<int> lines;
    for (const Diagnostic& diagnostic : diagnostics) {
        if (diagnostic.line > 0) lines.insert(static_cast<int>(diagnostic.line - 1));
    }
    return lines;
}

void EditorView::updateEditor() {
    EditorInputs inputs;
    inputs.text = model_.sourceText();
    if (const std::optional<Section> section = model_.selectedSection()) {
        inputs.highlight = LineSpan{static_cast<int>(section->lines.lowerBound), static_cast<int>(section->lines.upperBound)};
    }
    inputs.jump = model_.sourceJump();
    inputs.problemLines = problemLines(model_.diagnostics());
    inputs.insertion = model_.sourceInsertion();
    editor_->apply(inputs);
}

void EditorView::rebuildProblems() {
    const bool any = !model_.diagnostics().empty();
    rows_->show(model_.diagnostics());
    list_->setAccessibleName(AppCopy::Problems::heading(static_cast<std::int64_t>(model_.diagnostics().size())));
    divider_->setVisible(any);
    list_->setVisible(any);
}

}  // namespace fremo::app
