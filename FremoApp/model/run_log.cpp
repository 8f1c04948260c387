#include "FremoApp/model/run_log.hpp"

#include <QMetaObject>

namespace fremo::app {

void CollectingRunnerLog::log(const std::string& message, std::optional<LineNumber> line) {
    const QString text = QString::fromStdString(message);
    if (!line) onLine_(text);
    else onLine_(QStringLiteral("    line ") + QString::number(*line) + QStringLiteral(": ") + text);
}

void MainThreadQueue::post(std::function<void()> work) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!receiver_) return;
    QMetaObject::invokeMethod(receiver_, std::move(work), Qt::QueuedConnection);
}

void MainThreadQueue::close() {
    std::lock_guard<std::mutex> guard(lock_);
    receiver_ = nullptr;
}

}  // namespace fremo::app
