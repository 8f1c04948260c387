// The application's one observable model. Every window, view and menu command reads its members and calls its
// operations; views follow it through the change signals, each emitted only when its member really changed.
// It lives on the main thread; blocking work runs on the executor and comes back through queued calls.
//
// The declaration is here; the implementation is split by concern:
//   app_model.cpp              construction, preferences, the plain members
//   app_model_document.cpp     opening, closing, recent files
//   app_model_text.cpp         text, undo and redo, saving, external changes
//   app_model_checking.cpp     continuous checking, selection, jumps into the source
//   app_model_running.cpp      runs, the run log, stopping
//   app_model_outcome.cpp      run outcome, shot status, fingerprints
//   app_model_shots.cpp        shot commands
//   app_model_picks.cpp        pick sessions
//   app_model_permissions.cpp  permissions
//   app_model_gallery.cpp      gallery and preview state
//   app_model_leftovers.cpp    what an earlier Fremo that died during a run left behind
#pragma once

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

class QDeadlineTimer;
class QEventLoop;
class QTimer;

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "FremoApp/model/gallery.hpp"
#include "FremoApp/model/run_log.hpp"
#include "FremoApp/model/script_file.hpp"
#include "FremoApp/model/services/services.hpp"
#include "FremoApp/model/shot_status.hpp"
#include "core/editing/launch_options.hpp"
#include "core/editing/setup_block.hpp"
#include "core/editing/shot_block.hpp"
#include "core/language/diagnostic.hpp"
#include "core/language/section.hpp"

namespace fremo::app {

class PathWatcher;
struct GalleryReading;

enum class EditorMode { visual, source, gallery };

struct EditorModes {
    static const std::vector<EditorMode>& all();
    static QString rawValue(EditorMode mode);
    static std::optional<EditorMode> fromRaw(const QString& raw);
    static QString title(EditorMode mode);
};

// What the visual editor and the preview show: the setup, or a shot by name.
struct Selection {
    std::optional<QString> shotName;  // none: the setup

    static Selection setup() { return {}; }
    static Selection shot(QString name) { return {std::move(name)}; }
    bool isSetup() const { return !shotName.has_value(); }
    bool operator==(const Selection&) const = default;
};
size_t qHash(const Selection& selection, size_t seed = 0);

// A request to the source editor to bring lines into view; each request has a new id.
struct SourceJump {
    QUuid id;
    std::pair<int, int> lines;  // half-open range of zero-based line indexes
    std::optional<int> caret;   // zero-based line index
    bool operator==(const SourceJump&) const = default;
};

// A request to the source editor to insert text at its insertion point.
struct SourceInsertion {
    QUuid id;
    QString text;
    bool operator==(const SourceInsertion&) const = default;
};

class AppModel final : public QObject {
    Q_OBJECT

public:
    explicit AppModel(AppServices services, QObject* parent = nullptr);
    ~AppModel() override;

    const AppServices& services() const { return services_; }

    // The command line, parsed once when the model is made.
    const LaunchOptions& launchOptions() const { return launchOptions_; }
    // The data folder: the Application Support folder with FremoDataFolder (or "Fremo") appended.
    const QString& dataFolder() const { return dataFolder_; }

    // --- Observed members, in declared order -------------------------------------------------------------
    bool accessibilityGranted() const { return accessibilityGranted_; }
    bool screenRecordingGranted() const { return screenRecordingGranted_; }
    bool automationGranted() const { return automationGranted_; }
    const QUrl& fileURL() const { return fileURL_; }  // empty: no file open
    const QString& text() const { return text_; }
    // The text as UTF-8, made once per version of the text and shared by the save, the check, the statuses and
    // the views that read the script.
    std::shared_ptr<const std::string> textUtf8() const;
    const QStringList& undoStack() const { return undoStack_; }
    const QStringList& redoStack() const { return redoStack_; }
    const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }
    const QStringList& runLog() const { return runLog_; }
    bool isRunning() const { return isRunning_; }
    bool hidesMenuBarIcon() const { return hidesMenuBarIcon_; }
    const Gallery& gallery() const { return *gallery_; }
    qint64 imageRevision() const { return imageRevision_; }
    const std::vector<ExpectedPicture>& expectedPictures() const { return *expectedPictures_; }
    const QSet<QString>& newPaths() const { return newPaths_; }
    const QUrl& saveFolder() const { return saveFolder_; }  // empty: none
    const QStringList& shotNames() const { return shotNames_; }
    const std::vector<Section>& sections() const { return sections_; }
    const Selection& selection() const { return selection_; }
    const QMap<QString, QString>& fingerprints() const { return fingerprints_; }
    const QMap<QString, QString>& failures() const { return failures_; }
    const std::optional<SourceJump>& sourceJump() const { return sourceJump_; }
    const std::optional<SourceInsertion>& sourceInsertion() const { return sourceInsertion_; }
    const QString& previewVariant() const { return previewVariant_; }
    bool showingShortcuts() const { return showingShortcuts_; }
    EditorMode mode() const { return mode_; }
    const std::optional<Appearance>& runAppearance() const { return runAppearance_; }
    bool appearanceIgnored() const { return appearanceIgnored_; }
    const QStringList& runNotices() const { return runNotices_; }
    const QList<QUrl>& recentFiles() const { return recentFiles_; }
    bool isChecking() const { return checkGeneration_ != appliedGeneration_; }
    // The check under way has yet to tell what the text alone says: the script's shots. What needs the file system
    // (the problems with paths, the save folder's pictures) follows it.
    bool isOutlining() const { return checkGeneration_ != outlinedGeneration_; }
    // The pictures in the save folder are known: false from the opening of a script until its save folder has been
    // read, so that the shots' pictures and statuses show as not known yet rather than as missing.
    bool picturesKnown() const { return picturesKnown_; }
    // What the checks deliver reaches the main thread through this object's queued calls, apart from the rest of the
    // model's work: a window showing the script takes it in as its own.
    QObject* checkDeliveries() const { return checkReceiver_; }
    const std::optional<QString>& diskText() const { return diskText_; }
    bool externalChange() const { return externalChange_; }
    bool switchMacAppearance() const { return switchMacAppearance_; }
    bool disableEscapingPathWarnings() const { return disableEscapingPathWarnings_; }
    const std::shared_ptr<StopSignal>& stopSignal() const { return stopSignal_; }
    bool showRunLog() const { return showRunLog_; }
    bool unseenFailures() const { return unseenFailures_; }
    bool doNotDisturb() const { return doNotDisturb_; }
    bool isPickingElement() const { return isPickingElement_; }
    const std::optional<PickSession>& pickSession() const { return pickSession_; }
    const std::shared_ptr<StopSignal>& pickStop() const { return pickStop_; }
    bool pickElementDismissedEarly() const { return pickElementDismissedEarly_; }
    bool isRefreshingLabels() const { return isRefreshingLabels_; }

    // --- Computed --------------------------------------------------------------------------------------------
    bool permissionsGranted() const { return accessibilityGranted_ && screenRecordingGranted_ && automationGranted_; }
    int failureCount() const;
    std::optional<Section> selectedSection() const;
    std::vector<GalleryPicture> previewPictures() const;
    bool hasChangedShots() const;
    ShotStatus status(const QString& shotName) const;
    // How many shots of `shotNames` have each status; worked out once for each state the statuses depend on.
    ShotStatusCounts statusCounts() const;
    // Where a shot's pictures are in `gallery`, in its order (from the same index, so not a walk of the gallery).
    const std::vector<int>& picturePositions(const QString& shotName) const;
    std::vector<Diagnostic> problems(const Selection& selection) const;

    // --- Members the views assign ---------------------------------------------------------------------------
    void setMode(EditorMode mode);
    void setSelection(const Selection& selection);
    void setShowingShortcuts(bool showing);
    void setSourceInsertion(const std::optional<SourceInsertion>& insertion);
    void setShowRunLog(bool show);
    void setDoNotDisturb(bool on);
    void setSwitchMacAppearance(bool on);
    void setDisableEscapingPathWarnings(bool on);
    void setRunAppearance(const std::optional<Appearance>& appearance);
    void setPreviewVariant(const QString& variant);
    void setRecentFiles(const QList<QUrl>& files);

    // --- Text, undo and saving ------------------------------------------------------------------------------
    void setText(const QString& text);
    // The source editor's binding: the change is marked as typed, so quick keystrokes share one undo step.
    const QString& sourceText() const { return text_; }
    void setSourceText(const QString& text);
    void stepHistory(bool undoing);
    // Saves the text on the script writer's thread; the model's state follows when the writer reports. A save asked
    // for while one is underway is made once it has reported, with the text as it is then: never two at once, the
    // newest text last.
    void save();
    // A save of the script is underway, or asked for behind one.
    bool isSaving() const { return saveUnderway_.has_value(); }
    // Waits, events flowing, until no save is underway, for at most `saveWaitLimit`: the text that is not on disk
    // yet is saved too, unless the last save failed. True when no save is left underway. A save that outlasted one
    // wait is not waited for again until it reports.
    bool finishSaving();
    // Longer than a flush of the script takes on any disk that works, short enough for a user waiting to close.
    static constexpr std::chrono::milliseconds saveWaitLimit{10000};
    // Looks at the script on disk. A change made by another program is taken (or asked about) only once it has
    // settled: the file looked the same for `outsideChangeSettling`, no writer holds it open since its last
    // change, and it did not change while it was read. Until then it looks again by itself.
    void checkDisk();
    static constexpr std::chrono::milliseconds outsideChangeSettling{300};
    void resolveExternalChange(bool keepFremoVersion);
    // A pause in typing: keystrokes closer together share one undo step, and the question about an outside change
    // waits for one. A second is longer than the gaps of anybody typing on, even slowly, yet soon enough that the
    // question comes while the user still looks at the text; it is the gap that already ends an undo step.
    static constexpr std::chrono::milliseconds typingPause{1000};
    // Whether the user is asked about the pending outside change now: set once an external change is pending and
    // the text has not changed for `typingPause` (at once when it has not changed for that long already), so the
    // question never comes up in the middle of typing; it stays set until the change is resolved.
    bool askingExternalChange() const { return askingExternalChange_; }

    // --- Document ---------------------------------------------------------------------------------------------
    // True while closing or replacing the file would lose text: an external change is pending, a save is underway,
    // or the editor's text is not what the file holds (a failed write). The shell asks before closing, opening or
    // quitting.
    bool hasUnsavedChanges() const;
    // Asked before the open file is closed or replaced (closing it, opening another file, quitting): a save underway
    // is waited for first (`finishSaving`); while closing would still lose text, asks the user what to do with that
    // text and does it. An unsaved text can be saved again (going on only when that works) or discarded; a pending
    // external change is resolved either way. True when the caller may go on; false when the user cancelled, saving
    // failed again, or the file changed meanwhile.
    bool mayLeaveFile();
    // True while mayLeaveFile's question is showing; askingToLeaveChanged says when it comes and goes.
    bool isAskingToLeave() const { return askingToLeave_; }
    // Opening fails with the reader's message.
    std::optional<QString> open(const QUrl& url);
    void reopenLastFile();
    // The script this launch opens: the file named on the command line, else the one open when Fremo last quit
    // (none for a separate instance, or when that file is gone).
    std::optional<QString> scriptToOpen() const;
    // Opens the script this launch opens; the error when the named file could not be opened.
    std::optional<QString> openScriptOfLaunch();
    // The file open when Fremo last quit, while it still exists.
    std::optional<QString> lastOpenFile() const;
    std::optional<QString> openSample();
    void closeFile();
    void forgetRecent(const QUrl& url);
    void pruneRecent();
    void saveRecent();

    // --- Checking and navigation ----------------------------------------------------------------------------
    void recheck();
    void showInSource(int line);

    // --- Shot commands --------------------------------------------------------------------------------------
    void addShot();
    void duplicateShot(const QString& name);
    void renameShot(const QString& oldName, const QString& newName);
    void deleteShot(const QString& name);
    void moveShots(const QSet<int>& fromOffsets, int toOffset);
    void applySetup(const SetupBlock& block);
    void apply(const ShotBlock& block);
    void addStep(const EditableStep& step, Stage stage);

    // --- Running --------------------------------------------------------------------------------------------
    void run(const std::optional<QString>& only);
    void stop();
    void markAllUpToDate();
    // The emergency break's trigger: stops the run in progress and ends a pick that is starting or open.
    void emergencyStop();
    // Stops a run in progress and waits, events flowing, until its outcome is recorded or the limit passes
    // (used when quitting, so the target, the desktop's appearance and the pointer are put back); true when no run
    // is left.
    bool stopAndWait(std::chrono::milliseconds limit);
    // Whether the light and dark pictures of the first shot that saved both are byte for byte equal.
    static bool lightAndDarkMatch(const std::vector<ShotResult>& results);

    // --- Picks ----------------------------------------------------------------------------------------------
    void pickElement(bool sizing, std::function<void(PickedLabels)> completion);
    void pickArea(const QString& shot, std::function<void(AreaPick)> completion);
    void refreshPickElement(std::function<void(PickedLabels)> completion);
    void pickedWindowSize(std::function<void(std::optional<Size2>)> completion);
    void endPickElement();

    // --- Start-up -------------------------------------------------------------------------------------------
    // Puts right what runs of a Fremo that ended without finishing them (killed, its display gone) left behind:
    // the appearance settings the journal holds at once, then, off the main thread, the programs they left
    // running and their temporary folders. Each thing done is a line of the run log: of the open script, or of
    // the first script opened.
    void cleanUpAfterEarlierRuns();

    // --- Permissions ----------------------------------------------------------------------------------------
    void refreshPermissions();
    void requestAutomation();

    // --- Gallery and preview --------------------------------------------------------------------------------
    void refreshGallery();
    void stepPreviewPicture(int by);
    // The height of the gallery's picture rows: the preference "thumbnailHeight" (220 when unset), always
    // between 120 and 600. The gallery's slider and the zoom commands set it; every view showing it follows.
    double thumbnailHeight() const;
    void setThumbnailHeight(double height);

signals:
    void accessibilityGrantedChanged();
    void screenRecordingGrantedChanged();
    void automationGrantedChanged();
    void fileURLChanged();
    void textChanged();
    void diagnosticsChanged();
    void runLogChanged();
    void isRunningChanged();
    void hidesMenuBarIconChanged();
    void galleryChanged();
    void imageRevisionChanged();
    void expectedPicturesChanged();
    void newPathsChanged();
    void saveFolderChanged();
    void shotNamesChanged();
    void sectionsChanged();
    void selectionChanged();
    void fingerprintsChanged();
    void failuresChanged();
    void sourceJumpChanged();
    void sourceInsertionChanged();
    void previewVariantChanged();
    void showingShortcutsChanged();
    void modeChanged();
    void runAppearanceChanged();
    void appearanceIgnoredChanged();
    void runNoticesChanged();
    void recentFilesChanged();
    void checkTaskChanged();
    void picturesKnownChanged();
    void diskTextChanged();
    void externalChangeChanged();
    void askingExternalChangeChanged();
    void askingToLeaveChanged();
    void switchMacAppearanceChanged();
    void disableEscapingPathWarningsChanged();
    void stopSignalChanged();
    void showRunLogChanged();
    void unseenFailuresChanged();
    void doNotDisturbChanged();
    void isPickingElementChanged();
    void pickSessionChanged();
    void pickStopChanged();
    void pickElementDismissedEarlyChanged();
    void isRefreshingLabelsChanged();
    // A failed write of the script: the message stays until a write succeeds (empty then).
    void saveProblemChanged();
    void sizeNoticeChanged();
    void thumbnailHeightChanged();

public:
    // The last failed write of the script, empty while writes succeed.
    const QString& saveProblem() const { return saveProblem_; }
    // Said once the script on disk is larger than Fremo opens: it is saved whole, but cannot be opened again
    // until it is shorter. Empty while the script fits.
    const QString& sizeNotice() const { return sizeNotice_; }

private:
    // The preference that remembers the appearance-switching permission once granted.
    static inline const QString automationGrantedKey = QStringLiteral("automationGranted");

    // Stores the value and emits the signal only when it differs.
    template <typename T, typename U>
    bool assign(T& field, U&& value, void (AppModel::*signal)()) {
        if (field == value) return false;
        field = std::forward<U>(value);
        emit(this->*signal)();
        return true;
    }

    AppServices services_;
    LaunchOptions launchOptions_;
    QString dataFolder_;

    bool accessibilityGranted_ = false;
    bool screenRecordingGranted_ = false;
    bool automationGranted_ = false;
    bool resolvingAutomation_ = false;
    QUrl fileURL_;
    QString text_;
    QStringList undoStack_;
    QStringList redoStack_;
    bool undoSuspended_ = false;
    bool typingInSource_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastTypedAt_;  // none: the distant past
    std::vector<Diagnostic> diagnostics_;
    QStringList runLog_;
    bool isRunning_ = false;
    bool hidesMenuBarIcon_ = false;
    // Shared with the checks that read the save folder off the main thread; changed only through setGallery.
    std::shared_ptr<const Gallery> gallery_ = std::make_shared<const Gallery>();
    quint64 galleryVersion_ = 0;
    qint64 imageRevision_ = 0;
    // Shared with the readings of the save folder made for it; replaced only by different pictures.
    std::shared_ptr<const std::vector<ExpectedPicture>> expectedPictures_ =
        std::make_shared<const std::vector<ExpectedPicture>>();
    QSet<QString> newPaths_;
    std::unique_ptr<PathWatcher> watcher_;  // the save folder, made on first use
    QUrl saveFolder_;
    QStringList shotNames_;
    std::vector<Section> sections_;
    Selection selection_;
    QMap<QString, QString> fingerprints_;
    QMap<QString, QString> failures_;
    std::optional<SourceJump> sourceJump_;
    std::optional<SourceInsertion> sourceInsertion_;
    QString previewVariant_;
    bool showingShortcuts_ = false;
    EditorMode mode_ = EditorMode::visual;
    std::optional<Appearance> runAppearance_;
    bool appearanceIgnored_ = false;
    QStringList runNotices_;
    QList<QUrl> recentFiles_;
    // The check task: a newer check raises the generation, so an older one's results are dropped.
    quint64 checkGeneration_ = 0;
    quint64 appliedGeneration_ = 0;
    quint64 outlinedGeneration_ = 0;
    bool picturesKnown_ = true;
    // The readings of the save folder (gallery_reading.hpp): how many have begun, counted on the threads that make
    // them; the one the gallery holds, and what it was read for.
    std::shared_ptr<std::atomic<quint64>> galleryReadings_ = std::make_shared<std::atomic<quint64>>(0);
    quint64 galleryRead_ = 0;
    struct GalleryReadFor {
        QUrl folder;
        std::shared_ptr<const std::vector<ExpectedPicture>> expected;
        QSet<QString> newPaths;
    };
    GalleryReadFor galleryReadFor_;
    // A refresh's reading of the save folder is under way.
    bool galleryReading_ = false;
    // A refresh of the gallery was asked for while a reading of the save folder was under way (a refresh's, or a
    // check's); it is made once that reading has been taken in.
    bool galleryRefreshAsked_ = false;
    // The save folders of the open script that the run log has said cannot be watched.
    QSet<QUrl> unwatchedNoted_;
    std::optional<QString> diskText_;
    bool externalChange_ = false;
    bool askingExternalChange_ = false;
    // The last change of the text, and the wait for a pause after it before the question is asked.
    std::optional<std::chrono::steady_clock::time_point> lastEditAt_;
    QTimer* typingPauseWait_ = nullptr;
    std::unique_ptr<PathWatcher> fileWatcher_;  // the script file, made on first use
    bool switchMacAppearance_ = false;
    bool disableEscapingPathWarnings_ = false;
    std::shared_ptr<StopSignal> stopSignal_;
    bool showRunLog_ = true;
    bool unseenFailures_ = false;
    bool doNotDisturb_ = false;
    bool isPickingElement_ = false;
    std::optional<PickSession> pickSession_;
    std::shared_ptr<StopSignal> pickStop_ = std::make_shared<StopSignal>();
    bool pickElementDismissedEarly_ = false;
    bool isRefreshingLabels_ = false;
    QString saveProblem_;
    QString sizeNotice_;
    // A run or pick whose warnings are showing: a second one cannot start meanwhile.
    bool confirming_ = false;
    // The question before leaving the file is showing: a second one is not asked meanwhile.
    bool askingToLeave_ = false;

    // Runs, outcome and picks.
    friend class ModelTestAccess;
    MainThreadQueueHandle mainQueue_{this};
    QObject* checkReceiver_ = new QObject(this);
    MainThreadQueueHandle checkQueue_{checkReceiver_};
    void setRunning(bool running);
    void appendRunLog(const QString& line);
    // "[" and the local time of day "] " before the line, as every line of the run log has.
    QString stampedLogLine(const QString& line) const;
    void noteLeftovers(const Leftovers::PutRight& done);
    QStringList leftoverNotes_;  // said once a script is open
    bool warningAgreed(const QString& key, const QString& title, const QString& message);
    bool darkMacAgreed();
    bool escapingPathsAgreed(const QStringList& paths);
    bool handsOffAgreed();
    struct RunStart;
    void startRun(const std::shared_ptr<RunStart>& start);
    void recordRunEnd(const RunReport& report, const QString& text, bool allAppearances, bool switchedMac);
    void recordOutcome(const RunReport& report, const QString& text, bool allAppearances);
    bool hasEveryPicture(const QString& shotName) const;
    // The index the statuses are read from, brought up to the model's members.
    const ShotStatusIndex& statusIndex() const;
    mutable ShotStatusIndex statusIndex_;
    QString fingerprintsKey() const;
    void storeFingerprints();
    void storePickSession(std::optional<PickSession> session);
    // The start every pick shares: a script must be open and the hands-off warning agreed to. Answers whether
    // the pick goes on; otherwise `failure` holds the text for the completion, or stays empty when the request
    // is ignored because a pick is already starting.
    bool startPick(QString& failure);

    // Private helpers shared between the implementation files.
    void recordUndo(const QString& from);
    void loadText(const QString& text);
    void rememberRecent(const QUrl& url);
    PathWatcher& watcher();
    PathWatcher& fileWatcher();
    // Stores "automationGranted" on every assignment, then notifies only of a change.
    void setAutomationGranted(bool granted);
    // Starts the background resolution of an undetermined appearance-switching permission.
    void resolveAutomation();
    QString scriptFolder() const;
    // Document, text and checking.
    void cancelCheck();
    struct CheckOutcome;
    // Starts the check of the present text on the executor's thread.
    void startCheck(quint64 generation);
    struct CheckOutline;
    void applyOutline(quint64 generation, CheckOutline& outline, const QUrl& url);
    void applyProblems(quint64 generation, std::vector<Diagnostic> diagnostics, const QUrl& url);
    void applyCheck(quint64 generation, CheckOutcome& outcome, const QUrl& url);
    void setPicturesKnown(bool known);
    // Reads the save folder into the gallery on the executor's thread; the catalogue follows once it is read.
    void readGallery();
    // A refresh asked for while a reading was under way, or a gallery no longer read for what the model expects,
    // is read once no reading is under way.
    void refreshIfAsked();
    // Takes in what a reading found, unless the model moved on since it began: another save folder, other pictures
    // expected or saved by the last run, or a reading begun later already taken in. Its watch of the folder goes to
    // the watcher while the folder is the save folder.
    void takeReading(GalleryReading& reading);
    // The gallery was read for the save folder, the expected pictures and the new paths the model has.
    bool galleryStands() const;
    bool watchingSaveFolder() const;
    // Says in the run log, once per save folder of the open script, that the folder cannot be watched.
    void noteUnwatched();
    // The newest check: a check on another thread that is no longer the newest stops early.
    std::shared_ptr<std::atomic<quint64>> newestCheck_ = std::make_shared<std::atomic<quint64>>(0);
    // Hands a save of the text to the writer, over the version of the file expected to hold the known text.
    void startSave(const std::optional<FileStamp>& expected, std::shared_ptr<const std::string> known);
    // What the writer did, on the main thread; then what waited for it.
    void applySave(ScriptSaved saved);
    // The file is closed or replaced: saves asked for and looks waiting for a save are of the file that was open.
    void forgetSaves();
    // mayLeaveFile once it is the only one asking.
    bool askToLeave();
    // Waits, events flowing, until the save underway has reported or the deadline passes.
    void waitForSaveReport(const QDeadlineTimer& deadline);
    // The save the writer is making: its text, and the document it is of (a later open or close raises the count).
    struct SaveUnderway {
        QString text;
        quint64 document = 0;
    };
    std::optional<SaveUnderway> saveUnderway_;
    bool saveAgain_ = false;     // a save was asked for while one was underway
    bool lookAfterSave_ = false;  // a look at the disk waits for the save underway to report
    quint64 document_ = 0;
    // A settled version of the file read, decoded and cut into sections off the main thread, and taken in on it.
    struct DiskRead;
    void readDisk(const std::optional<FileStamp>& settled);
    void takeDiskRead(DiskRead& disk);
    std::optional<quint64> readingDisk_;  // the document whose file is being read
    bool lookAfterRead_ = false;          // a look at the disk waits for the read underway
    std::chrono::milliseconds saveWaitLimit_ = saveWaitLimit;
    bool writerSilent_ = false;  // the save underway did not report within the limit of a wait
    std::vector<QEventLoop*> savingWaits_;  // the waits for a save's report, each ended by the next report
    // The text and file of the newest check started.
    std::shared_ptr<const std::string> checkingText_;
    QUrl checkingURL_;
    // A file was opened: its next check also reads every shot's fingerprint and makes the stored ones UTF-8, which
    // counting the statuses of all its shots needs, so that the main thread does not.
    bool checkReadsPrints_ = false;
    // The notice of a script larger than the reader opens, for the size just written (none: no file).
    void noteSize(std::optional<std::int64_t> bytes);
    // The text the file holds, as UTF-8, and the file's version that holds it: a file that still has that
    // version holds that text without being read again.
    void noteDisk(const std::optional<QString>& text, std::shared_ptr<const std::string> utf8,
                  std::optional<FileStamp> stamp);
    bool diskHolds(const std::string& utf8) const { return diskText_ && diskBytes_ && *diskBytes_ == utf8; }
    std::shared_ptr<const std::string> diskBytes_;
    std::optional<FileStamp> diskStamp_;
    // The file began with a byte-order mark when it was last read: it is written back with one.
    bool diskByteOrderMark_ = false;
    // An outside change that has not settled yet: the version seen (none: no file), and since when.
    struct DiskLook {
        std::optional<FileStamp> stamp;
        std::chrono::steady_clock::time_point since;
    };
    std::optional<DiskLook> diskLook_;
    QTimer* lookAgain_ = nullptr;
    // Whether the file, now at `stamp`, has settled; otherwise a look again is due.
    bool settled(const std::optional<FileStamp>& stamp);
    void stopLookingAtDisk();
    // The script is no longer at its path: said, and its text counts as unsaved until it is written again.
    void noteScriptGone();
    // Sets or clears the pending external change; the question about it follows once typing pauses.
    void setExternalChange(bool pending);
    void askWhenTypingPauses();
    // A change of the text that did not come from typing: the keystroke after it starts a new undo step.
    void setTextApart(const QString& text);
    // The text the UTF-8 was made from, and the UTF-8.
    mutable QString utf8Source_;
    mutable std::shared_ptr<const std::string> utf8_;
    // The sections of the text, found once per version of the text and shared by the check and the statuses.
    std::shared_ptr<const std::vector<Section>> textSections() const;
    // The text about to be stored is known as UTF-8, with its sections: neither is found again.
    void knowUtf8(const QString& text, std::shared_ptr<const std::string> utf8,
                  std::shared_ptr<const std::vector<Section>> sections);
    mutable std::shared_ptr<const std::string> sectionsSource_;
    mutable std::shared_ptr<const std::vector<Section>> textSections_;
    // Gallery: a catalogue read from the save folder; `differs` when it is known to differ from the one held.
    void setGallery(std::shared_ptr<const Gallery> gallery, bool differs = false);
    // Shot commands.
    void commitText(const std::string& text);
    void movePicturesOfRenamedShot(const QString& oldName, const QString& newName, const std::string& oldText,
                                   const std::string& newText);
};

}  // namespace fremo::app
