// Reading the X properties the furniture looks at: atoms, lists of 32-bit values (windows, cardinals) and texts.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

namespace furniture {

inline Atom atom(Display* dpy, const char* name) { return XInternAtom(dpy, name, False); }

// The property's 32-bit values of that type (at most `most` of them); none when the window has no such property.
inline std::optional<std::vector<long>> longValues(Display* dpy, Window w, Atom property, Atom type, long most) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::vector<long>> values;
    if (XGetWindowProperty(dpy, w, property, 0, most, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        data && format == 32) {
        const long* items = reinterpret_cast<const long*>(data);
        values.emplace(items, items + count);
    }
    if (data) XFree(data);
    return values;
}

// The property as text, whatever its type; none when the window has no such 8-bit property.
inline std::optional<std::string> textValue(Display* dpy, Window w, Atom property) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> text;
    if (XGetWindowProperty(dpy, w, property, 0, 64, False, AnyPropertyType, &actual, &format, &count, &after, &data) ==
            Success &&
        data && format == 8)
        text = std::string(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return text;
}

}  // namespace furniture
