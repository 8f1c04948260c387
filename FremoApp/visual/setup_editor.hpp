// The visual editor of the setup section: the project settings as cards of rows, the three blocks of steps, the
// lists of launch arguments, environment variables and copies, and the lines it cannot show. Every control reads
// the first line of its kind and writes through the setup block, so lines the user did not touch keep their text.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "FremoApp/visual/block_card.hpp"
#include "FremoApp/visual/foldable.hpp"
#include "FremoApp/visual/visual_editors.hpp"
#include "core/editing/setup_block.hpp"

class QVBoxLayout;

namespace fremo::app::visual {

class TitleColumn;

// A card of the setup editor: a foldable frame whose rows follow the block on every redraw.
class SetupCard : public CardFrame {
    Q_OBJECT
public:
    using Updater = std::function<void(const SetupBlock&)>;
    SetupCard(std::shared_ptr<UserDefaults> defaults, const char* titleKey, const QString& symbol, const QString& id,
              bool foldedByDefault, std::function<void(QVBoxLayout*, std::vector<Updater>&)> build,
              QWidget* parent = nullptr);

    void refresh(const SetupBlock& block);
    Foldable* foldable() const { return foldable_; }

private:
    Foldable* foldable_;
    std::function<void(QVBoxLayout*, std::vector<Updater>&)> build_;
    std::vector<Updater> updaters_;
    std::optional<SetupBlock> last_;
};

class SetupEditorView : public QWidget {
    Q_OBJECT
public:
    SetupEditorView(AppModel& model, VisualHooks hooks, QWidget* parent = nullptr);

    void refresh();
    SetupCard* card(const QString& id) const;
    StepBlockCard* blockCard(Stage stage) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    // Sets the first line of a kind (none removes it) in the setup as the text holds it now, and applies it.
    void write(SetupSetting::Kind kind, const std::optional<SetupSetting>& setting);
    // Replaces the setting of line `index` when it still holds a setting of that kind.
    void replaceLine(std::size_t index, SetupSetting::Kind kind, const SetupSetting& setting);
    void removeLine(std::size_t index, SetupSetting::Kind kind);
    void add(const SetupSetting& setting);
    void choose(PathKind chooser, SetupSetting::Kind kind);

    QWidget* row(const char* titleKey, QWidget* controls, QWidget* parent);
    QWidget* pathField(SetupSetting::Kind kind, const QString& prompt, std::function<SetupSetting(const QString&)> make,
                       std::vector<SetupCard::Updater>& updaters, QWidget* parent);

    void buildAppCard(QVBoxLayout* rows, std::vector<SetupCard::Updater>& updaters);
    void buildWindowCard(QVBoxLayout* rows, std::vector<SetupCard::Updater>& updaters);
    void buildBackgroundCard(QVBoxLayout* rows, std::vector<SetupCard::Updater>& updaters);
    void buildListCard(SetupSetting::Kind kind, SetupSetting blankSetting, QVBoxLayout* rows,
                       std::vector<SetupCard::Updater>& updaters);
    void buildOtherLines(QVBoxLayout* rows, std::vector<SetupCard::Updater>& updaters);

    AppModel& model_;
    VisualHooks hooks_;
    std::vector<std::pair<QString, SetupCard*>> cards_;
    std::vector<StepBlockCard*> blockCards_;
    SetupCard* otherLines_ = nullptr;
    std::shared_ptr<TitleColumn> titles_;  // the rows' title column, measured on the first row made
};

// The lines of the setup that the editor cannot show: not blank, not a "#" note, and holding no setting.
std::vector<QString> otherLines(const SetupBlock& block);

}  // namespace fremo::app::visual
