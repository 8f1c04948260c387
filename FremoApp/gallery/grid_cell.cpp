#include "FremoApp/gallery/grid_cell.hpp"

#include <QHBoxLayout>
#include <QLocale>

#include <algorithm>

#include "FremoApp/gallery/style.hpp"
#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/model/app_copy.hpp"

namespace fremo::app {

namespace {

QString captionDate(const QDateTime& date) {
    const QLocale locale;
    QString time = locale.timeFormat(QLocale::ShortFormat);
    return locale.toString(date, QStringLiteral("d MMM ") + time);
}

}  // namespace

GridCell::GridCell(QWidget* parent) : QWidget(parent) {
    card_ = new ShotCard(this);
    caption_ = new QWidget(this);
    auto* row = new QHBoxLayout(caption_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const auto palette = look::Palette::current();
    name_ = new look::ElidedLabel({}, Qt::ElideMiddle, caption_);
    name_->setFont(look::font(look::TextStyle::callout));
    name_->setObjectName(QStringLiteral("shotName"));
    badge_ = plainLabel(AppCopy::text("browser.newBadge"), look::TextStyle::caption2, palette.label, caption_);
    badge_->setObjectName(QStringLiteral("browser.newBadge"));
    badge_->setFont(look::font(look::TextStyle::caption2, {QFont::DemiBold}));
    badge_->setContentsMargins(5, 1, 5, 1);
    const auto tintBadge = [badge = badge_] {
        badge->setStyleSheet(QStringLiteral("QLabel { border-radius: 7px; background: %1; }")
                                 .arg(look::withOpacity(look::Palette::current().accent, 0.2).name(QColor::HexArgb)));
    };
    tintBadge();
    look::onAppearanceChange(badge_, tintBadge);
    date_ = plainLabel({}, look::TextStyle::callout, palette.secondaryLabel, caption_);
    date_->setObjectName(QStringLiteral("date"));
    count_ = plainLabel({}, look::TextStyle::callout, palette.tertiaryLabel, caption_);
    count_->setObjectName(QStringLiteral("count"));
    notShot_ = plainLabel(AppCopy::text("browser.notShotYet"), look::TextStyle::callout, palette.tertiaryLabel, caption_);
    notShot_->setObjectName(QStringLiteral("browser.notShotYet"));
    row->addWidget(name_, 1);
    row->addWidget(badge_);
    row->addStretch(0);
    row->addWidget(date_);
    row->addWidget(count_);
    row->addWidget(notShot_);
}

void GridCell::setCaption(const GalleryShot& shot) {
    name_->setText(shot.name);
    const bool anyNew = std::any_of(shot.pictures.begin(), shot.pictures.end(), [](const auto& p) { return p.isNew; });
    badge_->setVisible(anyNew);
    std::optional<QDateTime> latest;
    int dated = 0;
    for (const auto& picture : shot.pictures) {
        if (!picture.modified) continue;
        ++dated;
        if (!latest || *picture.modified > *latest) latest = picture.modified;
    }
    notShot_->setVisible(!latest);
    date_->setVisible(latest.has_value());
    date_->setText(latest ? captionDate(*latest) : QString());
    const bool partial = latest && dated < static_cast<int>(shot.pictures.size());
    count_->setVisible(partial);
    count_->setText(partial ? AppCopy::Browser::xOfY(dated, static_cast<std::int64_t>(shot.pictures.size())) : QString());
}

bool GridCell::badgeShown() const { return !badge_->isHidden(); }
QString GridCell::dateText() const { return date_->isHidden() ? QString() : date_->text(); }
QString GridCell::countText() const { return count_->isHidden() ? QString() : count_->text(); }
QString GridCell::notShotText() const { return notShot_->isHidden() ? QString() : notShot_->text(); }

int GridCell::captionHeight() const { return caption_->sizeHint().height(); }

void GridCell::place(const QRect& cardRect) {
    const int caption = captionHeight();
    setGeometry(cardRect.x(), cardRect.y(), cardRect.width(), cardRect.height() + 4 + caption);
    card_->setGeometry(0, 0, cardRect.width(), cardRect.height());
    caption_->setGeometry(0, cardRect.height() + 4, cardRect.width(), caption);
}

}  // namespace fremo::app
