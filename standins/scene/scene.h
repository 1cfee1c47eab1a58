// A neutral scene in the host's conventions: what a scene-walking caller finds in a 3ds Max scene, without any
// host or file-format type. Space is right-handed with Z up, as in the host.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace standin {

// 4x4 matrix, column-major: element 4c + r is row r of column c; the translation is in 12..14.
using Matrix4 = std::array<float, 16>;

Matrix4 identityMatrix();
// a x b: applying the result applies b first, then a.
Matrix4 multiply(const Matrix4& a, const Matrix4& b);

// The triangles of one material as corner arrays: three corners per triangle, no index sharing.
struct TriangleGroup {
    std::u16string material;
    std::vector<float> positions; // 9 floats per triangle
    std::vector<float> normals;   // 9 floats per triangle, or empty when the source had none
    std::vector<float> uvs;       // 6 floats per triangle (u, v per corner), or empty when the source had none

    size_t triangleCount() const { return positions.size() / 9; }
};

// A node's geometry in the node's own space: one group per material, in the order the materials first appear.
struct SceneMesh {
    std::vector<TriangleGroup> groups;

    size_t triangleCount() const;
};

// A placed node. Nodes that show the same geometry hold the same mesh object.
struct SceneNode {
    std::u16string name;
    Matrix4 world = identityMatrix();
    std::shared_ptr<const SceneMesh> mesh;
};

struct SceneMaterial {
    std::u16string name;
};

// Nodes in the order of the source hierarchy (parents before children); materials by name, each name once.
struct Scene {
    std::vector<SceneNode> nodes;
    std::vector<SceneMaterial> materials;

    // Counts every node's triangles, shared meshes once per node.
    size_t triangleCount() const;
    const SceneMaterial* findMaterial(const std::u16string& name) const;
};

} // namespace standin
