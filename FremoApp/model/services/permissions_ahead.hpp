// The answers a start needs before its window is made, asked for ahead: Accessibility and Screen Recording take the
// desktop a good part of the start to answer (the accessibility bus, a capture of the screen), so they are worked out
// on threads of their own while the application is set up.
#pragma once

#include <functional>
#include <future>
#include <memory>

#include "FremoApp/model/services/services.hpp"

namespace fremo::app {

class PermissionsAhead {
public:
    // Starts asking, with a probe of its own made by `make` on the threads.
    explicit PermissionsAhead(std::function<std::unique_ptr<PermissionProbe>()> make);
    // Waits for the answers still being worked out.
    ~PermissionsAhead();
    PermissionsAhead(const PermissionsAhead&) = delete;
    PermissionsAhead& operator=(const PermissionsAhead&) = delete;

    // A probe that answers its first accessibilityTrusted(false) and screenCaptureAllowed() with the answers asked
    // for ahead, and asks `probe` for everything else, those questions again included.
    std::shared_ptr<PermissionProbe> answering(std::shared_ptr<PermissionProbe> probe);

    struct Answers {
        std::shared_future<bool> accessibility, capture;
    };

private:
    std::shared_ptr<Answers> answers_;
};

}  // namespace fremo::app
