// The seams through which the application model reaches the world outside the process. Each has a live
// implementation (services/live_*.cpp) and a fake for the tests (tests/app/model/fakes.hpp). The model is
// handed one `AppServices` when it is made; nothing else differs between the program and its tests.
#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "FremoApp/model/script_file.hpp"
#include "core/language/diagnostic.hpp"
#include "core/language/model.hpp"
#include "core/runner/ports/ports.hpp"
#include "core/runner/run_values.hpp"
#include "platform/system/preferences.hpp"

namespace fremo::app {

class WatchInstances;

// The application's user defaults: the typed preference domain of the application's own bundle identifier.
// Keys may hold any text, "/" included; values keep their types.
class UserDefaults {
public:
    // When the domain's file is written after a value is stored. The file can be large (it keeps the fingerprints
    // of every shot), so the program writes it on a thread of its own, and values stored meanwhile go in one write.
    enum class Writing { atOnce, inBackground };

    UserDefaults(std::shared_ptr<plat::Preferences> store, std::string domain, Writing writing = Writing::atOnce);
    // Writes what is still to be written.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    std::optional<plat::PlistValue> value(const QString& key) const;
    // Stores the value (none removes the key); it reads back at once, and the domain is written as `Writing` says.
    void set(const QString& key, const std::optional<plat::PlistValue>& value);
    // Waits until every value stored so far is written; false when the last write failed.
    bool flush();
    void remove(const QString& key) { set(key, std::nullopt); }

    // Typed reads: none when the key is missing or holds another type.
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QStringList> stringListValue(const QString& key) const;
    std::optional<double> numberValue(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    void setNumber(const QString& key, double value);

    const std::string& domain() const { return domain_; }

private:
    class Writer;

    std::shared_ptr<plat::Preferences> store_;
    std::string domain_;
    std::unique_ptr<Writer> writer_;  // none: written at once
};

// The application bundle's information dictionary, read once.
struct BundleInfo {
    QString bundleIdentifier = QStringLiteral("org.fremo.Fremo");
    QString version = QStringLiteral("0.0.1");   // CFBundleShortVersionString
    QString build = QStringLiteral("1");         // CFBundleVersion
    // FremoDataFolder when present and a text.
    std::optional<QString> dataFolderName;
    std::optional<QString> updateFeed;           // SUFeedURL
    std::optional<QString> crashReportEndpoint;  // CrashReportDSN
    QString bundlePath;                          // the .app folder, empty when not run from a bundle
    QString resourcesPath;                       // Contents/Resources, empty when not run from a bundle
};

// Wall time for log stamps and monotonic time for coalescing typed changes.
class AppClock {
public:
    virtual ~AppClock() = default;
    virtual QDateTime now() const = 0;
    virtual std::chrono::steady_clock::time_point monotonicNow() const = 0;
};

// Questions and messages for the user. Implemented with message boxes by the shell; scripted in tests.
class Alerts {
public:
    virtual ~Alerts() = default;
    struct Answer {
        bool proceed = false;   // the user went on (false: cancelled)
        bool suppress = false;  // the box that silences this warning for good was ticked
    };
    // A warning with a continue and a cancel button and a box that silences it.
    virtual Answer warn(const QString& title, const QString& message, const QString& continueTitle,
                        const QString& suppressTitle) = 0;
    // The system's standard error alert.
    virtual void showError(const QString& message, const QString& detail) = 0;
    // A warning without a box (e.g. access outside the script's folder): true to go on.
    virtual bool confirm(const QString& title, const QString& message, const QString& continueTitle) = 0;
    // A question with two or more answers, each a button in the order given. The last answer is the one that
    // changes nothing: Escape and closing the question give it too. The index of the answer chosen.
    virtual int choose(const QString& title, const QString& message, const QStringList& answers) = 0;
    virtual void beep() = 0;
};

// The three permissions (Accessibility, Screen Recording, Automation of the desktop appearance).
class PermissionProbe {
public:
    virtual ~PermissionProbe() = default;
    enum class Automation { granted, denied, needsConsent, undetermined };
    virtual bool accessibilityTrusted(bool prompt) = 0;
    virtual bool screenCaptureAllowed() = 0;
    virtual bool requestScreenCapture() = 0;
    // May block (up to about 5 seconds); called off the main thread when it may launch anything.
    virtual Automation automation(bool ask) = 0;
    virtual bool launchAppearanceService() = 0;
};

// Opening, revealing and trashing files.
class Workspace {
public:
    virtual ~Workspace() = default;
    virtual bool open(const QUrl& url) = 0;
    virtual void reveal(const QString& path) = 0;
    // Moves a file to the Trash; an empty result on success, else the reason.
    virtual std::optional<QString> moveToTrash(const QString& path) = 0;
};

// Builds the live ports of a run or pick session, the launcher first.
class PortsFactory {
public:
    virtual ~PortsFactory() = default;
    virtual RunnerPorts make(std::shared_ptr<StopSignal> stop) = 0;
    // The desktop's appearance now.
    virtual Appearance currentSystemAppearance() = 0;
};

// The runner's operations, so that tests can hold a run open.
class RunEngine {
public:
    virtual ~RunEngine() = default;
    virtual RunReport run(const FremoFile& file, const RunOptions& options, const RunnerPorts& ports,
                          RunnerLog& log) = 0;
    virtual PickSession pickLabels(const FremoFile& file, const RunnerPorts& ports) = 0;
    virtual PickSession launchForSizing(const FremoFile& file, const RunnerPorts& ports) = 0;
    virtual AreaPick pickArea(const FremoFile& file, const std::string& shot, const RunnerPorts& ports) = 0;
};

// Switches Do Not Disturb around a run; none on success, else the reason.
class DoNotDisturbSwitch {
public:
    virtual ~DoNotDisturbSwitch() = default;
    virtual std::optional<QString> set(bool on) = 0;
};

// What runs of a Fremo that ended without finishing them (killed, its display gone) left behind, and putting it
// right at the next start.
class Leftovers {
public:
    virtual ~Leftovers() = default;
    struct PutRight {
        QStringList preferenceDomains;           // appearance preferences of launched applications put back
        bool desktopAppearance = false;          // the desktop's appearance put back
        QList<QPair<QString, int>> programs;     // launched programs ended: name and process id
        QStringList folders;                     // launches' temporary folders removed
        bool isEmpty() const {
            return preferenceDomains.isEmpty() && !desktopAppearance && programs.isEmpty() && folders.isEmpty();
        }
    };
    // Puts back the appearance settings that the appearance-restore journal still holds, unless another Fremo is
    // running (they may be its run's). Quick.
    virtual PutRight putBackAppearance() = 0;
    // Ends the programs that runs of a Fremo that has gone launched and left running, and removes their temporary
    // folders; never anything of a Fremo still running. Blocks while the programs end (some seconds at most).
    virtual PutRight endLaunches() = 0;
};

// Runs work off the main thread.
class Executor {
public:
    virtual ~Executor() = default;
    virtual void run(std::function<void()> work) = 0;
};

// Saves the open script off the main thread, so that no key waits for the disk: one save at a time, in the order
// they were asked for.
class ScriptWriter {
public:
    virtual ~ScriptWriter() = default;
    // Runs `ScriptFile::save(save)` once every save asked for before it has ended, then `done` with what it did; both
    // on the writer's thread.
    virtual void save(ScriptSave save, std::function<void(ScriptSaved)> done) = 0;
};

struct AppServices {
    std::shared_ptr<UserDefaults> defaults;
    BundleInfo bundle;
    std::shared_ptr<AppClock> clock;
    std::shared_ptr<Alerts> alerts;
    std::shared_ptr<PermissionProbe> permissions;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<PortsFactory> ports;
    std::shared_ptr<RunEngine> engine;
    std::shared_ptr<DoNotDisturbSwitch> doNotDisturb;
    std::shared_ptr<FileExisting> fileExisting;
    std::shared_ptr<Executor> executor;
    std::shared_ptr<Leftovers> leftovers;  // none: nothing is looked for at start-up
    std::shared_ptr<ScriptWriter> scriptWriter;  // none: each save is made at once on the calling thread
    // Where the watches of the save folder get their inotify instances (path_watcher.hpp); none: the system.
    std::shared_ptr<WatchInstances> watchInstances;
    // The user's Application Support folder ($XDG_DATA_HOME).
    QString applicationSupportFolder;
    // The process's command line without the program's path, and its current folder.
    QStringList arguments;
    QString currentFolder;

    // The live services of the program. `alerts` is left empty: the shell sets its dialog-backed one.
    static AppServices live(const QStringList& arguments);
};

}  // namespace fremo::app
