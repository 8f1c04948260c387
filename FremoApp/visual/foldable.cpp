#include "FremoApp/visual/foldable.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "FremoApp/look/motion.hpp"
#include "FremoApp/model/services/services.hpp"
#include "FremoApp/visual/visual_copy.hpp"
#include "FremoApp/visual/visual_style.hpp"

namespace fremo::app::visual {

// The whole header row is one button: the chevron, then the header across the rest of the row (a title keeps to its
// start, a description under it runs across the row's width; the free width after them folds as well).
class FoldButton : public QAbstractButton {
public:
    FoldButton(QWidget* header, QWidget* parent) : QAbstractButton(parent), header_(header) {
        setProperty("symbol", QStringLiteral("chevron.right"));
        setFocusPolicy(Qt::TabFocus);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addSpacing(12);
        row->addWidget(header, 1);
        header->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The state the chevron shows at rest; the drawn angle may still be turning towards it.
    void setUnfolded(bool unfolded) {
        setProperty("rotation", unfolded ? 90 : 0);
        setAngle(unfolded ? 90 : 0);
    }
    void setAngle(double degrees) {
        angle_ = degrees;
        update();
    }
    double angle() const { return angle_; }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(levelColor(this, Level::secondary), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF centre(6, titleMiddle());
        painter.translate(centre);
        painter.rotate(angle_);
        QPainterPath chevron;
        chevron.moveTo(-2, -4);
        chevron.lineTo(2, 0);
        chevron.lineTo(-2, 4);
        painter.drawPath(chevron);
    }

private:
    // The chevron stands beside the header's first row, its title: the first of the rows a header stacks (a title
    // over its description), else the whole header.
    double titleMiddle() const {
        const QWidget* title = header_;
        const auto* rows = qobject_cast<QVBoxLayout*>(header_->layout());
        if (rows && rows->count() > 0 && rows->itemAt(0)->widget()) title = rows->itemAt(0)->widget();
        return title->mapTo(this, QPointF(0, title->height() / 2.0)).y();
    }

    QWidget* header_;
    double angle_ = 0;
};

// The frame the content lies in below the header, 14 points down. While the card opens it shows only the top
// `fraction` of the content's height; while it closes it shows a picture of the content as it was, because the
// content itself (with any half-typed draft) is gone the moment the card folds.
class FoldClip : public QWidget {
public:
    static constexpr int gap = 14;

    FoldClip(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
        content_->setParent(this);
        setSizePolicy(content_->sizePolicy());
        content_->show();
    }
    // Turns the frame into a picture of its content and lets the content go.
    void freeze() {
        if (!content_) return;
        picture_ = content_->grab();
        pictureHeight_ = content_->height();
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
        setAttribute(Qt::WA_TransparentForMouseEvents);
        update();
    }
    void setFraction(std::optional<double> fraction) {
        fraction_ = fraction;
        updateGeometry();
    }
    std::optional<double> fraction() const { return fraction_; }

    QSize sizeHint() const override { return shown(content_ ? content_->sizeHint() : pictureSize()); }
    QSize minimumSizeHint() const override {
        return shown(content_ ? content_->minimumSizeHint() : pictureSize());
    }
    bool hasHeightForWidth() const override { return content_ && content_->hasHeightForWidth(); }
    int heightForWidth(int width) const override {
        if (!content_ || !content_->hasHeightForWidth()) return QWidget::heightForWidth(width);
        return shown(QSize(width, content_->heightForWidth(width))).height();
    }

protected:
    bool event(QEvent* event) override {
        // The content's own layout changed: its height here follows.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override {
        if (picture_.isNull()) return;
        QPainter painter(this);
        painter.drawPixmap(0, gap, picture_);
    }

private:
    QSize pictureSize() const {
        return picture_.isNull() ? QSize() : QSize(qRound(picture_.width() / picture_.devicePixelRatio()), pictureHeight_);
    }
    // The size with the gap above, cut to the part of it shown.
    QSize shown(QSize content) const {
        const int full = std::max(0, content.height()) + gap;
        const double fraction = std::clamp(fraction_.value_or(1.0), 0.0, 1.0);
        return QSize(content.width(), static_cast<int>(std::lround(full * fraction)));
    }
    void place() {
        if (!content_) return;
        // The content keeps its full height and is cut by this frame's edge while the card opens.
        const int full = content_->hasHeightForWidth() ? content_->heightForWidth(width())
                                                       : content_->sizeHint().height();
        const int height = fraction_ ? std::max(full, 0) : std::max(this->height() - gap, 0);
        content_->setGeometry(0, gap, width(), height);
    }

    QWidget* content_;
    QPixmap picture_;
    int pictureHeight_ = 0;
    std::optional<double> fraction_;
};

namespace {
// The spring a card folds and unfolds with.
constexpr look::Spring foldSpring{0.2, 0.85};
}  // namespace

Foldable::Foldable(std::shared_ptr<UserDefaults> defaults, QString key, bool foldedByDefault, QWidget* header,
                   QWidget* trailing, std::function<QWidget*()> build, QWidget* parent)
    : QWidget(parent),
      defaults_(std::move(defaults)),
      key_(std::move(key)),
      foldedByDefault_(foldedByDefault),
      build_(std::move(build)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    // The 14 points between the header and the content belong to the content's frame, so they open with it.
    stack->setSpacing(0);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(0, 0, 0, 0);
    button_ = new FoldButton(header, this);
    headerRow->addWidget(button_, 1);
    if (trailing) headerRow->addWidget(trailing);
    stack->addLayout(headerRow);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        const bool folding = !folded();
        if (defaults_) defaults_->setBool(key_, folding);
        showState(true);
        emit foldedChanged(folding);
    });
    showState(false);
}

bool Foldable::folded() const {
    if (!defaults_) return foldedByDefault_;
    return defaults_->boolValue(key_).value_or(foldedByDefault_);
}

void Foldable::setFolded(bool folded) {
    if (defaults_) defaults_->setBool(key_, folded);
    showState(false);
    emit foldedChanged(folded);
}

QAbstractButton* Foldable::foldButton() const { return button_; }

double Foldable::chevronAngle() const { return button_->angle(); }

// Ends a fold or unfold under way at its end state.
void Foldable::finishAnimation() {
    if (animation_) {
        animation_->disconnect(this);
        animation_->stop();
        animation_->deleteLater();
        animation_ = nullptr;
    }
    if (clip_ && !content_) {
        clip_->hide();
        clip_->deleteLater();
        clip_ = nullptr;
    } else if (clip_) {
        clip_->setFraction(std::nullopt);
    }
}

void Foldable::showState(bool animate) {
    const bool isFolded = folded();
    const double fromAngle = button_->angle();
    const double fromFraction = clip_ ? clip_->fraction().value_or(1.0) : 0.0;
    finishAnimation();
    button_->setUnfolded(!isFolded);
    setHelp(button_, isFolded ? "editors.unfoldCard" : "editors.foldCard");
    button_->setAccessibleDescription(text(isFolded ? "editors.folded" : "editors.unfolded"));
    button_->setProperty("accessibleValueKey", isFolded ? "editors.folded" : "editors.unfolded");
    animate = animate && look::Motion::enabled() && isVisible();
    if (isFolded && content_) {
        content_ = nullptr;
        if (animate) {
            clip_->freeze();
        } else {
            clip_->hide();
            clip_->deleteLater();
            clip_ = nullptr;
        }
    } else if (!isFolded && !content_ && build_) {
        content_ = build_();
        if (content_) {
            clip_ = new FoldClip(content_, this);
            static_cast<QVBoxLayout*>(layout())->addWidget(clip_);
            clip_->show();
        }
    }
    if (!animate) return;

    // The content opens (or its picture closes) and the chevron turns with one spring.
    auto* spring = new look::SpringAnimation(foldSpring, this);
    const double toAngle = isFolded ? 0 : 90;
    const double startFraction = isFolded ? fromFraction : 0.0;
    button_->setAngle(fromAngle);
    if (clip_) clip_->setFraction(startFraction);
    connect(spring, &QVariantAnimation::valueChanged, this, [this, fromAngle, toAngle, startFraction,
                                                          isFolded](const QVariant& value) {
        const double travelled = value.toDouble();
        button_->setAngle(fromAngle + (toAngle - fromAngle) * travelled);
        if (clip_) clip_->setFraction(isFolded ? startFraction * (1 - travelled) : travelled);
    });
    connect(spring, &QAbstractAnimation::finished, this, [this] {
        finishAnimation();
        button_->setAngle(folded() ? 0 : 90);
    });
    animation_ = spring;
    spring->start();
}

}  // namespace fremo::app::visual
