// A session: the state behind one handle of the exported interface.
#pragma once

#include "camera_animation.h"
#include "model.h"
#include "node_builder.h"
#include "scene_entity.h"

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The result of a sync connect, defined with the exported interface.
enum ConnectRet : int32_t;

namespace vexo {

namespace platform {
struct FileError;
} // namespace platform

enum class SocketCommand : uint32_t;

// A scene record of the older scene message: two texts, a camera block passed through unread, a field of view.
struct LegacyScene {
    std::u16string name;
    std::u16string second;
    std::array<uint8_t, 36> block{};
    float fov = 0;
};

// An instance whose matrix was baked into a world-space mesh for a transfer, with what it had before.
struct InstanceBackup {
    Instance* instance = nullptr;
    Mesh* mesh = nullptr;
    Matrix matrix{};
};

// Per-session scene state: the model, the entities and the connection state.
class SceneContext {
public:
    SceneContext();

    bool connected = false;
    std::u16string modelFilePath;
    std::u16string proxyParentArgument;
    bool relevant = false;
    std::unique_ptr<Model> model;
    std::unique_ptr<SceneEntity> metadata;
    std::unique_ptr<SceneEntity> camera;
    std::unordered_map<std::u16string, std::unique_ptr<SceneEntity>> lights;
    std::unordered_map<std::u16string, std::unique_ptr<VexoAnimationEntity>> cameraAnimations;
    std::unordered_map<std::u16string, std::unique_ptr<SceneEntity>> scenes;
    std::unordered_map<std::u16string, std::u16string> pathElementNames;
    std::vector<LegacyScene> legacyScenes;
    int32_t sendModelType = 0;
    std::unordered_set<InstanceId> pendingDeletions;
    std::vector<InstanceId> generatedInstances;
    uint32_t materialVersion = 0;
    std::vector<InstanceBackup> instanceBackups;

    Mesh* addMesh(const std::u16string& name, std::vector<float> vertices, std::vector<float> normals,
                  std::vector<float> uvs, std::vector<uint8_t> faceBytes, std::vector<int32_t> indices);
    // Replaces all five arrays of an existing mesh without validation; nothing when the name is unknown.
    void updateMesh(const std::u16string& name, std::vector<float> vertices, std::vector<float> normals,
                    std::vector<float> uvs, std::vector<uint8_t> faceBytes, std::vector<int32_t> indices);
    // Places an existing mesh, creating its material when the material version allows; returns the id or 0. A null
    // matrix places it with the identity.
    InstanceId addInstance(const std::u16string& meshName, const std::u16string& materialName, const float* matrix,
                           const std::u16string& idText);
    // The add-instance of `edit`, for a mesh of the model or of the edit (null: no instance, 0); the material is
    // found or made in the edit.
    InstanceId placeInstance(ModelEdit& edit, Mesh* mesh, const std::u16string& materialName, const float* matrix,
                             const std::u16string& idText);

    // Sets the model path of the session and of its camera and metadata entities.
    void setModelFilePath(const std::u16string& path);

    // Puts a new animation under the name, replacing one of that name, and gives it the "Name" property.
    VexoAnimationEntity& addCameraAnimation(const std::u16string& name);

    // Opens the renderer connection, announces the model path with the command and reads the renderer's answer;
    // an accepted connection stays open for the model transfer.
    ConnectRet syncConnect(uint16_t port, SocketCommand command);

    // Material operations. Each takes a name as the caller gave it and looks it up in its stored form; those that
    // edit properties or the type act on a property-based material only and do nothing otherwise.
    bool hasMaterial(const std::u16string& name) const;
    // Replaces the XML of a text-defined material; a property-based one is left unchanged.
    void setMaterialXml(const std::u16string& name, const std::u16string& xml);
    void setMaterialType(const std::u16string& name, uint32_t type);
    void resetMaterial(const std::u16string& name);
    void removeMaterialProperty(const std::u16string& name, const std::u16string& property);
    void setMaterialIntProperty(const std::u16string& name, const std::u16string& property, int32_t value);
    void setMaterialFloatProperty(const std::u16string& name, const std::u16string& property, float value);
    void setMaterialStringProperty(const std::u16string& name, const std::u16string& property, const char16_t* value,
                                   uint64_t count);
    // At material version 1, copies the texture files of every property-based material into the folder under their
    // own file names; false when a copy fails, with the reason in `error` when one is given. Other versions copy
    // nothing.
    bool copyTextures(const std::u16string& folder, platform::FileError* error = nullptr) const;
};

// Maps ids that a caller knows to the model's instance ids. Nothing fills it yet, so lookups find nothing.
class InstanceIdMap {
public:
    explicit InstanceIdMap(SceneContext& context) : context(context) {}

    SceneContext& context;
    std::unordered_map<uint64_t, InstanceId> ids;
};

class Session {
public:
    Session();
    ~Session();

    std::unique_ptr<SceneContext> context;
    std::unique_ptr<NodeBuilder> nodeBuilder;
    std::unique_ptr<InstanceIdMap> instanceIdMap;
    uint8_t genMatInstances = 0;
};

// Replaces every "/" with "@": the stored form of a material name.
std::u16string storedMaterialName(std::u16string name);

} // namespace vexo
