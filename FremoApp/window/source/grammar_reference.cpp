#include "FremoApp/window/source/grammar_reference.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QScreen>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/symbols.hpp"
#include "FremoApp/look/typography.hpp"
#include "FremoApp/model/app_copy.hpp"

namespace fremo::app {

namespace {

// Spaces, tabs and the other space characters; line breaks are kept.
bool isTrimmedSpace(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

QString trimmedQuery(const QString& query) {
    qsizetype start = 0;
    qsizetype end = query.size();
    while (start < end && isTrimmedSpace(query[start])) ++start;
    while (end > start && isTrimmedSpace(query[end - 1])) --end;
    return query.mid(start, end - start);
}

// Hides the popover's owner state when the popover closes, however it closed.
class PopoverFrame final : public QFrame {
public:
    explicit PopoverFrame(QWidget* owner, std::function<void()> onClose)
        : QFrame(owner, Qt::Popup), onClose_(std::move(onClose)) {
        setFrameShape(QFrame::StyledPanel);
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void hideEvent(QHideEvent* event) override {
        QFrame::hideEvent(event);
        if (onClose_) onClose_();
        onClose_ = nullptr;
    }

private:
    std::function<void()> onClose_;
};

}  // namespace

// --- Tags ----------------------------------------------------------------------------------------------------

QString ScopeTags::label(ScopeTagKind kind) {
    switch (kind) {
    case ScopeTagKind::project: return AppCopy::text("shell.grammar.tag.project");
    case ScopeTagKind::shot: return AppCopy::text("shell.grammar.tag.shot");
    case ScopeTagKind::newShot: return AppCopy::text("shell.grammar.tag.newShot");
    case ScopeTagKind::block: return AppCopy::text("shell.grammar.tag.block");
    }
    return {};
}

QString ScopeTags::help(ScopeTagKind kind) {
    switch (kind) {
    case ScopeTagKind::project: return AppCopy::text("shell.grammar.tag.projectHelp");
    case ScopeTagKind::shot: return AppCopy::text("shell.grammar.tag.shotHelp");
    case ScopeTagKind::newShot: return AppCopy::text("shell.grammar.tag.startsShotHelp");
    case ScopeTagKind::block: return AppCopy::text("shell.grammar.tag.blockHelp");
    }
    return {};
}

QColor ScopeTags::colour(ScopeTagKind kind) {
    const look::Palette colours = look::Palette::current();
    switch (kind) {
    case ScopeTagKind::project: return colours.indigo;
    case ScopeTagKind::shot: return colours.teal;
    case ScopeTagKind::newShot:
    case ScopeTagKind::block: return colours.orange;
    }
    return colours.label;
}

std::vector<ScopeTagKind> ScopeTags::of(Grammar::Scope scope) {
    switch (scope) {
    case Grammar::Scope::project: return {ScopeTagKind::project};
    case Grammar::Scope::projectAndShot: return {ScopeTagKind::project, ScopeTagKind::shot};
    case Grammar::Scope::shot: return {ScopeTagKind::shot};
    case Grammar::Scope::startsShot: return {ScopeTagKind::newShot};
    case Grammar::Scope::startsBlock: return {ScopeTagKind::block};
    }
    return {};
}

ScopeTag::ScopeTag(ScopeTagKind kind, QWidget* parent) : QLabel(ScopeTags::label(kind), parent), kind_(kind) {
    setTextFormat(Qt::PlainText);
    QFont font = look::font(look::TextStyle::caption2, {QFont::Medium});
    setFont(font);
    const auto paint = [this, kind] {
        const QColor colour = ScopeTags::colour(kind);
        const QColor background = look::withOpacity(colour, 0.15);
        setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, %5); border-radius: 7px;"
                                     " padding: 1px 6px; }")
                          .arg(colour.name())
                          .arg(background.red())
                          .arg(background.green())
                          .arg(background.blue())
                          .arg(background.alphaF()));
    };
    paint();
    look::onAppearanceChange(this, paint);
    setToolTip(ScopeTags::help(kind));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// --- Rows ----------------------------------------------------------------------------------------------------

GrammarEntryRow::GrammarEntryRow(const Grammar::Entry& entry, AppModel& model, QWidget* parent)
    : QWidget(parent), entry_(entry), model_(model) {
    const look::Palette colours = look::Palette::current();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* example = new QLabel(QString::fromStdString(entry_.example), this);
    example->setTextFormat(Qt::PlainText);
    example->setFont(look::font(look::TextStyle::body, {QFont::Bold, true}));
    example->setTextInteractionFlags(Qt::TextSelectableByMouse);
    example->setObjectName("example");
    texts->addWidget(example);
    auto* meaning = new QLabel(QString::fromStdString(entry_.meaning), this);
    meaning->setTextFormat(Qt::PlainText);
    meaning->setWordWrap(true);
    meaning->setFont(look::font(look::TextStyle::caption));
    look::setTextColour(meaning, colours.secondaryLabel);
    meaning->setObjectName("meaning");
    texts->addWidget(meaning);
    auto* tags = new QHBoxLayout;
    tags->setContentsMargins(0, 2, 0, 0);
    tags->setSpacing(4);
    for (ScopeTagKind kind : ScopeTags::of(entry_.scope)) tags->addWidget(new ScopeTag(kind, this));
    tags->addStretch(1);
    texts->addLayout(tags);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    insert_ = new QToolButton(this);
    insert_->setAutoRaise(true);
    insert_->setIcon(look::Symbols::icon("plus.circle.fill", colours.blue));
    insert_->setIconSize(QSize(20, 20));
    insert_->setToolTip(AppCopy::Shell::grammarInsertHelp(QString::fromStdString(entry_.example)));
    insert_->setAccessibleName(insert_->toolTip());
    connect(insert_, &QToolButton::clicked, this, [this] {
        model_.setMode(EditorMode::source);
        model_.setSourceInsertion(SourceInsertion{QUuid::createUuid(), QString::fromStdString(entry_.example)});
    });
    row->addWidget(insert_, 0, Qt::AlignTop);
}

QList<ScopeTag*> GrammarEntryRow::tags() const { return findChildren<ScopeTag*>(); }

// --- The reference -------------------------------------------------------------------------------------------

GrammarReferenceView::GrammarReferenceView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setFixedSize(420, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(AppCopy::text("shell.grammar.search"));
    search_->setAccessibleName(AppCopy::text("shell.grammar.search"));
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(10, 10, 10, 10);
    searchRow->addWidget(search_);
    layout->addLayout(searchRow);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    auto* scroll = new QScrollArea(this);
    scroll->setAccessibleName(AppCopy::text("shell.grammar.reference"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget;
    layout_ = new QVBoxLayout(content_);
    layout_->setContentsMargins(12, 8, 12, 8);
    layout_->setSpacing(6);
    scroll->setWidget(content_);
    layout->addWidget(scroll, 1);
    connect(search_, &QLineEdit::textChanged, this, &GrammarReferenceView::rebuild);
    rebuild();
}

std::vector<Grammar::Entry> GrammarReferenceView::matching(const std::vector<Grammar::Entry>& entries,
                                                           const QString& query) {
    const QString trimmed = trimmedQuery(query);
    if (trimmed.isEmpty()) return entries;
    std::vector<Grammar::Entry> found;
    for (const Grammar::Entry& entry : entries) {
        if (QString::fromStdString(entry.word).contains(trimmed, Qt::CaseInsensitive) ||
            QString::fromStdString(entry.meaning).contains(trimmed, Qt::CaseInsensitive)) {
            found.push_back(entry);
        }
    }
    return found;
}

QList<QLabel*> GrammarReferenceView::sectionHeaders() const {
    QList<QLabel*> headers;
    for (QLabel* label : content_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->objectName() == "section") headers << label;
    }
    return headers;
}

QList<GrammarEntryRow*> GrammarReferenceView::rows() const {
    return content_->findChildren<GrammarEntryRow*>(QString(), Qt::FindDirectChildrenOnly);
}

void GrammarReferenceView::rebuild() {
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    noMatch_ = nullptr;
    const QString query = search_->text();
    auto section = [&](const char* key, const std::vector<Grammar::Entry>& entries) {
        if (entries.empty()) return;
        auto* header = new QLabel(AppCopy::text(key), content_);
        header->setObjectName("section");
        header->setFont(look::font(look::TextStyle::subheadline, {QFont::DemiBold}));
        layout_->addWidget(header);
        for (const Grammar::Entry& entry : entries) layout_->addWidget(new GrammarEntryRow(entry, model_, content_));
    };
    const std::vector<Grammar::Entry> settings = matching(Grammar::settings(), query);
    const std::vector<Grammar::Entry> steps = matching(Grammar::steps(), query);
    section("shell.grammar.section.settings", settings);
    section("shell.grammar.section.steps", steps);
    if (settings.empty() && steps.empty()) {
        noMatch_ = new QLabel(AppCopy::Shell::grammarNoMatch(query), content_);
        noMatch_->setTextFormat(Qt::PlainText);
        look::setTextColour(noMatch_, look::Palette::current().secondaryLabel);
        layout_->addWidget(noMatch_);
    }
    layout_->addStretch(1);
}

void GrammarReferenceView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    search_->setFocus(Qt::PopupFocusReason);
}

GrammarReferenceButton::GrammarReferenceButton(AppModel& model, QWidget* parent) : QToolButton(parent), model_(model) {
    setText(AppCopy::text("shell.grammar.reference"));
    setIcon(look::Symbols::icon("questionmark.circle"));
    setToolTip(AppCopy::text("shell.grammar.referenceHelp"));
    setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Slash));
    connect(this, &QToolButton::clicked, this, &GrammarReferenceButton::open);
}

void GrammarReferenceButton::open() {
    // Opening only: a press while the popover is open leaves it as it is.
    if (showing_ && popover_) return;
    showing_ = true;
    auto* frame = new PopoverFrame(this, [this] { showing_ = false; });
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new GrammarReferenceView(model_, frame);
    layout->addWidget(view_);
    popover_ = frame;
    frame->adjustSize();
    frame->move(mapToGlobal(QPoint(width() / 2 - frame->width() / 2, height())));
    frame->show();
    view_->searchField()->setFocus(Qt::PopupFocusReason);
}

}  // namespace fremo::app
