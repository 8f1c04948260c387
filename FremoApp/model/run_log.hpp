// How a run talks back to the model: the runner's log port, and the one queue through which log lines, a run's
// end and pick results reach the main thread. One queue keeps their order: every line of a run is in the log
// before its outcome is recorded.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/runner/ports/ports.hpp"

namespace fremo::app {

// The runner's log: each line goes to `onLine`, with "    line N: " before a line about a script line.
class CollectingRunnerLog final : public RunnerLog {
public:
    explicit CollectingRunnerLog(std::function<void(const QString&)> onLine) : onLine_(std::move(onLine)) {}
    void log(const std::string& message, std::optional<LineNumber> line) override;

private:
    std::function<void(const QString&)> onLine_;
};

// Work for the main thread, posted from any thread in order. Closed when its receiver goes away: later posts are
// dropped, and nothing posted reaches a destroyed receiver.
class MainThreadQueue {
public:
    explicit MainThreadQueue(QObject* receiver) : receiver_(receiver) {}
    void post(std::function<void()> work);
    void close();

private:
    std::mutex lock_;
    QObject* receiver_;
};

// Owns the queue on the receiver's side: closes it when the receiver is destroyed.
class MainThreadQueueHandle {
public:
    explicit MainThreadQueueHandle(QObject* receiver) : queue_(std::make_shared<MainThreadQueue>(receiver)) {}
    ~MainThreadQueueHandle() { queue_->close(); }
    MainThreadQueueHandle(const MainThreadQueueHandle&) = delete;
    MainThreadQueueHandle& operator=(const MainThreadQueueHandle&) = delete;
    const std::shared_ptr<MainThreadQueue>& queue() const { return queue_; }

private:
    std::shared_ptr<MainThreadQueue> queue_;
};

}  // namespace fremo::app
