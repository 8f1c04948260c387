#include "FremoApp/visual/foldable.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "FremoApp/model/services/services.hpp"
#include "FremoApp/visual/visual_copy.hpp"
#include "FremoApp/visual/visual_style.hpp"

namespace fremo::app::visual {

// The whole header row is one button: the chevron, the header, and the free width after it.
class FoldButton : public QAbstractButton {
public:
    FoldButton(QWidget* header, QWidget* parent) : QAbstractButton(parent) {
        setProperty("symbol", QStringLiteral("chevron.right"));
        setFocusPolicy(Qt::TabFocus);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addSpacing(12);
        row->addWidget(header, 0, Qt::AlignVCenter);
        row->addStretch(1);
        header->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setUnfolded(bool unfolded) {
        unfolded_ = unfolded;
        setProperty("rotation", unfolded ? 90 : 0);
        update();
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(levelColor(this, Level::secondary), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF centre(6, height() / 2.0);
        painter.translate(centre);
        painter.rotate(unfolded_ ? 90 : 0);
        QPainterPath chevron;
        chevron.moveTo(-2, -4);
        chevron.lineTo(2, 0);
        chevron.lineTo(-2, 4);
        painter.drawPath(chevron);
    }

private:
    bool unfolded_ = false;
};

Foldable::Foldable(std::shared_ptr<UserDefaults> defaults, QString key, bool foldedByDefault, QWidget* header,
                   QWidget* trailing, std::function<QWidget*()> build, QWidget* parent)
    : QWidget(parent),
      defaults_(std::move(defaults)),
      key_(std::move(key)),
      foldedByDefault_(foldedByDefault),
      build_(std::move(build)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(0, 0, 0, 0);
    button_ = new FoldButton(header, this);
    headerRow->addWidget(button_, 1);
    if (trailing) headerRow->addWidget(trailing);
    stack->addLayout(headerRow);
    connect(button_, &QAbstractButton::clicked, this, [this] { setFolded(!folded()); });
    showState();
}

bool Foldable::folded() const {
    if (!defaults_) return foldedByDefault_;
    return defaults_->boolValue(key_).value_or(foldedByDefault_);
}

void Foldable::setFolded(bool folded) {
    if (defaults_) defaults_->setBool(key_, folded);
    showState();
    emit foldedChanged(folded);
}

QAbstractButton* Foldable::foldButton() const { return button_; }

void Foldable::showState() {
    const bool isFolded = folded();
    button_->setUnfolded(!isFolded);
    setHelp(button_, isFolded ? "editors.unfoldCard" : "editors.foldCard");
    button_->setAccessibleDescription(text(isFolded ? "editors.folded" : "editors.unfolded"));
    button_->setProperty("accessibleValueKey", isFolded ? "editors.folded" : "editors.unfolded");
    if (isFolded && content_) {
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    } else if (!isFolded && !content_ && build_) {
        content_ = build_();
        if (content_) {
            static_cast<QVBoxLayout*>(layout())->addWidget(content_);
            content_->show();
        }
    }
}

}  // namespace fremo::app::visual
