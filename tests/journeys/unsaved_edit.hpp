// An edit Fremo could not save, made as a user makes it: a line typed at the end of the script in the source editor
// while the project's folder cannot be written.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/journeys/journey_support.hpp"

namespace fremo::journeys {

// While one lives, nothing can be created in the folder or renamed into it, whoever asks: it is read-only for its
// owner and, since root writes there anyway, immutable as well. A program's saves there fail as they do in a folder
// the user may not write to, and what is in it can still be read. The folder is as it was once this goes.
class UnwritableFolder {
public:
    explicit UnwritableFolder(std::string path) : path_(std::move(path)) {
        struct stat status {};
        if (::stat(path_.c_str(), &status) != 0) return;
        mode_ = status.st_mode & 07777;
        if (::chmod(path_.c_str(), mode_ & ~0222) != 0) return;
        held_ = ::geteuid() != 0 || setImmutable(true);
    }
    ~UnwritableFolder() { lift(); }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;
    bool held() const { return held_; }
    void lift() {
        if (::geteuid() == 0) setImmutable(false);
        if (mode_) ::chmod(path_.c_str(), mode_);
        mode_ = 0;
        held_ = false;
    }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    std::string path_;
    mode_t mode_ = 0;
    bool held_ = false;
};

// The example project open in the source editor of the Fremo started on it: true once it got there.
inline bool inSourceEditor(Desk& desk, pid_t pid) {
    using namespace std::chrono_literals;
    return desk.waitFor(pid, "6 pictures", 5s) && desk.click(pid, Seen::sourceMode, 5s);
}

// A click below the last line of the example's script in the source editor, which puts the caret at its end.
inline bool caretToTheEnd(Desk& desk, pid_t pid) {
    using namespace std::chrono_literals;
    std::optional<ElementFrame> editor;
    if (!pollUntil([&] { return (editor = desk.frameOfText(pid, "shot name-typed")).has_value(); }, 5s)) return false;
    desk.driver().click({editor->origin.x + 80, editor->origin.y + editor->size.height - 12});
    return true;
}

// Types a new line at the end of the script in the source editor while Fremo cannot save it; true once the editor
// shows it and the file on disk still lacks it.
inline bool typeUnsaved(Desk& desk, const JourneyUser& user, pid_t pid, const std::string& line) {
    using namespace std::chrono_literals;
    if (!caretToTheEnd(desk, pid)) return false;
    auto& ui = desk.driver();
    UnwritableFolder folder(user.project());
    EXPECT_TRUE(folder.held()) << "could not keep Fremo from writing the project's folder";
    ui.press(KeyCombo{{}, "return", {}});
    ui.typeText(line);
    // Each key is saved (and fails) as it changes the text, so once the editor shows the line and the failed save is
    // shown, every save of it has been tried.
    const bool shown = pollUntil([&] { return desk.showsText(pid, "\n" + line); }, 5s) &&
                       desk.waitFor(pid, Seen::trySavingAgain, 5s);
    folder.lift();
    return shown && user.readScript().find(line) == std::string::npos;
}

}  // namespace fremo::journeys
