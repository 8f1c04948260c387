#include "FremoApp/window/visual_editor.hpp"

#include <QHBoxLayout>
#include <QLabel>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/window/problems.hpp"

namespace fremo::app {

namespace {

VisualEditorFactories& factories() {
    static VisualEditorFactories shared;
    return shared;
}

QWidget* placeholder(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName("visualEditorPlaceholder");
    label->setMinimumHeight(120);
    return label;
}

}  // namespace

void setVisualEditorFactories(VisualEditorFactories made) { factories() = std::move(made); }

VisualEditor::VisualEditor(AppModel& model, QWidget* parent) : QScrollArea(parent), model_(model) {
    setAccessibleName(AppCopy::text("model.mode.visual"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* area = new QWidget;
    auto* centring = new QHBoxLayout(area);
    centring->setContentsMargins(0, 0, 0, 0);
    column_ = new QWidget(area);
    column_->setMaximumWidth(columnWidth);
    layout_ = new QVBoxLayout(column_);
    layout_->setContentsMargins(24, 24, 24, 24);
    layout_->setSpacing(16);
    box_ = new ProblemsBox(model_, {}, column_, this);
    layout_->addWidget(box_);
    layout_->addStretch(1);
    // The column takes the width up to its maximum; what is left is shared by the two sides, so it stays centred.
    column_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centring->addStretch(1);
    centring->addWidget(column_, 10000);
    centring->addStretch(1);
    setWidget(area);

    connect(&model_, &AppModel::selectionChanged, this, [this] {
        refreshEditor();
        refreshProblems();
    });
    connect(&model_, &AppModel::diagnosticsChanged, this, &VisualEditor::refreshProblems);
    connect(&model_, &AppModel::sectionsChanged, this, &VisualEditor::refreshProblems);
    hosted_ = model_.selection();
    refreshEditor();
    refreshProblems();
}

void VisualEditor::refreshProblems() { box_->setProblems(model_.problems(model_.selection())); }

void VisualEditor::refreshEditor() {
    const Selection selection = model_.selection();
    if (editor_ && selection == hosted_) return;
    if (editor_) {
        // The selection may change from inside the hosted editor (a shot renamed from its name field): the old
        // editor goes once that call has returned, never under it.
        layout_->removeWidget(editor_);
        editor_->hide();
        editor_->deleteLater();
    }
    hosted_ = selection;
    const VisualEditorFactories& made = factories();
    QWidget* editor = nullptr;
    if (selection.isSetup()) {
        editor = made.setupEditor ? made.setupEditor(model_, column_) : placeholder("SetupEditorView", column_);
    } else {
        editor = made.shotEditor ? made.shotEditor(model_, *selection.shotName, column_)
                                 : placeholder("ShotEditorView " + *selection.shotName, column_);
    }
    editor_ = editor;
    layout_->insertWidget(1, editor);
}

}  // namespace fremo::app
