#include "FremoApp/window/main/run_controls.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/window/main/main_style.hpp"

namespace fremo::app {

namespace {

const QString doNotDisturbOnName = QStringLiteral("Fremo Do Not Disturb On");
const QString doNotDisturbOffName = QStringLiteral("Fremo Do Not Disturb Off");

QLabel* sectionHeading(const char* key) {
    auto* label = new QLabel(AppCopy::text(key).toUpper());
    ui::styleText(label, look::TextStyle::caption, ui::Tone::secondary, QFont::DemiBold);
    return label;
}

// One option row: a switch with a title and a wrapping detail.
QCheckBox* optionRow(QVBoxLayout* into, const QString& title, const QString& detail, const QString& name) {
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* titleLabel = new QLabel(title);
    ui::styleText(titleLabel, look::TextStyle::headline);
    auto* detailLabel = new QLabel(detail);
    ui::styleText(detailLabel, look::TextStyle::callout, ui::Tone::secondary);
    detailLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(detailLabel);
    row->addLayout(texts, 1);
    auto* box = new QCheckBox;
    box->setObjectName(name);
    box->setAccessibleName(title);
    row->addWidget(box, 0, Qt::AlignTop);
    into->addLayout(row);
    return box;
}

}  // namespace

RunOptionsView::RunOptionsView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("runOptions"));
    setFixedWidth(340);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);

    auto* appliesTo = new QLabel(AppCopy::text("browser.appliesTo"));
    ui::styleText(appliesTo, look::TextStyle::callout, ui::Tone::secondary);
    appliesTo->setWordWrap(true);
    layout->addWidget(appliesTo);
    layout->addWidget(sectionHeading("browser.capture"));

    auto* appearance = new QVBoxLayout;
    appearance->setSpacing(6);
    auto* appearanceTitle = new QLabel(AppCopy::text("browser.appearancesToShoot"));
    ui::styleText(appearanceTitle, look::TextStyle::headline);
    auto* skipOne = new QLabel(AppCopy::text("browser.skipOne"));
    ui::styleText(skipOne, look::TextStyle::callout, ui::Tone::secondary);
    skipOne->setWordWrap(true);
    appearance->addWidget(appearanceTitle);
    appearance->addWidget(skipOne);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    auto* group = new QButtonGroup(this);
    const std::pair<const char*, std::optional<Appearance>> choices[] = {
        {"browser.asTheFileSays", std::nullopt},
        {"browser.lightOnly", Appearance::light},
        {"browser.darkOnly", Appearance::dark},
    };
    for (const auto& [key, value] : choices) {
        auto* segment = new QPushButton(AppCopy::text(key));
        segment->setObjectName(QString::fromLatin1(key));
        segment->setCheckable(true);
        group->addButton(segment);
        segments->addWidget(segment);
        appearanceSegments_.append(segment);
        const auto chosen = value;
        connect(segment, &QPushButton::clicked, this, [this, chosen] { model_.setRunAppearance(chosen); });
    }
    appearance->addLayout(segments);
    layout->addLayout(appearance);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    layout->addWidget(sectionHeading("browser.whileRunning"));
    switchMac_ = optionRow(layout, AppCopy::text("browser.switchMacAppearanceOption"),
                           AppCopy::text("browser.switchMacAppearanceDetail"), QStringLiteral("switchMacAppearance"));
    doNotDisturb_ = optionRow(
        layout, AppCopy::text("browser.doNotDisturb"),
        AppCopy::Browser::doNotDisturbDetail(AppCopy::DoNotDisturb::setUp(doNotDisturbOnName, doNotDisturbOffName)),
        QStringLiteral("doNotDisturb"));
    connect(switchMac_, &QCheckBox::toggled, this, [this](bool on) { model_.setSwitchMacAppearance(on); });
    connect(doNotDisturb_, &QCheckBox::toggled, this, [this](bool on) { model_.setDoNotDisturb(on); });

    for (auto signal : {&AppModel::runAppearanceChanged, &AppModel::switchMacAppearanceChanged,
                        &AppModel::doNotDisturbChanged, &AppModel::isRunningChanged})
        connect(&model_, signal, this, &RunOptionsView::refresh);
    refresh();
}

void RunOptionsView::refresh() {
    const auto& appearance = model_.runAppearance();
    const int chosen = !appearance ? 0 : (*appearance == Appearance::light ? 1 : 2);
    for (int i = 0; i < appearanceSegments_.size(); ++i) appearanceSegments_[i]->setChecked(i == chosen);
    const QSignalBlocker blockMac(switchMac_), blockDnd(doNotDisturb_);
    switchMac_->setChecked(model_.switchMacAppearance());
    doNotDisturb_->setChecked(model_.doNotDisturb());
    setEnabled(!model_.isRunning());
}

RunControls::RunControls(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("runControls"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    run_ = new QPushButton(ui::symbol(QStringLiteral("play.fill")), QString());
    run_->setObjectName(QStringLiteral("runButton"));
    connect(run_, &QPushButton::clicked, this, [this] { model_.run(shot()); });
    layout->addWidget(run_);

    settings_ = new QPushButton;
    settings_->setObjectName(QStringLiteral("runSettingsButton"));
    settings_->setToolTip(AppCopy::text("browser.runSettingsHelp"));
    settings_->setAccessibleName(AppCopy::text("browser.runSettings"));
    settings_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Comma));
    connect(settings_, &QPushButton::clicked, this, &RunControls::toggleOptions);
    layout->addWidget(settings_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    for (auto signal : {&AppModel::modeChanged, &AppModel::selectionChanged, &AppModel::diagnosticsChanged,
                        &AppModel::isRunningChanged, &AppModel::runAppearanceChanged,
                        &AppModel::switchMacAppearanceChanged, &AppModel::doNotDisturbChanged})
        connect(&model_, signal, this, &RunControls::refresh);
    refresh();
}

std::optional<QString> RunControls::shot() const {
    if (model_.mode() == EditorMode::gallery) return std::nullopt;
    return model_.selection().shotName;
}

int RunControls::overrides() const {
    return (model_.runAppearance() ? 1 : 0) + (model_.switchMacAppearance() ? 1 : 0) + (model_.doNotDisturb() ? 1 : 0);
}

bool RunControls::showingOptions() const { return popover_ && popover_->isVisible(); }

void RunControls::refresh() {
    const auto shotName = shot();
    run_->setText(AppCopy::text(shotName ? "browser.runShot" : "browser.runAll"));
    // A button's new text replaces its shortcut with the text's mnemonic (none here): Ctrl+R is set again.
    run_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    const bool hasProblems = !model_.diagnostics().empty();
    run_->setToolTip(AppCopy::text(hasProblems ? "browser.fixProblemsFirst"
                                               : (shotName ? "browser.runShotHelp" : "browser.runAllHelp")));
    run_->setEnabled(!model_.isRunning() && !hasProblems);

    // The gear, then one dot for each option that differs from its default.
    const int dots = overrides();
    const int gear = 16, dot = 5, gap = 3;
    QPixmap label((gear + dots * (dot + gap)) * 2, gear * 2);
    label.setDevicePixelRatio(2);
    label.fill(Qt::transparent);
    {
        QPainter painter(&label);
        painter.drawPixmap(0, 0, ui::symbolPixmap(QStringLiteral("gearshape"), gear, ui::Tone::primary));
        for (int i = 0; i < dots; ++i)
            painter.drawPixmap(gear + gap + i * (dot + gap), (gear - dot) / 2, ui::dot(ui::Tone::accent, dot));
    }
    settings_->setIcon(QIcon(label));
    settings_->setIconSize(QSize(gear + dots * (dot + gap), gear));
    settings_->setProperty("dots", dots);
}

void RunControls::toggleOptions() {
    if (showingOptions()) {
        popover_->hide();
        return;
    }
    // The content is made anew each time the popover opens.
    delete popover_;
    popover_ = new QFrame(this, Qt::Popup);
    popover_->setObjectName(QStringLiteral("runOptionsPopover"));
    auto* layout = new QVBoxLayout(popover_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new RunOptionsView(model_, popover_));
    popover_->adjustSize();
    popover_->move(settings_->mapToGlobal(QPoint(0, settings_->height())));
    popover_->show();
}

}  // namespace fremo::app
