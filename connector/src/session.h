// A session: the state behind one handle of the exported interface.
#pragma once

#include "model.h"
#include "node_builder.h"
#include "scene_entity.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vexo {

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
    std::unordered_map<std::u16string, std::unique_ptr<SceneEntity>> scenes;
    std::unordered_map<std::u16string, std::u16string> pathElementNames;
    int32_t sendModelType = 0;
    std::unordered_set<InstanceId> pendingDeletions;
    std::vector<InstanceId> generatedInstances;
    uint32_t materialVersion = 0;

    Mesh* addMesh(const std::u16string& name, std::vector<float> vertices, std::vector<float> normals,
                  std::vector<float> uvs, std::vector<uint8_t> faceBytes, std::vector<int32_t> indices);
    // Replaces all five arrays of an existing mesh without validation; nothing when the name is unknown.
    void updateMesh(const std::u16string& name, std::vector<float> vertices, std::vector<float> normals,
                    std::vector<float> uvs, std::vector<uint8_t> faceBytes, std::vector<int32_t> indices);
    // Places an existing mesh, creating its material when the material version allows; returns the id or 0.
    InstanceId addInstance(const std::u16string& meshName, const std::u16string& materialName, const float* matrix,
                           const std::u16string& idText);

    // Sets the model path of the session and of its camera and metadata entities.
    void setModelFilePath(const std::u16string& path);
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

// Process-wide values shared by all sessions; the last writer wins.
extern std::u16string processModelPath;
extern std::u16string dccPluginInfo;

} // namespace vexo
