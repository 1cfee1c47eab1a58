#include "core_state.h"

#include "host.h"

namespace vxr_core {

namespace {

CoreState* g_state = nullptr;

// The state lives from its first use until the library is unloaded, or until the very end of the process's exit,
// after every exit handler (the plug-in may still call in from its own): a library function of the unload, not a
// static object, which the exit handlers would destroy first.
__attribute__((destructor)) void releaseState() {
    delete g_state;
    g_state = nullptr;
}

} // namespace

CoreState& CoreState::instance() {
    static CoreState* state = g_state = new CoreState;
    return *state;
}

void CoreState::setCallback(CoreEventCallback callback) {
    std::lock_guard<std::mutex> lock(mutex_);
    callback_ = callback;
}

CoreEventCallback CoreState::callback() {
    std::lock_guard<std::mutex> lock(mutex_);
    return callback_;
}

void CoreState::begin(const ExportRequest& request) {
    PendingCommand command;
    command.request = request;
    command.outputPath = request.outputPath ? request.outputPath : "";
    command.commandName = request.commandName ? request.commandName : "";
    command.request.outputPath = nullptr;
    command.request.commandName = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = std::move(command);
}

std::optional<PendingCommand> CoreState::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<PendingCommand> command = std::move(pending_);
    pending_.reset();
    return command;
}

void CoreState::emit(const std::string& key, const std::string& value) {
    maxhost::writeLog({{"event", "vxr_core.event"}, {"key", key}, {"value", value}});
    if (CoreEventCallback receiver = callback())
        receiver(key, value);
}

void CoreState::setInitialised(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    initialised_ = on;
}

bool CoreState::initialised() {
    std::lock_guard<std::mutex> lock(mutex_);
    return initialised_;
}

} // namespace vxr_core
