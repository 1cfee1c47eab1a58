// Gathers a node's triangles per material and turns them into meshes and instances of the session's model.
#pragma once

#include "coord_order.h"
#include "model.h"
#include "node_names.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexo {

class SceneContext;

// The triangles the open node has gathered for one material.
struct SubMesh {
    std::u16string material; // as the caller gave it
    Mesh mesh;
};

class NodeBuilder {
public:
    explicit NodeBuilder(SceneContext& context) : context(context) {}

    void beginNode(std::u16string_view name, const float* m);
    void beginNodeWithIdText(std::u16string_view name, const float* m, std::u16string_view idText);
    // Sets the number of triangles the open node is expected to bring, made room for as its materials appear.
    void setHint(uint32_t hint) { hint_ = hint; }
    // `count` triangles: positions and normals hold count x 9 floats, uvs count x 6; normals, uvs and indices may
    // be null. Throws std::length_error for a count that does not fit a signed 32-bit number. A batch that fails
    // (a length or allocation error) adds nothing.
    void addTriangles(std::u16string_view material, int64_t count, const float* positions, const float* normals,
                      const float* uvs, uint32_t indexCount, const int32_t* indices, CoordOrder order);
    // Puts the open node's meshes and instances into the model. Everything the end needs is allocated before the
    // model changes, so an allocation error leaves the model and the open node as they were.
    void endNode();
    void duplicateNode(const std::u16string& source, const std::u16string& newName, const float* m);
    void duplicateNodeWithIdText(const std::u16string& source, const std::u16string& newName, const float* m,
                                 const std::u16string& idText);
    void deleteNode(const std::u16string& name);

    std::u16string subMeshName(std::u16string_view material) const;
    // The open node's submeshes, in the order their materials first appeared, with every batch added so far in
    // their arrays.
    const std::vector<SubMesh>& gathered();

    bool isNodeOpen() const { return !nodeName_.empty(); }
    const std::u16string& nodeName() const { return nodeName_; } // empty when no node is open
    const std::u16string& nodeIdText() const { return nodeIdText_; }
    const float* transform() const { return transform_; }
    uint32_t hint() const { return hint_; }
    // The ids a node name has collected, or null when the name has no list.
    const NodeIds* idsOf(const std::u16string& name) const;
    size_t nodeCount() const { return nodeInstances_.size(); }

private:
    // Batches of a few triangles without indices wait here, already in the renderer's axis order, and go into their
    // submesh's arrays together: appending a few floats to a std::vector costs a call per array, which would cost
    // more than the floats themselves.
    static constexpr size_t kPendingTriangles = 64;
    struct Pending {
        size_t subMesh = 0; // position in subMeshes_
        size_t triangles = 0;
        bool withNormals = true; // every pending batch brought normals
        float vertices[kPendingTriangles * 9];
        float normals[kPendingTriangles * 9];
        float uvs[kPendingTriangles * 6];
    };

    Mesh& subMeshFor(std::u16string_view material);
    void duplicate(const std::u16string& source, const std::u16string& newName, const float* m,
                   const std::u16string& idText);
    size_t findSubMesh(std::u16string_view material) const;
    size_t addSubMesh(std::u16string_view material);
    void forgetNewestSubMesh() noexcept;
    void addPending(size_t subMesh, size_t count, const float* positions, const float* normals, const float* uvs,
                    CoordOrder order) noexcept;
    void flushPending();
    void prepareEnd(NodeIds& ids);
    void clearOpenNode() noexcept;

    SceneContext& context;
    std::u16string nodeName_; // empty when no node is open
    std::u16string nodeIdText_;
    const float* transform_ = nullptr; // the caller's 16 floats, read when the node ends
    uint32_t hint_ = 0;
    // The open node's meshes by material, in the order their materials first appeared. Their arrays lack the small
    // batches still pending (see gathered).
    std::vector<SubMesh> subMeshes_;
    NodeNames nodeInstances_;
    size_t lastSubMesh_ = 0; // the submesh of the latest batch
    // Material to position in subMeshes_, kept only for nodes of many materials; fewer are scanned.
    std::unordered_map<std::u16string, size_t> subMeshIndex_;
    ModelEdit edit_;                     // the node end's changes of the model
    std::vector<bool> generatedIndices_; // per submesh during an end: its indices were made by the end
    std::unique_ptr<Pending> pending_ = std::make_unique<Pending>();
};

} // namespace vexo
