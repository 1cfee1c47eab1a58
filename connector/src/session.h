// A session: the state behind one handle of the exported interface.
#pragma once

#include "camera_animation.h"
#include "model.h"
#include "node_builder.h"
#include "scene_entity.h"

#include <algorithm>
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

// Entities of one kind, each under its own name: every name holds an entity.
template <typename Entity> class NamedEntities {
public:
    using Map = std::unordered_map<std::u16string, std::unique_ptr<Entity>>;

    // Puts a complete entity under the name, replacing one of that name. When this fails nothing has changed.
    Entity& add(const std::u16string& name, std::unique_ptr<Entity> entity) {
        auto& slot = entities_[name];
        slot = std::move(entity);
        return *slot;
    }
    // Puts a new entity without properties under the name.
    Entity& add(const std::u16string& name) { return add(name, std::make_unique<Entity>()); }
    void remove(const std::u16string& name) { entities_.erase(name); }
    void clear() { entities_.clear(); }
    // The entity of that name, or null.
    Entity* find(const std::u16string& name) const {
        const auto found = entities_.find(name);
        return found == entities_.end() ? nullptr : found->second.get();
    }
    bool empty() const { return entities_.empty(); }
    size_t size() const { return entities_.size(); }
    typename Map::const_iterator begin() const { return entities_.begin(); }
    typename Map::const_iterator end() const { return entities_.end(); }

private:
    Map entities_;
};

// Per-session scene state: the model, the entities and the connection state.
class SceneContext {
public:
    Model& model() { return model_; }
    const Model& model() const { return model_; }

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

    // Instances deleted by the caller leave the model at the start of the next transfer.
    void markForDeletion(InstanceId id) { pendingDeletions_.insert(id); }
    void applyPendingDeletions();
    const std::unordered_set<InstanceId>& pendingDeletions() const { return pendingDeletions_; }

    // The model path, given to the camera and the metadata entities too. After a relevant path the processed sync
    // connect names the process's model path as the proxy parent; after the other, it is a plain sync connect.
    void setModelFilePath(const std::u16string& path);
    void setRelevantModelFilePath(const std::u16string& path);
    const std::u16string& modelFilePath() const { return modelFilePath_; }
    bool relevant() const { return relevant_; }

    // Which materials a node end or an added instance creates, and how the material file and the archive are
    // written: 0 text-defined materials, 1 property-based ones, others none.
    uint32_t materialVersion() const { return materialVersion_; }
    void setMaterialVersion(uint32_t version) { materialVersion_ = version; }

    SceneEntity& camera() { return camera_; }
    const SceneEntity& camera() const { return camera_; }
    SceneEntity& metadata() { return metadata_; }
    const SceneEntity& metadata() const { return metadata_; }
    NamedEntities<SceneEntity>& lights() { return lights_; }
    const NamedEntities<SceneEntity>& lights() const { return lights_; }
    NamedEntities<SceneEntity>& scenes() { return scenes_; }
    const NamedEntities<SceneEntity>& scenes() const { return scenes_; }
    NamedEntities<VexoAnimationEntity>& cameraAnimations() { return cameraAnimations_; }
    const NamedEntities<VexoAnimationEntity>& cameraAnimations() const { return cameraAnimations_; }
    // Puts a new animation under the name, replacing one of that name, and gives it the "Name" property.
    VexoAnimationEntity& addCameraAnimation(const std::u16string& name);

    // The names of the light groups, by group id, sent with the lights.
    void setPathElementName(const std::u16string& id, const std::u16string& name) { pathElementNames_[id] = name; }
    void removePathElementName(const std::u16string& id) { pathElementNames_.erase(id); }
    void clearPathElementNames() { pathElementNames_.clear(); }
    const std::unordered_map<std::u16string, std::u16string>& pathElementNames() const { return pathElementNames_; }

    // The records of the older scene message, kept until a message has carried them all.
    void addLegacyScene(LegacyScene scene) { legacyScenes_.push_back(std::move(scene)); }
    void clearLegacyScenes() { legacyScenes_.clear(); }
    const std::vector<LegacyScene>& legacyScenes() const { return legacyScenes_; }

    // Opens the renderer connection, announces the model path with the command (the processed connect adds its
    // proxy-parent argument) and reads the renderer's answer; an accepted connection stays open for the model
    // transfer.
    ConnectRet syncConnect(uint16_t port, SocketCommand command, const std::u16string& proxyParentArgument = {});
    // Closes the sync connection, when this session holds one.
    void disconnect();
    bool connected() const { return connected_; }

    // Query 9 (no gate): the renderer's answer, negative answers and missing ones counting as 0, kept as the send
    // model type.
    int32_t querySendModelType(const std::u16string& name);
    int32_t sendModelType() const { return sendModelType_; }

    // The adjustments of a transfer pass to the model it sends, kept until the pass undoes them. A baked instance
    // is placed on its world-space mesh with the identity; restoring gives every baked instance its mesh and
    // matrix back.
    void bakeInstance(Instance& instance, Mesh* world);
    void restoreInstances();
    const std::vector<InstanceBackup>& instanceBackups() const { return instanceBackups_; }
    // The carrier instances of generated material instances, 0 for one that could not be placed. Room for the next
    // one is made before its instance enters the model, so that recording it cannot fail once it is there.
    // Forgetting them releases the list.
    void reserveGeneratedInstance();
    void addGeneratedInstance(InstanceId id) noexcept { generatedInstances_.push_back(id); }
    void forgetGeneratedInstances() { std::vector<InstanceId>().swap(generatedInstances_); }
    const std::vector<InstanceId>& generatedInstances() const { return generatedInstances_; }
    // Sorts the list in place (without allocating), for lookups by binary search.
    void sortGeneratedInstances() noexcept { std::sort(generatedInstances_.begin(), generatedInstances_.end()); }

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

private:
    Model model_;
    bool connected_ = false;
    std::u16string modelFilePath_;
    bool relevant_ = false;
    SceneEntity metadata_;
    SceneEntity camera_;
    NamedEntities<SceneEntity> lights_;
    NamedEntities<VexoAnimationEntity> cameraAnimations_;
    NamedEntities<SceneEntity> scenes_;
    std::unordered_map<std::u16string, std::u16string> pathElementNames_;
    std::vector<LegacyScene> legacyScenes_;
    int32_t sendModelType_ = 0;
    std::unordered_set<InstanceId> pendingDeletions_;
    std::vector<InstanceId> generatedInstances_;
    uint32_t materialVersion_ = 0;
    std::vector<InstanceBackup> instanceBackups_;
};

// Maps ids that a caller knows to the model's instance ids. Nothing fills it yet, so lookups find nothing.
class InstanceIdMap {
public:
    explicit InstanceIdMap(SceneContext& context) : context_(context) {}

    // Marks the instance of a caller's id for deletion; an unknown id changes nothing.
    void deleteInstance(uint64_t id);

private:
    SceneContext& context_;
    std::unordered_map<uint64_t, InstanceId> ids_;
};

class Session {
public:
    Session();
    ~Session();

    // The parts live as long as the session, never replaced: the builder and the map refer to the context.
    const std::unique_ptr<SceneContext> context;
    const std::unique_ptr<NodeBuilder> nodeBuilder;
    const std::unique_ptr<InstanceIdMap> instanceIdMap;
    uint8_t genMatInstances = 0;
};

// Replaces every "/" with "@": the stored form of a material name.
std::u16string storedMaterialName(std::u16string name);

} // namespace vexo
