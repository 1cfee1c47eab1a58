// The scene transfer: a model sent to the renderer on the open sync connection, its blocks through the scene data
// mapping, with the preparation steps around every pass.
#include "scene_transfer.h"

#include "geometry.h"
#include "json_teardown.h"
#include "renderer_discovery.h"
#include "session.h"
#include "socket_client.h"
#include "text_conversion.h"
#include "transfer_preparation.h"

#include "platform/console.h"
#include "platform/version.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "values are sent straight from memory, which must be little-endian"
#endif

namespace vexo {
namespace {

uint32_t count32(size_t count) {
    if (count > std::numeric_limits<uint32_t>::max())
        throw std::length_error("too many elements for a 32-bit count");
    return static_cast<uint32_t>(count);
}

uint64_t unitBytes(const std::u16string& text) {
    return uint64_t(text.size()) * sizeof(char16_t);
}

// Copies one mesh array to the start of the view, sends its element count and waits for the renderer to take it.
template <typename T> void sendArrayBlock(const std::vector<T>& values, uint8_t* view, TransferChannel& channel) {
    if (!values.empty())
        std::memcpy(view, values.data(), values.size() * sizeof(T));
    channel.sendUInt32(count32(values.size()));
    channel.receive();
}

// Undoes the preparation of a pass on every way out, exceptions included, so the model is never left baked or
// with carriers.
class PreparationUndo {
public:
    PreparationUndo(SceneContext& context, Model& model, bool carriers)
        : context_(context), model_(model), carriers_(carriers) {}
    ~PreparationUndo() {
        // Neither allocates: the undo cannot fail.
        if (carriers_)
            VexoSync::removeGeneratedInstances(context_, model_);
        context_.restoreInstances();
    }
    PreparationUndo(const PreparationUndo&) = delete;
    PreparationUndo& operator=(const PreparationUndo&) = delete;

private:
    SceneContext& context_;
    Model& model_;
    bool carriers_;
};

// Takes the meshes that no instance uses out of the model on every way out; it allocates nothing and cannot fail.
class UnusedMeshSweep {
public:
    explicit UnusedMeshSweep(Model& model) : model_(model) {}
    ~UnusedMeshSweep() { model_.removeUnusedMeshes(); }
    UnusedMeshSweep(const UnusedMeshSweep&) = delete;
    UnusedMeshSweep& operator=(const UnusedMeshSweep&) = delete;

private:
    Model& model_;
};

// Bakes unusable matrices and, with generated material instances, adds the carriers.
void prepareModel(SceneContext& context, Model& model, bool genMatInstances) {
    VexoSync::fixInstanceTransforms(context, model);
    if (!genMatInstances)
        return;
    const Mesh* carrier = VexoSync::addCarrierTriangle(context, model);
    if (!carrier)
        return;
    for (const auto& entry : model.materials)
        VexoSync::addMaterialCarrier(context, model, entry.second, *carrier);
}

// One pass of a raw send on the session's own model, in the newer or the older protocol.
void rawSequence(SceneContext& context, bool genMatInstances, bool newer) {
    Model& model = context.model();
    VexoSync::prepareTransfer(context);
    if (model.instances().empty())
        return;
    // After the undo, whether the pass ended or failed, the meshes it baked and its carrier triangle go, so that no
    // failure leaves them in the model to be saved.
    const UnusedMeshSweep sweep(model);
    const PreparationUndo undo(context, model, genMatInstances);
    prepareModel(context, model, genMatInstances);
    if (newer)
        VexoSync::transfer(context, model);
    else
        VexoSync::transferLegacy(context, model);
}

} // namespace

TransferTexts TransferTexts::of(const Model& model) {
    TransferTexts texts;
    texts.materials.reserve(model.materials.size());
    for (const auto& entry : model.materials)
        texts.materials.emplace_back(entry.second->name(), entry.second->content());
    texts.instancePaths = VexoSync::instancePathsJson(model);
    return texts;
}

uint64_t TransferTexts::materialBytes() const {
    uint64_t bytes = 0;
    for (const auto& material : materials)
        bytes += 8 + unitBytes(material.first) + unitBytes(material.second);
    return bytes;
}

uint64_t TransferTexts::instancePathsBytes() const {
    return 4 + unitBytes(instancePaths);
}

void TransferChannel::append(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    pending_.insert(pending_.end(), bytes, bytes + size);
}

void TransferChannel::sendUInt32(uint32_t value) {
    append(&value, sizeof value);
}

void TransferChannel::sendString(const std::u16string& text) {
    sendUInt32(count32(text.size()));
    append(text.data(), text.size() * sizeof(char16_t));
}

void TransferChannel::flush() {
    if (pending_.empty())
        return;
    client_.sendRaw(pending_.data(), pending_.size());
    pending_.clear();
}

void TransferChannel::receive() {
    flush();
    uint32_t acknowledgement = 0;
    client_.receiveUInt32(acknowledgement);
}

uint8_t* SceneDataMapping::create(uint64_t size) {
    auto status = memory_.create(sceneMappingName, size);
    if (status == platform::SharedMemoryStatus::AlreadyExists) {
        // Held by a creator that still runs (a pass of a creator that died was removed by the create itself), or
        // made by someone who keeps no owner file: the name is taken over. A renderer that still has the old one
        // open keeps it; the next pass opens the new one by name.
        platform::SharedMemory::unlink(sceneMappingName);
        status = memory_.create(sceneMappingName, size);
    }
    auto* view = status == platform::SharedMemoryStatus::Ok
                     ? static_cast<uint8_t*>(memory_.map(platform::SharedMemoryAccess::ReadWrite, size))
                     : nullptr;
    if (!view) {
        platform::consoleWriteLine(platform::ConsoleStream::Error,
                                   "Scene data mapping of " + std::to_string(size) + " bytes could not be made: " +
                                       std::generic_category().message(memory_.lastError()));
        memory_.close();
        return nullptr;
    }
    // Every page is written by some block of the pass; making them present at once is far cheaper than a fault
    // per page on first write.
    memory_.prefault();
    return view;
}

VexoSync::Writer VexoSync::toShareMem(uint8_t*& cursor) {
    uint8_t** at = &cursor;
    return [at](const void* data, uint64_t size) {
        std::memcpy(*at, data, static_cast<size_t>(size));
        *at += size;
    };
}

std::u16string VexoSync::instancePathsJson(const Model& model) {
    nlohmann::json paths = nlohmann::json::array();
    const JsonTeardown pathsTeardown(paths);
    auto& list = paths.get_ref<nlohmann::json::array_t&>();
    list.reserve(model.instances().size());
    for (const auto& instance : model.instances())
        list.emplace_back(wideToUtf8(instance->idText + u"/" + instance->material->name()));
    nlohmann::json json = nlohmann::json::object();
    const JsonTeardown teardown(json);
    json["instance_paths"] = std::move(paths);
    return utf8ToWide(json.dump());
}

uint64_t VexoSync::instanceBytes(const Model& model) {
    uint64_t bytes = 0;
    for (const auto& instance : model.instances())
        bytes += 72 + unitBytes(instance->mesh->name) + unitBytes(instance->material->name());
    return bytes;
}

uint64_t VexoSync::largestArrayBytes(const Model& model) {
    uint64_t largest = 0;
    for (const auto& entry : model.meshes()) {
        const Mesh& mesh = *entry.second;
        largest = std::max({largest, uint64_t(mesh.vertices.size()) * 4, uint64_t(mesh.normals.size()) * 4,
                            uint64_t(mesh.uvs.size()) * 4, uint64_t(mesh.faceBytes.size()),
                            uint64_t(mesh.indices.size()) * 4});
    }
    return largest;
}

uint64_t VexoSync::instancePathsBytes(const Model& model) {
    return 4 + unitBytes(instancePathsJson(model));
}

uint64_t VexoSync::sceneMappingSize(const Model& model) {
    const TransferTexts texts = TransferTexts::of(model);
    return std::max(
        {texts.materialBytes(), instanceBytes(model), largestArrayBytes(model), texts.instancePathsBytes()});
}

namespace {

// What both protocols send first: header, info, materials, instances and the used meshes.
void transferBlocks(const SceneContext& context, const Model& model, const TransferTexts& texts, uint8_t* view,
                    TransferChannel& channel) {
    channel.sendUInt32(model.header);
    channel.sendString(VexoSync::infoJson(context, model, VexoSync::triangleCount(model)));

    uint8_t* cursor = view;
    const VexoSync::Writer toView = VexoSync::toShareMem(cursor);
    for (const auto& material : texts.materials) {
        VexoSync::writeString(material.first, toView);
        VexoSync::writeString(material.second, toView);
    }
    channel.sendUInt32(count32(texts.materials.size()));
    channel.receive();

    cursor = view;
    for (const auto& instance : model.instances())
        VexoSync::writeInstance(*instance, toView);
    channel.sendUInt32(count32(model.instances().size()));
    channel.receive();

    const auto used = model.usedMeshes();
    channel.sendUInt32(count32(used.size()));
    for (const Mesh* mesh : used) {
        channel.sendString(mesh->name);
        sendArrayBlock(mesh->vertices, view, channel);
        sendArrayBlock(mesh->normals, view, channel);
        sendArrayBlock(mesh->uvs, view, channel);
        // The face bytes stay home: their place in the exchange carries the count 0 and nothing in the view.
        channel.sendUInt32(0);
        channel.receive();
        sendArrayBlock(mesh->indices, view, channel);
    }
    channel.flush();
}

void transferProtocolLegacy(SceneContext& context, const Model& model, const TransferTexts& texts, uint8_t* view) {
    TransferChannel channel(SocketClient::instance());
    transferBlocks(context, model, texts, view, channel);
    channel.receive();
}

void transferProtocol(SceneContext& context, const Model& model, const TransferTexts& texts, uint8_t* view) {
    TransferChannel channel(SocketClient::instance());
    transferBlocks(context, model, texts, view, channel);
    uint8_t* cursor = view;
    VexoSync::writeString(texts.instancePaths, VexoSync::toShareMem(cursor));
    channel.sendUInt32(1);
    channel.receive();
    channel.receive();
}

void transferPass(SceneContext& context, const Model& model, bool newer) {
    if (model.instances().empty())
        return;
    TransferTexts texts;
    uint64_t size = 0;
    try {
        texts = TransferTexts::of(model);
        size = std::max({texts.materialBytes(), VexoSync::instanceBytes(model), VexoSync::largestArrayBytes(model),
                         texts.instancePathsBytes()});
    } catch (const std::exception&) {
        return; // nothing was sent: the connection is still in step
    }
    SceneDataMapping mapping;
    uint8_t* view = mapping.create(size);
    if (!view) {
        // The renderer took the sync connect and waits for a model that will not come: the connection ends as
        // after a failed send, and the rest of the send goes nowhere.
        auto& client = SocketClient::instance();
        if (client.isOpen())
            client.abandon();
        return;
    }
    try {
        if (newer)
            transferProtocol(context, model, texts, view);
        else
            transferProtocolLegacy(context, model, texts, view);
    } catch (const std::exception&) {
        // The renderer is somewhere inside the exchange; whatever came next on this connection would be read as
        // the wrong values, so the connection ends here and later sends are skipped.
        SocketClient::instance().close();
    }
}

} // namespace

void VexoSync::transfer(SceneContext& context, const Model& model) {
    transferPass(context, model, true);
}

void VexoSync::transferLegacy(SceneContext& context, const Model& model) {
    transferPass(context, model, false);
}

void VexoSync::sendRaw(SceneContext& context, bool genMatInstances) {
    if (platform::isVersionAtLeast(readInstallerVersion(), u"2.4"))
        rawSequence(context, genMatInstances, true);
    rawSequence(context, genMatInstances, false);
}

void VexoSync::sendProcessed(SceneContext& context, bool genMatInstances) {
    prepareTransfer(context);
    if (context.model().instances().empty())
        return;
    // The copy shares its unmerged instances with the session's model, and a baked one points at a mesh only the
    // copy owns: the copy must outlive the undo below.
    Model merged(context.model());
    VexoModelUtils::MergeSingleInstancedMesh(merged);
    {
        PreparationUndo undo(context, merged, genMatInstances);
        prepareModel(context, merged, genMatInstances);
        transferLegacy(context, merged);
    }
    context.model().removeUnusedMeshes();
}

} // namespace vexo
