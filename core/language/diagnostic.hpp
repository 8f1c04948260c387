// A script's problems are values: every producer returns a list of diagnostics beside its result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fremo {

struct Diagnostic {
    std::int64_t line = 0;  // counted from 1; 0 for a problem of the whole file
    std::string message;
    std::string lineText;  // as a rule the script line; empty for a problem of the whole file

    Diagnostic() = default;
    Diagnostic(std::int64_t line, std::string message, std::string lineText)
        : line(line), message(std::move(message)), lineText(std::move(lineText)) {}

    static Diagnostic fileLevel(std::string message) { return Diagnostic(0, std::move(message), {}); }

    // "name:line: message\n    line text", or "name: message" for a problem of the whole file; no final line feed.
    std::string described(std::string_view fileName) const;
    // The printed form with the file name "screenshots.fremo".
    std::string description() const { return described("screenshots.fremo"); }

    bool operator==(const Diagnostic&) const = default;
};

// Whether anything exists at an absolute path; the checker asks through this so tests can stand in.
class FileExisting {
public:
    virtual ~FileExisting() = default;
    virtual bool exists(const std::string& path) const = 0;
    // Whether something that is not a folder is at the path. Stand-ins that know only what exists answer no.
    virtual bool isFile(const std::string& path) const {
        (void)path;
        return false;
    }
};

// The file system itself: true for a file or a folder, following symbolic links.
class LiveFileExisting final : public FileExisting {
public:
    bool exists(const std::string& path) const override;
    bool isFile(const std::string& path) const override;
};

}  // namespace fremo
