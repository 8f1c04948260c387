// A script writer that makes each save only when the test lets it, on a thread of its own as the program's writer
// does: a save waits before it touches the disk, and again once it has, before it reports. So a test can put a key,
// another program's change, a failure or a close at any point of a save.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "FremoApp/model/services/services.hpp"
#include "tests/app/model/script_helpers.hpp"

namespace fremo::app {

class HeldScriptWriter final : public ScriptWriter {
public:
    HeldScriptWriter() : thread_([this] { run(); }) {}
    // Lets every save through and waits for them.
    ~HeldScriptWriter() override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            free_ = ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void save(ScriptSave save, std::function<void(ScriptSaved)> done) override {
        std::lock_guard<std::mutex> guard(lock_);
        texts_.push_back(QString::fromStdString(*save.utf8));
        if (asked_ > reporting_) ++overlapping_;
        ++asked_;
        waiting_.emplace_back(std::move(save), std::move(done));
        changed_.notify_all();
    }

    // Lets the oldest save that waits go to the disk; true once it has been there.
    bool write() { return let(writesAllowed_, writesDone_); }
    // Lets the save that has been to the disk report; true once its report is on its way to the model (the test
    // then processes events for the model to hear it).
    bool report() { return let(reportsAllowed_, reportsDone_); }
    // Saves go through without waiting from now on.
    void letThrough() {
        std::lock_guard<std::mutex> guard(lock_);
        free_ = true;
        changed_.notify_all();
    }

    // The texts of the saves asked for, in order.
    std::vector<QString> texts() const {
        std::lock_guard<std::mutex> guard(lock_);
        return texts_;
    }
    // Saves asked for while another had not yet reported: the model must never make one.
    int overlapping() const {
        std::lock_guard<std::mutex> guard(lock_);
        return overlapping_;
    }

private:
    bool let(int& allowed, const int& done) {
        std::unique_lock<std::mutex> guard(lock_);
        ++allowed;
        changed_.notify_all();
        return changed_.wait_for(guard, std::chrono::seconds(5), [&] { return done >= allowed; });
    }

    void run() {
        // As the program runs for a user: a folder that may not be written to is not, even for root.
        PermissionsObeyed obeyed;
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            changed_.wait(guard, [&] { return !waiting_.empty() || ending_; });
            if (waiting_.empty()) return;
            auto [save, done] = std::move(waiting_.front());
            waiting_.pop_front();
            changed_.wait(guard, [&] { return free_ || writesAllowed_ > writesDone_; });
            guard.unlock();
            ScriptSaved saved = ScriptFile::save(save);
            guard.lock();
            ++writesDone_;
            changed_.notify_all();
            changed_.wait(guard, [&] { return free_ || reportsAllowed_ > reportsDone_; });
            ++reporting_;
            guard.unlock();
            done(std::move(saved));
            guard.lock();
            ++reportsDone_;
            changed_.notify_all();
        }
    }

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::pair<ScriptSave, std::function<void(ScriptSaved)>>> waiting_;
    std::vector<QString> texts_;
    int asked_ = 0, reporting_ = 0, overlapping_ = 0;
    int writesAllowed_ = 0, writesDone_ = 0, reportsAllowed_ = 0, reportsDone_ = 0;
    bool free_ = false, ending_ = false;
    std::thread thread_;
};

}  // namespace fremo::app
