#include "FremoApp/visual/step_card.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontDatabase>
#include <QPointer>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/visual/card_row.hpp"
#include "FremoApp/visual/step_kind.hpp"
#include "FremoApp/visual/visual_copy.hpp"

namespace fremo::app::visual {

namespace {
constexpr qreal restingOpacity = 0.35;

QString trimmedSpacesAndTabs(QString text) {
    qsizetype from = 0, to = text.size();
    while (from < to && (text[from] == u' ' || text[from] == u'\t')) ++from;
    while (to > from && (text[to - 1] == u' ' || text[to - 1] == u'\t')) --to;
    return text.mid(from, to - from);
}

// A line as written: monospaced, secondary, on one line cut at its tail to the width there is.
look::ElidedLabel* lineLabel(QWidget* parent) {
    auto* label = new look::ElidedLabel(QString(), Qt::ElideRight, parent);
    label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    look::setTextColour(label, levelColor(label, Level::secondary));
    return label;
}

QToolButton* smallButton(const QString& symbolName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    setSymbol(button, symbolName);
    if (button->icon().isNull()) {
        // Without a themed icon, a glyph keeps the control visible.
        static const QHash<QString, QString> glyphs = {
            {"minus.circle.fill", "\u2212"}, {"chevron.up", "\u2303"}, {"chevron.down", "\u2304"}};
        button->setText(glyphs.value(symbolName));
    }
    return button;
}
}  // namespace

StepCard::StepCard(FieldsContext context, std::optional<int> number, ShotLine line, CardActions actions,
                   QWidget* parent)
    : CardFrame(parent), context_(std::move(context)), number_(number), line_(std::move(line)),
      actions_(std::move(actions)) {
    // The number and the icon, the title and fields, the buttons; the title and fields go below the others where
    // the card is too narrow to give them the frame of a label field (240) beside them.
    auto* row = new CardRow(240, this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(14);

    numberLabel_ = new QLabel(this);
    numberLabel_->setFixedWidth(22);
    numberLabel_->setObjectName(QStringLiteral("number"));
    setLevel(numberLabel_, Level::secondary);
    row->addLeading(numberLabel_);

    icon_ = new QToolButton(this);
    icon_->setObjectName(QStringLiteral("icon"));
    icon_->setFixedSize(40, 40);
    icon_->setAutoRaise(true);
    icon_->setIconSize(QSize(22, 22));
    connect(icon_, &QToolButton::clicked, this, [this] {
        if (auto toggled = line_.toggledComment(); toggled && actions_.change) actions_.change(*toggled);
    });
    row->addLeading(icon_);

    contentColumn_ = new QVBoxLayout;
    contentColumn_->setSpacing(6);
    row->setBody(contentColumn_);

    auto* trailing = new QHBoxLayout;
    trailing->setContentsMargins(6, 0, 0, 0);
    trailing->setSpacing(10);
    remove_ = smallButton(QStringLiteral("minus.circle.fill"), this);
    remove_->setObjectName(QStringLiteral("remove"));
    connect(remove_, &QToolButton::clicked, this, [this] {
        if (actions_.remove) actions_.remove();
    });
    trailing->addWidget(remove_);
    removeFade_ = new QGraphicsOpacityEffect(remove_);
    remove_->setGraphicsEffect(removeFade_);

    auto* moves = new QVBoxLayout;
    moves->setSpacing(2);
    up_ = smallButton(QStringLiteral("chevron.up"), this);
    up_->setObjectName(QStringLiteral("moveUp"));
    setHelp(up_, "editors.moveStepUp");
    setSpokenName(up_, "editors.moveStepUp");
    down_ = smallButton(QStringLiteral("chevron.down"), this);
    down_->setObjectName(QStringLiteral("moveDown"));
    setHelp(down_, "editors.moveStepDown");
    setSpokenName(down_, "editors.moveStepDown");
    connect(up_, &QToolButton::clicked, this, [this] {
        if (actions_.moveUp) actions_.moveUp();
    });
    connect(down_, &QToolButton::clicked, this, [this] {
        if (actions_.moveDown) actions_.moveDown();
    });
    upFade_ = new QGraphicsOpacityEffect(up_);
    up_->setGraphicsEffect(upFade_);
    downFade_ = new QGraphicsOpacityEffect(down_);
    down_->setGraphicsEffect(downFade_);
    moves->addWidget(up_);
    moves->addWidget(down_);
    trailing->addLayout(moves);
    handle_ = new QLabel(this);
    handle_->setObjectName(QStringLiteral("dragHandle"));
    setSymbol(handle_, QStringLiteral("line.3.horizontal"));
    if (handle_->pixmap().isNull()) handle_->setText(QStringLiteral("\u2261"));
    setLevel(handle_, Level::tertiary);
    setHelp(handle_, "editors.dragToMove");
    trailing->addWidget(handle_);
    row->addTrailing(trailing);

    setHovering(false);
    buildContent();
    showControls();
}

StepCard::State StepCard::stateOf(const ShotLine& line) {
    if (line.editableStep()) return State::editable;
    const std::string& text = *line.writtenText();
    if (!text.empty() && text.front() == '#') return line.toggledComment() ? State::disabled : State::comment;
    return State::unsupported;
}

QString StepCard::lineText() const {
    if (const auto* step = line_.editableStep()) return QString::fromStdString(step->fremoLine());
    return QString::fromStdString(*line_.writtenText());
}

void StepCard::update(std::optional<int> number, const ShotLine& line, CardActions actions) {
    number_ = number;
    actions_ = std::move(actions);
    const bool sameShape = stateOf(line) == state_ &&
                           (!line.editableStep() || static_cast<int>(line.editableStep()->value.index()) == kindIndex_);
    const bool changed = !(line == line_);
    line_ = line;
    if (!sameShape) buildContent();
    else if (changed) showLine();
    showControls();
}

void StepCard::tearDown() {
    if (fields_) fields_->tearDown();
}

void StepCard::buildContent() {
    if (content_) {
        if (fields_) fields_->tearDown();
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    fields_ = nullptr;
    lineText_ = nullptr;
    commentText_ = nullptr;
    state_ = stateOf(line_);
    kindIndex_ = line_.editableStep() ? static_cast<int>(line_.editableStep()->value.index()) : -1;
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    switch (state_) {
        case State::editable: {
            const StepKind kind = kindOf(*line_.editableStep());
            auto* title = styledLabel(visual::title(kind), Level::primary, FontRole::headline, content_);
            title->setObjectName(QStringLiteral("kindTitle"));
            column->addWidget(title);
            fields_ = new StepFields(
                context_, *line_.editableStep(),
                [this](EditableStep step) {
                    // Keep the line's note: only the step changes.
                    const auto* current = std::get_if<ShotLine::Step>(&line_.value);
                    ShotLine next = ShotLine::step(std::move(step), current ? current->note : std::string());
                    if (actions_.change) actions_.change(next);
                },
                [this](EditableStep step) {
                    if (actions_.pickChange) actions_.pickChange(std::move(step));
                },
                content_);
            column->addWidget(fields_);
            break;
        }
        case State::disabled: {
            lineText_ = lineLabel(content_);
            QFont font = lineText_->font();
            font.setStrikeOut(true);
            lineText_->setFont(font);
            column->addWidget(lineText_);
            auto* caption = styledLabel(text("editors.disabled"), Level::secondary, FontRole::caption, content_);
            caption->setObjectName(QStringLiteral("editors.disabled"));
            column->addWidget(caption);
            break;
        }
        case State::comment: {
            commentText_ = plainLabel(QString(), content_);
            QFont font = commentText_->font();
            font.setItalic(true);
            commentText_->setFont(font);
            commentText_->setWordWrap(true);
            setLevel(commentText_, Level::secondary);
            column->addWidget(commentText_);
            break;
        }
        case State::unsupported: {
            auto* textRow = new QHBoxLayout;
            textRow->setSpacing(8);
            lineText_ = lineLabel(content_);
            textRow->addWidget(lineText_, 1);
            auto* edit = new QPushButton(text("editors.editInSource"), content_);
            edit->setObjectName(QStringLiteral("editors.editInSource"));
            connect(edit, &QPushButton::clicked, this, [this] {
                if (actions_.showInSource) actions_.showInSource();
            });
            textRow->addWidget(edit);
            column->addLayout(textRow);
            auto* caption = styledLabel(text("editors.noFieldsYet"), Level::secondary, FontRole::caption, content_);
            caption->setObjectName(QStringLiteral("editors.noFieldsYet"));
            column->addWidget(caption);
            break;
        }
    }
    contentColumn_->addWidget(content_);
    content_->show();
    showLine();
}

void StepCard::showLine() {
    const QString lineText = this->lineText();
    if (fields_) fields_->setStep(*line_.editableStep());
    const QString shown = state_ == State::unsupported ? lineText : trimmedSpacesAndTabs(lineText.mid(1));
    if (lineText_) lineText_->setText(shown);
    if (commentText_) commentText_->setText(shown);

    // The icon and the help of the toggle button.
    QString iconSymbol;
    Level level = Level::secondary;
    switch (state_) {
        case State::editable:
            iconSymbol = symbol(kindOf(*line_.editableStep()));
            level = Level::tint;
            break;
        case State::disabled: {
            const auto toggled = line_.toggledComment();
            iconSymbol = toggled ? lineSymbol(*toggled).value_or(QStringLiteral("text.alignleft"))
                                 : QStringLiteral("text.alignleft");
            level = Level::tertiary;
            break;
        }
        case State::comment: iconSymbol = QStringLiteral("text.bubble"); break;
        case State::unsupported: iconSymbol = QStringLiteral("text.alignleft"); break;
    }
    setSymbol(icon_, iconSymbol);
    icon_->setProperty("level", static_cast<int>(level));
    const bool toggles = line_.toggledComment().has_value();
    icon_->setEnabled(toggles);
    // Named by what a press does, as the card's menu names it.
    if (!toggles) {
        setHelp(icon_, "editors.comment");
        setSpokenName(icon_, "editors.comment");
    } else if (lineText.startsWith(u'#')) {
        setHelp(icon_, "editors.disabledHelp");
        setSpokenName(icon_, "editors.enableStepItem");
    } else {
        setHelp(icon_, "editors.disableHelp");
        setSpokenName(icon_, "editors.disableStepItem");
    }
}

void StepCard::showControls() {
    const bool isStep = number_.has_value();
    numberLabel_->setVisible(isStep);
    if (isStep) numberLabel_->setText(QString::number(*number_));
    const char* removeKey = isStep ? "editors.removeStep" : "editors.removeSetting";
    setHelp(remove_, removeKey);
    setSpokenName(remove_, removeKey);
    up_->setVisible(isStep);
    down_->setVisible(isStep);
    handle_->setVisible(isStep);
    up_->setEnabled(static_cast<bool>(actions_.moveUp));
    down_->setEnabled(static_cast<bool>(actions_.moveDown));
}

void StepCard::setHovering(bool hovering) {
    hovering_ = hovering;
    const qreal opacity = hovering ? 1.0 : restingOpacity;
    removeFade_->setOpacity(opacity);
    upFade_->setOpacity(opacity);
    downFade_->setOpacity(opacity);
}

void StepCard::enterEvent(QEnterEvent* event) {
    setHovering(true);
    CardFrame::enterEvent(event);
}

void StepCard::leaveEvent(QEvent* event) {
    setHovering(false);
    CardFrame::leaveEvent(event);
}

QMenu* StepCard::buildContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent ? parent : this);
    QPointer<StepCard> self(this);
    if (auto toggled = line_.toggledComment()) {
        const char* key = lineText().startsWith(u'#') ? "editors.enableStepItem" : "editors.disableStepItem";
        QAction* action = menu->addAction(text(key));
        action->setObjectName(QString::fromLatin1(key));
        connect(action, &QAction::triggered, this, [self, line = *toggled] {
            if (self && self->actions_.change) self->actions_.change(line);
        });
    }
    const auto add = [&](const char* key, std::function<void()> run) {
        QAction* action = menu->addAction(text(key));
        action->setObjectName(QString::fromLatin1(key));
        connect(action, &QAction::triggered, this, [run] {
            if (run) run();
        });
        return action;
    };
    add("editors.showInSource", actions_.showInSource);
    if (actions_.moveUp) add("editors.moveUp", actions_.moveUp);
    if (actions_.moveDown) add("editors.moveDown", actions_.moveDown);
    add("editors.removeStepItem", actions_.remove)->setProperty("destructive", true);
    return menu;
}

void StepCard::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = buildContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void StepCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressAt_ = event->position().toPoint();
    }
    CardFrame::mousePressEvent(event);
}

void StepCard::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_ && dragPayload && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
        pressed_ = false;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setText(dragPayload());
        drag->setMimeData(data);
        drag->setPixmap(grab().scaledToWidth(std::min(width(), 320)));
        drag->exec(Qt::MoveAction);
        return;
    }
    CardFrame::mouseMoveEvent(event);
}

void StepCard::dragEnterEvent(QDragEnterEvent* event) {
    if (dropHandler && event->mimeData()->hasText()) event->acceptProposedAction();
}

void StepCard::dragMoveEvent(QDragMoveEvent* event) {
    if (dropHandler && event->mimeData()->hasText()) event->acceptProposedAction();
}

void StepCard::dropEvent(QDropEvent* event) {
    if (!dropHandler || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // Plain text arrives as one item per line.
    const QStringList items = event->mimeData()->text().isEmpty()
                                  ? QStringList()
                                  : event->mimeData()->text().split(u'\n');
    if (dropHandler(items)) event->acceptProposedAction();
    else event->ignore();
}

}  // namespace fremo::app::visual
