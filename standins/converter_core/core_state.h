// The converter core's process-wide state: the registered callback, the command begun last and the Tandem flag.
#pragma once

#include "vxr_core.h"

#include <mutex>
#include <optional>
#include <string>

namespace vxr_core {

// A begun command with its own copies of the texts the request pointed to.
struct PendingCommand {
    ExportRequest request{};
    std::string outputPath;
    std::string commandName;
};

class CoreState {
public:
    static CoreState& instance();

    void setCallback(CoreEventCallback callback);
    CoreEventCallback callback();

    void begin(const ExportRequest& request);
    // The begun command, taken: a second take finds none.
    std::optional<PendingCommand> take();

    // Reports one event to the registered callback (and to the host log), on the calling thread.
    void emit(const std::string& key, const std::string& value);

    void setInitialised(bool on);
    bool initialised();

private:
    CoreState() = default;

    std::mutex mutex_;
    CoreEventCallback callback_ = nullptr;
    std::optional<PendingCommand> pending_;
    bool initialised_ = false;
};

} // namespace vxr_core
