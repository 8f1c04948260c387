// Files on disk and event-loop turns for the tests of the document, the text and the shot commands.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "FremoApp/model/app_model.hpp"

namespace fremo::app {

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write test file");
    file.write(bytes);
}

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
    return file.readAll();
}

// Another program writes the script, as an editor in a terminal would; false when it could not.
inline bool writeFromAnotherProgram(const QString& path, const QByteArray& text) {
    return QProcess::execute(QStringLiteral("/bin/sh"),
                             {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$2\" > \"$1\""), QStringLiteral("sh"),
                              path, QString::fromUtf8(text)}) == 0;
}

// Lets queued work run until the model's check has applied its results.
inline void settle(AppModel& model) {
    for (int turn = 0; turn < 100 && model.isChecking(); ++turn) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// While it lives, this thread obeys file permissions even when the tests run as root: the capabilities that
// override them are dropped from its effective set (and restored afterwards). Ordinary users are unaffected.
class PermissionsObeyed {
public:
    PermissionsObeyed() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        active_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~PermissionsObeyed() {
        if (active_) (void)::syscall(SYS_capset, &header_, saved_);
    }
    PermissionsObeyed(const PermissionsObeyed&) = delete;
    PermissionsObeyed& operator=(const PermissionsObeyed&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

}  // namespace fremo::app
