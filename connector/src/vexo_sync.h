// Serialisation of a session's scene: the model stream and its record writers, the material file, and the scene
// archive that packs both.
#pragma once

#include "model.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexo {

namespace platform {
struct FileError;
class StreamWriter;
} // namespace platform

class SceneContext;
struct SceneEntity;
struct TransferTexts;
class TransferChannel;

class VexoSync {
public:
    // Takes a pointer and a byte count. Copies of a writer share its destination.
    using Writer = std::function<void(const void* data, uint64_t size)>;

    // Little-endian records: u32; a string as its UTF-16 unit count and units; an array as its element count and
    // elements. A count that does not fit 32 bits throws std::length_error rather than corrupt the stream.
    static void writeUInt32(uint32_t value, const Writer& write);
    static void writeString(const std::u16string& text, const Writer& write);
    static void writeFloatArray(const std::vector<float>& values, const Writer& write);
    static void writeMaterial(const IVexoMaterial& material, const Writer& write);
    static void writeInstance(const Instance& instance, const Writer& write);
    static void writeMesh(const Mesh& mesh, const Writer& write);
    // The whole model stream: header, info JSON, materials, instances, meshes. Parts go to the writer as they are
    // produced; an exception leaves what was written so far.
    static void writeModel(const SceneContext& context, const Model& model, const Writer& write);

    // Sum over the instances of their mesh's index count / 3.
    static uint64_t triangleCount(const Model& model);
    // The compact JSON object (sorted keys) that starts the stream, as UTF-16.
    static std::u16string infoJson(const SceneContext& context, const Model& model, uint64_t triangleCount);

    // The stream of the session's model, or of a copy whose single-instanced meshes are merged; the session's
    // model is not changed. The file is replaced as a whole: a save that cannot create or fully write it leaves
    // an earlier file as it was and gives false, with the reason in `error` when one is given.
    static bool saveRawToFile(const SceneContext& context, const std::u16string& path,
                              platform::FileError* error = nullptr);
    static bool saveProcessedToFile(const SceneContext& context, const std::u16string& path,
                                    platform::FileError* error = nullptr);

    // The material file: every material's XML, inside a "VexoMaterials_2" root at material version 1, as UTF-8
    // with CR LF line ends. Replaced as a whole, as the model stream.
    static bool saveMaterialXml(const SceneContext& context, const std::u16string& path,
                                platform::FileError* error = nullptr);

    // The scene archive: a zip of a new work folder beside the target holding "textures/" (the files that the
    // property-based materials name, at material version 1), the model stream "1.vexomesh" (raw or merged),
    // "vexomaterial.xml" and "info.json". The archive replaces the target only when complete, and the work folder
    // is removed however the save ends. False when any step fails, with the step's line (where it has one) and a
    // line naming the path and the system's reason on standard error.
    static bool saveToArchive(SceneContext& context, const std::u16string& target, bool processed);
    // The same around a model file made elsewhere, copied in as "1." plus its extension, without "info.json".
    static bool saveExternalToArchive(SceneContext& context, const std::u16string& external,
                                      const std::u16string& target);
    // "info.json": one line listing each instance as "<id text>/<material>" and a new product id.
    static bool writeInfoJson(const SceneContext& context, const std::u16string& path,
                              platform::FileError* error = nullptr);

    // The older scene message's body on the open renderer connection: the path, the record count and every
    // record. Nothing is sent for an empty path. The records are forgotten only when all of it was sent.
    static bool sendLegacyScenes(SceneContext& context, const std::u16string& path);

    // Entity messages. An entity is its properties and, when not empty, its "model_file_path"; one with neither is
    // null. The scenes and lights payloads always carry the session's model path.
    static nlohmann::json entityJson(const SceneEntity& entity);
    static std::u16string entityJsonText(const SceneEntity& entity);
    static std::u16string scenesJsonText(const SceneContext& context);
    static std::u16string lightsJsonText(const SceneContext& context);
    // Write the command code and the payload on the connected socket; true when every byte was sent.
    static bool sendScenes(const SceneContext& context);
    static bool sendLights(const SceneContext& context);
    // {"CameraAnimations": [...]} with every animation of the session, as UTF-16.
    static std::u16string cameraAnimationsJson(const SceneContext& context);

    // Transfer preparation, run around every transfer: pending deletions; instances whose matrix the renderer
    // cannot take are baked into world-space meshes (and restored after); with generated material instances, a
    // tiny carrier triangle and one instance of it per material, removed again after.
    static void prepareTransfer(SceneContext& context);
    static void fixInstanceTransforms(SceneContext& context, Model& model);
    static Mesh* addCarrierTriangle(SceneContext& context, Model& model);
    static void addMaterialCarrier(SceneContext& context, Model& model, const std::shared_ptr<IVexoMaterial>& material,
                                   const Mesh& carrier);
    static void removeGeneratedInstances(SceneContext& context, Model& model);
    static void restoreInstances(SceneContext& context);

    // Scene transfer on the open sync connection: small values on the socket, every block through a scene data
    // mapping made for the pass. The raw send goes through both protocols to a renderer of 2.4 or newer; the
    // processed send sends a merged copy through the older one.
    static void sendRaw(SceneContext& context, bool genMatInstances);
    static void sendProcessed(SceneContext& context, bool genMatInstances);
    static void transfer(SceneContext& context, const Model& model);
    static void transferLegacy(SceneContext& context, const Model& model);
    // The mapping's size: the largest block a pass writes.
    static uint64_t sceneMappingSize(const Model& model);
    static uint64_t instanceBytes(const Model& model);
    static uint64_t largestArrayBytes(const Model& model);
    static uint64_t instancePathsBytes(const Model& model);
    // {"instance_paths": ["<id text>/<material>", ...]} in instance order, as UTF-16.
    static std::u16string instancePathsJson(const Model& model);

private:
    static Writer toFile(platform::StreamWriter& file);
    static Writer toShareMem(uint8_t*& cursor);
    static void transferPass(SceneContext& context, const Model& model, bool newer);
    static void transferProtocol(SceneContext& context, const Model& model, const TransferTexts& texts, uint8_t* view);
    static void transferProtocolLegacy(SceneContext& context, const Model& model, const TransferTexts& texts,
                                       uint8_t* view);
    // What both protocols send first: header, info, materials, instances and the used meshes.
    static void transferBlocks(const SceneContext& context, const Model& model, const TransferTexts& texts,
                               uint8_t* view, TransferChannel& channel);
};

} // namespace vexo
