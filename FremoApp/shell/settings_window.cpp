#include "FremoApp/shell/settings_window.hpp"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/symbols.hpp"
#include "FremoApp/look/typography.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/emergency_break.hpp"
#include "FremoApp/shell/shortcut_recorder.hpp"
#include "FremoApp/shell/texts.hpp"

namespace fremo::shell {

using look::TextStyle;

QString settingsTabLabel(SettingsTab) { return text("shell.settings.tab.general"); }

QRect fittedFrame(const QRect& frame, QSize page, int chrome, const std::optional<QRect>& visible) {
    if (page.width() <= 0 || page.height() <= 0) return frame;
    int contentHeight = page.height();
    if (visible) {
        const int available = visible->height() - chrome;
        if (available > 0 && contentHeight > available) contentHeight = available;
    }
    const QSize size(page.width(), contentHeight + chrome);
    int top = frame.top();
    if (visible) {
        if (top < visible->top()) top = visible->top();
        // The bottom never below the visible area: move up as far as needed (but the top stays visible).
        const int bottom = top + size.height();
        const int visibleBottom = visible->top() + visible->height();
        if (bottom > visibleBottom) top = std::max(visible->top(), visibleBottom - size.height());
    }
    return QRect(QPoint(frame.left(), top), size);
}

namespace {

class SectionBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, look::withOpacity(look::Palette::current().quaternaryFill, 0.4));
    }
};

QLabel* secondaryLabel(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(look::font(style));
    look::setTextColour(label, look::Palette::current().secondaryLabel);
    return label;
}

}  // namespace

SettingsSection::SettingsSection(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!title.isEmpty()) {
        auto* heading = secondaryLabel(title, TextStyle::subheadline, this);
        heading->setContentsMargins(4, 0, 0, 0);
        layout->addWidget(heading);
    }
    box_ = new SectionBox(this);
    auto* inner = new QVBoxLayout(box_);
    inner->setContentsMargins(14, 14, 14, 14);
    inner->setSpacing(10);
    layout->addWidget(box_);
}

QLabel* settingDetail(const QString& text, QWidget* parent) {
    auto* label = secondaryLabel(text, TextStyle::callout, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    return label;
}

GeneralSettingsView::GeneralSettingsView(app::AppModel& model, app::EmergencyBreak& emergencyBreak, QWidget* parent)
    : QWidget(parent), model_(model), emergencyBreak_(emergencyBreak) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(20, 20, 20, 20);
    page->setSpacing(18);

    auto* breakSection = new SettingsSection(text("shell.settings.emergencyBreak.title"), this);
    auto* breakBox = static_cast<QVBoxLayout*>(breakSection->box()->layout());
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    recorder_ = new ShortcutRecorder([this] { return emergencyBreak_.shortcut(); },
                                     [this](const KeyCombination& c) { emergencyBreak_.setShortcut(c); });
    restore_ = new QPushButton(text("shell.settings.emergencyBreak.restoreDefault"));
    connect(restore_, &QPushButton::clicked, this,
            [this] { emergencyBreak_.setShortcut(KeyCombination{}); });
    row->addWidget(recorder_);
    row->addWidget(restore_);
    row->addStretch(1);
    breakBox->addLayout(row);
    problem_ = new QLabel;
    problem_->setTextFormat(Qt::PlainText);
    problem_->setFont(look::font(TextStyle::callout));
    problem_->setWordWrap(true);
    look::setTextColour(problem_, look::Palette::current().red);
    breakBox->addWidget(problem_);
    breakBox->addWidget(settingDetail(text("shell.settings.emergencyBreak.detail")));
    page->addWidget(breakSection);

    auto* safetySection = new SettingsSection(text("shell.settings.safety.title"), this);
    auto* safetyBox = static_cast<QVBoxLayout*>(safetySection->box()->layout());
    disableWarnings_ = new QCheckBox(text("shell.settings.safety.disableWarnings"));
    safetyBox->addWidget(disableWarnings_);
    safetyBox->addWidget(settingDetail(text("shell.settings.safety.disableWarningsDetail")));
    page->addWidget(safetySection);
    page->addStretch(0);

    connect(disableWarnings_, &QCheckBox::toggled, this,
            [this](bool on) { model_.setDisableEscapingPathWarnings(on); });
    connect(&model_, &app::AppModel::disableEscapingPathWarningsChanged, this, &GeneralSettingsView::update);
    connect(&emergencyBreak_, &app::EmergencyBreak::shortcutChanged, this, &GeneralSettingsView::update);
    connect(&emergencyBreak_, &app::EmergencyBreak::problemChanged, this, &GeneralSettingsView::update);
    setFixedWidth(480);
    update();
}

void GeneralSettingsView::update() {
    recorder_->refresh();
    restore_->setEnabled(!(emergencyBreak_.shortcut() == KeyCombination{}));
    const QString problem = emergencyBreak_.problem().value_or(QString());
    problem_->setText(problem);
    problem_->setVisible(!problem.isEmpty());
    const QSignalBlocker block(disableWarnings_);
    disableWarnings_->setChecked(model_.disableEscapingPathWarnings());
}

SettingsWindow::SettingsWindow(app::AppModel& model, app::EmergencyBreak& emergencyBreak) : QWidget(nullptr) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(settingsTabLabel(SettingsTab::general));
    resize(480, 300);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setMovable(false);
    generalButton_ = new QToolButton(bar);
    generalButton_->setText(settingsTabLabel(SettingsTab::general));
    generalButton_->setIcon(look::Symbols::icon(QStringLiteral("gearshape")));
    generalButton_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    generalButton_->setCheckable(true);
    generalButton_->setChecked(true);
    generalButton_->setAutoExclusive(true);
    connect(generalButton_, &QToolButton::clicked, this, [this] { didSelect(0); });
    bar->addWidget(generalButton_);
    layout->addWidget(bar);

    pages_ = new QStackedWidget(this);
    general_ = new GeneralSettingsView(model, emergencyBreak);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(general_);
    generalPage_ = scroll;
    pages_->addWidget(scroll);
    layout->addWidget(pages_, 1);
}

QSize SettingsWindow::pageSize() const {
    general_->adjustSize();
    return QSize(480, general_->heightForWidth(480) > 0 ? general_->heightForWidth(480) : general_->sizeHint().height());
}

void SettingsWindow::select(SettingsTab tab) {
    if (tab == selected_ && pages_->currentIndex() == static_cast<int>(tab)) {
        fitWindow();
        return;
    }
    didSelect(static_cast<int>(tab));
}

void SettingsWindow::didSelect(int index) {
    if (index != static_cast<int>(SettingsTab::general)) return;
    selected_ = static_cast<SettingsTab>(index);
    pages_->setCurrentIndex(index);
    setWindowTitle(settingsTabLabel(selected_));
    fitWindow();
}

void SettingsWindow::fitWindow() {
    const QSize page = pageSize();
    const int chrome = (frameGeometry().height() - height()) + (height() - pages_->height());
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    std::optional<QRect> visible;
    if (screen) visible = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const QRect fitted = fittedFrame(frame, page, chrome, visible);
    const int frameExtra = frameGeometry().height() - height();
    resize(fitted.width(), fitted.height() - frameExtra);
    move(fitted.topLeft());
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitWindow();
}

}  // namespace fremo::shell
