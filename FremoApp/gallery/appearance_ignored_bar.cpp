#include "FremoApp/gallery/appearance_ignored_bar.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include "FremoApp/gallery/style.hpp"
#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/symbols.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"

namespace fremo::app {

AppearanceIgnoredBar::AppearanceIgnoredBar(AppModel& model, QWidget* parent) : look::CardFrame(parent), model_(model) {
    setObjectName(QStringLiteral("appearanceIgnoredBar"));
    setFill(look::Role::yellow, 0.15);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    auto* icon = new QLabel(this);
    look::setSymbol(icon, QStringLiteral("exclamationmark.triangle.fill"), QSize(16, 16), look::Palette::current().yellow,
                    devicePixelRatioF());
    icon->setProperty("symbol", QStringLiteral("exclamationmark.triangle.fill"));
    auto* text = new QLabel(AppCopy::text("browser.appearanceIgnored"), this);
    text->setObjectName(QStringLiteral("browser.appearanceIgnored"));
    text->setWordWrap(true);
    learnMore_ = new QToolButton(this);
    learnMore_->setObjectName(QStringLiteral("browser.learnMore"));
    learnMore_->setText(AppCopy::text("browser.learnMore"));
    connect(learnMore_, &QToolButton::clicked, this, [this] { learnMore(); });
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    row->addSpacing(8);
    row->addWidget(learnMore_, 0, Qt::AlignTop);
}

bool AppearanceIgnoredBar::explaining() const { return popover_ && popover_->isVisible(); }

namespace {

// The explanation under the bar's button; Return takes its button.
class Popover final : public QFrame {
public:
    Popover(QWidget* parent, std::function<void()> action) : QFrame(parent, Qt::Popup), action_(std::move(action)) {
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameShape(QFrame::StyledPanel);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            action_();
            event->accept();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> action_;
};

}  // namespace

void AppearanceIgnoredBar::learnMore() {
    if (popover_) popover_->close();
    auto* popover = new Popover(this, [this] { turnOnAndRunAgain(); });
    popover->setObjectName(QStringLiteral("appearancePopover"));
    auto* column = new QVBoxLayout(popover);
    column->setSpacing(10);
    column->setContentsMargins(16, 16, 16, 16);
    const auto palette = look::Palette::current();
    auto add = [&](const char* key, look::TextStyle style, const QColor& colour) {
        auto* label = new QLabel(AppCopy::text(key), popover);
        label->setObjectName(QString::fromLatin1(key));
        label->setFont(look::font(style));
        label->setWordWrap(true);
        setLabelColour(label, colour);
        column->addWidget(label);
    };
    add("browser.switchMacAppearanceTitle", look::TextStyle::headline, palette.label);
    add("browser.switchExplain1", look::TextStyle::body, palette.label);
    add("browser.switchExplain2", look::TextStyle::body, palette.label);
    add("browser.switchExplain3", look::TextStyle::body, palette.secondaryLabel);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* button = new QPushButton(AppCopy::text("browser.turnOnAndRunAgain"), popover);
    button->setObjectName(QStringLiteral("browser.turnOnAndRunAgain"));
    button->setDefault(true);
    look::glassProminentButtonStyle(button);
    connect(button, &QPushButton::clicked, this, [this] { turnOnAndRunAgain(); });
    row->addWidget(button);
    column->addLayout(row);
    popover->setFixedWidth(380);
    popover->adjustSize();
    popover->move(learnMore_->mapToGlobal(QPoint(learnMore_->width() - 380, learnMore_->height())));
    popover->show();
    popover_ = popover;
}

void AppearanceIgnoredBar::turnOnAndRunAgain() {
    if (popover_) popover_->close();
    model_.setSwitchMacAppearance(true);
    model_.run(std::nullopt);
}

}  // namespace fremo::app
