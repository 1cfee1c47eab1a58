#include "model.h"

#include "vexo_material.h"

#include <algorithm>

namespace vexo {

const char16_t* const defaultMaterialXml =
    u"<Material><Name>DEFAULT</Name><Type>Custom</Type><Opacity>1.00</Opacity><DiffuseColor>#FFFFFF</DiffuseColor>"
    u"<EmissiveColor>#FFFFFF</EmissiveColor><EmissiveStrength>0</EmissiveStrength><TintColor>#FFFFFF</TintColor>"
    u"<Roughness>0.40</Roughness><BumpAmount>0.10</BumpAmount><Metallic>0</Metallic><Specular>0.30</Specular>"
    u"<IndexOfRefraction>1.52</IndexOfRefraction><IsSolidGlass>false</IsSolidGlass><TextureWidth>1.00</TextureWidth>"
    u"<TextureHeight>1.00</TextureHeight></Material>";

Mesh* Model::findMesh(const std::u16string& name) const {
    auto it = meshes.find(name);
    return it == meshes.end() ? nullptr : it->second.get();
}

IVexoMaterial* Model::findMaterial(const std::u16string& name) const {
    auto it = materials.find(name);
    return it == materials.end() ? nullptr : it->second.get();
}

std::unordered_set<const Mesh*> Model::usedMeshes() const {
    std::unordered_set<const Mesh*> used;
    used.reserve(meshes.size());
    for (const auto& instance : instances)
        used.insert(instance->mesh);
    return used;
}

bool Model::isValidMesh(const std::vector<float>& vertices, const std::vector<float>& normals,
                        const std::vector<float>& uvs) {
    const size_t v = vertices.size();
    return v % 3 == 0 && (normals.size() == v || normals.empty()) && uvs.size() == v / 3 * 2;
}

Mesh* Model::insertMesh(std::shared_ptr<Mesh> mesh) {
    Mesh* raw = mesh.get();
    meshes.emplace(mesh->name, std::move(mesh));
    return raw;
}

Mesh* Model::addMesh(const std::u16string& name, std::vector<float> vertices, std::vector<float> normals,
                     std::vector<float> uvs, std::vector<uint8_t> faceBytes, std::vector<int32_t> indices) {
    if (hasMesh(name) || !isValidMesh(vertices, normals, uvs))
        return nullptr;
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name;
    mesh->vertices = std::move(vertices);
    mesh->normals = std::move(normals);
    mesh->uvs = std::move(uvs);
    mesh->faceBytes = std::move(faceBytes);
    mesh->indices = std::move(indices);
    return insertMesh(std::move(mesh));
}

Mesh* Model::addMeshArrays(const std::u16string& name, const std::vector<float>& vertices,
                           const std::vector<float>& normals, const std::vector<float>& uvs,
                           const std::vector<uint8_t>& faceBytes, const std::vector<int32_t>& indices) {
    if (hasMesh(name) || !isValidMesh(vertices, normals, uvs))
        return nullptr;
    return addMesh(name, vertices, normals, uvs, faceBytes, indices);
}

Mesh* Model::addFixedMesh(const std::u16string& name, std::vector<float>&& vertices, std::vector<float>&& normals,
                          const std::vector<float>& uvs, const std::vector<uint8_t>& faceBytes,
                          const std::vector<int32_t>& indices) {
    // Validate before taking the caller's arrays, so a rejected mesh leaves them with the caller.
    if (hasMesh(name) || !isValidMesh(vertices, normals, uvs))
        return nullptr;
    return addMesh(name, std::move(vertices), std::move(normals), uvs, faceBytes, indices);
}

void Model::replaceMeshData(const std::vector<float>& vertices, const std::vector<float>& normals,
                            const std::vector<float>& uvs, std::vector<uint8_t>&& faceBytes,
                            std::vector<int32_t>&& indices) {
    Mesh* mesh = findMesh(carrierMeshName);
    if (!mesh || !isValidMesh(vertices, normals, uvs))
        return;
    mesh->vertices = vertices;
    mesh->normals = normals;
    mesh->uvs = uvs;
    mesh->faceBytes = std::move(faceBytes);
    mesh->indices = std::move(indices);
}

IVexoMaterial* Model::addMaterial(const std::u16string& name, const std::u16string& xml) {
    if (materials.count(name))
        return nullptr;
    auto material = std::make_shared<Material>(name, xml);
    IVexoMaterial* raw = material.get();
    materials.emplace(name, std::move(material));
    return raw;
}

IVexoMaterial* Model::addDefaultMaterial(const std::u16string& name) { return addMaterial(name, defaultMaterialXml); }

VexoMaterial* Model::addVexoMaterial(const std::u16string& name) {
    if (materials.count(name))
        return nullptr;
    auto material = std::make_shared<VexoMaterial>(name);
    VexoMaterial* raw = material.get();
    materials.emplace(name, std::move(material));
    return raw;
}

InstanceId Model::addInstanceOf(const std::u16string& meshName, const std::u16string& materialName,
                                const Matrix& matrix, const std::u16string& idText) {
    Mesh* mesh = findMesh(meshName);
    IVexoMaterial* material = findMaterial(materialName);
    if (!mesh || !material)
        return 0;
    auto instance = std::make_shared<Instance>();
    instance->mesh = mesh;
    instance->material = material;
    instance->matrix = matrix;
    instance->idText = idText;
    return appendInstance(std::move(instance));
}

void Model::reserveInstances(size_t count) {
    const size_t needed = instances.size() + count;
    if (needed > instances.capacity())
        instances.reserve(std::max(needed, instances.capacity() * 2));
    byId_.reserve(needed);
}

InstanceId Model::appendInstance(std::shared_ptr<Instance> instance) {
    reserveInstances(1);
    Instance* raw = instance.get();
    byId_.insert(raw);
    instances.push_back(std::move(instance));
    return instanceIdOf(raw);
}

Instance* Model::findInstance(InstanceId id) const {
    return byId_.find(id);
}

void Model::removeInstances(const std::unordered_set<InstanceId>& ids) {
    if (ids.empty())
        return;
    // One stable pass: kept instances move forward over the removed ones, then the list is cut.
    size_t out = 0;
    for (auto& instance : instances) {
        if (ids.count(instanceIdOf(instance.get()))) {
            byId_.erase(instance.get());
            continue;
        }
        if (&instances[out] != &instance)
            instances[out] = std::move(instance);
        ++out;
    }
    instances.resize(out);
}

void Model::removeUnusedMeshes() {
    const auto used = usedMeshes();
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (used.count(it->second.get()))
            ++it;
        else
            it = meshes.erase(it);
    }
}

} // namespace vexo
