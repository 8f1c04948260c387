// One block of steps (startup, before each shot, after each shot) in the setup editor: its steps as numbered
// cards and a menu that adds a step, creating the block when the script has none.
#pragma once

#include <map>

#include "FremoApp/visual/add_menu_button.hpp"
#include "FremoApp/visual/editor_support.hpp"
#include "FremoApp/visual/foldable.hpp"

class QLabel;
class QVBoxLayout;

namespace fremo::app::visual {

class StepBlockCard : public CardFrame {
    Q_OBJECT
public:
    StepBlockCard(AppModel& model, Stage stage, VisualHooks hooks, QWidget* parent = nullptr);

    void refresh();
    static QString foldKey(Stage stage);

    Foldable* foldable() const { return foldable_; }
    AddMenuButton* addMenu() const { return isUnfolded() ? addMenu_ : nullptr; }
    QLabel* emptyText() const { return isUnfolded() ? empty_ : nullptr; }
    std::vector<StepCard*> cards() const;

private:
    QWidget* buildContent();
    bool isUnfolded() const { return content_ && foldable_->content() == content_; }

    AppModel& model_;
    Stage stage_;
    FieldsContext context_;
    Foldable* foldable_ = nullptr;
    QWidget* content_ = nullptr;  // the content last built, valid while the card shows it
    QVBoxLayout* cardsLayout_ = nullptr;
    QLabel* empty_ = nullptr;
    AddMenuButton* addMenu_ = nullptr;
    std::map<std::size_t, StepCard*> cards_;
};

}  // namespace fremo::app::visual
