/*
 * Holds a session's scene context: mesh and instance edits, material names, model file paths, and
 * the baking that a transfer undoes. Mesh updates and new instances go through a ModelEdit that
 * changes the model only at apply(). Deletions are queued by the instance id map and carried out
 * together later. Baked instances are backed up until restoreInstances puts them back.
 */
#include "session.h"

#include "vexo_material.h"

#include <algorithm>
#include <cstring>

namespace vexo {

// Each '/' becomes '@', so "wood/oak" is stored as "wood@oak". The material lookups elsewhere in
// the context use this same form, so a name given with '/' still finds its material.
std::u16string storedMaterialName(std::u16string name) {
    for (auto& c : name)
        if (c == u'/')
            c = u'@';
    return name;
}

Mesh* SceneContext::addMesh(const std::u16string& name, std::vector<float> vertices, std::vector<float> normals,
                            std::vector<float> uvs, std::vector<uint8_t> faceBytes, std::vector<int32_t> indices) {
    return model_.addMesh(name, std::move(vertices), std::move(normals), std::move(uvs), std::move(faceBytes),
                          std::move(indices));
}

// The arrays are moved into one Mesh under the given name and put through an edit. The model
// changes only at apply().
void SceneContext::updateMesh(const std::u16string& name, std::vector<float> vertices, std::vector<float> normals,
                              std::vector<float> uvs, std::vector<uint8_t> faceBytes, std::vector<int32_t> indices) {
    Mesh arrays{name,           std::move(vertices),  std::move(normals),
                std::move(uvs), std::move(faceBytes), std::move(indices)};
    ModelEdit edit(model_);
    edit.putMesh(arrays, true, false);
    edit.apply();
}

InstanceId SceneContext::addInstance(const std::u16string& meshName, const std::u16string& materialName,
                                     const float* matrix, const std::u16string& idText) {
    ModelEdit edit(model_);
    // An unknown mesh name gives a null mesh, and the instance is then refused below.
    const InstanceId id = placeInstance(edit, model_.findMesh(meshName), materialName, matrix, idText);
    edit.apply();
    return id;
}

InstanceId SceneContext::placeInstance(ModelEdit& edit, Mesh* mesh, const std::u16string& materialName,
                                       const float* matrix, const std::u16string& idText) {
    // A node begun or duplicated without a matrix stands where it was modelled.
    Matrix copy = kIdentityMatrix;
    if (matrix)
        std::memcpy(copy.data(), matrix, sizeof copy);
    // Most names are stored as given: they are looked up without a copy.
    IVexoMaterial* material = nullptr;
    // A non-empty name without '/' is passed through untouched. An empty name asks for
    // noMaterialName. A name with '/' is converted, so "a/b" asks for "a@b".
    if (!materialName.empty() && materialName.find(u'/') == std::u16string::npos)
        material = edit.materialFor(materialName, materialVersion_);
    else
        material = edit.materialFor(
            materialName.empty() ? std::u16string(noMaterialName) : storedMaterialName(materialName), materialVersion_);
    // Returns 0 and places nothing when the mesh is missing or no material was given.
    if (!mesh || !material)
        return 0;
    return edit.placeInstance(mesh, material, copy, idText);
}

// The queue is emptied after the removal, so a later call does not remove the same instances
// again.
void SceneContext::applyPendingDeletions() {
    model_.removeInstances(pendingDeletions_);
    pendingDeletions_.clear();
}

void SceneContext::setModelFilePath(const std::u16string& path) {
    // The copies are made before anything changes, so that a failed copy leaves the session as it was.
    std::u16string forSession = path, forCamera = path;
    metadata_.model_file_path = path;
    camera_.model_file_path.swap(forCamera);
    modelFilePath_.swap(forSession);
    // A plain path clears the flag. setRelevantModelFilePath sets it again only after the copies
    // have succeeded.
    relevant_ = false;
}

void SceneContext::setRelevantModelFilePath(const std::u16string& path) {
    setModelFilePath(path);
    relevant_ = true;
}

// The instance, its old mesh and its old matrix are recorded first, so restoreInstances can put
// them back. The instance then draws `world` with the identity matrix.
void SceneContext::bakeInstance(Instance& instance, Mesh* world) {
    instanceBackups_.push_back({&instance, instance.mesh, instance.matrix});
    instance.mesh = world;
    instance.matrix = kIdentityMatrix;
}

// Capacity grows geometrically, at least to 4: 0 becomes 4, then 8, then 16. This way one more
// element always fits without reallocating.
void SceneContext::reserveGeneratedInstance() {
    if (generatedInstances_.size() == generatedInstances_.capacity())
        generatedInstances_.reserve(std::max<size_t>(4, 2 * generatedInstances_.capacity()));
}

// Backups are applied in the order they were taken. The swap with an empty vector also frees their
// storage, so the next pass starts with no backups.
void SceneContext::restoreInstances() {
    for (const InstanceBackup& backup : instanceBackups_) {
        backup.instance->mesh = backup.mesh;
        std::memcpy(backup.instance->matrix.data(), backup.matrix.data(), sizeof(Matrix));
    }
    std::vector<InstanceBackup>().swap(instanceBackups_);
}

// An id that is not in the map is ignored. A known one is only marked here, and it leaves the
// model when the pending deletions are applied.
void InstanceIdMap::deleteInstance(uint64_t id) {
    const auto found = ids_.find(id);
    if (found != ids_.end())
        context_.markForDeletion(found->second);
}

// The builder and the map are each given a reference to the context created here.
Session::Session()
    : context(std::make_unique<SceneContext>()), nodeBuilder(std::make_unique<NodeBuilder>(*context)),
      instanceIdMap(std::make_unique<InstanceIdMap>(*context)) {}

// The map and the builder refer to the context: they go before it, in the reverse order of their members.
Session::~Session() = default;

} // namespace vexo
