// One Fremo per user: a launch that is not separate hands its files to the running instance over a local
// socket only the user can reach, and quits. A separate launch neither hands over nor listens.
//
// Launches are serialised by a lock file beside the socket: whoever holds the lock is the instance, and holds it
// for its life (the lock goes with the process, however it ends). Only the holder binds the socket, so a socket
// left by a Fremo that died never stops a start, and two launches at the same moment never both become the
// instance.
#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>

#include "FremoApp/model/services/services.hpp"

namespace fremo::shell {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket's path: in $XDG_RUNTIME_DIR (private to the user), else in the temporary folder under a name
    // that carries the user id. The lock file is beside it, named as the socket with ".lock" for ".socket".
    static QString defaultSocketPath();

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Start {
        instance,    // this launch holds the lock and listens: it is the instance
        handedOver,  // the instance took the files: this launch should quit
        noAnswer,    // an instance holds the lock but did not take the files in time: open nothing
    };
    // Takes the launch lock, or hands the files to the instance that holds it, waiting at most `answerLimit` for
    // it to take them. An instance that is starting or ending is waited for within the same limit.
    Start start(const QList<QUrl>& files, std::chrono::milliseconds answerLimit = std::chrono::seconds(5));
    // Where the files of later launches go (possibly none: bring the window up); what came before is passed on now.
    void serve(std::function<void(const QList<QUrl>&)> onFiles);

    // Says on standard error and in an alert that the instance does not answer, so this launch opens nothing.
    static void reportNotAnswering(app::Alerts& alerts);

private:
    enum class Lock { taken, held, unavailable };
    enum class HandOver { taken, nobody, noAnswer };
    Lock takeLock();
    bool listen();
    HandOver handOver(const QList<QUrl>& files, std::chrono::steady_clock::time_point deadline) const;
    void deliver(const QList<QUrl>& files);

    QString path_;
    int lock_ = -1;
    QLocalServer server_;
    std::function<void(const QList<QUrl>&)> onFiles_;
    QList<QList<QUrl>> early_;  // files handed over before `serve`
};

}  // namespace fremo::shell
