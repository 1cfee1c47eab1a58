/*
 * Matrix helpers and lookups over the neutral scene.
 */
#include "scene.h"

namespace standin {

Matrix4 identityMatrix() {
    Matrix4 m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

// Column-major: out[4c+r] sums row r of a times column c of b, over k.
Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = sum;
        }
    return out;
}

size_t SceneMesh::triangleCount() const {
    size_t count = 0;
    for (const auto& group : groups)
        count += group.triangleCount();
    return count;
}

size_t Scene::triangleCount() const {
    size_t count = 0;
    for (const auto& node : nodes)
        if (node.mesh)
            count += node.mesh->triangleCount();
    return count;
}

// Linear search by exact UTF-16 name, returning null when absent. loadScene calls it for each
// group so that each material name is listed once.
const SceneMaterial* Scene::findMaterial(const std::u16string& name) const {
    for (const auto& material : materials)
        if (material.name == name)
            return &material;
    return nullptr;
}

} // namespace standin
