// Geometry on the scene model: world-space positions and normals, and the merge of single-instanced meshes.
#pragma once

#include "model.h"

#include <cstddef>
#include <vector>

namespace vexo {

// Stateless geometry operations. The per-vertex loops run on all cores; float operations keep their written order,
// so results come out to the bit whatever the number of threads.
class VexoModelUtils {
public:
    // Positions moved by the 4x4 column-major matrix `m` (16 floats). Only whole xyz triples are transformed; the
    // 1 or 2 floats of an incomplete last triple come out as 0.
    static std::vector<float> calcWorldVertex(const std::vector<float>& positions, const float* m);
    // Normals moved by the cofactor matrix of m's upper 3x3 part (the inverse transpose times the determinant, so a
    // singular or mirroring matrix needs no special case) and made unit length; a zero result stays zero.
    static std::vector<float> calcWorldNormal(const std::vector<float>& normals, const float* m);

    // The same transforms into caller storage of `count` floats (count / 3 whole triples are written).
    static void calcWorldVertexInto(const float* positions, size_t count, const float* m, float* out);
    static void calcWorldNormalInto(const float* normals, size_t count, const float* m, float* out);

    // Where a material has two or more meshes that each have exactly one instance, concatenates those meshes in
    // world space into one mesh "<material>_vexo_merged" with one identity instance at the end of the list, and
    // removes their instances. A group that cannot form one valid mesh, or whose merged name is taken, stays as it
    // is. Groups and their members follow first appearance in the instance list.
    static void MergeSingleInstancedMesh(Model& model);

    static bool isIdentity(const Matrix& m);
};

} // namespace vexo
