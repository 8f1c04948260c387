#include "FremoApp/visual/block_card.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "FremoApp/model/app_model.hpp"
#include "FremoApp/visual/symbol_title.hpp"
#include "FremoApp/visual/visual_copy.hpp"

namespace fremo::app::visual {

namespace {
const char* stageName(Stage stage) {
    switch (stage) {
        case Stage::beforeLaunch: return "beforeLaunch";
        case Stage::afterLaunch: return "afterLaunch";
        case Stage::beforeEachShot: return "beforeEachShot";
        case Stage::shot: return "shot";
        case Stage::afterEachShot: return "afterEachShot";
        case Stage::afterQuit: return "afterQuit";
    }
    return "shot";
}
}  // namespace

QString StepBlockCard::foldKey(Stage stage) {
    return QStringLiteral("foldedCard.block.") + QString::fromLatin1(stageName(stage));
}

StepBlockCard::StepBlockCard(AppModel& model, Stage stage, VisualHooks hooks, QWidget* parent)
    : CardFrame(parent), model_(model), stage_(stage) {
    setObjectName(foldKey(stage));
    context_.model = &model;
    context_.hooks = resolved(std::move(hooks));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(18, 18, 18, 18);

    const BlockTexts texts = blockTexts(stage);
    auto* header = new QWidget;
    auto* headerStack = new QVBoxLayout(header);
    headerStack->setContentsMargins(0, 0, 0, 0);
    headerStack->setSpacing(2);
    auto* title = styledLabel(texts.title, Level::primary, FontRole::headline);
    title->setObjectName(QStringLiteral("title"));
    headerStack->addWidget(new SymbolTitle(title, texts.symbol, header));
    auto* detail = styledLabel(texts.detail, Level::secondary, FontRole::callout, header);
    detail->setWordWrap(true);
    headerStack->addWidget(detail);

    foldable_ = new Foldable(model.services().defaults, foldKey(stage), false, header, nullptr,
                             [this] { return buildContent(); }, this);
    // The fold button is named by the card it folds.
    foldable_->foldButton()->setAccessibleName(texts.title);
    frame->addWidget(foldable_);
    connect(foldable_, &Foldable::foldedChanged, this, [this] { refresh(); });
    connect(&model_, &AppModel::textChanged, this, &StepBlockCard::refresh);
    refresh();
}

QWidget* StepBlockCard::buildContent() {
    cards_.clear();
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    cardsLayout_ = new QVBoxLayout;
    cardsLayout_->setSpacing(10);
    stack->addLayout(cardsLayout_);
    empty_ = styledLabel(blockTexts(stage_).emptyDetail, Level::tertiary, FontRole::body, content);
    empty_->setObjectName(QStringLiteral("emptyDetail"));
    empty_->setWordWrap(true);
    stack->addWidget(empty_);
    addMenu_ = new AddMenuButton("editors.addStep", blockKinds(), [this](StepKind kind) {
        model_.addStep(blank(kind), stage_);
    }, content);
    stack->addWidget(addMenu_);
    content_ = content;
    return content;
}

void StepBlockCard::refresh() {
    // Folded, the card has no content; the pointers of an earlier content are stale.
    if (!foldable_->content() || foldable_->content() != content_) {
        cards_.clear();
        return;
    }
    context_.base = scriptFolder(model_);
    const auto block = ShotBlock::find(stage_, *model_.textUtf8());
    const std::vector<std::size_t> positions = block ? block->stepIndices() : std::vector<std::size_t>();
    const BlockTarget target{std::nullopt, stage_};
    std::map<std::size_t, StepCard*> kept;
    for (std::size_t p = 0; p < positions.size(); ++p) {
        const std::size_t i = positions[p];
        CardActions actions = lineActions(&model_, target, i, p >= 1, p + 1 < positions.size());
        StepCard* card = nullptr;
        if (auto found = cards_.find(i); found != cards_.end()) {
            card = found->second;
            cards_.erase(found);
            card->update(static_cast<int>(p) + 1, block->lines[i], std::move(actions));
        } else {
            card = new StepCard(context_, static_cast<int>(p) + 1, block->lines[i], std::move(actions),
                                foldable_->content());
            card->setProperty("linePosition", static_cast<qulonglong>(i));
        }
        kept[i] = card;
    }
    for (auto& [position, card] : cards_) {
        card->tearDown();
        cardsLayout_->removeWidget(card);
        card->hide();
        card->setParent(nullptr);
        card->deleteLater();
    }
    cards_ = std::move(kept);
    for (auto& [position, card] : cards_) cardsLayout_->removeWidget(card);
    for (std::size_t i : positions) {
        cardsLayout_->addWidget(cards_[i]);
        cards_[i]->show();
    }
    empty_->setVisible(positions.empty());
}

std::vector<StepCard*> StepBlockCard::cards() const {
    std::vector<StepCard*> result;
    if (!isUnfolded()) return result;
    for (int i = 0; i < cardsLayout_->count(); ++i) {
        if (auto* card = qobject_cast<StepCard*>(cardsLayout_->itemAt(i)->widget())) result.push_back(card);
    }
    return result;
}

}  // namespace fremo::app::visual
