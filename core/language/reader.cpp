// Reading a script file: one open, a regular file only, never more than the limit plus one byte, UTF-8 only.

#include "core/language/reader.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fremo {
namespace {

constexpr const char* leftQuote = "\xE2\x80\x9C";   // “
constexpr const char* rightQuote = "\xE2\x80\x9D";  // ”

std::string quoted(const std::string& path) {
    return leftQuote + FremoFileReader::fileName(path) + rightQuote;
}

std::string tooLargeMessage(const std::string& path, std::int64_t size) {
    // Where the size rounds to the limit's text ("1 MB" for 1,000,001 bytes), both are given exactly.
    const bool roundsToLimit = byteCountText(size) == byteCountText(FremoFileReader::maxSize);
    const auto count = roundsToLimit ? exactByteCountText : byteCountText;
    return quoted(path) + " is " + count(size) +
           ", too large for a fremo file. Fremo files are a few KB; Fremo opens files up to " +
           count(FremoFileReader::maxSize) + ".";
}

// One sentence per kind of failure, naming the file.
[[noreturn]] void failWithErrno(const std::string& path, int error) {
    switch (error) {
    case ENOENT:
        throw FremoFileReader::ReadError(path, quoted(path) + " does not exist.");
    case ENOTDIR:
        throw FremoFileReader::ReadError(path, quoted(path) + " does not exist: a part of its path is not a folder.");
    case EACCES:
    case EPERM:
        throw FremoFileReader::ReadError(path, "You don't have permission to read " + quoted(path) + ".");
    case EISDIR:
        throw FremoFileReader::ReadError(path, quoted(path) + " is a folder, not a fremo file.");
    default:
        throw FremoFileReader::ReadError(path, quoted(path) + " could not be read: " + std::strerror(error) + ".");
    }
}

// Closes the descriptor on every way out; moving it hands the closing over, so it is closed once.
struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int fd;
};

// True when `bytes` is well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing
// above U+10FFFF, no sequence cut short.
bool isValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // ASCII runs, eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, p, 8);
            if (chunk & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p >= end) break;
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length;
        unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (end - p < length) return false;
        if (p[1] < low || p[1] > high) return false;
        for (int i = 2; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
        }
        p += length;
    }
    return true;
}

}  // namespace

FremoFileReader::TooLarge::TooLarge(std::string url_, std::int64_t size_)
    : std::runtime_error(tooLargeMessage(url_, size_)), url(std::move(url_)), size(size_) {}

FremoFileReader::ReadError::ReadError(std::string url_, const std::string& message)
    : std::runtime_error(message), url(std::move(url_)) {}

std::string FremoFileReader::fileName(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") return "/";
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

namespace {

// Opens the file for reading, once it is known to be a regular file of at most `maxSize` bytes; `status` is its
// status at that moment.
Descriptor openScript(const std::string& path, struct stat& status) {
    if (path.find('\0') != std::string::npos) failWithErrno(path, ENOENT);
    // O_NONBLOCK: opening a FIFO without a writer must not wait for one. The descriptor is checked to be a
    // regular file before anything is read, so the flag changes nothing else.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0) failWithErrno(path, errno);
    if (::fstat(file.fd, &status) != 0) failWithErrno(path, errno);
    if (S_ISDIR(status.st_mode)) failWithErrno(path, EISDIR);
    if (!S_ISREG(status.st_mode)) throw FremoFileReader::ReadError(path, quoted(path) + " is not a regular file.");
    if (status.st_size > FremoFileReader::maxSize) throw FremoFileReader::TooLarge(path, status.st_size);
    return file;
}

// Reads into `buffer` from `filled` on, as much as the system gives in one read; 0 at the end of the file.
std::size_t readSome(const Descriptor& file, const std::string& path, std::string& buffer, std::size_t filled) {
    for (;;) {
        const ssize_t got = ::read(file.fd, buffer.data() + filled, buffer.size() - filled);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) failWithErrno(path, errno);
    }
}

// The failure of a file that had more than `maxSize` bytes to give: its size as read, or as it now reports.
[[noreturn]] void failTooLarge(const Descriptor& file, const std::string& path, std::size_t read) {
    std::int64_t size = static_cast<std::int64_t>(read);
    struct stat status {};
    if (::fstat(file.fd, &status) == 0 && status.st_size > size) size = status.st_size;
    throw FremoFileReader::TooLarge(path, size);
}

constexpr const char* byteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string FremoFileReader::text(const std::string& path) {
    bool byteOrderMark = false;
    return text(path, byteOrderMark);
}

std::string FremoFileReader::text(const std::string& path, bool& byteOrderMark) {
    struct stat status {};
    const Descriptor file = openScript(path, status);

    // Read at most one byte more than the limit: a file that grows while it is read ends here too. The buffer
    // starts at the size the file reports (files of the kernel's pseudo file systems report 0) and grows as needed.
    const std::size_t limit = static_cast<std::size_t>(maxSize) + 1;
    std::size_t capacity = static_cast<std::size_t>(status.st_size) + 1;
    if (capacity < 4096) capacity = 4096;
    if (capacity > limit) capacity = limit;
    std::string bytes(capacity, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() == limit) break;
            bytes.resize(bytes.size() * 2 < limit ? bytes.size() * 2 : limit);
        }
        const std::size_t got = readSome(file, path, bytes, filled);
        if (got == 0) break;
        filled += got;
    }
    if (filled > static_cast<std::size_t>(maxSize)) failTooLarge(file, path, filled);
    bytes.resize(filled);
    return decode(std::move(bytes), path, &byteOrderMark);
}

std::string FremoFileReader::readLines(const std::string& path, const std::function<void(std::string_view)>& lines) {
    struct stat status {};
    const Descriptor file = openScript(path, status);

    // One buffer, reused: it holds the unfinished last line of what was read and room for the next read, and
    // grows only for a line longer than itself. Pieces end at a line feed, so no UTF-8 sequence is ever cut.
    // Once the text is known not to be UTF-8 nothing more is handed over, but the rest is still read: a file
    // that grows past the limit while it is read is too large rather than not UTF-8, as with `text`.
    constexpr std::size_t pieceSize = 64 * 1024;
    std::string buffer(pieceSize, '\0');
    std::size_t kept = 0;   // the unfinished line at the buffer's start
    std::size_t total = 0;  // every byte read so far
    bool first = true;      // the text's first bytes, which may begin with a byte-order mark, are still in the buffer
    bool utf8 = true;
    const auto hand = [&](std::string_view piece) {
        if (!utf8) return;
        if (!isValidUtf8(piece)) {
            utf8 = false;
            return;
        }
        if (!piece.empty()) lines(piece);
    };
    for (;;) {
        if (kept == buffer.size()) buffer.resize(buffer.size() * 2);
        const std::size_t got = readSome(file, path, buffer, kept);
        if (got == 0) break;
        total += got;
        if (total > static_cast<std::size_t>(maxSize)) failTooLarge(file, path, total);
        const std::size_t filled = kept + got;
        std::string_view read(buffer.data(), filled);
        if (first && filled >= 3) {
            first = false;
            if (read.starts_with(byteOrderMark)) read.remove_prefix(3);
        }
        if (first) {  // fewer than three bytes so far: too few to tell a byte-order mark
            kept = filled;
            continue;
        }
        const std::size_t whole = read.rfind('\n') + 1;  // 0 without a line feed
        hand(read.substr(0, whole));
        const std::string_view rest = read.substr(whole);
        std::memmove(buffer.data(), rest.data(), rest.size());
        kept = rest.size();
    }
    std::string_view rest(buffer.data(), kept);
    if (first && rest.starts_with(byteOrderMark)) rest.remove_prefix(3);
    if (utf8 && !isValidUtf8(rest)) utf8 = false;
    if (!utf8) throw ReadError(path, quoted(path) + " is not UTF-8 text.");
    return std::string(rest);
}

std::string FremoFileReader::decode(std::string bytes, const std::string& path, bool* hadByteOrderMark) {
    if (bytes.size() > static_cast<std::size_t>(maxSize)) throw TooLarge(path, static_cast<std::int64_t>(bytes.size()));
    if (!isValidUtf8(bytes)) throw ReadError(path, quoted(path) + " is not UTF-8 text.");
    const bool marked = bytes.starts_with(byteOrderMark);
    if (marked) bytes.erase(0, 3);
    if (hadByteOrderMark) *hadByteOrderMark = marked;
    return bytes;
}

std::string byteCountText(std::int64_t bytes) {
    if (bytes == 0) return "Zero KB";
    if (bytes < 0) return "-" + byteCountText(bytes == INT64_MIN ? INT64_MAX : -bytes);
    if (bytes == 1) return "1 byte";
    if (bytes < 1000) return std::to_string(bytes) + " bytes";

    static const char* const units[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
    int unit = 1;
    std::int64_t unitSize = 1000;
    while (unit < 6 && bytes / 1000 >= unitSize) {
        unitSize *= 1000;
        ++unit;
    }
    std::int64_t quotient = 0;
    int digits = 0;
    for (;;) {
        digits = unit == 1 ? 0 : unit == 2 ? 1 : 2;
        std::int64_t scale = 1;
        for (int i = 0; i < digits; ++i) scale *= 10;
        const std::int64_t divisor = unitSize / scale;
        quotient = bytes / divisor;
        const std::int64_t remainder = bytes % divisor;
        // Round half to even, as number formatting does.
        if (remainder * 2 > divisor || (remainder * 2 == divisor && quotient % 2 == 1)) ++quotient;
        if (quotient < 1000 * scale || unit == 6) break;
        unitSize *= 1000;  // 999,999 bytes round to 1,000 KB: say 1 MB instead
        ++unit;
    }

    std::int64_t scale = 1;
    for (int i = 0; i < digits; ++i) scale *= 10;
    const std::string whole = std::to_string(quotient / scale);  // below 1,000 in every unit
    std::string fraction = std::to_string(quotient % scale + scale).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return whole + (fraction.empty() ? "" : "." + fraction) + " " + units[unit];
}

std::string exactByteCountText(std::int64_t bytes) {
    if (bytes == 1) return "1 byte";
    const std::string digits = std::to_string(bytes);
    const std::size_t sign = bytes < 0 ? 1 : 0;
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > sign && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped + " bytes";
}

}  // namespace fremo
