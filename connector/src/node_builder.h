// Gathers a node's triangles per material and turns them into meshes and instances of the session's model.
#pragma once

#include "coord_order.h"
#include "model.h"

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

    Mesh& subMeshFor(std::u16string_view material);
    std::u16string subMeshName(std::u16string_view material) const;
    // The open node's submeshes with every batch added so far in their arrays.
    const std::vector<SubMesh>& gathered();

    bool isNodeOpen() const { return !nodeName.empty(); }

    SceneContext& context;
    std::u16string nodeName; // empty when no node is open
    std::u16string nodeIdText;
    const float* transform = nullptr; // the caller's 16 floats, read when the node ends
    // The open node's meshes by material, in the order their materials first appeared. Their arrays lack the small
    // batches still pending (see gathered).
    std::vector<SubMesh> subMeshes;
    std::unordered_map<std::u16string, std::vector<InstanceId>> nodeInstances;
    uint32_t hint = 0;

private:
    // What ending the open node will put into the model for one submesh, made ready before the model changes.
    struct PreparedEnd {
        Mesh* existing = nullptr;      // the model's mesh of the submesh's name, whose arrays are replaced
        std::shared_ptr<Mesh> created; // a new mesh (its arrays moved in at the end), or null
        std::u16string materialName;   // the stored form of the material name
        std::shared_ptr<IVexoMaterial> createdMaterial; // a material the model lacks, or null
        std::shared_ptr<Instance> instance;             // null when there is no mesh or no material to place
        std::vector<int32_t> indices;                   // generated indices
        bool generateIndices = false;
        bool dropNormals = false;
    };

    // Batches of a few triangles without indices wait here, already in the renderer's axis order, and go into their
    // submesh's arrays together: appending a few floats to a std::vector costs a call per array, which would cost
    // more than the floats themselves.
    static constexpr size_t kPendingTriangles = 64;
    struct Pending {
        size_t subMesh = 0; // position in subMeshes
        size_t triangles = 0;
        bool withNormals = true; // every pending batch brought normals
        float vertices[kPendingTriangles * 9];
        float normals[kPendingTriangles * 9];
        float uvs[kPendingTriangles * 6];
    };

    void duplicate(const std::u16string& source, const std::u16string& newName, const float* m,
                   const std::u16string& idText);
    size_t findSubMesh(std::u16string_view material) const;
    size_t addSubMesh(std::u16string_view material);
    void forgetNewestSubMesh() noexcept;
    void addPending(size_t subMesh, size_t count, const float* positions, const float* normals, const float* uvs,
                    CoordOrder order) noexcept;
    void flushPending();
    void prepareEnd(std::vector<InstanceId>& ids);
    void insertPreparedEntries();
    void removePreparedEntries() noexcept;
    void clearOpenNode() noexcept;

    std::vector<InstanceId>* openIds_ = nullptr; // the id list of nodeName while the node is open
    size_t lastSubMesh_ = 0;                     // the submesh of the latest batch
    // Material to position in subMeshes, kept only for nodes of many materials; fewer are scanned.
    std::unordered_map<std::u16string, size_t> subMeshIndex_;
    std::vector<PreparedEnd> prepared_; // one per submesh during an end
    std::unique_ptr<Pending> pending_ = std::make_unique<Pending>();
};

} // namespace vexo
