// The folder hold, preloaded into a program with FREMO_HOLD_FOLDER naming a folder and FREMO_HOLD_FOLDER_SOCKET the
// test's socket: every listing of that folder waits until the test lets it go, as on a slow disk or a network share
// that takes its time to answer. With FREMO_HOLD_FOLDER_AT set to "end", a listing is held at its end instead, once
// it has read every name: when it closes the folder (closedir), so that what changes in the folder meanwhile is
// after the listing. A listing is any way a program opens the folder to read its names: opendir (Qt's
// QDir and QDirIterator, std::filesystem's iterators), open and openat with O_DIRECTORY (the gallery's scan opens its
// folder so, then hands it to fdopendir), fdopendir, and the scandir family. The folder is known by its device and
// inode, so any path that leads to it (relative, through a link, with a trailing slash) is held alike. Looking at the
// folder or at a file in it by name (stat, access) is not held: the gallery's scan lists the folder before it looks
// at any file in it. Each held listing tells the test whether it is made on the program's main thread, where it
// holds the program's window. Every listing is held while the test listens: once it has released the hold (or
// stopped listening), nothing more is held. Without the variables the calls only go through.
//
// Listings that glibc makes inside its own functions without these entry points (nftw, fts, glob) are not held, nor
// is the end of the scandir family's.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <string>

#include "tests/journeys/holds/held_call.hpp"

namespace {

using namespace std::chrono_literals;
using fremo::journeys::holds::HeldCall;

// A held listing goes on by itself after this long, should the test be stuck; the test checks it was still held.
constexpr auto listingLimit = 120s;

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int realFstatat(int base, const char* path, struct stat* info, int flags) {
    static const auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return real(base, path, info, flags);
}

struct Hold {
    std::string socket;
    std::string folder;
    dev_t device = 0;
    ino_t inode = 0;
    bool atEnd = false;  // listings are held at their end rather than at their start
    // Set once the test no longer listens: nothing more is held.
    std::atomic<bool> over{true};
};

Hold& hold() {
    static Hold held;
    return held;
}

__attribute__((constructor)) void readFolderHold() {
    Hold& held = hold();
    held.folder = fremo::journeys::holds::takeVariable("FREMO_HOLD_FOLDER");
    held.socket = fremo::journeys::holds::takeVariable("FREMO_HOLD_FOLDER_SOCKET");
    held.atEnd = fremo::journeys::holds::takeVariable("FREMO_HOLD_FOLDER_AT") == "end";
    struct stat info {};
    if (held.folder.empty() || held.socket.empty() || realFstatat(AT_FDCWD, held.folder.c_str(), &info, 0) != 0 ||
        !S_ISDIR(info.st_mode))
        return;
    held.device = info.st_dev;
    held.inode = info.st_ino;
    held.over = false;
}

bool isTheFolder(const struct stat& info) {
    const Hold& held = hold();
    return S_ISDIR(info.st_mode) && info.st_dev == held.device && info.st_ino == held.inode;
}

// Holds the calling thread while the call lists the held folder: tells the test what, and on which thread, and waits
// for its answer.
void holdListing(const char* call, const std::string& path) {
    Hold& held = hold();
    const bool mainThread = ::syscall(SYS_gettid) == ::getpid();
    const std::string where = mainThread ? fremo::journeys::holds::onMainThread : "";
    HeldCall told(held.socket, std::string(call) + " " + path + where);
    if (!told.told()) {
        held.over = true;
        return;
    }
    told.waitForAnswer(listingLimit);
}

// The start of a listing: opening the folder.
void holdIfTheFolder(const char* call, int base, const char* path) {
    if (hold().over || hold().atEnd || !path) return;
    struct stat info {};
    if (realFstatat(base, path, &info, 0) == 0 && isTheFolder(info)) holdListing(call, path);
}

// The start of a listing (opening the folder) or its end (closing it), on the folder's descriptor.
void holdIfTheFolder(const char* call, int descriptor, bool end = false) {
    if (hold().over || hold().atEnd != end) return;
    struct stat info {};
    if (realFstatat(descriptor, "", &info, AT_EMPTY_PATH) == 0 && isTheFolder(info))
        holdListing(call, "descriptor " + std::to_string(descriptor));
}

// The mode argument of open and openat, read only when the flags say it is there.
#define FREMO_OPEN_MODE(flags)                                   \
    mode_t mode = 0;                                             \
    if (__OPEN_NEEDS_MODE(flags)) {                              \
        va_list arguments;                                       \
        va_start(arguments, flags);                              \
        mode = static_cast<mode_t>(va_arg(arguments, unsigned)); \
        va_end(arguments);                                       \
    }

}  // namespace

extern "C" {

DIR* opendir(const char* path) {
    static const auto real = next<DIR* (*)(const char*)>("opendir");
    holdIfTheFolder("opendir", AT_FDCWD, path);
    return real(path);
}

DIR* fdopendir(int descriptor) {
    static const auto real = next<DIR* (*)(int)>("fdopendir");
    holdIfTheFolder("fdopendir", descriptor);
    return real(descriptor);
}

int closedir(DIR* folder) {
    static const auto real = next<int (*)(DIR*)>("closedir");
    if (folder) holdIfTheFolder("closedir", ::dirfd(folder), true);
    return real(folder);
}

int open(const char* path, int flags, ...) {
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    FREMO_OPEN_MODE(flags)
    if (flags & O_DIRECTORY) holdIfTheFolder("open", AT_FDCWD, path);
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    FREMO_OPEN_MODE(flags)
    if (flags & O_DIRECTORY) holdIfTheFolder("open", AT_FDCWD, path);
    return real(path, flags, mode);
}

int openat(int base, const char* path, int flags, ...) {
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    FREMO_OPEN_MODE(flags)
    if (flags & O_DIRECTORY) holdIfTheFolder("openat", base, path);
    return real(base, path, flags, mode);
}

int openat64(int base, const char* path, int flags, ...) {
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    FREMO_OPEN_MODE(flags)
    if (flags & O_DIRECTORY) holdIfTheFolder("openat", base, path);
    return real(base, path, flags, mode);
}

// What a program built with _FORTIFY_SOURCE calls for an open whose flags are not known when it is compiled.
int __open_2(const char* path, int flags) {
    static const auto real = next<int (*)(const char*, int)>("__open_2");
    if (flags & O_DIRECTORY) holdIfTheFolder("open", AT_FDCWD, path);
    return real(path, flags);
}

int __open64_2(const char* path, int flags) {
    static const auto real = next<int (*)(const char*, int)>("__open64_2");
    if (flags & O_DIRECTORY) holdIfTheFolder("open", AT_FDCWD, path);
    return real(path, flags);
}

int __openat_2(int base, const char* path, int flags) {
    static const auto real = next<int (*)(int, const char*, int)>("__openat_2");
    if (flags & O_DIRECTORY) holdIfTheFolder("openat", base, path);
    return real(base, path, flags);
}

int __openat64_2(int base, const char* path, int flags) {
    static const auto real = next<int (*)(int, const char*, int)>("__openat64_2");
    if (flags & O_DIRECTORY) holdIfTheFolder("openat", base, path);
    return real(base, path, flags);
}

int scandir(const char* path, dirent*** names, int (*filter)(const dirent*),
            int (*order)(const dirent**, const dirent**)) {
    static const auto real = next<decltype(&scandir)>("scandir");
    holdIfTheFolder("scandir", AT_FDCWD, path);
    return real(path, names, filter, order);
}

int scandir64(const char* path, dirent64*** names, int (*filter)(const dirent64*),
              int (*order)(const dirent64**, const dirent64**)) {
    static const auto real = next<decltype(&scandir64)>("scandir64");
    holdIfTheFolder("scandir", AT_FDCWD, path);
    return real(path, names, filter, order);
}

int scandirat(int base, const char* path, dirent*** names, int (*filter)(const dirent*),
              int (*order)(const dirent**, const dirent**)) {
    static const auto real = next<decltype(&scandirat)>("scandirat");
    holdIfTheFolder("scandirat", base, path);
    return real(base, path, names, filter, order);
}

int scandirat64(int base, const char* path, dirent64*** names, int (*filter)(const dirent64*),
                int (*order)(const dirent64**, const dirent64**)) {
    static const auto real = next<decltype(&scandirat64)>("scandirat64");
    holdIfTheFolder("scandirat", base, path);
    return real(base, path, names, filter, order);
}

}  // extern "C"
