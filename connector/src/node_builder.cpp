#include "node_builder.h"

#include "session.h"

#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace vexo {
namespace {

template <typename T>
void appendCopy(std::vector<T>& to, const T* from, size_t n) {
    if (n != 0)
        to.insert(to.end(), from, from + n);
}

// Appends `triples` xyz triples in the renderer's axis order.
void appendTriples(std::vector<float>& to, const float* from, size_t triples, CoordOrder order) {
    if (!MaxAdapter::reorders(order)) {
        appendCopy(to, from, triples * 3);
        return;
    }
    const size_t old = to.size();
    to.resize(old + triples * 3);
    MaxAdapter::exchangeCoord(from, to.data() + old, triples, order);
}

} // namespace

void NodeBuilder::beginNode(const std::u16string& name, const float* m) { beginNodeWithIdText(name, m, {}); }

void NodeBuilder::beginNodeWithIdText(const std::u16string& name, const float* m, const std::u16string& idText) {
    if (name.empty())
        return;
    transform = m;
    nodeIdText = idText;
    nodeName = name;
    nodeInstances.try_emplace(name);
}

std::u16string NodeBuilder::subMeshName(const std::u16string& material) const {
    std::u16string name = nodeName;
    for (auto& c : name)
        if (c == u'_')
            c = u'@';
    name += u'_';
    name += material;
    return name;
}

Mesh& NodeBuilder::subMeshFor(const std::u16string& material) {
    // Consecutive batches usually share a material: check the newest submesh before hashing.
    if (!subMeshes.empty() && subMeshes.back().first == material)
        return *subMeshes.back().second;
    auto [it, inserted] = subMeshIndex_.try_emplace(material, subMeshes.size());
    if (!inserted)
        return *subMeshes[it->second].second;

    auto mesh = std::make_unique<Mesh>();
    if (hint != 0) {
        // The products wrap in 32 bits as the hint is specified.
        mesh->vertices.reserve(uint32_t(hint * 9u));
        mesh->normals.reserve(uint32_t(hint * 9u));
        mesh->uvs.reserve(uint32_t(hint * 6u));
    }
    mesh->name = subMeshName(material);
    subMeshes.emplace_back(material, std::move(mesh));
    return *subMeshes.back().second;
}

void NodeBuilder::addTriangles(const std::u16string& material, int64_t count, const float* positions,
                               const float* normals, const float* uvs, uint32_t indexCount, const int32_t* indices,
                               CoordOrder order) {
    if (count < 0 || count > std::numeric_limits<int32_t>::max())
        throw std::length_error("triangle count out of range");
    const size_t triples = static_cast<size_t>(count) * 3;

    Mesh& mesh = subMeshFor(material);
    appendTriples(mesh.vertices, positions, triples, order);
    if (normals)
        appendTriples(mesh.normals, normals, triples, order);
    if (uvs)
        appendCopy(mesh.uvs, uvs, triples * 2);
    else
        mesh.uvs.resize(mesh.uvs.size() + triples * 2, 0.0f);
    if (indices)
        appendCopy(mesh.indices, indices, indexCount);
}

void NodeBuilder::endNode() {
    if (!isNodeOpen()) {
        // No accepted begin since the last end: there is no transform to place these triangles with.
        clearOpenNode();
        return;
    }
    auto& ids = nodeInstances[nodeName];
    for (auto& [material, mesh] : subMeshes) {
        const size_t vertexCount = mesh->vertices.size() / 3;
        if (mesh->normals.size() / 3 != vertexCount)
            mesh->normals.clear();
        if (mesh->indices.empty()) {
            if (vertexCount > size_t(std::numeric_limits<int32_t>::max()) + 1)
                throw std::length_error("too many vertices for 32-bit indices");
            mesh->indices.resize(vertexCount);
            std::iota(mesh->indices.begin(), mesh->indices.end(), 0);
        }
        // The gathered arrays are not needed after this node: hand them over instead of copying.
        if (context.model->hasMesh(mesh->name))
            context.updateMesh(mesh->name, std::move(mesh->vertices), std::move(mesh->normals), std::move(mesh->uvs),
                               std::move(mesh->faceBytes), std::move(mesh->indices));
        else
            context.addMesh(mesh->name, std::move(mesh->vertices), std::move(mesh->normals), std::move(mesh->uvs),
                            std::move(mesh->faceBytes), std::move(mesh->indices));
        ids.push_back(context.addInstance(mesh->name, material, transform, nodeIdText));
    }
    clearOpenNode();
}

void NodeBuilder::clearOpenNode() {
    subMeshes.clear();
    subMeshIndex_.clear();
    nodeName.clear();
    nodeIdText.clear();
    hint = 0;
    // The caller's buffer may be gone once the node has ended.
    transform = nullptr;
}

void NodeBuilder::duplicateNode(const std::u16string& source, const std::u16string& newName, const float* m) {
    duplicate(source, newName, m, u"/");
}

void NodeBuilder::duplicateNodeWithIdText(const std::u16string& source, const std::u16string& newName,
                                          const float* m, const std::u16string& idText) {
    duplicate(source, newName, m, idText);
}

void NodeBuilder::duplicate(const std::u16string& source, const std::u16string& newName, const float* m,
                            const std::u16string& idText) {
    auto& target = nodeInstances[newName];
    auto found = nodeInstances.find(source);
    if (found == nodeInstances.end())
        return;
    // The source list as it stood at the call: a node duplicated onto itself doubles once.
    const std::vector<InstanceId> sourceIds = found->second;
    for (InstanceId id : sourceIds) {
        const Instance* instance = id ? context.model->findInstance(id) : nullptr;
        if (!instance)
            continue;
        target.push_back(context.addInstance(instance->mesh->name, instance->material->name(), m, idText));
    }
}

void NodeBuilder::deleteNode(const std::u16string& name) {
    auto found = nodeInstances.find(name);
    if (found == nodeInstances.end())
        return;
    for (InstanceId id : found->second)
        if (id != 0)
            context.pendingDeletions.insert(id);
    nodeInstances.erase(found);
}

} // namespace vexo
