#include "FremoApp/window/main/onboarding_view.hpp"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "FremoApp/look/card_shape.hpp"
#include "FremoApp/look/default_button.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/privacy_settings.hpp"
#include "FremoApp/window/main/main_style.hpp"

namespace fremo::app {

namespace {

struct PermissionCard {
    QString name;  // the card's object name
    QString symbol;
    QString title;
    QString detail;
    bool granted = false;
    std::function<void()> request;
    std::function<void()> openSettings;
    QChar shortcut;
};

QWidget* makeCard(const PermissionCard& card) {
    auto* frame = look::glassCard();
    frame->setObjectName(card.name);
    frame->setProperty("granted", card.granted);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    auto* symbol = new QLabel;
    symbol->setFixedWidth(32);
    ui::setSymbol(symbol, card.symbol, look::pixelSize(look::TextStyle::title2) + 4,
                  card.granted ? ui::Tone::blue : ui::Tone::secondary);
    row->addWidget(symbol);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(card.title);
    ui::styleText(title, look::TextStyle::headline);
    auto* detail = new QLabel(card.detail);
    ui::styleText(detail, look::TextStyle::callout, ui::Tone::secondary);
    detail->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    row->addSpacing(12);
    if (card.granted) {
        auto* check = new QLabel;
        check->setObjectName(QStringLiteral("grantedMark"));
        ui::setSymbol(check, QStringLiteral("checkmark.circle.fill"), look::pixelSize(look::TextStyle::title) + 2,
                      ui::Tone::green);
        check->setAccessibleName(AppCopy::text("shell.permissions.granted"));
        row->addWidget(check);
        auto* dim = new QGraphicsOpacityEffect(frame);
        dim->setOpacity(0.7);
        frame->setGraphicsEffect(dim);
    } else {
        auto* grant = new QPushButton(AppCopy::text("shell.permissions.grant"));
        grant->setObjectName(QStringLiteral("grant"));
        grant->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + card.shortcut));
        const auto request = card.request;
        const auto openSettings = card.openSettings;
        QObject::connect(grant, &QPushButton::clicked, grant, [request, openSettings] {
            request();
            openSettings();
        });
        row->addWidget(grant);
    }
    return frame;
}

}  // namespace

PermissionsOnboardingView::PermissionsOnboardingView(AppModel& model, std::function<void()> start, QWidget* parent)
    : QWidget(parent), model_(model), start_(std::move(start)) {
    setObjectName(QStringLiteral("onboarding"));
    // A window too low for the column scrolls it instead of squeezing its cards.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("onboardingArea"));
    scroll->setAccessibleName(AppCopy::text("shell.permissions.welcome"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(28);
    layout->addStretch(1);

    auto* header = new QVBoxLayout;
    header->setSpacing(10);
    auto* icon = new QLabel;
    icon->setFixedSize(96, 96);
    icon->setPixmap(QApplication::windowIcon().pixmap(96, 96));
    auto* shadow = new QGraphicsDropShadowEffect(icon);
    shadow->setColor(QColor(0, 0, 0, 51));
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    icon->setGraphicsEffect(shadow);
    header->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new QLabel(AppCopy::text("shell.permissions.welcome"));
    ui::styleText(title, look::TextStyle::largeTitle, ui::Tone::primary, QFont::DemiBold);
    header->addWidget(title, 0, Qt::AlignHCenter);
    auto* detail = new QLabel(AppCopy::text("shell.permissions.welcomeDetail"));
    ui::styleText(detail, look::TextStyle::title3, ui::Tone::secondary);
    detail->setAlignment(Qt::AlignHCenter);
    detail->setWordWrap(true);
    // Wrapping texts take the whole width, their lines centred: a layout measures a wrapping text at its own
    // width, and one placed narrower wraps into more lines than it was given the height for.
    header->addWidget(detail);
    layout->addLayout(header);

    // The cards are as wide as the window allows up to their widest, centred between two stretches: a row lays
    // them out at the width it measures them at, so their wrapping texts get the height of their lines.
    auto* cardsHost = new QWidget;
    cardsHost->setMaximumWidth(460);
    cards_ = new QVBoxLayout(cardsHost);
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(12);
    auto* cardsRow = new QHBoxLayout;
    cardsRow->addStretch(1);
    cardsRow->addWidget(cardsHost, 4);
    cardsRow->addStretch(1);
    layout->addLayout(cardsRow);

    startButton_ = new QPushButton(AppCopy::text("shell.permissions.start"));
    startButton_->setObjectName(QStringLiteral("start"));
    startButton_->setFont(look::font(look::TextStyle::title3, {.weight = QFont::DemiBold}));
    startButton_->setFixedWidth(200);
    startButton_->setMinimumHeight(40);
    // Return presses Start once it is enabled.
    look::makeDefaultButton(startButton_);
    connect(startButton_, &QPushButton::clicked, this, [this] {
        if (model_.permissionsGranted()) start_();
    });
    // Start has 20 points of its own above it, on top of the stack's spacing.
    auto* startHost = new QWidget;
    auto* startLayout = new QVBoxLayout(startHost);
    startLayout->setContentsMargins(0, 20, 0, 0);
    startLayout->addWidget(startButton_);
    layout->addWidget(startHost, 0, Qt::AlignHCenter);
    relaunchNote_ = new QLabel(AppCopy::text("shell.permissions.relaunchNote"));
    relaunchNote_->setObjectName(QStringLiteral("relaunchNote"));
    ui::styleText(relaunchNote_, look::TextStyle::callout, ui::Tone::secondary);
    relaunchNote_->setWordWrap(true);
    relaunchNote_->setAlignment(Qt::AlignHCenter);
    layout->addWidget(relaunchNote_);
    layout->addStretch(1);
    scroll->setWidget(column);

    for (auto signal : {&AppModel::automationGrantedChanged, &AppModel::accessibilityGrantedChanged,
                        &AppModel::screenRecordingGrantedChanged})
        connect(&model_, signal, this, &PermissionsOnboardingView::rebuild);
    rebuild();
}

void PermissionsOnboardingView::rebuild() {
    while (auto* item = cards_->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    auto& model = model_;
    auto* workspace = model_.services().workspace.get();
    auto* permissions = model_.services().permissions.get();
    const PermissionCard cards[] = {
        {QStringLiteral("automationCard"), QStringLiteral("sparkles"),
         AppCopy::text("shell.permissions.automation.title"), AppCopy::text("shell.permissions.automation.detail"),
         model.automationGranted(), [&model] { model.requestAutomation(); }, [] {}, QLatin1Char('1')},
        {QStringLiteral("accessibilityCard"), QStringLiteral("accessibility"),
         AppCopy::text("shell.permissions.accessibility.title"),
         AppCopy::text("shell.permissions.accessibility.detail"), model.accessibilityGranted(),
         [&model, permissions] {
             permissions->accessibilityTrusted(true);
             model.refreshPermissions();
         },
         [workspace] { workspace->open(privacySettingsPane(QStringLiteral("Accessibility"))); }, QLatin1Char('2')},
        {QStringLiteral("screenRecordingCard"), QStringLiteral("record.circle"),
         AppCopy::text("shell.permissions.screenRecording.title"),
         AppCopy::text("shell.permissions.screenRecording.detail"), model.screenRecordingGranted(),
         [&model, permissions] {
             permissions->requestScreenCapture();
             model.refreshPermissions();
         },
         [workspace] { workspace->open(privacySettingsPane(QStringLiteral("ScreenCapture"))); }, QLatin1Char('3')},
    };
    for (const auto& card : cards) cards_->addWidget(makeCard(card));
    startButton_->setEnabled(model_.permissionsGranted());
    relaunchNote_->setVisible(!model_.screenRecordingGranted());
}

}  // namespace fremo::app
