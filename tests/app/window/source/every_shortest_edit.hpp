// Where the shortest edits from one text to another put the units and the places of the first: what a comparison of
// the two texts can be sure of, where repeated text makes several edits equally short. Found from the table of the
// longest run of units both texts keep in order (not necessarily in a row), so it is for texts of a few thousand units.
#pragma once

#include <QStringView>

#include <algorithm>
#include <optional>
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

class EveryShortestEdit {
public:
    EveryShortestEdit(QStringView before, QStringView after)
        : before_(before), after_(after), n_(static_cast<int>(before.size())), m_(static_cast<int>(after.size())),
          forward_(cells(), 0), backward_(cells(), 0) {
        for (int i = 0; i < n_; ++i)
            for (int j = 0; j < m_; ++j)
                forward(i + 1, j + 1) = before_[i] == after_[j] ? forward(i, j) + 1
                                                                : std::max(forward(i, j + 1), forward(i + 1, j));
        for (int i = n_ - 1; i >= 0; --i)
            for (int j = m_ - 1; j >= 0; --j)
                backward(i, j) = before_[i] == after_[j] ? backward(i + 1, j + 1) + 1
                                                         : std::max(backward(i + 1, j), backward(i, j + 1));
    }

    // Where unit `at` of the text before is in the text after, the same in every shortest edit; nothing when some
    // shortest edit takes it out, or two keep it in different places.
    std::optional<int> unitGoes(int at) const {
        const int longest = forward(n_, m_);
        for (int j = 0; j <= m_; ++j)
            if (forward(at, j) + backward(at + 1, j) == longest) return std::nullopt;  // an edit takes it out
        std::optional<int> goes;
        for (int j = 0; j < m_; ++j) {
            if (before_[at] != after_[j] || forward(at, j) + 1 + backward(at + 1, j + 1) != longest) continue;
            if (goes) return std::nullopt;
            goes = j;
        }
        return goes;
    }

private:
    std::size_t cells() const { return static_cast<std::size_t>(n_ + 1) * static_cast<std::size_t>(m_ + 1); }
    std::size_t cell(int i, int j) const {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(m_ + 1) + static_cast<std::size_t>(j);
    }
    int forward(int i, int j) const { return forward_[cell(i, j)]; }
    int backward(int i, int j) const { return backward_[cell(i, j)]; }
    int& forward(int i, int j) { return forward_[cell(i, j)]; }
    int& backward(int i, int j) { return backward_[cell(i, j)]; }

    QStringView before_, after_;
    int n_, m_;
    std::vector<int> forward_, backward_;
};

}  // namespace fremo::app
