// Where the shortest edits from one text to another put the units and the places of the first: what a comparison of
// the two texts can be sure of, where repeated text makes several edits equally short. Found from the table of the
// longest run of units both texts keep in order (not necessarily in a row), so it is for texts of a few thousand units.
#pragma once

#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace fremo::app {

// How many units the longest run holds that both texts keep in order: what an edit as short as any keeps. One row of
// the table at a time.
inline int keptInOrder(QStringView a, QStringView b) {
    std::vector<int> row(static_cast<std::size_t>(b.size()) + 1, 0);
    for (const QChar c : a) {
        int diagonal = 0;  // the row above, one column back
        for (qsizetype j = 0; j < b.size(); ++j) {
            const auto at = static_cast<std::size_t>(j);
            const int above = row[at + 1];
            row[at + 1] = c == b[j] ? diagonal + 1 : std::max(above, row[at]);
            diagonal = above;
        }
    }
    return row.back();
}

// Whether an edit from `before` to `after` as short as any takes the place `from` of the one to the place `to` of the
// other: what lies before and after the one then lies before and after the other. In space linear in the texts.
inline bool someShortestEditTakes(QStringView before, QStringView after, int from, int to) {
    if (from < 0 || from > before.size() || to < 0 || to > after.size()) return false;
    return keptInOrder(before.first(from), after.first(to)) + keptInOrder(before.sliced(from), after.sliced(to)) ==
           keptInOrder(before, after);
}

// The tables of the longest runs two texts keep in order: of every start of the one and of the other (forward), and of
// every end (backward).
class KeptTables {
public:
    KeptTables(QStringView before, QStringView after)
        : n_(static_cast<int>(before.size())), m_(static_cast<int>(after.size())), forward_(cells(), 0),
          backward_(cells(), 0) {
        for (int i = 0; i < n_; ++i)
            for (int j = 0; j < m_; ++j)
                at(forward_, i + 1, j + 1) = before[i] == after[j]
                                                 ? forward(i, j) + 1
                                                 : std::max(forward(i, j + 1), forward(i + 1, j));
        for (int i = n_ - 1; i >= 0; --i)
            for (int j = m_ - 1; j >= 0; --j)
                at(backward_, i, j) = before[i] == after[j] ? backward(i + 1, j + 1) + 1
                                                            : std::max(backward(i + 1, j), backward(i, j + 1));
    }

    // What the first i units of the one and the first j of the other keep; what they keep from unit i and j on.
    int forward(int i, int j) const { return forward_[cell(i, j)]; }
    int backward(int i, int j) const { return backward_[cell(i, j)]; }
    int longest() const { return forward(n_, m_); }

private:
    std::size_t cells() const { return static_cast<std::size_t>(n_ + 1) * static_cast<std::size_t>(m_ + 1); }
    std::size_t cell(int i, int j) const {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(m_ + 1) + static_cast<std::size_t>(j);
    }
    int& at(std::vector<int>& table, int i, int j) { return table[cell(i, j)]; }

    int n_, m_;
    std::vector<int> forward_, backward_;
};

class EveryShortestEdit {
public:
    EveryShortestEdit(QStringView before, QStringView after)
        : before_(before), after_(after), n_(static_cast<int>(before.size())), m_(static_cast<int>(after.size())),
          tables_(before, after) {}

    // Where unit `at` of the text before is in the text after, the same in every shortest edit; nothing when some
    // shortest edit takes it out, or two keep it in different places.
    std::optional<int> unitGoes(int at) const {
        const int longest = tables_.longest();
        for (int j = 0; j <= m_; ++j)
            if (tables_.forward(at, j) + tables_.backward(at + 1, j) == longest) return std::nullopt;  // taken out
        std::optional<int> goes;
        for (int j = 0; j < m_; ++j) {
            if (before_[at] != after_[j] || tables_.forward(at, j) + 1 + tables_.backward(at + 1, j + 1) != longest)
                continue;
            if (goes) return std::nullopt;
            goes = j;
        }
        return goes;
    }

private:
    QStringView before_, after_;
    int n_, m_;
    KeptTables tables_;
};

// Every place that an edit from one text to another, as short as any, takes a place of the first to, as an editor that
// keeps the characters the edit keeps puts its caret: a place goes with the character after it (the last end of a
// selection, and a place at the end of the text, with the character before it); where the edit keeps that character,
// the place goes with it; where it takes it out, the place goes as far into what the edit put in there as it was into
// what it took out, and no further than its end.
//
// The edits differ only around what the texts do not share at their start and end, and where that is repeated beside
// it: the tables cover the changed middle, a few units on either side, and on from there as long as the text holds
// characters of the middle. Outside them, every edit keeps the text in place.
class ShortestEditPlaces {
public:
    enum class With : std::uint8_t { next, previous };

    ShortestEditPlaces(QStringView before, QStringView after) : before_(before), after_(after) {
        const qsizetype shorter = std::min(before.size(), after.size());
        qsizetype head = 0, tail = 0;
        while (head < shorter && before[head] == after[head]) ++head;
        while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
        std::set<char16_t> middle;
        for (const QChar c : before.sliced(head, before.size() - tail - head)) middle.insert(c.unicode());
        for (const QChar c : after.sliced(head, after.size() - tail - head)) middle.insert(c.unicode());
        const auto alike = [&](QChar c) { return middle.count(c.unicode()) > 0; };
        constexpr qsizetype around = 16;
        qsizetype from = std::max<qsizetype>(0, head - around);
        while (from > 0 && alike(before[from - 1])) --from;
        qsizetype kept = std::max<qsizetype>(0, tail - around);  // of the common end, what lies past the tables
        while (kept > 0 && alike(before[before.size() - kept])) --kept;
        from_ = static_cast<int>(from);
        n_ = static_cast<int>(before.size() - kept - from);
        m_ = static_cast<int>(after.size() - kept - from);
        tables_.emplace(before.sliced(from, n_), after.sliced(from, m_));
    }

    // The places in the text after of the place `place` of the text before, in order.
    std::vector<int> placesOf(int place, With with) const {
        const int length = static_cast<int>(before_.size());
        if (with == With::next && place >= length) with = With::previous;
        if (with == With::previous && place <= 0) return {0};
        const int character = (with == With::next ? place : place - 1) - from_;
        const int shift = m_ - n_;
        if (character < 0) return {place};
        if (character >= n_) return {place + shift};
        const int at = place - from_;  // the place in the tables
        const int longest = forward(n_, m_);
        std::set<int> places;
        // The character kept.
        for (int j = 0; j < m_; ++j)
            if (b(character) == a(j) && forward(character, j) + 1 + backward(character + 1, j + 1) == longest)
                places.insert(j + at - character);
        // The character taken out: the characters kept last before it and first after it are the ends of the stretch
        // taken out and put in there. From the one before, the characters up to this one are taken out.
        const auto before = [&](int i) {  // how many an edit keeps at best, the characters i to this one taken out
            int best = 0;
            for (int j = 0; j <= m_; ++j) best = std::max(best, forward(i, j) + backward(character + 1, j));
            return best;
        };
        for (int i1 = character - 1; i1 >= -1 && before(i1 + 1) == longest; --i1) {
            for (int j1 = i1 < 0 ? -1 : 0; j1 < (i1 < 0 ? 0 : m_); ++j1) {
                int kept = 0;  // what an edit keeps up to that character and with it
                if (i1 >= 0) {
                    if (b(i1) != a(j1)) continue;
                    kept = forward(i1, j1) + 1;
                }
                if (kept + backward(character + 1, j1 + 1) != longest) continue;
                const auto goes = [&](int i2, int j2) {
                    const int put = j1 + at - i1;
                    places.insert(with == With::previous && at >= i2 ? j2 : std::min(put, j2));
                };
                for (int i2 = character + 1; i2 <= n_; ++i2) {
                    if (i2 == n_) {
                        if (kept == longest) goes(n_, m_);
                        break;
                    }
                    if (kept + backward(i2, j1 + 1) < longest) break;
                    for (int j2 = j1 + 1; j2 < m_ && kept + backward(i2, j2) >= longest; ++j2)
                        if (b(i2) == a(j2) && kept + 1 + backward(i2 + 1, j2 + 1) == longest) goes(i2, j2);
                }
            }
        }
        std::vector<int> out;
        for (const int p : places) out.push_back(p + from_);
        return out;
    }

private:
    QChar b(int i) const { return before_[from_ + i]; }
    QChar a(int j) const { return after_[from_ + j]; }
    int forward(int i, int j) const { return tables_->forward(i, j); }
    int backward(int i, int j) const { return tables_->backward(i, j); }

    QStringView before_, after_;
    int from_ = 0;  // where the tables begin, in both texts
    int n_ = 0, m_ = 0;
    std::optional<KeptTables> tables_;
};

}  // namespace fremo::app
