// Starts the software-update framework once, when the program runs from an application bundle that names an
// update feed, and hands it the user's check-for-updates requests. No framework ships with the program.
#pragma once

#include <functional>
#include <memory>

#include "FremoApp/model/services/services.hpp"

namespace fremo::shell {

class UpdaterFramework {
public:
    virtual ~UpdaterFramework() = default;
    virtual void checkForUpdates() = 0;
};

class UpdateController {
public:
    using Factory = std::function<std::unique_ptr<UpdaterFramework>()>;
    UpdateController(app::BundleInfo bundle, Factory factory) : bundle_(std::move(bundle)), factory_(std::move(factory)) {}

    // Starts the framework when the bundle path ends in ".app" and the bundle names a feed; once only.
    void start();
    // A user-initiated check; nothing when the framework was never started.
    void checkForUpdates();
    bool started() const { return controller_ != nullptr; }

private:
    app::BundleInfo bundle_;
    Factory factory_;
    std::unique_ptr<UpdaterFramework> controller_;
};

}  // namespace fremo::shell
