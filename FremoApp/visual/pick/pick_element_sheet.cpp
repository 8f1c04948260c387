#include "FremoApp/visual/pick/pick_element_sheet.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "FremoApp/look/card_shape.hpp"
#include "FremoApp/look/symbols.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/visual/pick/sheet_parts.hpp"

namespace fremo::app::pick {

namespace {
constexpr int labelRole = Qt::UserRole + 1;

QString trimmedOfSpaces(const QString& text) {
    qsizetype begin = 0, end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

QPushButton* refreshButton(QWidget* parent) {
    auto* button = sheetButton("editors.refresh", parent);
    button->setIcon(look::Symbols::icon(QStringLiteral("arrow.clockwise")));
    button->setProperty("symbol", QStringLiteral("arrow.clockwise"));
    button->setProperty("helpKey", QStringLiteral("editors.refreshHelp"));
    button->setToolTip(AppCopy::text("editors.refreshHelp").toHtmlEscaped());
    return button;
}
}  // namespace

QStringList filteredLabels(const QStringList& labels, const QString& query) {
    const QString needle = trimmedOfSpaces(query);
    if (needle.isEmpty()) return labels;
    QStringList kept;
    for (const QString& label : labels)
        if (label.contains(needle, Qt::CaseInsensitive)) kept << label;
    return kept;
}

PickElementSheet::PickElementSheet(AppModel& model, CloseAction close, std::function<void(const QString&)> use,
                                   QWidget* parent)
    : QWidget(parent), model_(&model), close_(std::move(close)), use_(std::move(use)) {
    setObjectName(QStringLiteral("pickElementSheet"));
    auto* layout = sheetLayout(this);
    layout->addWidget(sheetTitle("editors.pickElementTitle", this));

    bodies_ = new QStackedWidget(this);
    bodies_->addWidget(waitingRow("editors.waitingForWindow", 200, bodies_));

    auto* failurePage = new QWidget(bodies_);
    auto* failureLayout = new QVBoxLayout(failurePage);
    failureLayout->setContentsMargins(0, 0, 0, 0);
    failureLayout->setSpacing(12);
    failure_ = new FailureView("editors.couldntListLabels", 200, failurePage);
    failureLayout->addWidget(failure_);
    failureRefresh_ = refreshButton(failurePage);
    failureLayout->addWidget(failureRefresh_, 0, Qt::AlignLeft);
    bodies_->addWidget(failurePage);

    auto* labelsPage = new QWidget(bodies_);
    auto* labelsLayout = new QVBoxLayout(labelsPage);
    labelsLayout->setContentsMargins(0, 0, 0, 0);
    labelsLayout->setSpacing(12);
    auto* filterRow = new QHBoxLayout;
    filter_ = new QLineEdit(labelsPage);
    filter_->setObjectName(QStringLiteral("editors.filter"));
    filter_->setPlaceholderText(AppCopy::text("editors.filter"));
    filter_->setAccessibleName(AppCopy::text("editors.filter"));
    filter_->setClearButtonEnabled(false);
    labelsRefresh_ = refreshButton(labelsPage);
    filterRow->addWidget(filter_, 1);
    filterRow->addWidget(labelsRefresh_);
    labelsLayout->addLayout(filterRow);
    list_ = new LabelList(labelsPage);
    list_->setObjectName(QStringLiteral("labels"));
    list_->setMinimumHeight(260);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setContextMenuPolicy(Qt::NoContextMenu);
    labelsLayout->addWidget(list_);
    bodies_->addWidget(labelsPage);
    layout->addWidget(bodies_);

    auto* bottomRow = new QHBoxLayout;
    bottomRow->addStretch(1);
    bottom_ = sheetButton("editors.cancel", this);
    bottomRow->addWidget(bottom_);
    layout->addLayout(bottomRow);

    connect(bottom_, &QPushButton::clicked, this, [this] {
        if (close_) close_();
    });
    connect(failureRefresh_, &QPushButton::clicked, this, [this] { refresh(); });
    connect(labelsRefresh_, &QPushButton::clicked, this, [this] { refresh(); });
    connect(filter_, &QLineEdit::textChanged, this, [this] { fillList(); });
    connect(filter_, &QLineEdit::returnPressed, this, [this] { submit(); });
    // A double-click takes the label; a single click (which some desktops treat as activation) only selects.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item) take(item->data(labelRole).toString());
    });

    connect(&model, &AppModel::isPickingElementChanged, this, [this] { redraw(); });
    connect(&model, &AppModel::pickSessionChanged, this, [this] { redraw(); });
    connect(&model, &AppModel::isRefreshingLabelsChanged, this, [this] { redraw(); });
    redraw();
}

PickElementSheet::Body PickElementSheet::body() const {
    if (model_ && model_->isPickingElement()) return Body::waiting;
    if (result_ && result_->failure && result_->labels.empty()) return Body::failure;
    return Body::labels;
}

QStringList PickElementSheet::filtered() const {
    if (!result_) return {};
    QStringList labels;
    for (const auto& label : result_->labels) labels << QString::fromStdString(label);
    return filteredLabels(labels, filter_->text());
}

std::optional<QString> PickElementSheet::selected() const {
    const auto items = list_->selectedItems();
    if (items.isEmpty()) return std::nullopt;
    return items.front()->data(labelRole).toString();
}

void PickElementSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!started_) {
        started_ = true;
        start();
    }
}

void PickElementSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        bottom_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PickElementSheet::start() {
    if (!model_) return;
    QPointer<PickElementSheet> self(this);
    model_->pickElement(false, [self](PickedLabels picked) {
        if (!self) return;
        self->result_ = std::move(picked);
        self->fillList();
        self->redraw();
    });
}

void PickElementSheet::refresh() {
    if (!model_) return;
    QPointer<PickElementSheet> self(this);
    model_->refreshPickElement([self](PickedLabels picked) {
        if (!self) return;
        self->result_ = std::move(picked);
        self->list_->clearSelection();
        self->list_->setCurrentItem(nullptr);
        self->fillList();
        self->redraw();
    });
}

void PickElementSheet::take(const QString& label) {
    if (taken_) return;
    taken_ = true;
    if (use_) use_(label);
    if (close_) close_();
}

void PickElementSheet::submit() {
    const QStringList labels = filtered();
    if (labels.size() == 1) take(labels.front());
}

void PickElementSheet::fillList() {
    const std::optional<QString> keep = selected();
    const QStringList labels = filtered();
    list_->clear();
    for (const QString& label : labels) {
        auto* item = new QListWidgetItem(list_);
        item->setData(labelRole, label);
        item->setData(Qt::AccessibleTextRole, label);
        // The row is a widget of its own, which screen readers read as the list's item.
        auto* row = new LabelRow(label, list_);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(6, 2, 6, 2);
        auto* text = new QLabel(row);
        text->setTextFormat(Qt::PlainText);  // a label of the target application, never markup
        text->setText(label);
        text->setObjectName(QStringLiteral("labelText"));
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* useButton = sheetButton("editors.useLabel", row);
        look::glassProminentButtonStyle(useButton);
        useButton->setProperty("label", label);
        rowLayout->addWidget(text, 1, Qt::AlignVCenter);
        rowLayout->addWidget(useButton, 0, Qt::AlignVCenter);
        connect(useButton, &QPushButton::clicked, this, [this, label] { take(label); });
        item->setSizeHint(row->sizeHint());
        list_->setItemWidget(item, row);
        if (keep && *keep == label) item->setSelected(true);
    }
}

void PickElementSheet::redraw() {
    const Body shown = body();
    bodies_->setCurrentIndex(static_cast<int>(shown));
    const bool refreshing = model_ && model_->isRefreshingLabels();
    const bool canRefresh = model_ && model_->pickSession() && model_->pickSession()->canRefresh();
    failureRefresh_->setVisible(canRefresh);
    failureRefresh_->setEnabled(!refreshing);
    labelsRefresh_->setEnabled(!refreshing);
    if (shown == Body::failure && result_)
        failure_->setDescription(QString::fromStdString(result_->failure.value_or(std::string())));
    const char* bottomKey = (model_ && model_->isPickingElement()) ? "editors.cancel" : "editors.done";
    bottom_->setText(AppCopy::text(bottomKey));
    bottom_->setObjectName(QString::fromLatin1(bottomKey));
    if (shown == Body::labels && isVisible() && !filter_->hasFocus()) filter_->setFocus(Qt::OtherFocusReason);
}

}  // namespace fremo::app::pick
