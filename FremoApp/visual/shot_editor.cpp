#include "FremoApp/visual/shot_editor.hpp"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/visual/visual_copy.hpp"
#include "core/editing/shot_edits.hpp"

namespace fremo::app::visual {

namespace {
std::vector<std::string> names(const QStringList& list) {
    std::vector<std::string> result;
    for (const auto& name : list) result.push_back(name.toStdString());
    return result;
}

QPushButton* headerButton(const char* titleKey, const char* symbolName, const char* helpKey, QWidget* parent) {
    auto* button = new QPushButton(text(titleKey), parent);
    button->setObjectName(QString::fromLatin1(titleKey));
    setSymbol(button, QString::fromLatin1(symbolName));
    setHelp(button, helpKey);
    return button;
}
}  // namespace

QWidget* sectionTitle(const char* titleKey, const char* detailKey, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    auto* title = styledLabel(text(titleKey), Level::primary, FontRole::headline, block);
    title->setObjectName(QString::fromLatin1(titleKey));
    auto* detail = styledLabel(text(detailKey), Level::secondary, FontRole::callout, block);
    detail->setObjectName(QString::fromLatin1(detailKey));
    detail->setWordWrap(true);
    stack->addWidget(title);
    stack->addWidget(detail);
    return block;
}

// --- The name field ----------------------------------------------------------------------------------------------

ShotNameField::ShotNameField(AppModel& model, ShotEditorView& editor, QWidget* parent)
    : QLineEdit(parent), model_(model), editor_(editor) {
    setObjectName(QStringLiteral("editors.shotName"));
    setPlaceholderText(visual::text("editors.shotName"));
    setSpokenName(this, "editors.shotName");
    setFrame(false);
    QFont font = roleFont(this->font(), FontRole::title2);
    font.setWeight(QFont::DemiBold);
    setFont(font);
    setHelp(this, "editors.shotNameHelp");
    line_ = styledLabel(QString(), Level::secondary, FontRole::callout);
    line_->setObjectName(QStringLiteral("nameLine"));
    connect(this, &QLineEdit::textEdited, this, [this] { showLine(); });
}

void ShotNameField::setName(const QString& name) {
    if (name == name_ && !text().isNull()) return;
    name_ = name;
    setText(name);
    // A name longer than the field shows its beginning while the user is elsewhere.
    if (!hasFocus()) home(false);
    showLine();
}

std::optional<QString> ShotNameField::problem() const {
    if (text() == name_) return std::nullopt;
    const auto message = ShotEdits::problem(text().toStdString(), names(model_.shotNames()));
    if (!message) return std::nullopt;
    return QString::fromStdString(*message);
}

void ShotNameField::showLine() {
    const auto message = hasFocus() ? problem() : std::nullopt;
    if (message) {
        line_->setText(*message);
        look::setTextColour(line_, look::Palette::current().red);
        line_->setProperty("problem", true);
    } else {
        line_->setText(stepCount(editor_.stepCount()));
        setLevel(line_, Level::secondary);
        line_->setProperty("problem", false);
    }
}

void ShotNameField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        commit(true);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void ShotNameField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    showLine();
}

void ShotNameField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    const auto reason = event->reason();
    if (isVisible() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) commit(false);
    showLine();
}

void ShotNameField::commit(bool stillFocused) {
    if (problem()) {
        // A name with a problem stays a draft while the user works on it, and goes when the user leaves.
        if (!stillFocused) setText(name_);
        showLine();
        return;
    }
    const QString oldName = name_;
    const QString newName = text();
    model_.renameShot(oldName, newName);
    if (newName != oldName && ShotBlock::find(newName.toStdString(), model_.text().toStdString()) &&
        !ShotBlock::find(oldName.toStdString(), model_.text().toStdString())) {
        editor_.setName(newName);
    }
}

// --- The editor --------------------------------------------------------------------------------------------------

ShotEditorView::ShotEditorView(AppModel& model, QString name, VisualHooks hooks, QWidget* parent)
    : QWidget(parent), model_(model), name_(std::move(name)) {
    context_.model = &model;
    context_.hooks = resolved(std::move(hooks));
    context_.shot = name_;

    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(20);

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(headerTile(QStringLiteral("camera"), this));
    auto* nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(4);
    nameField_ = new ShotNameField(model, *this, this);
    nameColumn->addWidget(nameField_);
    nameColumn->addWidget(nameField_->line());
    header->addLayout(nameColumn, 1);
    header->addSpacing(8);
    duplicate_ = headerButton("editors.duplicate", "plus.square.on.square", "editors.duplicateHelp", this);
    connect(duplicate_, &QPushButton::clicked, this, [this] { model_.duplicateShot(name_); });
    header->addWidget(duplicate_);
    delete_ = headerButton("editors.remove", "trash", "editors.removeHelp", this);
    delete_->setProperty("destructive", true);
    connect(delete_, &QPushButton::clicked, this, [this] { askToDelete(); });
    header->addWidget(delete_);
    stack->addLayout(header);

    settingsSection_ = new QWidget(this);
    auto* settings = new QVBoxLayout(settingsSection_);
    settings->setContentsMargins(0, 0, 0, 0);
    settings->setSpacing(10);
    settings->addWidget(sectionTitle("editors.settings", "editors.settingsDetail", settingsSection_));
    settingsCards_ = new QVBoxLayout;
    settingsCards_->setSpacing(10);
    settings->addLayout(settingsCards_);
    addSetting_ = new AddMenuButton("editors.addSetting", settingKinds(), [this](StepKind kind) {
        editBlock(&model_, BlockTarget{name_, Stage::shot}, [&](ShotBlock& block) {
            block.addSetting(blank(kind));
            return true;
        });
    }, settingsSection_);
    settings->addWidget(addSetting_);
    stack->addWidget(settingsSection_);

    stepsSection_ = new QWidget(this);
    auto* steps = new QVBoxLayout(stepsSection_);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(10);
    steps->addWidget(sectionTitle("editors.steps", "editors.stepsDetail", stepsSection_));
    stepsCards_ = new QVBoxLayout;
    stepsCards_->setSpacing(10);
    steps->addLayout(stepsCards_);
    addStep_ = new AddMenuButton("editors.addStep", stepKinds(), [this](StepKind kind) {
        editBlock(&model_, BlockTarget{name_, Stage::shot}, [&](ShotBlock& block) {
            block.lines.push_back(ShotLine::step(blank(kind)));
            return true;
        });
    }, stepsSection_);
    steps->addWidget(addStep_);
    stack->addWidget(stepsSection_);
    stack->addStretch(1);

    connect(&model_, &AppModel::textChanged, this, &ShotEditorView::refresh);
    connect(&model_, &AppModel::fileURLChanged, this, &ShotEditorView::refresh);
    connect(&model_, &AppModel::isRunningChanged, this,
            [this] { duplicate_->setEnabled(!model_.isRunning()); });
    duplicate_->setEnabled(!model_.isRunning());
    nameField_->setName(name_);
    refresh();
}

void ShotEditorView::setName(const QString& name) {
    if (name == name_) return;
    name_ = name;
    context_.shot = name;
    // Cards of another shot are other cards.
    for (auto* cards : {&settingCards_, &stepCards_}) {
        for (auto& [position, card] : *cards) {
            card->tearDown();
            settingsCards_->removeWidget(card);
            stepsCards_->removeWidget(card);
            card->hide();
            card->deleteLater();
        }
        cards->clear();
    }
    nameField_->setName(name);
    refresh();
}

int ShotEditorView::stepCount() const {
    const auto block = ShotBlock::find(name_.toStdString(), model_.text().toStdString());
    return block ? static_cast<int>(block->stepIndices().size()) : 0;
}

void ShotEditorView::refresh() {
    // A commit from a field that loses its focus while cards are rearranged lands here again: draw once more.
    if (refreshing_) {
        refreshAgain_ = true;
        return;
    }
    refreshing_ = true;
    do {
        refreshAgain_ = false;
        context_.base = scriptFolder(model_);
        const auto block = ShotBlock::find(name_.toStdString(), model_.text().toStdString());
        settingsSection_->setVisible(block.has_value());
        stepsSection_->setVisible(block.has_value());
        if (block) {
            reconcile(settingCards_, settingsCards_, block->settingIndices(), false, *block);
            reconcile(stepCards_, stepsCards_, block->stepIndices(), true, *block);
            std::vector<StepKind> missing;
            for (const StepKind kind : settingKinds()) {
                if (!block->hasSetting(blank(kind))) missing.push_back(kind);
            }
            addSetting_->setVisible(!missing.empty());
            if (!missing.empty()) addSetting_->setKinds(missing);
        } else {
            reconcile(settingCards_, settingsCards_, {}, false, ShotBlock{});
            reconcile(stepCards_, stepsCards_, {}, true, ShotBlock{});
        }
        nameField_->showLine();
    } while (refreshAgain_);
    refreshing_ = false;
}

void ShotEditorView::reconcile(std::map<std::size_t, StepCard*>& cards, QVBoxLayout* layout,
                               const std::vector<std::size_t>& positions, bool steps, const ShotBlock& block) {
    const BlockTarget target{name_, Stage::shot};
    std::map<std::size_t, StepCard*> kept;
    for (std::size_t p = 0; p < positions.size(); ++p) {
        const std::size_t i = positions[p];
        const std::optional<int> number = steps ? std::optional<int>(static_cast<int>(p) + 1) : std::nullopt;
        CardActions actions = lineActions(&model_, target, i, steps && p >= 1, steps && p + 1 < positions.size());
        StepCard* card = nullptr;
        if (auto found = cards.find(i); found != cards.end()) {
            card = found->second;
            cards.erase(found);
            card->update(number, block.lines[i], std::move(actions));
        } else {
            card = new StepCard(context_, number, block.lines[i], std::move(actions), this);
            card->setProperty("linePosition", static_cast<qulonglong>(i));
            if (steps) {
                card->dragPayload = [i] { return QString::number(i); };
                card->dropHandler = [this, i](const QStringList& items) { return drop(i, items); };
                card->setDropTarget(true);
            }
        }
        kept[i] = card;
    }
    for (auto& [position, card] : cards) {
        card->tearDown();
        layout->removeWidget(card);
        card->hide();
        card->setParent(nullptr);
        card->deleteLater();
    }
    cards = std::move(kept);
    // Put the cards in line order without taking them out of their parent: a focused field keeps its focus.
    for (auto& [position, card] : cards) layout->removeWidget(card);
    for (std::size_t i : positions) {
        layout->addWidget(cards[i]);
        cards[i]->show();
    }
}

bool ShotEditorView::drop(std::size_t target, const QStringList& items) {
    if (items.isEmpty()) return false;
    const auto dragged = parseDropPayload(items.front());
    if (!dragged) return false;
    return editBlock(&model_, BlockTarget{name_, Stage::shot}, [&](ShotBlock& block) {
        const auto offset = dropOffset(*dragged, target, block.stepIndices());
        if (!offset || target >= block.lines.size()) return false;
        return moveLine(block.lines, static_cast<std::size_t>(*dragged), *offset);
    });
}

void ShotEditorView::askToDelete() {
    if (confirmation_) return;
    confirmation_ = new QMessageBox(this);
    confirmation_->setObjectName(QStringLiteral("editors.deleteShotTitle"));
    confirmation_->setTextFormat(Qt::PlainText);
    confirmation_->setIcon(QMessageBox::Warning);
    confirmation_->setText(deleteShotTitle(name_));
    confirmation_->setInformativeText(text("editors.deleteShotMessage"));
    auto* remove = confirmation_->addButton(text("editors.deleteShot"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("editors.deleteShot"));
    confirmation_->addButton(QMessageBox::Cancel);
    confirmation_->setWindowModality(Qt::WindowModal);
    const QString shot = name_;
    connect(confirmation_, &QMessageBox::finished, this, [this, remove, shot] {
        const bool confirmed = confirmation_->clickedButton() == remove;
        confirmation_->deleteLater();
        confirmation_ = nullptr;
        if (confirmed) model_.deleteShot(shot);
    });
    confirmation_->open();
}

std::vector<StepCard*> ShotEditorView::ordered(const std::map<std::size_t, StepCard*>& cards,
                                               QVBoxLayout* layout) const {
    std::vector<StepCard*> result;
    for (int i = 0; i < layout->count(); ++i) {
        if (auto* card = qobject_cast<StepCard*>(layout->itemAt(i)->widget())) result.push_back(card);
    }
    (void)cards;
    return result;
}

std::vector<StepCard*> ShotEditorView::settingCards() const { return ordered(settingCards_, settingsCards_); }
std::vector<StepCard*> ShotEditorView::stepCards() const { return ordered(stepCards_, stepsCards_); }

}  // namespace fremo::app::visual
