#include "scene_walker.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace standin {
namespace {

// The source axis of each renderer axis under hostToRendererOrder (yxz); w stays in place.
constexpr int kSourceAxis[4] = {1, 0, 2, 3};

std::u16string decimal(unsigned value) {
    std::u16string text;
    for (const char c : std::to_string(value))
        text += static_cast<char16_t>(c);
    return text;
}

// Hands out the names that nodes go to the connector under (see describeScene).
class NodeNames {
public:
    std::u16string claim(const std::u16string& name) {
        const std::u16string base = name.empty() ? std::u16string(u"Node") : name;
        std::u16string candidate = base;
        for (unsigned n = 2; !taken_.insert(meshPrefix(candidate)).second; ++n)
            candidate = base + u" " + decimal(n);
        return candidate;
    }

private:
    // The part of the connector's mesh names that comes from the node name.
    static std::u16string meshPrefix(std::u16string name) {
        std::replace(name.begin(), name.end(), u'_', u'@');
        return name;
    }

    std::unordered_set<std::u16string> taken_;
};

// Reserving for the largest material covers every material of the node; kept below the 32-bit product limit.
uint32_t hintFor(const SceneMesh& mesh) {
    size_t largest = 0;
    for (const auto& group : mesh.groups)
        largest = std::max(largest, group.triangleCount());
    return static_cast<uint32_t>(std::min<size_t>(largest, std::numeric_limits<uint32_t>::max() / 9));
}

bool hasGeometry(const SceneNode& node) {
    return node.mesh && !node.mesh->groups.empty();
}

} // namespace

Matrix4 toRendererAxes(const Matrix4& host) {
    Matrix4 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[4 * c + r] = host[4 * kSourceAxis[c] + kSourceAxis[r]];
    return out;
}

WalkSummary describeScene(VexoHandle session, const Scene& scene) {
    WalkSummary summary;
    NodeNames names;
    std::unordered_map<const SceneMesh*, std::u16string> describedBy;

    for (const auto& node : scene.nodes) {
        if (!hasGeometry(node))
            continue;
        for (const auto& group : node.mesh->groups)
            if (group.triangleCount() > size_t(std::numeric_limits<int32_t>::max()))
                throw std::length_error("too many triangles in one material of a node");

        const std::u16string name = names.claim(node.name);
        // Read by the connector when the node ends (or during the duplicate call): it lives until then.
        const Matrix4 matrix = toRendererAxes(node.world);

        const auto [first, isNew] = describedBy.try_emplace(node.mesh.get(), name);
        if (!isNew) {
            MaxDuplicateNode(session, first->second.c_str(), name.c_str(), matrix.data());
            ++summary.duplicates;
            continue;
        }

        MaxBeginNodeHint(session, name.c_str(), matrix.data(), hintFor(*node.mesh));
        for (const auto& group : node.mesh->groups) {
            const size_t count = group.triangleCount();
            // Arrays that do not match the positions are left out rather than read past their end.
            const float* normals = group.normals.size() == count * 9 ? group.normals.data() : nullptr;
            const float* uvs = group.uvs.size() == count * 6 ? group.uvs.data() : nullptr;
            MaxAddTriangles(session, group.material.c_str(), static_cast<uint32_t>(count), group.positions.data(),
                            normals, uvs, hostToRendererOrder);
            ++summary.batches;
            summary.triangles += count;
        }
        MaxEndNode(session);
        ++summary.nodes;
    }
    return summary;
}

std::vector<std::u16string> connectorNodeNames(const Scene& scene) {
    std::vector<std::u16string> sent;
    NodeNames names;
    for (const auto& node : scene.nodes)
        if (hasGeometry(node))
            sent.push_back(names.claim(node.name));
    return sent;
}

} // namespace standin
