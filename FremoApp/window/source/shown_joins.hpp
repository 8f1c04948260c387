// Where the joins of the long lines were in the script texts the source editor showed lately.
//
// An undo or a redo comes to the editor as the model's text in place of its own, and the part that changed goes into
// the document cut afresh: a piece left where an edit shortened it, a line put back whole in pieces of its own length.
// So the editor remembers the joins of every text it shows, by the text's hash, and when a text it showed comes back
// it puts the joins of the lines the change touched back where they were (FremoTextEditor). As many texts are kept as
// several times the steps of the model's history, since keys typed close together share a step.
#pragma once

#include <QStringView>

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "FremoApp/window/source/source_bridge.hpp"

namespace fremo::app {

class ShownJoins {
public:
    explicit ShownJoins(std::size_t kept = 1000) : kept_(kept) {}

    // The text was shown with its joins at these script offsets, in order.
    void remember(QStringView text, std::vector<int> joins);
    // Where the joins were when the text was last shown; none for a text not shown lately.
    std::optional<std::vector<int>> of(QStringView text) const;

    // The document form of a script text with joins at the offsets given (counted from the text's start, each inside
    // a line of it), and each line end its own.
    static SourceBridge::Form formOf(QStringView text, const std::vector<int>& joins);

private:
    struct Shown {
        std::size_t hash = 0;
        qsizetype length = 0;
        std::vector<int> joins;
    };
    std::deque<Shown> shown_;  // the latest first
    std::size_t kept_;
};

}  // namespace fremo::app
