// Gathers a node's triangles per material and turns them into meshes and instances of the session's model.
#pragma once

#include "coord_order.h"
#include "model.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexo {

class SceneContext;

class NodeBuilder {
public:
    explicit NodeBuilder(SceneContext& context) : context(context) {}

    void beginNode(const std::u16string& name, const float* m);
    void beginNodeWithIdText(const std::u16string& name, const float* m, const std::u16string& idText);
    // `count` triangles: positions and normals hold count x 9 floats, uvs count x 6; normals, uvs and indices may
    // be null. Throws std::length_error for a count that does not fit a signed 32-bit number.
    void addTriangles(const std::u16string& material, int64_t count, const float* positions, const float* normals,
                      const float* uvs, uint32_t indexCount, const int32_t* indices, CoordOrder order);
    void endNode();
    void duplicateNode(const std::u16string& source, const std::u16string& newName, const float* m);
    void duplicateNodeWithIdText(const std::u16string& source, const std::u16string& newName, const float* m,
                                 const std::u16string& idText);
    void deleteNode(const std::u16string& name);

    Mesh& subMeshFor(const std::u16string& material);
    std::u16string subMeshName(const std::u16string& material) const;

    bool isNodeOpen() const { return !nodeName.empty(); }

    SceneContext& context;
    std::u16string nodeName; // empty when no node is open
    std::u16string nodeIdText;
    const float* transform = nullptr; // the caller's 16 floats, read when the node ends
    // The open node's meshes by material, in the order their materials first appeared.
    std::vector<std::pair<std::u16string, std::unique_ptr<Mesh>>> subMeshes;
    std::unordered_map<std::u16string, std::vector<InstanceId>> nodeInstances;
    uint32_t hint = 0;

private:
    void duplicate(const std::u16string& source, const std::u16string& newName, const float* m,
                   const std::u16string& idText);
    void clearOpenNode();

    std::unordered_map<std::u16string, size_t> subMeshIndex_; // material -> position in subMeshes
};

} // namespace vexo
