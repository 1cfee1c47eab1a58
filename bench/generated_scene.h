// A generated scene for the benchmarks: nodes of rolling terrain patches, each a triangle soup with normals and uvs,
// so that the arrays compress like real geometry rather than like constants or noise.
#pragma once

#include "vexo_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct GeneratedNode {
    std::vector<float> positions; // 9 floats per triangle
    std::vector<float> normals;   // 9 floats per triangle
    std::vector<float> uvs;       // 6 floats per triangle
    float matrix[16];
    size_t triangles() const { return positions.size() / 9; }
};

// `nodes` patches of `trianglesPerNode` triangles (rounded down to whole quads of a 100-quad-wide strip).
inline std::vector<GeneratedNode> generateScene(size_t nodes, size_t trianglesPerNode) {
    std::vector<GeneratedNode> scene(nodes);
    const size_t width = 100;
    const size_t rows = trianglesPerNode / 2 / width;
    for (size_t n = 0; n < nodes; ++n) {
        GeneratedNode& node = scene[n];
        const auto height = [n](float x, float y) {
            return 0.5f * std::sin(x * 0.37f + float(n)) * std::cos(y * 0.21f) + 0.05f * std::sin(x * y * 0.013f);
        };
        const auto corner = [&](size_t i, size_t j) {
            const float x = float(i) * 0.1f, y = float(j) * 0.1f, z = height(float(i), float(j));
            const float dx = height(float(i) + 1, float(j)) - z, dy = height(float(i), float(j) + 1) - z;
            const float length = std::sqrt(dx * dx + dy * dy + 0.01f);
            node.positions.insert(node.positions.end(), {x, y, z});
            node.normals.insert(node.normals.end(), {-dx / length, -dy / length, 0.1f / length});
            node.uvs.insert(node.uvs.end(), {float(i) / float(width), float(j) / float(rows)});
        };
        for (size_t j = 0; j < rows; ++j) {
            for (size_t i = 0; i < width; ++i) {
                corner(i, j);
                corner(i + 1, j);
                corner(i + 1, j + 1);
                corner(i, j);
                corner(i + 1, j + 1);
                corner(i, j + 1);
            }
        }
        const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(n % 10) * 10, float(n / 10) * 10, 0, 1};
        std::copy(matrix, matrix + 16, node.matrix);
    }
    return scene;
}

inline std::u16string benchName(const char* prefix, size_t index) {
    const std::string text = prefix + std::to_string(index);
    return std::u16string(text.begin(), text.end());
}

// Describes the scene as nodes, one material per ten nodes.
inline void describeGeneratedScene(VexoHandle session, const std::vector<GeneratedNode>& scene) {
    for (size_t n = 0; n < scene.size(); ++n) {
        const GeneratedNode& node = scene[n];
        const std::u16string name = benchName("Patch", n), material = benchName("Ground", n / 10);
        MaxBeginNodeHint(session, name.c_str(), node.matrix, uint32_t(node.triangles()));
        MaxAddTriangles(session, material.c_str(), uint32_t(node.triangles()), node.positions.data(),
                        node.normals.data(), node.uvs.data(), 0);
        MaxEndNode(session);
    }
}

} // namespace bench
