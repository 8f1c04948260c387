// One Fremo per user: a launch that is not separate hands its files to the running instance over a local
// socket and quits. A separate launch neither hands over nor listens.
//
// Launches are serialised by a lock file beside the socket, in the folder where the user's launches meet
// (instance_place.hpp): whoever holds the lock is the instance, and holds it for its life (the lock goes with the
// process, however it ends). Only the holder binds the socket, so a socket left by a Fremo that died never stops a
// start, and two launches at the same moment never both become the instance. Both ends ask the system who is at the
// other end of the socket: a launch hands its files only to an instance of the same user, and the instance takes
// files only from a launch of the same user.
#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>

#include "FremoApp/model/services/services.hpp"
#include "FremoApp/shell/instance_place.hpp"

namespace fremo::shell {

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
        noAnswer,    // an instance holds the lock but did not take the files in time: open nothing
        unguarded,   // no lock or no instance of this user could be had: this launch goes on, but another launch
                     // may open a second editor; `problem` says why
    };
    // Takes the launch lock, or hands the files to the instance that holds it, waiting at most `answerLimit` for
    // it to take them. An instance that is starting or ending is waited for within the same limit. When the launch
    // meets the others somewhere else than usual, it says why on standard error.
    Start start(const QList<QUrl>& files, std::chrono::milliseconds answerLimit = std::chrono::seconds(5));
    // Why the last start was unguarded, in words.
    QString problem() const { return problem_; }
    // Where the files of later launches go (possibly none: bring the window up); what came before is passed on now.
    void serve(std::function<void(const QList<QUrl>&)> onFiles);

    // Says on standard error and in an alert that the instance does not answer, so this launch opens nothing.
    static void reportNotAnswering(app::Alerts& alerts);
    // Says on standard error and in an alert that this launch goes on without the guarantee, and why.
    static void reportUnguarded(app::Alerts& alerts, const QString& problem);

private:
    enum class Lock { taken, held, unavailable };
    enum class HandOver { taken, nobody, noAnswer, anotherUser };
    Lock takeLock();
    bool listen();
    HandOver handOver(const QList<QUrl>& files, std::chrono::steady_clock::time_point deadline);
    void deliver(const QList<QUrl>& files);

    InstancePlace place_;  // its socket is where this launch meets the others
    int lock_ = -1;
    QString problem_;
    QLocalServer server_;
    std::function<void(const QList<QUrl>&)> onFiles_;
    QList<QList<QUrl>> early_;  // files handed over before `serve`
};

}  // namespace fremo::shell
