#include "FremoApp/window/shots_sidebar.hpp"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/symbols.hpp"
#include "FremoApp/look/typography.hpp"
#include "FremoApp/model/app_copy.hpp"

namespace fremo::app {

namespace {

const QString rowsMimeType = QStringLiteral("application/x-fremo-shot-positions");

constexpr int thumbnailWidth = 44;
constexpr int thumbnailHeight = 32;

// Where the parts of a row are drawn; the delegate paints them and answers help requests over the mark.
struct RowGeometry {
    QRect thumbnail, name, dot, status, mark, label;
};

RowGeometry shotGeometry(const QRect& rect) {
    RowGeometry g;
    const int x = rect.left() + 8;
    const int mid = rect.center().y();
    g.thumbnail = QRect(x, mid - thumbnailHeight / 2, thumbnailWidth, thumbnailHeight);
    g.mark = QRect(rect.right() - 8 - 14, mid - 7, 14, 14);
    const int textLeft = g.thumbnail.right() + 1 + 10;
    const int textRight = g.mark.left() - 6;
    g.name = QRect(textLeft, mid - 16, std::max(0, textRight - textLeft), 17);
    g.dot = QRect(textLeft, mid + 5, 7, 7);
    g.status = QRect(textLeft + 12, mid + 1, std::max(0, textRight - textLeft - 12), 15);
    return g;
}

RowGeometry setupGeometry(const QRect& rect) {
    RowGeometry g;
    const int mid = rect.center().y();
    g.thumbnail = QRect(rect.left() + 8, mid - 8, 16, 16);
    g.label = QRect(g.thumbnail.right() + 7, rect.top(), rect.width() - 60, rect.height());
    g.mark = QRect(rect.right() - 8 - 14, mid - 7, 14, 14);
    return g;
}

class ShotRowDelegate final : public QStyledItemDelegate {
public:
    explicit ShotRowDelegate(ShotsSidebar& sidebar) : QStyledItemDelegate(&sidebar), sidebar_(sidebar) {}

    // Rows ask for no width: the list makes each as wide as its viewport, and a row as wide as the list was when it
    // was laid out would make a narrower list scroll sideways, its problem mark past the edge.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        switch (kind(index)) {
        case ShotsListModel::Kind::setup: return {0, 32};
        case ShotsListModel::Kind::header: return {0, 26};
        case ShotsListModel::Kind::shot: return {0, thumbnailHeight + 12};
        }
        return {};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const look::Palette colours = look::Palette::current();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool selected = option.state & QStyle::State_Selected;
        if (selected) {
            QPainterPath path;
            path.addRoundedRect(QRectF(option.rect).adjusted(4, 1, -4, -1), 6, 6);
            painter->fillPath(path, look::withOpacity(colours.accent, 0.22));
        }
        const QString name = index.data(ShotsListModel::NameRole).toString();
        switch (kind(index)) {
        case ShotsListModel::Kind::header: {
            painter->setFont(look::font(look::TextStyle::subheadline, {QFont::DemiBold}));
            painter->setPen(colours.secondaryLabel);
            painter->drawText(option.rect.adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignBottom,
                              AppCopy::text("browser.shots"));
            break;
        }
        case ShotsListModel::Kind::setup: {
            const RowGeometry g = setupGeometry(option.rect);
            painter->drawPixmap(g.thumbnail, look::Symbols::pixmap("gearshape", g.thumbnail.size(), colours.label,
                                                                   painter->device()->devicePixelRatioF()));
            painter->setFont(look::font(look::TextStyle::body));
            painter->setPen(colours.label);
            painter->drawText(g.label, Qt::AlignLeft | Qt::AlignVCenter, AppCopy::text("browser.project"));
            drawMark(painter, g.mark, ProblemMark{sidebar_.setupProblems()}, colours);
            break;
        }
        case ShotsListModel::Kind::shot: {
            const ShotRow row = sidebar_.row(name);
            const RowGeometry g = shotGeometry(option.rect);
            QPainterPath frame;
            frame.addRoundedRect(QRectF(g.thumbnail), 5, 5);
            painter->save();
            painter->setClipPath(frame);
            if (const std::optional<QImage> image = row.thumbnail()) {
                // Fill the frame keeping the aspect ratio; the rounded frame clips the overflow.
                const QSizeF size = QSizeF(image->size()).scaled(g.thumbnail.size(), Qt::KeepAspectRatioByExpanding);
                const QRectF target(QPointF(g.thumbnail.center()) - QPointF(size.width() / 2, size.height() / 2), size);
                painter->drawImage(target, *image);
            } else {
                painter->fillRect(g.thumbnail, colours.quaternaryFill);
                // A shot without pictures shows a camera; one whose pictures are not known yet, nothing.
                if (row.picturesKnown) {
                    const QRect symbol(g.thumbnail.center() - QPoint(7, 6), QSize(14, 14));
                    painter->drawPixmap(symbol, look::Symbols::pixmap("camera", symbol.size(), colours.tertiaryLabel,
                                                                      painter->device()->devicePixelRatioF()));
                }
            }
            painter->restore();
            painter->setPen(QPen(colours.separator, 1));
            painter->drawPath(frame);
            painter->setFont(look::font(look::TextStyle::body));
            painter->setPen(colours.label);
            painter->drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter,
                              painter->fontMetrics().elidedText(name, Qt::ElideMiddle, g.name.width()));
            if (row.picturesKnown) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(row.dotColour());
                painter->drawEllipse(g.dot);
                painter->setFont(look::font(look::TextStyle::caption));
                painter->setPen(colours.secondaryLabel);
                painter->drawText(g.status, Qt::AlignLeft | Qt::AlignVCenter,
                                  painter->fontMetrics().elidedText(row.statusText(), Qt::ElideRight, g.status.width()));
            }
            drawMark(painter, g.mark, ProblemMark{row.problems}, colours);
            break;
        }
        }
        painter->restore();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        const ShotsListModel::Kind k = kind(index);
        if (k == ShotsListModel::Kind::header) return false;
        const RowGeometry g = k == ShotsListModel::Kind::setup ? setupGeometry(option.rect) : shotGeometry(option.rect);
        const ProblemMark mark{k == ShotsListModel::Kind::setup
                                   ? sidebar_.setupProblems()
                                   : sidebar_.row(index.data(ShotsListModel::NameRole).toString()).problems};
        if (mark.shown() && g.mark.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), mark.help(), view);
            return true;
        }
        QToolTip::hideText();
        return true;
    }

private:
    static ShotsListModel::Kind kind(const QModelIndex& index) {
        return static_cast<ShotsListModel::Kind>(index.data(ShotsListModel::KindRole).toInt());
    }

    static void drawMark(QPainter* painter, const QRect& rect, ProblemMark mark, const look::Palette& colours) {
        if (!mark.shown()) return;
        painter->drawPixmap(rect, look::Symbols::pixmap("exclamationmark.triangle.fill", rect.size(), colours.red,
                                                        painter->device()->devicePixelRatioF()));
    }

    ShotsSidebar& sidebar_;
};

}  // namespace

// --- Rows --------------------------------------------------------------------------------------------------------

QColor ShotRow::dotColour() const {
    const look::Palette colours = look::Palette::current();
    switch (status.kind) {
    case ShotStatus::Kind::upToDate: return colours.green;
    case ShotStatus::Kind::stale: return colours.orange;
    case ShotStatus::Kind::notShot: return colours.secondaryLabel;
    case ShotStatus::Kind::failed: return colours.red;
    }
    return colours.secondaryLabel;
}

QString ShotRow::statusText() const {
    if (!picturesKnown) return {};
    if (status.kind == ShotStatus::Kind::upToDate && shot) {
        std::optional<QDateTime> newest;
        for (const GalleryPicture& picture : shot->pictures) {
            if (picture.modified && (!newest || *picture.modified > *newest)) newest = picture.modified;
        }
        if (newest) return dayMonthTime(*newest);
    }
    return status.title();
}

QString ShotRow::spokenStatus() const {
    QString spoken = picturesKnown ? status.title() : QString();
    if (const QString shown = statusText(); shown != spoken) spoken = AppCopy::Browser::summaryJoin(spoken, shown);
    if (const ProblemMark mark{problems}; mark.shown())
        spoken = spoken.isEmpty() ? mark.help() : AppCopy::Browser::summaryJoin(spoken, mark.help());
    return spoken;
}

std::optional<QString> ShotRow::thumbnailPath() const {
    if (!shot) return std::nullopt;
    for (const GalleryPicture& picture : shot->pictures) {
        if (picture.modified) return picture.path;
    }
    return std::nullopt;
}

std::optional<QImage> ShotRow::thumbnail() const {
    const std::optional<QString> path = thumbnailPath();
    if (!path) return std::nullopt;
    return Thumbnails::image(*path, 96, revision);
}

QString ProblemMark::help() const { return shown() ? AppCopy::Browser::problemCount(count) : QString(); }

QString dayMonthTime(const QDateTime& date, const QLocale& locale) {
    // The locale's short date without its year and with the month abbreviated, then its short time.
    QString day = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression year(QStringLiteral("([^dM]*)y+([^dM]*)"));
    const QRegularExpressionMatch match = year.match(day);
    if (match.hasMatch()) {
        const bool inside = match.capturedStart() > 0 && match.capturedEnd() < day.size();
        day.replace(match.capturedStart(), match.capturedLength(), inside ? match.captured(1) : QString());
    }
    static const QRegularExpression month(QStringLiteral("M+"));
    day.replace(month, QStringLiteral("MMM"));
    return locale.toString(date, day.trimmed() + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat));
}

// --- The list's model --------------------------------------------------------------------------------------------

ShotsListModel::ShotsListModel(ShotsSidebar& sidebar) : QAbstractListModel(&sidebar), sidebar_(sidebar) {}

void ShotsListModel::reset() {
    beginResetModel();
    names_ = sidebar_.names();
    endResetModel();
}

int ShotsListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : firstShotRow + static_cast<int>(names_.size());
}

QVariant ShotsListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Kind kind = index.row() == 0 ? Kind::setup : index.row() == 1 ? Kind::header : Kind::shot;
    switch (role) {
    case KindRole: return static_cast<int>(kind);
    case NameRole:
    case Qt::DisplayRole:
        if (kind == Kind::shot) return names_.value(index.row() - firstShotRow);
        return AppCopy::text(kind == Kind::setup ? "browser.project" : "browser.shots");
    case Qt::AccessibleDescriptionRole:
        // What the row draws beside its name, for screen readers: the dot, the status and the problem mark.
        if (kind == Kind::shot) return sidebar_.row(names_.value(index.row() - firstShotRow)).spokenStatus();
        if (kind == Kind::setup) return ProblemMark{sidebar_.setupProblems()}.help();
        return {};
    default: return {};
    }
}

Qt::ItemFlags ShotsListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    if (index.row() == 1) return Qt::ItemIsEnabled | Qt::ItemIsDropEnabled;
    if (index.row() == 0) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList ShotsListModel::mimeTypes() const { return {rowsMimeType}; }

QMimeData* ShotsListModel::mimeData(const QModelIndexList& indexes) const {
    QStringList positions;
    for (const QModelIndex& index : indexes) {
        if (index.row() >= firstShotRow) positions << QString::number(index.row() - firstShotRow);
    }
    auto* data = new QMimeData;
    data->setData(rowsMimeType, positions.join(QLatin1Char(',')).toUtf8());
    return data;
}

bool ShotsListModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) {
    if (!data || !data->hasFormat(rowsMimeType)) return false;
    QList<int> positions;
    for (const QString& part : QString::fromUtf8(data->data(rowsMimeType)).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        positions << part.toInt();
    }
    const int target = row >= 0 ? row : parent.isValid() ? parent.row() : rowCount();
    const int destination = std::clamp(target - firstShotRow, 0, static_cast<int>(names_.size()));
    sidebar_.dropShots(positions, destination);
    // The rows follow the model's new order when it comes; the view removes nothing itself.
    return false;
}

// --- The sidebar -------------------------------------------------------------------------------------------------

ShotsSidebar::ShotsSidebar(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(AppCopy::text("browser.filterShots"));
    search_->setAccessibleName(AppCopy::text("browser.filterShots"));
    search_->setClearButtonEnabled(true);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(8, 8, 8, 6);
    searchRow->addWidget(search_);
    layout->addLayout(searchRow);

    list_ = new QListView(this);
    list_->setAccessibleName(AppCopy::text("browser.shots"));
    rows_ = new ShotsListModel(*this);
    list_->setModel(rows_);
    list_->setItemDelegate(new ShotRowDelegate(*this));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(false);
    list_->setDragEnabled(true);
    list_->setAcceptDrops(true);
    list_->setDropIndicatorShown(true);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->installEventFilter(this);
    layout->addWidget(list_, 1);

    newShot_ = new QToolButton(this);
    newShot_->setText(AppCopy::text("browser.newShot"));
    newShot_->setIcon(look::Symbols::icon("plus"));
    newShot_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    newShot_->setAutoRaise(true);
    newShot_->setToolTip(AppCopy::text("browser.newShotHelp"));
    newShot_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(10, 10, 10, 10);
    bar->addWidget(newShot_);
    bar->addStretch(1);
    layout->addLayout(bar);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        filter_ = text;
        rebuild();
    });
    connect(newShot_, &QToolButton::clicked, this, [this] { model_.addShot(); });
    connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = list_->indexAt(at);
        if (!index.isValid() || index.row() < ShotsListModel::firstShotRow) return;
        QMenu* menu = contextMenu(index.data(ShotsListModel::NameRole).toString(), this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(list_->viewport()->mapToGlobal(at));
    });
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ShotsSidebar::listSelectionChanged);

    connect(&model_, &AppModel::shotNamesChanged, this, &ShotsSidebar::rebuild);
    connect(&model_, &AppModel::selectionChanged, this, &ShotsSidebar::showSelection);
    for (auto signal : {&AppModel::galleryChanged, &AppModel::imageRevisionChanged, &AppModel::isRunningChanged,
                        &AppModel::diagnosticsChanged, &AppModel::sectionsChanged, &AppModel::failuresChanged,
                        &AppModel::fingerprintsChanged, &AppModel::picturesKnownChanged}) {
        connect(&model_, signal, list_->viewport(), qOverload<>(&QWidget::update));
    }
    rebuild();
}

QStringList ShotsSidebar::names() const {
    if (filter_.isEmpty()) return model_.shotNames();
    QStringList shown;
    for (const QString& name : model_.shotNames()) {
        if (name.contains(filter_, Qt::CaseInsensitive)) shown << name;
    }
    return shown;
}

ShotRow ShotsSidebar::row(const QString& name) const {
    ShotRow row;
    row.name = name;
    // The shot's first run of pictures in the gallery, as the gallery groups them.
    const std::vector<int>& positions = model_.picturePositions(name);
    if (!positions.empty() && model_.picturesKnown()) {
        GalleryShot shot{name, {}};
        for (std::size_t i = 0; i < positions.size() && (i == 0 || positions[i] == positions[i - 1] + 1); ++i)
            shot.pictures.push_back(model_.gallery().pictures[static_cast<std::size_t>(positions[i])]);
        row.shot = std::move(shot);
    }
    row.revision = model_.imageRevision();
    row.problems = static_cast<int>(model_.problems(Selection::shot(name)).size());
    row.status = model_.status(name);
    row.picturesKnown = model_.picturesKnown();
    return row;
}

int ShotsSidebar::setupProblems() const { return static_cast<int>(model_.problems(Selection::setup()).size()); }

QMenu* ShotsSidebar::contextMenu(const QString& name, QWidget* parent) {
    auto* menu = new QMenu(parent);
    QAction* run = menu->addAction(AppCopy::text("browser.run"), this, [this, name] { model_.run(name); });
    run->setEnabled(!model_.isRunning());
    menu->addAction(AppCopy::text("browser.duplicate"), this, [this, name] { model_.duplicateShot(name); });
    menu->addAction(AppCopy::text("browser.deleteEllipsis"), this, [this, name] { requestDelete(name); });
    const qsizetype position = model_.shotNames().indexOf(name);
    if (filter_.isEmpty() && position >= 0) {
        const int i = static_cast<int>(position);
        const int count = static_cast<int>(model_.shotNames().size());
        QAction* up = menu->addAction(AppCopy::text("browser.moveUp"), this,
                                      [this, i] { model_.moveShots({i}, i - 1); });
        up->setEnabled(i > 0);
        QAction* down = menu->addAction(AppCopy::text("browser.moveDown"), this,
                                        [this, i] { model_.moveShots({i}, i + 2); });
        down->setEnabled(i + 1 < count);
    }
    return menu;
}

void ShotsSidebar::requestDelete(const QString& name) {
    shotToDelete_ = name;
    QTimer::singleShot(0, this, &ShotsSidebar::confirmDelete);
}

void ShotsSidebar::confirmDelete() {
    if (!shotToDelete_) return;
    const QString name = *shotToDelete_;
    const bool confirmed = model_.services().alerts &&
                           model_.services().alerts->confirm(AppCopy::Browser::deleteShotTitle(name),
                                                             AppCopy::text("browser.deleteShotMessage"),
                                                             AppCopy::text("browser.deleteShot"));
    // However the dialog closed, nothing waits any more.
    shotToDelete_.reset();
    if (confirmed) model_.deleteShot(name);
}

bool ShotsSidebar::dropShots(const QList<int>& positions, int destination) {
    if (!filter_.isEmpty() || positions.isEmpty()) return false;
    model_.moveShots(QSet<int>(positions.begin(), positions.end()), destination);
    return true;
}

bool ShotsSidebar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool deleteKey = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const Selection& selection = model_.selection();
        if (deleteKey && modifiers == Qt::ControlModifier && !selection.isSetup()) {
            requestDelete(*selection.shotName);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShotsSidebar::rebuild() {
    following_ = true;
    rows_->reset();
    following_ = false;
    showSelection();
}

void ShotsSidebar::showSelection() {
    following_ = true;
    const Selection& selection = model_.selection();
    int row = -1;
    if (selection.isSetup()) {
        row = 0;
    } else if (const qsizetype at = names().indexOf(*selection.shotName); at >= 0) {
        row = ShotsListModel::firstShotRow + static_cast<int>(at);
    }
    // A shot hidden by the filter stays selected in the model; the list then shows no selection.
    if (row < 0) {
        list_->selectionModel()->clearSelection();
    } else {
        list_->selectionModel()->setCurrentIndex(rows_->index(row), QItemSelectionModel::ClearAndSelect);
    }
    following_ = false;
}

void ShotsSidebar::listSelectionChanged() {
    if (following_) return;
    const QModelIndexList selected = list_->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return;
    const int row = selected.first().row();
    if (row == 0) {
        model_.setSelection(Selection::setup());
    } else if (row >= ShotsListModel::firstShotRow) {
        model_.setSelection(Selection::shot(selected.first().data(ShotsListModel::NameRole).toString()));
    }
}

}  // namespace fremo::app
