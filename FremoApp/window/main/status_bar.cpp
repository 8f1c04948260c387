#include "FremoApp/window/main/status_bar.hpp"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "FremoApp/look/after_paint.hpp"
#include "FremoApp/look/plain_text.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/window/main/main_style.hpp"

namespace fremo::app {

namespace {

// The path in `room` pixels: whole, or its beginning and its own name with the middle left out.
QString elided(const QString& path, const QFontMetrics& metrics, int room) {
    if (metrics.horizontalAdvance(path) <= room) return path;
    // The file's or folder's own name whole after as much of the beginning as fits, where a few characters of it do.
    const qsizetype last = path.lastIndexOf(QLatin1Char('/'));
    if (last > 0) {
        const QString name = path.mid(last);
        const QString start =
            metrics.elidedText(path.left(last), Qt::ElideRight, room - metrics.horizontalAdvance(name));
        if (start.size() > 4 && start.endsWith(QChar(0x2026))) return start + name;
    }
    return metrics.elidedText(path, Qt::ElideMiddle, std::max(room, 0));
}

}  // namespace

PathButton::PathButton(AppModel& model, const QString& symbol, const QString& help, QWidget* parent)
    : QPushButton(parent), model_(model), help_(help) {
    setFlat(true);
    setIcon(ui::symbol(symbol));
    setToolTip(help);
    setFont(look::font(look::TextStyle::callout));
    ui::setTone(this, ui::Tone::secondary);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, &PathButton::reveal);
}

QString PathButton::abbreviated(const QString& path, const QString& home) {
    if (home.isEmpty() || home == QLatin1String("/")) return path;
    if (path == home) return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/'))) return QLatin1Char('~') + path.mid(home.size());
    return path;
}

void PathButton::setPath(const QString& path) {
    path_ = path;
    const QString shown = abbreviated(path, QDir::homePath());
    setAccessibleName(shown);
    setToolTip(path.isEmpty() ? help_ : look::plainToolTip(shown) + look::plainToolTip(help_));
    // Screen readers hear the path as the name and the help as the description, without the tooltip's markup.
    setAccessibleDescription(help_);
    updateText();
    updateGeometry();
}

QSize PathButton::sizeHint() const {
    const QString full = abbreviated(path_, QDir::homePath());
    return {fontMetrics().horizontalAdvance(full) + iconSize().width() + 16, QPushButton::sizeHint().height()};
}

int PathButton::widthShowing(const QString& shown) const {
    // Two pixels more: the advance of the parts laid out one by one may round up past that of the whole.
    return std::min(sizeHint().width(), fontMetrics().horizontalAdvance(shown) + 2 + iconSize().width() + 16);
}

int PathButton::shortWidth() const {
    const QString full = abbreviated(path_, QDir::homePath());
    return widthShowing(full.left(4) + QChar(0x2026) + full.mid(full.lastIndexOf(QLatin1Char('/'))));
}

int PathButton::leastWidth() const {
    const QString full = abbreviated(path_, QDir::homePath());
    return widthShowing(full.left(4) + QChar(0x2026) + full.right(4));
}

QSize PathButton::minimumSizeHint() const { return {iconSize().width() + 40, QPushButton::minimumSizeHint().height()}; }

void PathButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    updateText();
}

void PathButton::updateText() {
    const int room = width() - iconSize().width() - 16;
    shown_ = elided(abbreviated(path_, QDir::homePath()), fontMetrics(), room);
    // Paths come from outside: never let "&" turn into a mnemonic.
    setText(QString(shown_).replace(QLatin1Char('&'), QLatin1String("&&")));
}

void PathButton::reveal() {
    if (path_.isEmpty()) return;
    QFileInfo info(path_);
    model_.services().workspace->reveal(info.exists() || info.isSymLink() ? path_ : info.absolutePath());
}

StatusBar::StatusBar(AppModel& model, std::function<QWidget*(QWidget*)> makeProblemsList, QWidget* parent)
    : QWidget(parent), model_(model), makeProblemsList_(std::move(makeProblemsList)) {
    setObjectName(QStringLiteral("statusBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 5, 18, 5);
    layout->setSpacing(16);

    script_ = new PathButton(model_, QStringLiteral("doc.text"), AppCopy::text("browser.fremoFileHelp"));
    script_->setObjectName(QStringLiteral("scriptPath"));
    layout->addWidget(script_);

    problems_ = new QPushButton;
    problems_->setObjectName(QStringLiteral("problemsButton"));
    problems_->setFlat(true);
    problems_->setIcon(ui::symbol(QStringLiteral("exclamationmark.triangle.fill")));
    problems_->setToolTip(AppCopy::text("browser.problemsHelp"));
    problems_->setFont(look::font(look::TextStyle::callout));
    ui::setTone(problems_, ui::Tone::red);
    connect(problems_, &QPushButton::clicked, this, &StatusBar::toggleProblems);
    layout->addWidget(problems_);

    layout->addStretch(1);

    saveFolder_ = new PathButton(model_, QStringLiteral("photo.on.rectangle"), AppCopy::text("browser.saveFolderHelp"));
    saveFolder_->setObjectName(QStringLiteral("saveFolderPath"));
    layout->addWidget(saveFolder_);
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("summary"));
    ui::styleText(summary_, look::TextStyle::callout, ui::Tone::secondary);
    summary_->setToolTip(AppCopy::text("browser.summaryHelp"));
    layout->addWidget(summary_);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(14);
    layout->addWidget(divider);

    runLogToggle_ = new QPushButton;
    runLogToggle_->setObjectName(QStringLiteral("runLogToggle"));
    runLogToggle_->setFlat(true);
    runLogToggle_->setFont(look::font(look::TextStyle::callout));
    connect(runLogToggle_, &QPushButton::clicked, this, [this] { model_.setShowRunLog(!model_.showRunLog()); });
    layout->addWidget(runLogToggle_);

    for (auto signal : {&AppModel::fileURLChanged, &AppModel::saveFolderChanged, &AppModel::galleryChanged,
                        &AppModel::showRunLogChanged, &AppModel::unseenFailuresChanged, &AppModel::runLogChanged,
                        &AppModel::diagnosticsChanged, &AppModel::shotNamesChanged, &AppModel::fingerprintsChanged,
                        &AppModel::failuresChanged, &AppModel::picturesKnownChanged})
        connect(&model_, signal, this, &StatusBar::refresh);
    // The shots an edit changed are counted in the whole script: the key is drawn first.
    auto* afterEdit = new look::AfterPaint([this] { refresh(); }, this);
    connect(&model_, &AppModel::textChanged, afterEdit, &look::AfterPaint::request);
    refresh();
}

std::pair<int, int> sharedRoom(int room, int first, int second, int firstShort, int secondLeast) {
    room = std::max(room, 0);
    if (first + second <= room) return {first, second};
    int firstShare = std::max({room * 3 / 5, room - second, firstShort});
    firstShare = std::clamp(std::min(firstShare, room - std::min(second, secondLeast)), 0, first);
    return {firstShare, std::min(second, room - firstShare)};
}

void StatusBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sharePathRoom();
}

void StatusBar::sharePathRoom() {
    auto* row = static_cast<QHBoxLayout*>(layout());
    const QMargins margins = row->contentsMargins();
    int room = width() - margins.left() - margins.right();
    int items = 0;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* item = row->itemAt(i);
        if (item->isEmpty()) continue;
        ++items;
        if (item->widget() != script_ && item->widget() != saveFolder_) room -= item->sizeHint().width();
    }
    room -= row->spacing() * std::max(items - 1, 0);
    const bool folderShown = saveFolder_->isVisibleTo(this);
    const auto [script, folder] =
        sharedRoom(room, script_->sizeHint().width(), folderShown ? saveFolder_->sizeHint().width() : 0,
                   script_->shortWidth(), folderShown ? saveFolder_->leastWidth() : 0);
    script_->setMaximumWidth(std::max(script, script_->minimumSizeHint().width()));
    saveFolder_->setMaximumWidth(std::max(folder, saveFolder_->minimumSizeHint().width()));
}

int StatusBar::unseenFailures() const { return model_.unseenFailures() ? model_.failureCount() : 0; }

QString StatusBar::summary() const {
    const QString pictures = AppCopy::Browser::pictureCount(static_cast<qint64>(model_.gallery().pictures.size()));
    const qint64 stale = model_.statusCounts().stale;
    return stale > 0 ? AppCopy::Browser::summaryJoin(pictures, AppCopy::Browser::shotsChanged(stale)) : pictures;
}

void StatusBar::refresh() {
    script_->setPath(model_.fileURL().toLocalFile());

    const auto problemCount = static_cast<qint64>(model_.diagnostics().size());
    problems_->setVisible(problemCount > 0);
    problems_->setText(AppCopy::Browser::problemCount(problemCount));
    if (problemCount == 0 && problemsPopover_) problemsPopover_->hide();

    const bool hasSaveFolder = !model_.saveFolder().isEmpty();
    saveFolder_->setVisible(hasSaveFolder);
    if (hasSaveFolder) saveFolder_->setPath(model_.saveFolder().toLocalFile());
    const bool showSummary = hasSaveFolder && model_.picturesKnown() && !model_.gallery().pictures.empty();
    summary_->setVisible(showSummary);
    if (showSummary) summary_->setText(summary());

    const int unseen = unseenFailures();
    runLogToggle_->setText(unseen != 0 ? AppCopy::Browser::runLogFailed(unseen) : AppCopy::text("browser.runLog"));
    runLogToggle_->setIcon(ui::symbol(model_.showRunLog() ? QStringLiteral("list.bullet.rectangle.fill")
                                                          : QStringLiteral("list.bullet.rectangle")));
    ui::setTone(runLogToggle_, unseen != 0 ? ui::Tone::red : ui::Tone::secondary);
    runLogToggle_->setToolTip(AppCopy::text(model_.showRunLog() ? "browser.hideRunLog" : "browser.showRunLog"));
    sharePathRoom();
}

void StatusBar::toggleProblems() {
    if (problemsPopover_ && problemsPopover_->isVisible()) {
        problemsPopover_->hide();
        return;
    }
    if (!problemsPopover_) {
        problemsPopover_ = new QFrame(this, Qt::Popup);
        problemsPopover_->setObjectName(QStringLiteral("problemsPopover"));
        auto* layout = new QVBoxLayout(problemsPopover_);
        layout->setContentsMargins(0, 0, 0, 0);
        if (makeProblemsList_) layout->addWidget(makeProblemsList_(problemsPopover_));
    }
    problemsPopover_->adjustSize();
    // The popover opens above the button: the bar sits at the window's bottom edge.
    const QPoint topLeft = problems_->mapToGlobal(QPoint(0, 0));
    problemsPopover_->move(topLeft.x(), topLeft.y() - problemsPopover_->height());
    problemsPopover_->show();
}

}  // namespace fremo::app
