// The main of the Trash tests. Before anything starts a second thread (a process that has threads cannot leave its
// mount namespace), the program moves into a mount namespace of its own, whose mounts stay private: the tmpfs file
// systems the tests mount there are seen by no other process and go with the program. As root that is allowed as
// it is; another user gets a user namespace of their own too, in which they are still themselves.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/app/trash/mount_namespace.hpp"

namespace fremo::app::trash {

std::string namespaceProblem;

namespace {

bool writeTo(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

std::string enterMountNamespace() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        const std::string alone = std::strerror(errno);
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return "no mount namespace can be had here (" + alone + "; with a user namespace: " +
                   std::strerror(errno) + ")";
        if (!writeTo("/proc/self/setgroups", "deny") ||
            !writeTo("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !writeTo("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return "the user namespace's identity cannot be set";
    }
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("the mounts cannot be made private: ") + std::strerror(errno);
    return {};
}

}  // namespace

}  // namespace fremo::app::trash

int main(int argc, char** argv) {
    fremo::app::trash::namespaceProblem = fremo::app::trash::enterMountNamespace();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
