// The pieces of a scene transfer to the running renderer: the scene data mapping that carries every block, the
// texts a pass builds once, and the socket side that paces the blocks.
#pragma once

#include "platform/shared_memory.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vexo {

class Model;
class SocketClient;

// The scene data mapping: made anew for every pass and opened by name by the renderer while the pass runs.
constexpr const char* sceneMappingName = "84FB12B2EBCB82AB1DEDE669D1309DB6";

// Texts a pass needs twice, for the mapping's size and for the blocks, built once so both agree.
struct TransferTexts {
    // Name and content of every material, in the material map's order.
    std::vector<std::pair<std::u16string, std::u16string>> materials;
    std::u16string instancePaths;

    static TransferTexts of(const Model& model);
    uint64_t materialBytes() const;
    uint64_t instancePathsBytes() const;
};

// The small values of a transfer on the sync connection. Everything between two acknowledgements goes out in one
// write: the renderer reads the same bytes, without a round of small packets per value. After a failed write the
// socket is closed and everything later is skipped; an acknowledgement is read in full and its value ignored.
class TransferChannel {
public:
    explicit TransferChannel(SocketClient& client) : client_(client) {}

    void sendUInt32(uint32_t value);
    void sendString(const std::u16string& text);
    // Sends what is queued, then waits for one acknowledgement.
    void receive();
    void flush();

private:
    void append(const void* data, size_t size);

    SocketClient& client_;
    std::vector<uint8_t> pending_;
};

// The scene data mapping of one pass, removed when this object goes.
class SceneDataMapping {
public:
    // Creates the mapping with exactly `size` bytes and maps it. A name that is still taken is removed and the
    // mapping made once more. Null, with a line on standard error giving the size and the reason, when no view of
    // that size could be made.
    uint8_t* create(uint64_t size);

private:
    platform::SharedMemory memory_;
};

} // namespace vexo
