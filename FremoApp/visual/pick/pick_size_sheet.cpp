#include "FremoApp/visual/pick/pick_size_sheet.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/card_shape.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/visual/pick/sheet_parts.hpp"

namespace fremo::app::pick {

PickSizeSheet::PickSizeSheet(AppModel& model, CloseAction close, std::function<void(Size2)> use, QWidget* parent)
    : QWidget(parent), model_(&model), close_(std::move(close)), use_(std::move(use)) {
    setObjectName(QStringLiteral("pickSizeSheet"));
    auto* layout = sheetLayout(this);
    layout->addWidget(sheetTitle("editors.pickSizeTitle", this));

    bodies_ = new QStackedWidget(this);
    bodies_->addWidget(waitingRow("editors.waitingForWindow", 80, bodies_));
    failureView_ = new FailureView("editors.couldntOpenApp", 160, bodies_);
    bodies_->addWidget(failureView_);
    auto* instruction = new QLabel(AppCopy::text("editors.pickSizeInstruction"), bodies_);
    instruction->setObjectName(QStringLiteral("editors.pickSizeInstruction"));
    instruction->setTextFormat(Qt::PlainText);
    instruction->setWordWrap(true);
    look::setTextColour(instruction, look::Palette::current().secondaryLabel);
    bodies_->addWidget(instruction);
    layout->addWidget(bodies_);

    auto* bottomRow = new QHBoxLayout;
    bottomRow->addStretch(1);
    cancel_ = sheetButton("editors.cancel", this);
    take_ = sheetButton("editors.useSize", this);
    look::glassProminentButtonStyle(take_);
    bottomRow->addWidget(cancel_);
    bottomRow->addWidget(take_);
    layout->addLayout(bottomRow);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (close_) close_();
    });
    connect(take_, &QPushButton::clicked, this, [this] { take(); });

    // The reading loop lives as long as the sheet: the timer is its child and stops with it.
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] { poll(); });

    connect(&model, &AppModel::isPickingElementChanged, this, [this] { redraw(); });
    redraw();
}

PickSizeSheet::Body PickSizeSheet::body() const {
    if (failure_) return Body::failure;
    if (!size_) return Body::waiting;
    return Body::size;
}

QPushButton* PickSizeSheet::takeButton() const { return size_ ? take_ : nullptr; }

void PickSizeSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!started_) {
        started_ = true;
        start();
    }
}

void PickSizeSheet::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Escape) {
            cancel_->click();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (size_) take_->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void PickSizeSheet::start() {
    if (!model_) return;
    QPointer<PickSizeSheet> self(this);
    model_->pickElement(true, [self](PickedLabels picked) {
        if (!self) return;
        if (picked.failure) self->failure_ = QString::fromStdString(*picked.failure);
        self->redraw();
    });
    poll();
}

void PickSizeSheet::poll() {
    if (!model_) return;
    if (!failure_ && !model_->isPickingElement()) {
        QPointer<PickSizeSheet> self(this);
        model_->pickedWindowSize([self](std::optional<Size2> read) {
            if (!self) return;
            ++self->reads_;
            if (read) self->size_ = *read;
            self->redraw();
            // The next read waits its full interval after this one has answered, so reads never overlap.
            self->timer_->start(pollMilliseconds);
        });
        return;
    }
    timer_->start(pollMilliseconds);
}

void PickSizeSheet::take() {
    if (!size_ || taken_) return;
    taken_ = true;
    const Size2 taken = *size_;
    if (use_) use_(taken);
    if (close_) close_();
}

void PickSizeSheet::redraw() {
    bodies_->setCurrentIndex(static_cast<int>(body()));
    if (failure_) failureView_->setDescription(*failure_);
    take_->setVisible(size_.has_value());
    if (size_) {
        take_->setText(AppCopy::Editors::useSize(static_cast<std::int64_t>(std::round(size_->width)),
                                                 static_cast<std::int64_t>(std::round(size_->height))));
        take_->setDefault(true);
    }
}

}  // namespace fremo::app::pick
