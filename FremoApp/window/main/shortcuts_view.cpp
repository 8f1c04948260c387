#include "FremoApp/window/main/shortcuts_view.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "FremoApp/look/palette.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/key_names.hpp"
#include "FremoApp/window/main/main_style.hpp"

namespace fremo::app {

namespace {

class KeyCap final : public QLabel {
public:
    explicit KeyCap(const QString& keys) : QLabel(ShortcutsView::shownCap(keys)) {
        setObjectName(QStringLiteral("keyCap"));
        setTextFormat(Qt::PlainText);
        setProperty("keys", keys);
        setFont(look::font(look::TextStyle::callout, {.weight = QFont::Medium}));
        setContentsMargins(6, 2, 6, 2);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const auto palette = look::Palette::current();
            QPainterPath cap;
            cap.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
            painter.fillPath(cap, look::withOpacity(palette.quaternaryFill, 0.6));
            painter.setPen(QPen(palette.separator, 1));
            painter.drawPath(cap);
        }
        QLabel::paintEvent(event);
    }
};

QWidget* column(const std::vector<ShortcutGroup>& groups) {
    auto* host = new QWidget;
    host->setFixedWidth(320);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    for (const auto& group : groups) {
        auto* block = new QVBoxLayout;
        block->setSpacing(6);
        auto* title = new QLabel(group.title.toUpper());
        title->setObjectName(QStringLiteral("groupTitle"));
        ui::styleText(title, look::TextStyle::caption, ui::Tone::secondary, QFont::DemiBold);
        block->addWidget(title);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(6);
        int row = 0;
        for (const auto& shortcut : group.rows) {
            auto* caps = new QHBoxLayout;
            caps->setSpacing(4);
            caps->addStretch(1);
            for (const auto& key : shortcut.keys) caps->addWidget(new KeyCap(key));
            grid->addLayout(caps, row, 0, Qt::AlignRight);
            auto* label = new QLabel(shortcut.label);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            grid->addWidget(label, row, 1);
            ++row;
        }
        grid->setColumnStretch(1, 1);
        block->addLayout(grid);
        layout->addLayout(block);
    }
    layout->addStretch(1);
    return host;
}

}  // namespace

QString ShortcutsView::shownCap(const QString& cap) { return desktopKeyNames(cap); }

std::vector<ShortcutGroup> ShortcutsView::groups(const QString& emergencyBreak) {
    auto t = [](const char* key) { return AppCopy::text(key); };
    return {
        {t("shell.shortcuts.file"),
         {{{QStringLiteral("⌘N")}, t("shell.shortcuts.newFile")},
          {{QStringLiteral("⌘O")}, t("shell.shortcuts.open")},
          {{QStringLiteral("⌘W")}, t("shell.shortcuts.close")},
          {{QStringLiteral("⌘Z"), QStringLiteral("⇧⌘Z")}, t("shell.shortcuts.undoRedo")},
          {{QStringLiteral("⌘,")}, t("shell.shortcuts.settings")}}},
        {t("shell.shortcuts.view"),
         {{{QStringLiteral("⌘1"), QStringLiteral("⌘2"), QStringLiteral("⌘3")}, t("shell.shortcuts.modes")},
          {{QStringLiteral("⌃⌘S")}, t("shell.shortcuts.sidebar")},
          {{QStringLiteral("⌃⌘P")}, t("shell.shortcuts.preview")},
          {{QStringLiteral("⌘]"), QStringLiteral("⌘[")}, t("shell.shortcuts.lightDark")},
          {{QStringLiteral("⌘/")}, t("shell.shortcuts.reference")},
          {{QStringLiteral("?")}, t("shell.shortcuts.thisList")}}},
        {t("shell.shortcuts.run"),
         {{{QStringLiteral("⌘R")}, t("shell.shortcuts.run.run")},
          {{QStringLiteral("⌘.")}, t("shell.shortcuts.stop")},
          {{emergencyBreak}, t("shell.shortcuts.stopAnywhere")},
          {{QStringLiteral("⌥⌘,")}, t("shell.shortcuts.runSettings")}}},
        {t("shell.shortcuts.shots"),
         {{{QStringLiteral("⇧⌘N")}, t("shell.shortcuts.newShot")},
          {{QStringLiteral("⌘⌫")}, t("shell.shortcuts.deleteShot")},
          {{QStringLiteral("⌥⌘S")}, t("shell.shortcuts.markAllUpToDate")}}},
        {t("shell.shortcuts.gallery"),
         {{{QStringLiteral("← → ↑ ↓")}, t("shell.shortcuts.move")},
          {{QStringLiteral("↩")}, t("shell.shortcuts.openPicture")},
          {{t("shell.shortcuts.keySpace")}, t("shell.shortcuts.quickLook")},
          {{QStringLiteral("⌘⌫")}, t("shell.shortcuts.trash")},
          {{QStringLiteral("⌘+"), QStringLiteral("⌘−"), QStringLiteral("⌘0")}, t("shell.shortcuts.size")}}},
        {t("shell.shortcuts.viewer"),
         {{{QStringLiteral("←"), QStringLiteral("→")}, t("shell.shortcuts.step")},
          {{QStringLiteral("⌃⌘F")}, t("shell.shortcuts.fullScreen")},
          {{QStringLiteral("⎋")}, t("shell.shortcuts.closeViewer")}}},
    };
}

ShortcutsView::ShortcutsView(std::function<QString()> emergencyBreak, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("shortcutsSheet"));
    setWindowTitle(AppCopy::text("shell.menu.keyboardShortcuts"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* title = new QLabel(AppCopy::text("shell.menu.keyboardShortcuts"));
    ui::styleText(title, look::TextStyle::title2, ui::Tone::primary, QFont::DemiBold);
    layout->addWidget(title);

    auto all = groups(emergencyBreak ? emergencyBreak() : QString());
    const auto split = std::min<size_t>(3, all.size());
    auto* columns = new QHBoxLayout;
    columns->setSpacing(32);
    columns->addWidget(column({all.begin(), all.begin() + static_cast<long>(split)}), 0, Qt::AlignTop);
    columns->addWidget(column({all.begin() + static_cast<long>(split), all.end()}), 0, Qt::AlignTop);
    layout->addLayout(columns);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* done = new QPushButton(AppCopy::text("shell.shortcuts.done"));
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(done);
    layout->addLayout(buttons);
}

}  // namespace fremo::app
