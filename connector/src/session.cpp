#include "session.h"

#include "vexo_material.h"

#include <cstring>

namespace vexo {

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

void SceneContext::updateMesh(const std::u16string& name, std::vector<float> vertices, std::vector<float> normals,
                              std::vector<float> uvs, std::vector<uint8_t> faceBytes, std::vector<int32_t> indices) {
    Mesh* mesh = model_.findMesh(name);
    if (!mesh)
        return;
    mesh->vertices = std::move(vertices);
    mesh->normals = std::move(normals);
    mesh->uvs = std::move(uvs);
    mesh->faceBytes = std::move(faceBytes);
    mesh->indices = std::move(indices);
}

InstanceId SceneContext::addInstance(const std::u16string& meshName, const std::u16string& materialName,
                                     const float* matrix, const std::u16string& idText) {
    // A node begun or duplicated without a matrix stands where it was modelled.
    Matrix copy = kIdentityMatrix;
    if (matrix)
        std::memcpy(copy.data(), matrix, sizeof copy);
    const std::u16string material = materialName.empty() ? std::u16string(noMaterialName)
                                                          : storedMaterialName(materialName);
    if (!model_.findMaterial(material)) {
        if (materialVersion_ == 0)
            model_.addDefaultMaterial(material);
        else if (materialVersion_ == 1)
            model_.addVexoMaterial(material);
    }
    return model_.addInstanceOf(meshName, material, copy, idText);
}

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
    relevant_ = false;
}

void SceneContext::setRelevantModelFilePath(const std::u16string& path) {
    setModelFilePath(path);
    relevant_ = true;
}

void SceneContext::bakeInstance(Instance& instance, Mesh* world) {
    instanceBackups_.push_back({&instance, instance.mesh, instance.matrix});
    instance.mesh = world;
    instance.matrix = kIdentityMatrix;
}

void SceneContext::restoreInstances() {
    for (const InstanceBackup& backup : instanceBackups_) {
        backup.instance->mesh = backup.mesh;
        std::memcpy(backup.instance->matrix.data(), backup.matrix.data(), sizeof(Matrix));
    }
    std::vector<InstanceBackup>().swap(instanceBackups_);
}

void InstanceIdMap::deleteInstance(uint64_t id) {
    const auto found = ids_.find(id);
    if (found != ids_.end())
        context_.markForDeletion(found->second);
}

Session::Session()
    : context(std::make_unique<SceneContext>()), nodeBuilder(std::make_unique<NodeBuilder>(*context)),
      instanceIdMap(std::make_unique<InstanceIdMap>(*context)) {}

// The map and the builder refer to the context: they go before it, in the reverse order of their members.
Session::~Session() = default;

} // namespace vexo
