// One Fremo per user: a launch that is not separate hands its files to the running instance over a local
// socket only the user can reach, and quits. A separate launch neither hands over nor listens.
#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QUrl>

#include <functional>

namespace fremo::shell {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket's path: in $XDG_RUNTIME_DIR (private to the user), else in the temporary folder under a name
    // that carries the user id.
    static QString defaultSocketPath();

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);

    // Hands the files to a running instance; true when one took them (this launch should then quit).
    bool handOver(const QList<QUrl>& files, int timeoutMs = 2000) const;
    // Starts listening for later launches; `onFiles` receives their files (possibly none: bring the window up).
    bool listen(std::function<void(const QList<QUrl>&)> onFiles);

private:
    QString path_;
    QLocalServer server_;
    std::function<void(const QList<QUrl>&)> onFiles_;
};

}  // namespace fremo::shell
