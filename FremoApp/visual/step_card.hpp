// One line of a shot or of a block as a card: its number, the button that disables or enables it, its fields or
// its text, and the controls that remove and move it, with the same actions in a context menu. The card never
// edits the script: every change goes to the actions its host gives it.
#pragma once

#include <QMenu>
#include <QToolButton>

#include <functional>
#include <optional>

#include "FremoApp/look/elided_label.hpp"
#include "FremoApp/visual/step_fields.hpp"
#include "FremoApp/visual/visual_style.hpp"

class QLabel;
class QVBoxLayout;
class QGraphicsOpacityEffect;

namespace fremo::app::visual {

struct CardActions {
    std::function<void(ShotLine)> change;
    std::function<void()> remove;
    std::function<void()> showInSource;
    std::function<void()> moveUp;    // empty where the line cannot move up
    std::function<void()> moveDown;  // empty where the line cannot move down
    std::function<void(EditableStep)> pickChange;
};

class StepCard : public CardFrame {
    Q_OBJECT
public:
    enum class State { editable, disabled, comment, unsupported };

    // A card with a number is a step card; without one, a settings card.
    StepCard(FieldsContext context, std::optional<int> number, ShotLine line, CardActions actions,
             QWidget* parent = nullptr);

    // Draws the card for a new line in place: a line of the same state and kind keeps its fields.
    void update(std::optional<int> number, const ShotLine& line, CardActions actions);
    // The card is going away: its fields commit nothing any more.
    void tearDown();

    static State stateOf(const ShotLine& line);
    State state() const { return state_; }
    const ShotLine& line() const { return line_; }
    std::optional<int> number() const { return number_; }
    StepFields* fields() const { return fields_; }
    QToolButton* iconButton() const { return icon_; }
    QToolButton* removeButton() const { return remove_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }
    bool hovering() const { return hovering_; }

    // The context menu's actions, made for the card as it is now; the caller owns the menu.
    QMenu* buildContextMenu(QWidget* parent = nullptr);

    // Drag and drop, set by the shot editor for its step cards only.
    std::function<QString()> dragPayload;
    std::function<bool(const QStringList& items)> dropHandler;
    void setDropTarget(bool on) { setAcceptDrops(on); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildContent();
    void showLine();
    void showControls();
    void setHovering(bool hovering);
    QString lineText() const;

    FieldsContext context_;
    std::optional<int> number_;
    ShotLine line_;
    CardActions actions_;
    State state_ = State::editable;
    int kindIndex_ = -1;
    bool hovering_ = false;
    QPoint pressAt_;
    bool pressed_ = false;

    QLabel* numberLabel_ = nullptr;
    QToolButton* icon_ = nullptr;
    QVBoxLayout* contentColumn_ = nullptr;
    QWidget* content_ = nullptr;
    StepFields* fields_ = nullptr;
    // The line as written, on one line cut to the card's width (a disabled step, a line without fields), or the
    // text of a comment, wrapped.
    look::ElidedLabel* lineText_ = nullptr;
    QLabel* commentText_ = nullptr;
    QToolButton* remove_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    QLabel* handle_ = nullptr;
    QGraphicsOpacityEffect* removeFade_ = nullptr;
    QGraphicsOpacityEffect* upFade_ = nullptr;
    QGraphicsOpacityEffect* downFade_ = nullptr;
};

}  // namespace fremo::app::visual
