// Property lists: the typed values of the emulated preference domains, the bundle information file and the
// appearance-restore journal. XML in and out; the reader is bounded and knows no DTDs or entities.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace fremo::plat {

struct PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDict = std::map<std::string, PlistValue>;

// A <date>, kept as the text it was written with (ISO 8601, "2024-01-31T12:00:00Z").
struct PlistDate {
    std::string iso8601;
    bool operator==(const PlistDate&) const = default;
};

// A <data> element, decoded from base64.
struct PlistData {
    std::vector<std::uint8_t> bytes;
    bool operator==(const PlistData&) const = default;
};

struct PlistValue {
    // Arrays and dictionaries are held through a pointer so the type can contain itself.
    using Value = std::variant<std::string, bool, std::int64_t, double, PlistDate, PlistData,
                               std::shared_ptr<PlistArray>, std::shared_ptr<PlistDict>>;
    Value value;

    PlistValue() : value(std::string()) {}
    PlistValue(std::string s) : value(std::move(s)) {}
    PlistValue(const char* s) : value(std::string(s)) {}
    PlistValue(bool b) : value(b) {}
    PlistValue(int i) : value(std::int64_t{i}) {}
    PlistValue(std::int64_t i) : value(i) {}
    PlistValue(double d) : value(d) {}
    PlistValue(PlistDate d) : value(std::move(d)) {}
    PlistValue(PlistData d) : value(std::move(d)) {}
    PlistValue(PlistArray a) : value(std::make_shared<PlistArray>(std::move(a))) {}
    PlistValue(PlistDict d) : value(std::make_shared<PlistDict>(std::move(d))) {}

    const std::string* asString() const { return std::get_if<std::string>(&value); }
    const bool* asBool() const { return std::get_if<bool>(&value); }
    const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&value); }
    const double* asReal() const { return std::get_if<double>(&value); }
    const PlistArray* asArray() const;
    const PlistDict* asDict() const;

    // Deep, typed equality (true is not 1, 1 is not 1.0).
    bool operator==(const PlistValue& other) const;
};

// Limits of the reader; files come from outside.
struct PlistLimits {
    std::size_t maxBytes = 8u << 20;
    int maxDepth = 64;
};

enum class PlistFormat { xml, binary, unknown };

// White space between the parts of a property list, in either text form.
inline bool isPlistSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Which format a file's bytes are in (by their first bytes).
PlistFormat plistFormat(const std::string& bytes);

// Parses an XML property list. Returns none for anything malformed, too large or too deep, for binary property
// lists (not supported here), for DOCTYPE declarations with an internal subset and for entity references other
// than the five predefined ones and character references. An external DTD is never fetched.
std::optional<PlistValue> parsePlist(const std::string& bytes, const PlistLimits& limits = {});

// Serialises a value as an XML property list, version 1.0, tab-indented.
std::string serializePlist(const PlistValue& root);

}  // namespace fremo::plat
