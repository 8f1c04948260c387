#include "FremoApp/visual/pick/sheet_parts.hpp"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/symbols.hpp"
#include "FremoApp/look/typography.hpp"
#include "FremoApp/model/app_copy.hpp"

namespace fremo::app::pick {

namespace {
void makeSecondary(QLabel* label) { look::setTextColour(label, look::Palette::current().secondaryLabel); }
}  // namespace

QVBoxLayout* sheetLayout(QWidget* sheet) {
    sheet->setFixedWidth(sheetWidth);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    return layout;
}

QLabel* sheetTitle(const char* key, QWidget* parent) {
    auto* title = new QLabel(AppCopy::text(key), parent);
    title->setObjectName(QString::fromLatin1(key));
    title->setTextFormat(Qt::PlainText);
    title->setFont(look::font(look::TextStyle::title3, {QFont::DemiBold}));
    return title;
}

QWidget* waitingRow(const char* key, int minimumHeight, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("waiting"));
    row->setMinimumHeight(minimumHeight);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* spinner = new QProgressBar(row);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 10);
    auto* text = new QLabel(AppCopy::text(key), row);
    text->setObjectName(QString::fromLatin1(key));
    text->setTextFormat(Qt::PlainText);
    makeSecondary(text);
    layout->addWidget(spinner, 0, Qt::AlignVCenter);
    layout->addWidget(text, 1, Qt::AlignVCenter);
    return row;
}

FailureView::FailureView(const char* titleKey, int minimumHeight, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("failure"));
    setMinimumHeight(minimumHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addStretch(1);
    auto* symbol = new QLabel(this);
    symbol->setProperty("symbol", QStringLiteral("exclamationmark.triangle"));
    look::setSymbol(symbol, QStringLiteral("exclamationmark.triangle"), QSize(32, 32),
                    look::Palette::current().secondaryLabel, devicePixelRatioF());
    symbol->setAlignment(Qt::AlignHCenter);
    auto* title = new QLabel(AppCopy::text(titleKey), this);
    title->setObjectName(QString::fromLatin1(titleKey));
    title->setTextFormat(Qt::PlainText);
    title->setFont(look::font(look::TextStyle::title2, {QFont::DemiBold}));
    title->setAlignment(Qt::AlignHCenter);
    // The failure comes from the runner or the target application: always plain text.
    description_ = new QLabel(this);
    description_->setObjectName(QStringLiteral("failureText"));
    description_->setTextFormat(Qt::PlainText);
    description_->setWordWrap(true);
    description_->setAlignment(Qt::AlignHCenter);
    makeSecondary(description_);
    layout->addWidget(symbol);
    layout->addWidget(title);
    layout->addWidget(description_);
    layout->addStretch(1);
}

void FailureView::setDescription(const QString& text) { description_->setText(text); }

QPushButton* sheetButton(const char* key, QWidget* parent) {
    auto* button = new QPushButton(AppCopy::text(key), parent);
    button->setObjectName(QString::fromLatin1(key));
    button->setAutoDefault(false);
    return button;
}

}  // namespace fremo::app::pick
