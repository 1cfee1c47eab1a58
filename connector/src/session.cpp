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

SceneContext::SceneContext()
    : model(std::make_unique<Model>()), metadata(std::make_unique<SceneEntity>()),
      camera(std::make_unique<SceneEntity>()) {}

Mesh* SceneContext::addMesh(const std::u16string& name, std::vector<float> vertices, std::vector<float> normals,
                            std::vector<float> uvs, std::vector<uint8_t> faceBytes, std::vector<int32_t> indices) {
    return model->addMesh(name, std::move(vertices), std::move(normals), std::move(uvs), std::move(faceBytes),
                          std::move(indices));
}

void SceneContext::updateMesh(const std::u16string& name, std::vector<float> vertices, std::vector<float> normals,
                              std::vector<float> uvs, std::vector<uint8_t> faceBytes, std::vector<int32_t> indices) {
    Mesh arrays{name,           std::move(vertices),  std::move(normals),
                std::move(uvs), std::move(faceBytes), std::move(indices)};
    ModelEdit edit(*model);
    edit.putMesh(arrays, true, false);
    edit.apply();
}

InstanceId SceneContext::addInstance(const std::u16string& meshName, const std::u16string& materialName,
                                     const float* matrix, const std::u16string& idText) {
    ModelEdit edit(*model);
    const InstanceId id = placeInstance(edit, model->findMesh(meshName), materialName, matrix, idText);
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
    if (!materialName.empty() && materialName.find(u'/') == std::u16string::npos)
        material = edit.materialFor(materialName, materialVersion);
    else
        material = edit.materialFor(
            materialName.empty() ? std::u16string(noMaterialName) : storedMaterialName(materialName), materialVersion);
    if (!mesh || !material)
        return 0;
    return edit.placeInstance(mesh, material, copy, idText);
}

void SceneContext::setModelFilePath(const std::u16string& path) {
    modelFilePath = path;
    camera->model_file_path = path;
    metadata->model_file_path = path;
}

Session::Session()
    : context(std::make_unique<SceneContext>()), nodeBuilder(std::make_unique<NodeBuilder>(*context)),
      instanceIdMap(std::make_unique<InstanceIdMap>(*context)) {}

Session::~Session() {
    // The model goes first: instances refer into it while the rest is torn down.
    context->model.reset();
    instanceIdMap.reset();
    nodeBuilder.reset();
    context.reset();
}

} // namespace vexo
