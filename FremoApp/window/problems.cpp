#include "FremoApp/window/problems.hpp"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <utility>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/symbols.hpp"
#include "FremoApp/model/app_copy.hpp"

namespace fremo::app {

namespace {

QLabel* symbolLabel(const QString& name, const QColor& tint, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    look::setSymbol(label, name, QSize(size, size), tint, parent ? parent->devicePixelRatioF() : 1);
    label->setFixedSize(size, size);
    return label;
}

}  // namespace

ProblemRow::ProblemRow(AppModel& model, Diagnostic problem, QWidget* parent)
    : QWidget(parent), model_(model), problem_(std::move(problem)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString message = QString::fromStdString(problem_.message);
    text_ = new QLabel(problem_.line >= 1 ? AppCopy::Problems::atLine(problem_.line, message) : message, this);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    texts->addWidget(text_);
    if (!problem_.lineText.empty()) {
        lineText_ = new ElidedLabel(QString::fromStdString(problem_.lineText), Qt::ElideRight, this);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        lineText_->setFont(mono);
        look::setTextColour(lineText_, look::Palette::current().secondaryLabel);
        texts->addWidget(lineText_);
    }
    row->addLayout(texts, 1);
    row->addSpacing(8);
    if (problem_.line >= 1) {
        show_ = new QPushButton(AppCopy::text("problems.showInSource"), this);
        QFont small = show_->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        show_->setFont(small);
        const std::int64_t line = problem_.line;
        connect(show_, &QPushButton::clicked, this, [this, line] { model_.showInSource(static_cast<int>(line)); });
        row->addWidget(show_, 0, Qt::AlignTop);
    }
}

ProblemRows::ProblemRows(QVBoxLayout* layout, AppModel& model, bool withSymbol, bool stretch, QScrollArea* view,
                         QObject* parent)
    : QObject(parent), layout_(layout), view_(view), model_(model), withSymbol_(withSymbol) {
    if (stretch) layout_->addStretch(1);
    more_.setSingleShot(true);
    connect(&more_, &QTimer::timeout, this, [this] {
        if (view_) followView();
        else make(laterPart);
    });
    if (view_) {
        QScrollBar* bar = view_->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, &ProblemRows::followView);
        connect(bar, &QScrollBar::rangeChanged, this, &ProblemRows::followView);
        view_->viewport()->installEventFilter(this);
    }
}

// A view that comes on screen is looked at once laid out: what it shows of the rows was not known while hidden.
bool ProblemRows::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && made_ < problems_.size()) more_.start(0);
    return QObject::eventFilter(watched, event);
}

// More rows once the end of those made is less than a view's height below what the view shows. A hidden view shows
// nothing: its rows wait until it is on screen.
void ProblemRows::followView() {
    if (made_ >= problems_.size() || parts_.isEmpty() || !view_->isVisible()) return;
    const QWidget* last = parts_.last();
    const int end = last->mapTo(view_->viewport(), QPoint(0, last->height())).y();
    if (end <= 2 * view_->viewport()->height()) make(laterPart);
}

void ProblemRows::show(std::vector<Diagnostic> problems) {
    more_.stop();
    // The parts go; a stretch after them stays.
    for (QWidget* part : std::exchange(parts_, {})) delete part;
    problems_ = std::move(problems);
    made_ = 0;
    make(firstPart);
}

// Each part is a widget of its own: a part added leaves the parts before it as they were laid out, so a long list
// costs the layout of each row once, not once for every part after it.
void ProblemRows::make(std::size_t count) {
    const std::size_t end = std::min(problems_.size(), made_ + count);
    if (made_ == end) return;
    auto* part = new QWidget;
    auto* rows = new QVBoxLayout(part);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(layout_->spacing());
    for (; made_ < end; ++made_) {
        const Diagnostic& problem = problems_[made_];
        if (!withSymbol_) {
            rows->addWidget(new ProblemRow(model_, problem));
            continue;
        }
        auto* line = new QWidget;
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(symbolLabel("exclamationmark.triangle.fill", look::Palette::current().red, 14, line), 0,
                       Qt::AlignTop);
        row->addWidget(new ProblemRow(model_, problem, line), 1);
        rows->addWidget(line);
    }
    layout_->insertWidget(static_cast<int>(parts_.size()), part);
    parts_.append(part);
    // In a view, the part is looked at again once laid out: a view that still shows the end of the rows (one that
    // does not scroll, or scrolls too little) says nothing more of itself.
    if (made_ < problems_.size()) more_.start(0);
}

ProblemsList::ProblemsList(AppModel& model, QWidget* parent) : QScrollArea(parent), model_(model) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    content_ = new QWidget;
    layout_ = new QVBoxLayout(content_);
    layout_->setSpacing(12);
    const int padding = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    layout_->setContentsMargins(padding, padding, padding, padding);
    setWidget(content_);
    setFixedWidth(460);
    rows_ = new ProblemRows(layout_, model_, false, true, this, this);
    connect(&model_, &AppModel::diagnosticsChanged, this, &ProblemsList::rebuild);
    rebuild();
}

QList<ProblemRow*> ProblemsList::rows() const { return content_->findChildren<ProblemRow*>(); }

void ProblemsList::rebuild() {
    rows_->show(model_.diagnostics());
    content_->setFixedWidth(460);
    // As high as the rows up to 360; beyond that the list scrolls.
    setFixedHeight(std::min(360, content_->sizeHint().height()));
}

ProblemsBox::ProblemsBox(AppModel& model, std::vector<Diagnostic> problems, QWidget* parent, QScrollArea* view)
    : look::CardFrame(parent), model_(model) {
    const look::Palette colours = look::Palette::current();
    setFill(look::Role::red, 0.08);
    setBorder(look::Role::red, 0.3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    auto* headingRow = new QHBoxLayout;
    headingRow->setSpacing(6);
    headingRow->addWidget(symbolLabel("exclamationmark.triangle.fill", colours.red, 16, this));
    heading_ = new QLabel(this);
    QFont headline = heading_->font();
    headline.setBold(true);
    heading_->setFont(headline);
    look::setTextColour(heading_, colours.red);
    headingRow->addWidget(heading_, 1);
    layout->addLayout(headingRow);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(8);
    layout->addLayout(rowsLayout_);
    rows_ = new ProblemRows(rowsLayout_, model_, false, false, view, this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setProblems(std::move(problems));
}

void ProblemsBox::setProblems(std::vector<Diagnostic> problems) {
    problems_ = std::move(problems);
    heading_->setText(AppCopy::Problems::heading(static_cast<std::int64_t>(problems_.size())));
    rows_->show(problems_);
    // An empty box takes no room. (A box without a parent is not shown here: it would become a window.)
    if (problems_.empty()) {
        hide();
    } else if (parentWidget()) {
        show();
    }
}

QList<ProblemRow*> ProblemsBox::rows() const { return findChildren<ProblemRow*>(); }

}  // namespace fremo::app
