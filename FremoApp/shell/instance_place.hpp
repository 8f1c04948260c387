// Where the launches of one user on one machine meet: a folder that only this user can have made or reach, holding
// the launch lock and the socket of the running instance.
//
// Every launch computes the same place whatever its environment: `fremo-<uid>` in the machine's shared temporary
// folder, /tmp (FREMO_TMPDIR names another one, as tests do to keep several desktops apart; TMPDIR and
// XDG_RUNTIME_DIR are never read, since su, sudo and ssh change them). Another user can make that name first, so
// the folder is checked as it is found: not a symbolic link, a folder, the user's own, with no permission for the
// group or others. When it fails, launches meet in a folder of the user's home as the user database names it (not
// $HOME), one per machine since a home may be shared between machines, checked the same way.
#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace fremo::shell {

// What a folder offered as the meeting place turned out to be.
struct FolderCheck {
    enum Kind {
        ours,               // made now or before by this user, reachable by this user alone
        cannotMake,         // not there and cannot be made (`error` says why)
        symbolicLink,       // a symbolic link, wherever it points
        notAFolder,         // a file or anything else that is not a folder
        anotherOwner,       // a folder that another user made (`owner`)
        openToOthers,       // this user's, but with permissions for the group or others
        pathTooLong,        // the socket's path inside would not fit a local socket's address
    };
    Kind kind = ours;
    uid_t owner = 0;
    int error = 0;
};

// The socket's path inside a meeting folder (the lock is beside it).
QString instanceSocketIn(const QString& folder);

// Makes `folder` with mode 0700 unless something is there, and checks what is there as `user` must find it.
FolderCheck claimInstanceFolder(const QString& folder, uid_t user);
// Why the folder cannot be used, in words (empty for one that can).
QString describe(const FolderCheck& check, const QString& folder);

struct InstancePlace {
    // What a place is computed from: the shared temporary folder, the user, their home as the user database
    // names it (empty when it names none), and the machine's name.
    struct Inputs {
        QString sharedTemporary;
        uid_t user = 0;
        QString home;
        QString host;
        // This process's: FREMO_TMPDIR or /tmp, the effective user, getpwuid's home and gethostname's name.
        static Inputs live();
    };

    QString socketPath;   // empty when no place could be had
    QString usualFolder;  // fremo-<uid> in the shared temporary folder
    QStringList problems;  // why a place was not taken, in order; none when the usual folder was

    // Takes the usual folder, else the one in the home; each is made as needed.
    static InstancePlace find(const Inputs& inputs);
    // The folder in the home that launches meet in when the usual one cannot be had.
    static QString homeFolder(const Inputs& inputs);
};

}  // namespace fremo::shell
