#include "FremoApp/window/main/welcome_view.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/card_shape.hpp"
#include "FremoApp/look/default_button.hpp"
#include "FremoApp/look/elided_label.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/plain_text.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/window/main/commands.hpp"
#include "FremoApp/window/main/main_style.hpp"

namespace fremo::app {

// --- Copy agent instructions -------------------------------------------------------------------------------------

CopyAgentInstructionsButton::CopyAgentInstructionsButton(CommandSender& commands, QWidget* parent)
    : QPushButton(parent), commands_(commands) {
    setObjectName(QStringLiteral("copyAgentInstructionsButton"));
    setFlat(true);
    setToolTip(AppCopy::text("browser.agentInstructionsHelp"));
    setCopied(false);
    connect(this, &QPushButton::clicked, this, [this] {
        commands_.send(Command::copyAgentInstructions);
        setCopied(true);
        // Each press has its own reset; the label returns two seconds after the first of several presses.
        QTimer::singleShot(resetMilliseconds, this, [this] { setCopied(false); });
    });
}

void CopyAgentInstructionsButton::setCopied(bool copied) {
    copied_ = copied;
    setText(AppCopy::text(copied ? "browser.copied" : "browser.agentInstructions"));
    setIcon(ui::symbol(copied ? QStringLiteral("checkmark") : QStringLiteral("sparkles")));
}

// --- Recent files ------------------------------------------------------------------------------------------------

RecentFileCard::RecentFileCard(const QUrl& url, std::function<void()> remove, std::function<void()> open,
                               std::function<void()> reveal, QWidget* parent)
    : QWidget(parent), url_(url), remove_(std::move(remove)), open_(std::move(open)), reveal_(std::move(reveal)) {
    setObjectName(QStringLiteral("recentFileCard"));
    setCursor(Qt::PointingHandCursor);
    const QString path = url.toLocalFile();
    // Taken from the address, as text: QFileInfo gives up on paths longer than the system's limit.
    const QString folderName = look::plainLine(url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash).fileName(),
                                               longestName);
    const QString fileName = look::plainLine(url.fileName(), longestName);
    // A file name may hold anything but a slash: markup, control characters, thousands of characters.
    look::setPlainToolTip(*this, path);
    setAccessibleName(fileName);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(12);
    auto* icon = new QLabel;
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    ui::setSymbol(icon, QStringLiteral("doc.text"), look::pixelSize(look::TextStyle::title3) + 4, ui::Tone::blue);
    icon->setStyleSheet(QStringLiteral("background: rgba(10, 132, 255, 31); border-radius: 8px;"));
    layout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Both lines are cut in the middle to the room the card has, so they keep their beginning and end and the
    // card stays within its column with its remove button.
    auto* folder = new look::ElidedLabel(folderName, Qt::ElideMiddle);
    folder->setObjectName(QStringLiteral("recentFolder"));
    folder->setFont(look::font(look::TextStyle::headline));
    auto* file = new look::ElidedLabel(fileName, Qt::ElideMiddle);
    file->setObjectName(QStringLiteral("recentFile"));
    file->setFont(look::font(look::TextStyle::callout));
    ui::setTone(file, ui::Tone::secondary);
    for (auto* line : {folder, file}) line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(folder);
    texts->addWidget(file);
    layout->addLayout(texts, 1);
    // The texts' column takes the rest of the card, its lines drawn from the leading edge; the space of at least
    // 28 after it keeps them clear of the remove button, which lies over the card's trailing edge.
    layout->addSpacing(28);

    removeButton_ = new QToolButton(this);
    removeButton_->setObjectName(QStringLiteral("removeFromRecent"));
    removeButton_->setAutoRaise(true);
    removeButton_->setIcon(ui::symbol(QStringLiteral("xmark")));
    removeButton_->setToolTip(AppCopy::text("browser.removeFromRecent"));
    removeButton_->setAccessibleName(AppCopy::text("browser.removeFromRecent"));
    connect(removeButton_, &QToolButton::clicked, this, [this] { remove_(); });
}

void RecentFileCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Over the card, 14 from its trailing edge, centred in its height.
    const QSize button = removeButton_->sizeHint();
    removeButton_->setGeometry(width() - 14 - button.width(), (height() - button.height()) / 2, button.width(),
                               button.height());
}

void RecentFileCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // The card may be gone once the script is open; nothing after this call touches it.
        auto open = open_;
        open();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void RecentFileCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto palette = look::Palette::current();
    const look::CardShape shape;
    shape.fill(painter, QRectF(rect()), palette.controlBackground);
    shape.strokeBorder(painter, QRectF(rect()), palette.separator, 1);
}

QMenu* RecentFileCard::contextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    auto* remove = menu->addAction(AppCopy::text("browser.removeFromRecent"));
    remove->setObjectName(QStringLiteral("browser.removeFromRecent"));
    auto* reveal = menu->addAction(AppCopy::text("browser.showInFinder"));
    reveal->setObjectName(QStringLiteral("browser.showInFinder"));
    // The card may be gone once its script is forgotten: the actions hold their own copies.
    connect(remove, &QAction::triggered, menu, [remover = remove_] { remover(); });
    connect(reveal, &QAction::triggered, menu, [revealer = reveal_] { revealer(); });
    return menu;
}

void RecentFileCard::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = contextMenu(nullptr);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

RecentColumn::RecentColumn(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("recentColumn"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 4, 0);
    auto* title = new QLabel(AppCopy::text("browser.recent"));
    QFont font = look::font(look::TextStyle::subheadline, {.weight = QFont::DemiBold});
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    title->setFont(font);
    ui::setTone(title, ui::Tone::secondary);
    header->addWidget(title);
    header->addStretch(1);
    auto* clearAll = new QPushButton(AppCopy::text("browser.clearAll"));
    clearAll->setObjectName(QStringLiteral("clearAll"));
    clearAll->setFlat(true);
    clearAll->setToolTip(AppCopy::text("browser.clearAllHelp"));
    ui::setTone(clearAll, ui::Tone::accent);
    connect(clearAll, &QPushButton::clicked, this, [this] {
        model_.setRecentFiles({});
        model_.saveRecent();
    });
    header->addWidget(clearAll);
    layout->addLayout(header);

    auto* scroll = new QScrollArea;
    scroll->setAccessibleName(AppCopy::text("browser.recent"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* host = new QWidget;
    cards_ = new QVBoxLayout(host);
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(8);
    cards_->addStretch(1);
    scroll->setWidget(host);
    layout->addWidget(scroll, 1);

    connect(&model_, &AppModel::recentFilesChanged, this, &RecentColumn::rebuild);
    rebuild();
}

QList<RecentFileCard*> RecentColumn::cards() const { return findChildren<RecentFileCard*>(); }

void RecentColumn::rebuild() {
    while (cards_->count() > 1) {
        auto* item = cards_->takeAt(0);
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    int position = 0;
    for (const auto& url : model_.recentFiles()) {
        auto* card = new RecentFileCard(
            url, [this, url] { model_.forgetRecent(url); },
            [this, url] {
                if (!model_.mayLeaveFile()) return;
                // A script that cannot be opened keeps its card: the user removes it, or the model drops
                // missing files when the application next becomes active.
                if (auto error = model_.open(url)) model_.services().alerts->showError(*error, QString());
            },
            [this, url] { model_.services().workspace->reveal(url.toLocalFile()); });
        cards_->insertWidget(position++, card);
    }
}

// --- Welcome screen ----------------------------------------------------------------------------------------------

double NoFileView::scaleFor(double height) { return std::min(std::max(height / 800.0, 0.25), 1.5); }

NoFileView::NoFileView(AppModel& model, CommandSender& commands, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("welcome"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(40, 40, 40, 40);
    stack->setSpacing(0);
    stack->addStretch(1);
    auto addPadding = [&](int height) {
        auto* spacer = new QSpacerItem(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
        stack->addSpacerItem(spacer);
        paddings_.append({spacer, height});
    };

    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("appIcon"));
    icon->setFixedSize(110, 110);
    icon->setPixmap(QApplication::windowIcon().pixmap(110, 110));
    auto* shadow = new QGraphicsDropShadowEffect(icon);
    shadow->setColor(QColor(0, 0, 0, 51));
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    icon->setGraphicsEffect(shadow);
    stack->addWidget(icon, 0, Qt::AlignHCenter);

    addPadding(32);
    auto* title = new QLabel(QStringLiteral("Fremo"));
    title->setObjectName(QStringLiteral("welcomeTitle"));
    title->setFont(look::fontOfSize(40, QFont::Bold));
    stack->addWidget(title, 0, Qt::AlignHCenter);

    addPadding(12);
    auto* tagline = new QLabel(AppCopy::text("browser.tagline"));
    tagline->setObjectName(QStringLiteral("tagline"));
    ui::styleText(tagline, look::TextStyle::title3, ui::Tone::secondary);
    tagline->setAlignment(Qt::AlignHCenter);
    tagline->setWordWrap(true);
    // The whole width of the column, its lines centred: the column's layout measures a wrapping text at its own
    // width, and one placed narrower wraps into more lines than it was given the height for.
    stack->addWidget(tagline);

    addPadding(56);
    auto* buttons = new QWidget;
    buttons->setFixedWidth(360);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* open = new QPushButton(ui::symbol(QStringLiteral("folder")), AppCopy::text("browser.openFile"));
    open->setObjectName(QStringLiteral("openFile"));
    open->setMinimumHeight(40);
    // Return opens a script, as the menu's Open does.
    look::makeDefaultButton(open);
    auto* newFile = new QPushButton(ui::symbol(QStringLiteral("plus")), AppCopy::text("browser.newFile"));
    newFile->setObjectName(QStringLiteral("newFile"));
    newFile->setMinimumHeight(40);
    look::glassButtonStyle(newFile);
    connect(open, &QPushButton::clicked, this, [&commands] { commands.send(Command::openDocument); });
    connect(newFile, &QPushButton::clicked, this, [&commands] { commands.send(Command::newDocument); });
    row->addWidget(open, 1);
    row->addWidget(newFile, 1);
    stack->addWidget(buttons, 0, Qt::AlignHCenter);

    addPadding(28);
    auto* secondary = new QHBoxLayout;
    secondary->setSpacing(16);
    auto* sample = new QPushButton(ui::symbol(QStringLiteral("macwindow")), AppCopy::text("browser.openSample"));
    sample->setObjectName(QStringLiteral("openSample"));
    sample->setFlat(true);
    ui::setTone(sample, ui::Tone::secondary);
    connect(sample, &QPushButton::clicked, this, [&commands] { commands.send(Command::openSample); });
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(16);
    auto* copy = new CopyAgentInstructionsButton(commands);
    ui::setTone(copy, ui::Tone::secondary);
    secondary->addStretch(1);
    secondary->addWidget(sample);
    secondary->addWidget(divider);
    secondary->addWidget(copy);
    secondary->addStretch(1);
    stack->addLayout(secondary);
    stack->addStretch(1);

    // A window too low for the column scrolls it instead of clipping it.
    welcome_ = new QScrollArea;
    welcome_->setObjectName(QStringLiteral("welcomeArea"));
    // Only a frame for a window too low for the column: the buttons inside take the focus, and it follows them.
    welcome_->setFocusPolicy(Qt::NoFocus);
    welcome_->setFrameShape(QFrame::NoFrame);
    welcome_->setWidgetResizable(true);
    welcome_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    welcome_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    welcome_->setWidget(column);
    layout->addWidget(welcome_, 1);

    recentDivider_ = new QFrame;
    static_cast<QFrame*>(recentDivider_)->setFrameShape(QFrame::VLine);
    layout->addWidget(recentDivider_);
    recent_ = new RecentColumn(model_);
    recent_->setFixedWidth(300);
    look::setBackground(recent_, look::Role::quaternaryFill, 0.4);
    layout->addWidget(recent_);

    connect(&model_, &AppModel::recentFilesChanged, this, &NoFileView::updateRecentColumn);
    updateRecentColumn();
    applyScale();
}

void NoFileView::updateRecentColumn() {
    const bool any = !model_.recentFiles().isEmpty();
    recentDivider_->setVisible(any);
    recent_->setVisible(any);
}

void NoFileView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyScale();
}

void NoFileView::applyScale() {
    scale_ = scaleFor(welcome_->viewport()->height() > 0 ? height() : 800);
    for (auto& [spacer, base] : paddings_)
        spacer->changeSize(0, qRound(base * scale_), QSizePolicy::Minimum, QSizePolicy::Fixed);
    if (auto* column = welcome_->widget()) column->layout()->invalidate();
}

}  // namespace fremo::app
