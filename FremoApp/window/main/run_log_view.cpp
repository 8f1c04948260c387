#include "FremoApp/window/main/run_log_view.hpp"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/plain_text.hpp"
#include "FremoApp/window/main/main_style.hpp"
#include "FremoApp/model/app_copy.hpp"

namespace fremo::app {

RunLogView::LineKind RunLogView::kindOf(const QString& line) {
    if (line.contains(QLatin1String("failed:"))) return LineKind::failure;
    if (line.contains(QLatin1String(": saved "))) return LineKind::pictureWritten;
    return LineKind::plain;
}

QString RunLogView::joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }

RunLogView::RunLogView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("runLog"));
    setMaximumHeight(200);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 6, 8, 0);
    auto* title = new QLabel(AppCopy::text("browser.runLog"));
    ui::styleText(title, look::TextStyle::caption, ui::Tone::secondary);
    header->addWidget(title);
    header->addStretch(1);
    statusDot_ = new QLabel;
    statusDot_->setObjectName(QStringLiteral("runStatusDot"));
    statusDot_->setFixedSize(7, 7);
    statusText_ = new QLabel;
    ui::styleText(statusText_, look::TextStyle::caption, ui::Tone::secondary);
    auto* status = new QHBoxLayout;
    status->setSpacing(5);
    status->addWidget(statusDot_);
    status->addWidget(statusText_);
    header->addLayout(status);
    copyButton_ = new QPushButton(ui::symbol(QStringLiteral("doc.on.doc")), AppCopy::text("browser.copyLog"));
    copyButton_->setObjectName(QStringLiteral("copyLog"));
    copyButton_->setFont(look::font(look::TextStyle::callout));
    connect(copyButton_, &QPushButton::clicked, this, &RunLogView::copyLog);
    header->addWidget(copyButton_);
    layout->addLayout(header);

    scroll_ = new QScrollArea;
    scroll_->setAccessibleName(AppCopy::text("browser.runLog"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rowsHost_ = new QWidget;
    rows_ = new QVBoxLayout(rowsHost_);
    rows_->setContentsMargins(8, 8, 8, 8);
    rows_->setSpacing(2);
    placeholder_ = new QLabel(AppCopy::text("browser.runLogEmpty"));
    ui::styleText(placeholder_, look::TextStyle::caption, ui::Tone::secondary);
    rows_->addWidget(placeholder_);
    rows_->addStretch(1);
    scroll_->setWidget(rowsHost_);
    layout->addWidget(scroll_, 1);
    // New rows are laid out after they are added, and the scroll range grows only then: a log that shows its end
    // moves to the new end whenever the range grows, so that the newest line is never left half below the edge.
    auto* bar = scroll_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { followsEnd_ = value >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (followsEnd_) bar->setValue(maximum);
    });

    setRunning(false);
    setLines({});
    // The dot's colour is the appearance's own: drawn again when the appearance changes.
    look::onAppearanceChange(this, [this] { setRunning(running_); });
}

void RunLogView::setRunning(bool running) {
    running_ = running;
    statusDot_->setPixmap(ui::dot(running ? ui::Tone::orange : ui::Tone::green, 7));
    statusText_->setText(AppCopy::text(running ? "browser.running" : "browser.ready"));
}

void RunLogView::setLines(const QStringList& lines) {
    const qsizetype oldCount = lines_.size();
    // Rows already shown for an unchanged prefix stay; a log that was cleared or rewritten is drawn anew.
    int keep = 0;
    while (keep < oldCount && keep < lines.size() && lines_[keep] == lines[keep]) ++keep;
    lines_ = lines;
    rebuildRows(keep);
    placeholder_->setVisible(lines_.isEmpty());
    copyButton_->setEnabled(!lines_.isEmpty());
    if (lines_.size() != oldCount && !lines_.isEmpty()) {
        // The newest line goes to the bottom edge, now and once the new rows are laid out.
        followsEnd_ = true;
        scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->maximum());
    }
}

void RunLogView::rebuildRows(int from) {
    // The layout holds: placeholder, one row per line, the stretch.
    while (rows_->count() - 2 > from) {
        auto* item = rows_->takeAt(1 + from);
        if (auto* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    for (qsizetype i = from; i < lines_.size(); ++i) {
        const QString& line = lines_[i];
        const auto kind = kindOf(line);
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("runLogRow"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto* icon = new QLabel;
        icon->setObjectName(QStringLiteral("runLogIcon"));
        const int iconSize = look::pixelSize(look::TextStyle::caption2);
        icon->setFixedSize(iconSize, iconSize);
        if (kind == LineKind::failure)
            ui::setSymbol(icon, QStringLiteral("xmark.circle.fill"), iconSize, ui::Tone::red);
        else if (kind == LineKind::pictureWritten)
            ui::setSymbol(icon, QStringLiteral("checkmark.circle.fill"), iconSize, ui::Tone::green);
        // A plain line keeps the empty slot so every text starts at the same place.
        h->addWidget(icon, 0, Qt::AlignTop);
        // One row per line, whatever the line holds; the copy button still copies it whole.
        auto* text = new QLabel(look::plainLine(line, longestShownLine, Qt::ElideRight));
        text->setObjectName(QStringLiteral("runLogLine"));
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setFont(look::font(look::TextStyle::caption, {.weight = std::nullopt, .monospaced = true}));
        ui::setTone(text, kind == LineKind::failure ? ui::Tone::red : ui::Tone::primary);
        text->setProperty("lineKind", static_cast<int>(kind));
        h->addWidget(text, 1);
        rows_->insertWidget(static_cast<int>(1 + i), row);
    }
}

void RunLogView::copyLog() {
    auto* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(joined(lines_));
}

}  // namespace fremo::app
