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
    Mesh* mesh = model->findMesh(name);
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
    if (!model->findMaterial(material)) {
        if (materialVersion == 0)
            model->addDefaultMaterial(material);
        else if (materialVersion == 1)
            model->addVexoMaterial(material);
    }
    return model->addInstanceOf(meshName, material, copy, idText);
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
