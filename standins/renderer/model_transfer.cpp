#include "model_transfer.h"

#include "published_state.h"
#include "wire_text.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vexo::standin {
namespace {

// Reads records from the start of a mapped block without passing its end.
class ViewReader {
public:
    ViewReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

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
    bool string(std::u16string& text) {
        uint32_t count = 0;
        if (!uint32(count))
            return false;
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

uint64_t fnv1a(uint64_t hash, const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 0x100000001B3ull;
    }
    return hash;
}

std::string text(const std::u16string& units) {
    return loggable(utf16ToUtf8(units));
}

} // namespace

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

bool ModelTransfer::receiveModel() {
    auto broken = [this](const char* where) {
        log_.write(std::string("transfer-broken at ") + where);
        return false;
    };
    openMapping();
    meshIndexCounts_.clear();

    std::u16string info;
    if (connection_.readString(info) != Connection::Read::Ok)
        return broken("info");
    log_.write("transfer info=" + jsonForLog(utf16ToUtf8(info)));

    uint32_t materialCount = 0;
    if (connection_.readUInt32(materialCount) != Connection::Read::Ok)
        return broken("materials");
    {
        ViewReader view(view_, viewSize_);
        for (uint32_t i = 0; i < materialCount; ++i) {
            std::u16string name;
            std::u16string content;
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
            if (!view.string(mesh) || !view.string(material) || !(matrix = view.bytes(16 * sizeof(float)))) {
                log_.write("transfer-error instances overrun the scene data mapping");
                break;
            }
            float m[16];
            std::memcpy(m, matrix, sizeof m);
            char at[96];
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
    for (uint32_t i = 0; i < meshCount; ++i) {
        std::u16string name;
        if (connection_.readString(name) != Connection::Read::Ok)
            return broken("mesh name");
        std::string line = "mesh " + text(name);
        uint64_t checksum = 0xCBF29CE484222325ull;
        uint32_t indexCount = 0;
        for (int k = 0; k < 5; ++k) {
            uint32_t count = 0;
            if (connection_.readUInt32(count) != Connection::Read::Ok)
                return broken(arrays[k]);
            const uint64_t byteCount = uint64_t(count) * (k == 3 ? 1 : 4);
            ViewReader view(view_, viewSize_);
            const uint8_t* data = view.bytes(byteCount);
            if (data)
                checksum = fnv1a(checksum, data, static_cast<size_t>(byteCount));
            else
                log_.write(std::string("transfer-error ") + arrays[k] + " overrun the scene data mapping");
            line += std::string(" ") + arrays[k] + "=" + std::to_string(count);
            if (k == 4)
                indexCount = count;
            if (!acknowledge())
                return false;
        }
        char sum[32];
        std::snprintf(sum, sizeof sum, " checksum=%016" PRIX64, checksum);
        log_.write(line + " triangles=" + std::to_string(indexCount / 3) + sum);
        meshIndexCounts_[name] = indexCount;
    }

    uint64_t triangles = 0;
    for (const auto& mesh : instanceMeshes) {
        const auto it = meshIndexCounts_.find(mesh);
        if (it != meshIndexCounts_.end())
            triangles += it->second / 3;
    }
    log_.write("transfer-end materials=" + std::to_string(materialCount) +
               " instances=" + std::to_string(instanceCount) + " meshes=" + std::to_string(meshCount) +
               " triangles=" + std::to_string(triangles));
    return acknowledge();
}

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
