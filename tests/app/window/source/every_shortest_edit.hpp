// Where every shortest edit from one text to another puts the units of the first: what a comparison of the two texts
// can be sure of, where repeated text makes several edits equally short. Found by filling the whole table of the
// longest run of units both texts keep in order, forwards and backwards, so it is for texts of a few thousand units.
#pragma once

#include <QStringView>

#include <algorithm>
#include <optional>
#include <vector>

namespace fremo::app {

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
