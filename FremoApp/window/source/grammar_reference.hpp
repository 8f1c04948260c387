// The language reference: every instruction of the script language with an example line, what it means and
// where it may stand, searchable, opened from the window's toolbar while the source editor is shown. A row's
// button inserts its example at the source editor's caret.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

#include "FremoApp/model/app_model.hpp"
#include "core/language/grammar.hpp"

namespace fremo::app {

enum class ScopeTagKind { project, shot, newShot, block };

struct ScopeTags {
    static QString label(ScopeTagKind kind);
    static QString help(ScopeTagKind kind);
    static QColor colour(ScopeTagKind kind);
    // The tags of an entry's scope, in order.
    static std::vector<ScopeTagKind> of(Grammar::Scope scope);
};

class ScopeTag final : public QLabel {
    Q_OBJECT

public:
    explicit ScopeTag(ScopeTagKind kind, QWidget* parent = nullptr);
    ScopeTagKind kind() const { return kind_; }

private:
    ScopeTagKind kind_;
};

class GrammarEntryRow final : public QWidget {
    Q_OBJECT

public:
    GrammarEntryRow(const Grammar::Entry& entry, AppModel& model, QWidget* parent = nullptr);
    const Grammar::Entry& entry() const { return entry_; }
    QToolButton* insertButton() const { return insert_; }
    QList<ScopeTag*> tags() const;

private:
    Grammar::Entry entry_;
    AppModel& model_;
    QToolButton* insert_ = nullptr;
};

class GrammarReferenceView final : public QWidget {
    Q_OBJECT

public:
    explicit GrammarReferenceView(AppModel& model, QWidget* parent = nullptr);

    // The entries whose word or meaning holds the query (trimmed of spaces, not of line breaks), in any letter
    // case, in the list's order; all of them for an empty query.
    static std::vector<Grammar::Entry> matching(const std::vector<Grammar::Entry>& entries, const QString& query);

    QLineEdit* searchField() const { return search_; }
    // What the list shows now: section headers (by key), rows, and the no-match text.
    QList<QLabel*> sectionHeaders() const;
    QList<GrammarEntryRow*> rows() const;
    QLabel* noMatch() const { return noMatch_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    AppModel& model_;
    QLineEdit* search_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QLabel* noMatch_ = nullptr;
};

// The toolbar's button: it opens the reference in a popover under itself (a fresh one, with an empty search,
// each time) and never closes it; the popover closes by the usual means.
class GrammarReferenceButton final : public QToolButton {
    Q_OBJECT

public:
    explicit GrammarReferenceButton(AppModel& model, QWidget* parent = nullptr);
    bool isShowing() const { return showing_; }
    GrammarReferenceView* view() const { return view_; }
    QFrame* popover() const { return popover_; }

private:
    void open();

    AppModel& model_;
    bool showing_ = false;
    QPointer<QFrame> popover_;
    QPointer<GrammarReferenceView> view_;
};

}  // namespace fremo::app
