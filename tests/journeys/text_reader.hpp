// A program's text element read as a screen reader or a screen magnifier reads it, through AT-SPI with libatspi as
// they use it: found among the program's elements by its name, its text, its caret and the extents of its characters
// on the screen asked for, a point asked about, and the changes of its text and the moves of its caret heard as the
// program tells of them. Offsets are those the program gives (Qt gives UTF-16 units).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/types.h>

#include "tests/journeys/outside_view.hpp"

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEventListener AtspiEventListener;

namespace fremo::journeys {

// What the element told of: a change of its text ("insert" or "delete", where, and the text) or a move of its caret
// ("caret", and where to).
struct Told {
    std::string kind;
    int offset = 0;
    std::string text;
    bool operator==(const Told&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Told& told) {
    return out << told.kind << " at " << told.offset << (told.text.empty() ? "" : " \"" + told.text + "\"");
}

class TextReader {
public:
    // Listens to the text changes and caret moves of every program from now on: made before the program starts, it
    // hears them from its start (a program asks which events are listened to as it starts).
    TextReader();
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // Finds the text element with this name among the program's elements, waiting up to `limit` for it; false when
    // it never came.
    bool find(pid_t pid, const std::string& name, std::chrono::milliseconds limit);

    std::string text();
    int caret();
    bool moveCaret(int offset);
    // Where the character at the offset is on the screen; none when the program gives no extents.
    std::optional<Box> characterExtents(int offset);
    // The character at a point of the screen; -1 for none.
    int offsetAt(int x, int y);
    // Where the element is on the screen.
    std::optional<Box> frame();

    // Waits until what the element told of since the last `forget` holds `done`, or `limit` passes; what it told of.
    std::vector<Told> hear(const std::function<bool(const std::vector<Told>&)>& done, std::chrono::milliseconds limit);
    void forget() { told_.clear(); }

private:
    static void heard(void* event, void* reader);
    void takeEvents();

    AtspiEventListener* listener_ = nullptr;
    AtspiAccessible* element_ = nullptr;
    std::vector<Told> told_;
};

}  // namespace fremo::journeys
