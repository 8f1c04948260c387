// The live implementations of the model's services, declared here so their own tests can reach them.
#pragma once

#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

#include "FremoApp/model/services/freedesktop_trash.hpp"
#include "FremoApp/model/services/services.hpp"

namespace fremo::app {

// Fremo's bundle information: the Info.plist of the Fremo.app that holds the program folder
// (Fremo.app/Contents/MacOS), read with the platform's property-list reader. Outside a bundle, or when the file
// is missing or unreadable, the defaults of BundleInfo. Values of the wrong type count as missing.
BundleInfo readBundleInfo(const QString& programFolder);

class LiveClock final : public AppClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    std::chrono::steady_clock::time_point monotonicNow() const override { return std::chrono::steady_clock::now(); }
};

// Runs work on a pool of its own, so a long job of the model never waits behind Qt's global pool.
class ThreadPoolExecutor final : public Executor {
public:
    ThreadPoolExecutor();
    ~ThreadPoolExecutor() override;
    void run(std::function<void()> work) override;
    // Waits until every job has ended (for tests and the end of the process).
    void waitForDone();

private:
    std::unique_ptr<QThreadPool> pool_;
};

// Opens addresses with the desktop's handlers, shows files in the file manager and moves them to the
// freedesktop Trash (see freedesktop_trash.hpp): the user's own ($XDG_DATA_HOME/Trash), or the one at the top of the
// item's file system.
//
// Revealing asks the desktop's file manager (org.freedesktop.FileManager1.ShowItems on the session bus) to show
// the item selected in its folder; where no file manager answers, or it answers with an error, the folder that
// holds the item is opened instead. The question does not wait: the folder opens when the answer comes.
class LiveWorkspace final : public Workspace {
public:
    // `trashFolder` empty: $XDG_DATA_HOME/Trash. `opener` empty: the desktop's handlers. `fileManagerBus`: none
    // for the session bus, else the address of the bus to ask, an empty address for no file manager at all.
    explicit LiveWorkspace(QString trashFolder = {}, std::function<bool(const QUrl&)> opener = {},
                           std::optional<QString> fileManagerBus = std::nullopt);
    bool open(const QUrl& url) override;
    void reveal(const QString& path) override;
    std::optional<QString> moveToTrash(const QString& path) override;

private:
    FreedesktopTrash trash_;
    std::function<bool(const QUrl&)> opener_;
    std::optional<QString> fileManagerBus_;
};

// The three permissions as this desktop has them: Accessibility is the accessibility bus being reachable with
// the X test extension present; Screen Recording a capture of the screen that succeeds; Automation the
// appearance tool being there and the global preferences it writes being writable.
class LivePermissionProbe final : public PermissionProbe {
public:
    // `appearanceTool` empty: the tool beside the program (or the one built with it).
    explicit LivePermissionProbe(QString appearanceTool = {}, QString globalPreferencesFolder = {});
    bool accessibilityTrusted(bool prompt) override;
    bool screenCaptureAllowed() override;
    bool requestScreenCapture() override;
    Automation automation(bool ask) override;
    bool launchAppearanceService() override;

private:
    QString appearanceTool_;
    QString preferencesFolder_;
};

}  // namespace fremo::app
