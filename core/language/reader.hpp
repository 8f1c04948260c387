#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fremo {

// Reads a script file from disk into text, for both programs. The file is opened once; it must be a regular file
// (after following links) of at most `maxSize` bytes, in UTF-8. A byte-order mark at its start is dropped.
// Nothing is cached: every call reads the file again.
struct FremoFileReader {
    FremoFileReader() = delete;

    // The largest accepted file, in bytes (decimal: one million, not 2^20).
    static constexpr std::int64_t maxSize = 1'000'000;

    // The file is larger than `maxSize`. Its message names the file and both sizes:
    // “screenshots.fremo” is 1.2 MB, too large for a fremo file. Fremo files are a few KB; Fremo opens files up to 1 MB.
    // A size that rounds to the limit's text is given in bytes, and the limit too ("is 1,000,001 bytes, ... up to
    // 1,000,000 bytes").
    struct TooLarge : std::runtime_error {
        TooLarge(std::string url, std::int64_t size);
        std::string url;        // the file's path, as given to the reader
        std::int64_t size = 0;  // the file's size in bytes
    };

    // The file cannot be read: it does not exist, is a folder or not a regular file, may not be read, or is not
    // UTF-8. The message is one short sentence that names the file and the cause.
    struct ReadError : std::runtime_error {
        ReadError(std::string url, const std::string& message);
        std::string url;
    };

    // The whole text of the file at `path` (absolute, or relative to the current folder). Throws `TooLarge` before
    // reading a byte when the file is known to be too large, or as soon as more than `maxSize` bytes arrive;
    // throws `ReadError` for every other failure. Never blocks on a FIFO or a device.
    static std::string text(const std::string& path);
    // The same, and whether the file began with a byte-order mark, so that a program writing the text back can
    // keep the file's form.
    static std::string text(const std::string& path, bool& byteOrderMark);

    // Reads the file as `text` does, with the same checks and the same failures, but hands its text over in pieces
    // as it arrives instead of keeping it whole: `lines` is called with each piece in order, each made of whole
    // lines that end with a line feed; what follows the last line feed (the text's last line, often empty) is
    // returned. A piece holds only during its call. A failure may come after some pieces were handed over, so a
    // caller keeps what it made of them only once this returns. Reading a large file this way needs little memory.
    static std::string readLines(const std::string& path, const std::function<void(std::string_view)>& lines);

    // The text of a file's bytes, as `text` makes it once the bytes are read: refuses more than `maxSize` bytes
    // (`TooLarge`) and bytes that are not UTF-8 (`ReadError`), and drops a leading byte-order mark.
    // `path` only names the file in the messages; `byteOrderMark`, when given, tells whether one was dropped.
    static std::string decode(std::string bytes, const std::string& path, bool* byteOrderMark = nullptr);

    // The file name that the messages show: the last component of the path, without its folders
    // ("a/b/shots.fremo" and "a/b/shots.fremo/" give "shots.fremo").
    static std::string fileName(std::string_view path);
};

// The text of a byte count as the too-large message shows it: decimal units, "bytes" up to 999, then KB without a
// fraction, MB with one digit, GB and above with two, trailing zeros dropped ("1.2 MB", "1 MB", "12.35 GB").
std::string byteCountText(std::int64_t bytes);

// The exact byte count with its thousands grouped: "1 byte", "999 bytes", "1,000,007 bytes".
std::string exactByteCountText(std::int64_t bytes);

}  // namespace fremo
