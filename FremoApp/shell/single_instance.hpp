// One Fremo per user: a launch that is not separate hands its files to the running instance over a local
// socket and quits. A separate launch neither hands over nor listens.
//
// Launches are serialised by a lock file beside the socket, in the folder where the user's launches meet
// (instance_place.hpp): whoever holds the lock is the instance, and holds it for its life (the lock goes with the
// process, however it ends). Only the holder binds the socket, so a socket left by a Fremo that died never stops a
// start, and two launches at the same moment never both become the instance. Both ends ask the system who is at the
// other end of the socket: a launch hands its files only to an instance of the same user, and the instance takes
// files only from a launch of the same user.
//
// A launch's files are opened once, or the launch says that they were not; never both. The launch sends its files
// and waits for the instance's first word, which comes as soon as the instance's loop has them ("wait"); an instance
// whose loop does not turn within the launch's limit has said nothing, and the launch gives up, hanging up. From the
// first word on, the launch waits as long as the instance holds the files back, and hears why when it is a question
// to the user, a run, or a panel up over the instance's script. Once nothing holds them back the instance offers to
// open them ("ready") and goes on with its loop; the launch agrees ("go"). An instance that does not hear it within
// its limit (the launch gave up, went, or is stopped) hangs up and opens nothing: the launch's word decides, and it
// gives it only while it still waits. Having heard it, the instance opens the files when their turn comes (telling
// the launch meanwhile what still holds them back), and says "ok", or "failed" with why each file that did not open
// did not, as the alert of a first Fremo says it. The instance may instead say that it keeps the script it has open,
// at the user's choice ("kept"): the files are not opened, and the launch says so. An instance that hangs up after
// its first word is ending: the launch tries again and, once it has gone, takes its place, opening its files itself.
#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "FremoApp/model/services/services.hpp"
#include "FremoApp/shell/instance_place.hpp"

namespace fremo::shell {

// A later launch, waiting to hear whether the files it handed over (possibly none: it asks for the window) are opened.
class LaterLaunch {
public:
    virtual ~LaterLaunch() = default;
    // What holds the files back, as the launch tells its user: a question to the user, a run, or a panel, sheet or
    // pick panel up over the open script.
    enum class Hold { busy, question, run, panel };

    virtual QList<QUrl> files() const = 0;
    // Whether the launch still waits (it has not given up or gone).
    virtual bool waiting() = 0;
    // Tells the launch, once for each reason, why its files wait.
    virtual void hold(Hold why) = 0;
    // Offers to open the files now, without waiting for the answer: `answered` is called once, with true once the
    // launch has agreed, which binds the caller to open them (telling it with `opened`) or to keep its script
    // (`keep`); with false when the launch gave up, went, or did not agree within `limit`, and they must not be
    // opened. It is called on a turn of the event loop of its own, or at once when the launch no longer waits.
    virtual void offer(std::function<void(bool agreed)> answered,
                       std::chrono::milliseconds limit = std::chrono::seconds(5)) = 0;
    // Tells the launch that its files were opened, but for those that could not be: `failures` says why, one
    // sentence for each, as the alerts say it.
    virtual void opened(const QStringList& failures) = 0;
    // Tells the launch that its files are not opened: the script open here was kept.
    virtual void keep() = 0;
};

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Meets the user's other launches at the place found for them; a place without a socket leaves this launch
    // without the guarantee.
    explicit SingleInstance(InstancePlace place, QObject* parent = nullptr);
    // Meets them at this socket; the lock file is beside it, named as the socket with ".lock" for ".socket".
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Start {
        instance,    // this launch holds the lock and listens: it is the instance
        handedOver,  // the instance took the files: this launch should quit
        noAnswer,    // an instance holds the lock but did not answer in time: open nothing
        kept,        // the instance kept its script, so the files were not opened (said on standard error)
        notOpened,   // the instance could not open the files (said on standard error, with why)
        unguarded,   // no lock or no instance of this user could be had: this launch goes on, but another launch
                     // may open a second editor; `problem` says why
    };
    // Takes the launch lock, or hands the files to the instance that holds it, waiting at most `answerLimit` for
    // its first word; once it has spoken, for as long as it holds the files back. An instance that is starting or
    // ending is waited for within the same limit. When the launch meets the others somewhere else than usual, it
    // says why on standard error, as it says why the instance holds its files back.
    Start start(const QList<QUrl>& files, std::chrono::milliseconds answerLimit = std::chrono::seconds(5));
    // Why the last start was unguarded, in words.
    QString problem() const { return problem_; }
    // Where later launches go, to be held, taken or kept; those that came before are passed on now.
    void serve(std::function<void(std::shared_ptr<LaterLaunch>)> onLaunch);

    // Says on standard error and in an alert that the instance does not answer, so this launch opens nothing.
    static void reportNotAnswering(app::Alerts& alerts);
    // Says on standard error and in an alert that this launch goes on without the guarantee, and why.
    static void reportUnguarded(app::Alerts& alerts, const QString& problem);

private:
    enum class Lock { taken, held, unavailable };
    enum class HandOver {
        taken,
        nobody,       // nobody listens, or the instance hung up before its first word: it is starting or ending
        ending,       // the instance hung up after its first word: it is ending
        noAnswer,
        kept,
        notOpened,
        anotherUser,
    };
    Lock takeLock();
    bool listen();
    HandOver handOver(const QList<QUrl>& files, std::chrono::steady_clock::time_point deadline);
    void deliver(std::shared_ptr<LaterLaunch> launch);

    InstancePlace place_;  // its socket is where this launch meets the others
    int lock_ = -1;
    QString problem_;
    QLocalServer server_;
    std::function<void(std::shared_ptr<LaterLaunch>)> onLaunch_;
    QList<std::shared_ptr<LaterLaunch>> early_;  // launches that came before `serve`
};

}  // namespace fremo::shell
