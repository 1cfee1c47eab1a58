/*
 * Reads the two words the renderer publishes: its status and flag, and its port. Each call opens
 * the mapping anew. Only the values copied into the process-wide state (`lastStatus`, `lastFlag`,
 * `rendererPort`) carry over between calls. currentRendererStatus wraps readStatusMemory for
 * callers that want the status returned.
 */
#include "renderer_status.h"

#include "connector_state.h"

#include "platform/console.h"
#include "platform/shared_memory.h"

#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the mappings hold little-endian words, read here straight from memory"
#endif

namespace vexo {

namespace {

using platform::SharedMemory;
using platform::SharedMemoryAccess;
using platform::SharedMemoryStatus;

// The renderer writes its words while we read them: every access goes through the atomic built-ins (a C++17
// std::atomic cannot be laid over memory we do not own).
uint16_t loadWord(const uint16_t* word) {
    // Sequentially consistent, so the status word and the flag are read in program order.
    return __atomic_load_n(word, __ATOMIC_SEQ_CST);
}

} // namespace

bool readStatusMemory(bool clearFlag) {
    SharedMemory mapping;
    uint16_t* words = nullptr;
    // Opened read-write even without clearFlag, since the same open serves the flag exchange. A
    // failed map leaves `words` null, which is handled as an absent mapping.
    if (mapping.open(statusMappingName, SharedMemoryAccess::ReadWrite) == SharedMemoryStatus::Ok)
        words = static_cast<uint16_t*>(mapping.map(SharedMemoryAccess::ReadWrite, 2 * sizeof(uint16_t)));
    ConnectorState& state = connectorState();
    if (!words) {
        state.lastStatus = 0;
        return false;
    }
    state.lastStatus = loadWord(&words[0]);
    state.lastFlag = clearFlag ? __atomic_exchange_n(&words[1], uint16_t(0), __ATOMIC_SEQ_CST) : loadWord(&words[1]);
    return true;
}

bool readPortMemory() {
    SharedMemory mapping;
    if (mapping.open(portMappingName, SharedMemoryAccess::ReadOnly) != SharedMemoryStatus::Ok) {
        platform::consoleWriteLine(platform::ConsoleStream::Output, "Port share mem error!");
        return false;
    }
    const auto* word = static_cast<const uint16_t*>(mapping.map(SharedMemoryAccess::ReadOnly, sizeof(uint16_t)));
    // Still true when the map fails: the port becomes 0.
    connectorState().rendererPort = word ? loadWord(word) : 0;
    return true;
}

bool statusMappingExists() {
    return SharedMemory::exists(statusMappingName);
}

uint32_t currentRendererStatus(uint8_t* flag) {
    readStatusMemory(flag != nullptr);
    const ConnectorState& state = connectorState();
    if (flag)
        *flag = static_cast<uint8_t>(state.lastFlag & 0xFF);
    return state.lastStatus;
}

} // namespace vexo
