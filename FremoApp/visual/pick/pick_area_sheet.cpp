#include "FremoApp/visual/pick/pick_area_sheet.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/card_shape.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/visual/pick/area_overlay.hpp"
#include "FremoApp/visual/pick/sheet_parts.hpp"

namespace fremo::app::pick {

PickAreaSheet::PickAreaSheet(AppModel& model, QString shot, AreaMode mode, Frame current, CloseAction close,
                             std::function<void(Frame)> use, QWidget* parent)
    : QWidget(parent),
      model_(&model),
      shot_(std::move(shot)),
      mode_(mode),
      current_(current),
      close_(std::move(close)),
      use_(std::move(use)) {
    setObjectName(QStringLiteral("pickAreaSheet"));
    auto* layout = sheetLayout(this);
    layout->addWidget(sheetTitle("editors.pickAreaTitle", this));

    bodies_ = new QStackedWidget(this);
    bodies_->addWidget(waitingRow("editors.pickAreaRunning", 80, bodies_));
    failureView_ = new FailureView("editors.couldntOpenApp", 160, bodies_);
    bodies_->addWidget(failureView_);
    auto* note = new QLabel(AppCopy::text("editors.pickAreaAgainNote"), bodies_);
    note->setObjectName(QStringLiteral("editors.pickAreaAgainNote"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    look::setTextColour(note, look::Palette::current().secondaryLabel);
    bodies_->addWidget(note);
    layout->addWidget(bodies_);

    auto* bottomRow = new QHBoxLayout;
    bottomRow->addStretch(1);
    cancel_ = sheetButton("editors.cancel", this);
    again_ = sheetButton("editors.pickAreaSelectAgain", this);
    look::glassProminentButtonStyle(again_);
    bottomRow->addWidget(cancel_);
    bottomRow->addWidget(again_);
    layout->addLayout(bottomRow);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (close_) close_();
    });
    connect(again_, &QPushButton::clicked, this, [this] { select(); });
    redraw();
}

PickAreaSheet::State PickAreaSheet::state() const {
    if (failure_) return State::failed;
    if (pick_) return State::picked;
    return State::running;
}

QPushButton* PickAreaSheet::selectAgainButton() const { return pick_ ? again_ : nullptr; }

void PickAreaSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!started_) {
        started_ = true;
        start();
    }
}

void PickAreaSheet::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Escape) {
            cancel_->click();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (pick_) again_->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void PickAreaSheet::start() {
    if (!model_) return;
    QPointer<PickAreaSheet> self(this);
    model_->pickArea(shot_, [self](AreaPick pick) {
        if (!self) return;
        if (pick.failure) {
            self->failure_ = QString::fromStdString(*pick.failure);
            self->redraw();
            return;
        }
        self->pick_ = std::move(pick);
        self->redraw();
        self->select();
    });
}

void PickAreaSheet::select() {
    if (!pick_) return;
    // The overlay may outlive this sheet; its answer still goes to the step, once.
    auto use = use_;
    auto close = close_;
    AreaOverlay::show(*pick_, mode_, current_, [use, close](std::optional<Frame> frame) {
        if (!frame) return;
        if (use) use(*frame);
        if (close) close();
    });
}

void PickAreaSheet::redraw() {
    bodies_->setCurrentIndex(static_cast<int>(state()));
    if (failure_) failureView_->setDescription(*failure_);
    again_->setVisible(pick_.has_value());
    again_->setDefault(pick_.has_value());
}

}  // namespace fremo::app::pick
