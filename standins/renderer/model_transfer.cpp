#include "model_transfer.h"

#include "published_state.h"
#include "wire_text.h"

#include <xxhash.h>
#if defined(__x86_64__) || defined(_M_X64)
#include <xxh_x86dispatch.h> // the widest vector unit of the machine that runs it
#endif

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace vexo::standin {
namespace {

// Reads records from the start of a mapped block without passing its end.
class ViewReader {
public:
    ViewReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Returns the next count bytes and advances past them. It returns null, leaving the offset
    // unchanged, when fewer bytes remain or there is no mapping. Comparing against size_ - offset_
    // avoids the overflow that offset_ + count could cause. Example: with size 10 and offset 8, a
    // count of 2 is allowed but 3 is refused.
    const uint8_t* bytes(uint64_t count) {
        if (!data_ || count > size_ - offset_)
            return nullptr;
        const uint8_t* at = data_ + offset_;
        offset_ += static_cast<size_t>(count);
        return at;
    }
    bool uint32(uint32_t& value) {
        const uint8_t* at = bytes(sizeof value);
        if (at)
            std::memcpy(&value, at, sizeof value);
        return at != nullptr;
    }
    // Reads a 32-bit unit count, then that many UTF-16 units, so a count of 3 takes 4 + 6 = 10
    // bytes. If the body read fails, the count stays consumed.
    bool string(std::u16string& text) {
        uint32_t count = 0;
        if (!uint32(count))
            return false;
        // The product is formed in 64 bits, so a huge count cannot wrap around to a small size.
        const uint8_t* at = bytes(uint64_t(count) * sizeof(char16_t));
        if (!at)
            return false;
        text.resize(count);
        std::memcpy(text.data(), at, count * sizeof(char16_t));
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
};

// A mesh's checksum: XXH3-64 of its arrays' bytes one after another. Over a whole transfer it also keeps the bytes it
// hashed and the time it took, which the log shows so that a pass's time can be told apart from the stand-in's own
// work: the time to bring the mapping's pages into this process (the first read of each page, a page fault, as
// the connector makes a new mapping for every transfer) apart from the hashing itself.
class MeshChecksum {
public:
    // Called once per mesh. Only the hash state is reset; the times and the byte total keep
    // accumulating across the whole transfer.
    void start() { XXH3_64bits_reset(state_.get()); }
    void add(const uint8_t* data, size_t size) {
        using Clock = std::chrono::steady_clock;
        const auto begin = Clock::now();
        // Touches one byte every 4096 bytes, so that faulting the pages in is timed separately
        // from the hashing below.
        for (size_t at = 0; at < size; at += 4096)
            static_cast<void>(static_cast<const volatile uint8_t*>(data)[at]); // a volatile read always happens
        const auto paged = Clock::now();
        XXH3_64bits_update(state_.get(), data, size);
        const auto hashed = Clock::now();
        pageIn_ += paged - begin;
        hash_ += hashed - paged;
        bytes_ += size;
    }
    uint64_t value() const { return XXH3_64bits_digest(state_.get()); }
    std::string timeLine() const {
        const auto micro = [](std::chrono::steady_clock::duration d) {
            return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
        };
        return "checksum-time microseconds=" + micro(hash_) + " page-in-microseconds=" + micro(pageIn_) +
               " bytes=" + std::to_string(bytes_);
    }

private:
    // The state is created by XXH3_createState and freed by XXH3_freeState when the checksum
    // object is destroyed.
    std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state_{XXH3_createState(), XXH3_freeState};
    std::chrono::steady_clock::duration hash_{};
    std::chrono::steady_clock::duration pageIn_{};
    uint64_t bytes_ = 0;
};

// Converts to UTF-8 and passes the result through loggable before it goes into a log line.
std::string text(const std::u16string& units) {
    return loggable(utf16ToUtf8(units));
}

} // namespace

// Closes the previous transfer's mapping first. If the new one cannot be opened or mapped, view_
// stays null, every ViewReader then fails, and each block logs an overrun.
void ModelTransfer::openMapping() {
    mapping_.close();
    view_ = nullptr;
    viewSize_ = 0;
    if (mapping_.open(sceneMappingName, platform::SharedMemoryAccess::ReadOnly) == platform::SharedMemoryStatus::Ok)
        view_ = static_cast<const uint8_t*>(mapping_.map(platform::SharedMemoryAccess::ReadOnly));
    if (view_)
        viewSize_ = mapping_.size();
    else
        log_.write("transfer-error no scene data mapping");
}

// acksLeft_ counts the acknowledgements still allowed. A negative value never runs out, a positive
// one is decremented on each reply, and 0 closes the connection instead of replying. Example: a
// value of 2 sends two replies, and the third call closes.
bool ModelTransfer::acknowledge() {
    if (acksLeft_ == 0) {
        log_.write("transfer-closed on purpose");
        connection_.close();
        return false;
    }
    if (acksLeft_ > 0)
        --acksLeft_;
    return connection_.writeUInt32(0);
}

// Acknowledges once after the materials, once after the instances, five times per mesh and once at
// the end. A transfer of two meshes therefore makes 1 + 1 + 10 + 1 = 13 acknowledgements.
bool ModelTransfer::receiveModel() {
    auto broken = [this](const char* where) {
        log_.write(std::string("transfer-broken at ") + where);
        return false;
    };
    openMapping();
    // Cleared on each transfer, so triangle totals count only the meshes sent in this one.
    meshIndexCounts_.clear();

    std::u16string info;
    if (connection_.readString(info) != Connection::Read::Ok)
        return broken("info");
    log_.write("transfer info=" + jsonForLog(utf16ToUtf8(info)));

    uint32_t materialCount = 0;
    if (connection_.readUInt32(materialCount) != Connection::Read::Ok)
        return broken("materials");
    {
        // Each block gets a fresh reader at offset 0, because every block is read from the start
        // of the mapping.
        ViewReader view(view_, viewSize_);
        for (uint32_t i = 0; i < materialCount; ++i) {
            std::u16string name;
            std::u16string content;
            // An overrun stops the listing, but the block is still acknowledged below.
            if (!view.string(name) || !view.string(content)) {
                log_.write("transfer-error materials overrun the scene data mapping");
                break;
            }
            log_.write("material " + text(name) + " content-units=" + std::to_string(content.size()));
        }
    }
    if (!acknowledge())
        return false;

    uint32_t instanceCount = 0;
    if (connection_.readUInt32(instanceCount) != Connection::Read::Ok)
        return broken("instances");
    std::vector<std::u16string> instanceMeshes;
    {
        ViewReader view(view_, viewSize_);
        for (uint32_t i = 0; i < instanceCount; ++i) {
            std::u16string mesh;
            std::u16string material;
            const uint8_t* matrix = nullptr;
            // Each instance record is a mesh name, a material name and 16 floats of matrix.
            if (!view.string(mesh) || !view.string(material) || !(matrix = view.bytes(16 * sizeof(float)))) {
                log_.write("transfer-error instances overrun the scene data mapping");
                break;
            }
            float m[16];
            std::memcpy(m, matrix, sizeof m);
            char at[96];
            // Elements 12 to 14 of the matrix are logged as the instance's position.
            std::snprintf(at, sizeof at, " at=%g,%g,%g", m[12], m[13], m[14]);
            log_.write("instance " + text(mesh) + " material=" + text(material) + at);
            instanceMeshes.push_back(mesh);
        }
    }
    if (!acknowledge())
        return false;

    uint32_t meshCount = 0;
    if (connection_.readUInt32(meshCount) != Connection::Read::Ok)
        return broken("meshes");
    static const char* const arrays[] = {"vertices", "normals", "uvs", "faces", "indices"};
    // A single checksum object serves every mesh and is reset per mesh, so timeLine sums page-in
    // and hashing time over the whole transfer.
    MeshChecksum checksum;
    for (uint32_t i = 0; i < meshCount; ++i) {
        std::u16string name;
        if (connection_.readString(name) != Connection::Read::Ok)
            return broken("mesh name");
        std::string line = "mesh " + text(name);
        checksum.start();
        uint32_t indexCount = 0;
        for (int k = 0; k < 5; ++k) {
            uint32_t count = 0;
            if (connection_.readUInt32(count) != Connection::Read::Ok)
                return broken(arrays[k]);
            // The faces array is counted in bytes and the other arrays in 4-byte elements. For
            // example, 300 vertices are 1200 bytes, while 300 faces are 300 bytes.
            const uint64_t byteCount = uint64_t(count) * (k == 3 ? 1 : 4);
            ViewReader view(view_, viewSize_);
            // A missing array is logged, still counted and still acknowledged, but it is left out
            // of the checksum.
            const uint8_t* data = view.bytes(byteCount);
            if (data)
                checksum.add(data, static_cast<size_t>(byteCount));
            else
                log_.write(std::string("transfer-error ") + arrays[k] + " overrun the scene data mapping");
            line += std::string(" ") + arrays[k] + "=" + std::to_string(count);
            if (k == 4)
                indexCount = count;
            // Each array is acknowledged separately, after its count is read and before the next
            // count is read.
            if (!acknowledge())
                return false;
        }
        char sum[32];
        std::snprintf(sum, sizeof sum, " checksum=%016" PRIX64, checksum.value());
        // Triangles are the index count divided by 3, rounded down, so 7 indices give 2.
        log_.write(line + " triangles=" + std::to_string(indexCount / 3) + sum);
        // A later mesh with the same name replaces the earlier count.
        meshIndexCounts_[name] = indexCount;
    }

    uint64_t triangles = 0;
    // Each instance adds its mesh's triangles, so a mesh used by three instances counts three
    // times. An instance whose mesh was not sent adds nothing.
    for (const auto& mesh : instanceMeshes) {
        const auto it = meshIndexCounts_.find(mesh);
        if (it != meshIndexCounts_.end())
            triangles += it->second / 3;
    }
    log_.write(checksum.timeLine());
    log_.write("transfer-end materials=" + std::to_string(materialCount) +
               " instances=" + std::to_string(instanceCount) + " meshes=" + std::to_string(meshCount) +
               " triangles=" + std::to_string(triangles));
    return acknowledge();
}

// Reads from the mapping opened by the last receiveModel without reopening it. Before any
// transfer, view_ is null and the overrun line is logged.
bool ModelTransfer::receiveInstancePaths() {
    ViewReader view(view_, viewSize_);
    std::u16string json;
    if (view.string(json))
        log_.write("instance-paths " + jsonForLog(utf16ToUtf8(json)));
    else
        log_.write("transfer-error instance paths overrun the scene data mapping");
    return acknowledge();
}

} // namespace vexo::standin
