// The script's own writer: a thread of its own that makes the saves one after the other, so that a save waiting on
// the disk (each is flushed before it replaces the script) holds no key back.
#pragma once

#include <chrono>
#include <memory>

#include "FremoApp/model/services/services.hpp"

namespace fremo::app {

class SerialScriptWriter final : public ScriptWriter {
public:
    // `limit`: how long going away waits for the saves asked for to end.
    explicit SerialScriptWriter(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Lets the saves asked for end; a disk that does not answer within the limit is left to the thread, which ends
    // by itself once it can.
    ~SerialScriptWriter() override;
    SerialScriptWriter(const SerialScriptWriter&) = delete;
    SerialScriptWriter& operator=(const SerialScriptWriter&) = delete;

    void save(ScriptSave save, std::function<void(ScriptSaved)> done) override;

private:
    struct State;
    std::shared_ptr<State> state_;  // shared with the thread, which may outlive the writer
    std::chrono::milliseconds limit_;
};

}  // namespace fremo::app
