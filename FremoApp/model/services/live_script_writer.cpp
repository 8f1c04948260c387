#include "FremoApp/model/services/live_script_writer.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace fremo::app {

struct SerialScriptWriter::State {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::pair<ScriptSave, std::function<void(ScriptSaved)>>> waiting;
    bool started = false;   // the thread runs
    bool stopping = false;  // no more saves come: the thread ends once the waiting ones are made
    bool ended = false;

    static void run(const std::shared_ptr<State>& state) {
        std::unique_lock<std::mutex> guard(state->lock);
        for (;;) {
            state->changed.wait(guard, [&] { return state->stopping || !state->waiting.empty(); });
            if (state->waiting.empty()) break;
            auto [save, done] = std::move(state->waiting.front());
            state->waiting.pop_front();
            guard.unlock();
            done(ScriptFile::save(save));
            guard.lock();
        }
        state->ended = true;
        state->changed.notify_all();
    }
};

SerialScriptWriter::SerialScriptWriter(std::chrono::milliseconds limit)
    : state_(std::make_shared<State>()), limit_(limit) {}

SerialScriptWriter::~SerialScriptWriter() {
    std::unique_lock<std::mutex> guard(state_->lock);
    if (!state_->started) return;
    state_->stopping = true;
    state_->changed.notify_all();
    (void)state_->changed.wait_for(guard, limit_, [this] { return state_->ended; });
}

void SerialScriptWriter::save(ScriptSave save, std::function<void(ScriptSaved)> done) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->waiting.emplace_back(std::move(save), std::move(done));
    if (!state_->started) {
        state_->started = true;
        // Detached: it holds the state it needs, and ends by itself once the writer has gone and nothing waits.
        std::thread([state = state_] { State::run(state); }).detach();
    }
    state_->changed.notify_all();
}

}  // namespace fremo::app
