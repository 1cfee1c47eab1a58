// The pieces of a scene transfer to the running renderer: the scene data mapping that carries every block, the
// texts a pass builds once, and the socket side that paces the blocks.
#pragma once

#include "model_stream.h"

#include "platform/shared_memory.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vexo {

class Model;
class SceneContext;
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

namespace VexoSync {

// A writer that copies into the mapping's view at `cursor` and moves the cursor on.
Writer toShareMem(uint8_t*& cursor);

// Scene transfer on the open sync connection: small values on the socket, every block through a scene data mapping
// made for the pass. The raw send goes through both protocols to a renderer of 2.4 or newer; the processed send
// sends a merged copy through the older one.
void sendRaw(SceneContext& context, bool genMatInstances);
void sendProcessed(SceneContext& context, bool genMatInstances);
void transfer(SceneContext& context, const Model& model);
void transferLegacy(SceneContext& context, const Model& model);
// The mapping's size: the largest block a pass writes.
uint64_t sceneMappingSize(const Model& model);
uint64_t instanceBytes(const Model& model);
uint64_t largestArrayBytes(const Model& model);
uint64_t instancePathsBytes(const Model& model);
// {"instance_paths": ["<id text>/<material>", ...]} in instance order, as UTF-16.
std::u16string instancePathsJson(const Model& model);

} // namespace VexoSync
} // namespace vexo
