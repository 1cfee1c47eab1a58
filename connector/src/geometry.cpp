/*
 * Computes world-space positions and normals for flat float arrays of xyz triples, and merges
 * meshes that are used by exactly one instance and share a material into one world-space mesh. The
 * transforms hand the triples to forEachRange, which spreads them over TBB worker threads; each
 * triple is read and written on its own, so the ranges never overlap. MergeSingleInstancedMesh
 * counts how many instances use each mesh and groups the once-used meshes by material, in
 * first-appearance order. It passes each group of two or more to mergeGroup. mergeGroup computes
 * where each member starts in the merged arrays and fills the members' slices in parallel. It then
 * adds the merged mesh and its instance through a ModelEdit, and only after that removes the
 * original instances.
 */
#include "geometry.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace vexo {

namespace {

// Runs body(first, last) over [0, count): one item on the calling thread, more spread over the worker threads.
template <typename Body> void forEachRange(uint64_t count, const Body& body) {
    if (count == 0)
        return;
    // A single item runs directly on the calling thread, with no scheduler overhead; body still
    // receives the half-open range [0, 1).
    if (count == 1) {
        body(uint64_t(0), uint64_t(1));
        return;
    }
    tbb::parallel_for(tbb::blocked_range<uint64_t>(0, count),
                      [&](const tbb::blocked_range<uint64_t>& r) { body(r.begin(), r.end()); });
}

// This serves as the reference for the exact comparison in isIdentity and as the matrix of the
// merged instance.
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Reserves room for `count` elements and asks for huge pages behind large arrays: the first touch of a fresh
// mapping one 4 KiB page at a time costs many times the per-vertex work itself.
template <typename T> void reserveLarge(std::vector<T>& array, size_t count) {
    array.reserve(count);
    // 2 shifted left by 20 is 2 MiB.
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    const auto first = reinterpret_cast<uintptr_t>(array.data());
    // Only whole aligned huge pages inside the buffer get the advice: begin rounds the start up
    // and end rounds the end down. For example, data at 4096 with 5 MiB of elements gives begin 2
    // MiB and end 4 MiB, so one page is advised.
    const uintptr_t begin = (first + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (first + count * sizeof(T)) & ~(kHugePage - 1);
    // A buffer that spans no whole aligned huge page gets no advice. The result of madvise is not
    // checked, so the call only ever acts as a hint.
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// The reserve happens before the resize, so the advice is in place before the value-initialising
// resize touches the pages for the first time.
template <typename T> std::vector<T> largeArray(size_t count) {
    std::vector<T> array;
    reserveLarge(array, count);
    array.resize(count);
    return array;
}

} // namespace

// The comparison is exact and element by element; a NaN entry fails its comparison, so such a
// matrix never counts as identity.
bool VexoModelUtils::isIdentity(const Matrix& m) {
    for (size_t i = 0; i < 16; ++i)
        if (!(m[i] == kIdentity[i]))
            return false;
    return true;
}

void VexoModelUtils::calcWorldVertexInto(const float* in, size_t count, const float* m, float* out) {
    // Only whole triples are transformed. For example, count 7 gives 2 triples: floats 0 to 5 are
    // transformed, and float 6 is zeroed by the trailing loop.
    const uint64_t triples = count / 3;
    // The fourth row (m3, m7, m11, m15) is never read. Points are taken with w = 1, m12 to m14 add
    // the translation, and no division by w follows.
    const float m0 = m[0], m1 = m[1], m2 = m[2], m4 = m[4], m5 = m[5], m6 = m[6];
    const float m8 = m[8], m9 = m[9], m10 = m[10], m12 = m[12], m13 = m[13], m14 = m[14];
    forEachRange(triples, [&](uint64_t first, uint64_t last) {
        for (uint64_t t = first; t < last; ++t) {
            const float* p = in + 3 * t;
            float* r = out + 3 * t;
            const float x = p[0], y = p[1], z = p[2];
            r[0] = ((m0 * x + m4 * y) + m8 * z) + m12;
            r[1] = ((m1 * x + m5 * y) + m9 * z) + m13;
            r[2] = ((m2 * x + m6 * y) + m10 * z) + m14;
        }
    });
    // A partial last triple is zeroed rather than copied, so every output float is written.
    for (size_t i = triples * 3; i < count; ++i)
        out[i] = 0;
}

void VexoModelUtils::calcWorldNormalInto(const float* in, size_t count, const float* m, float* out) {
    // For a uniform scale by 2 (m0 = m5 = m10 = 2, the rest of the 3x3 zero), c0, c4 and c8 come
    // out as 4 and the others as 0. Normalising then cancels the factor of 4.
    const float c0 = m[10] * m[5] - m[9] * m[6], c1 = m[8] * m[6] - m[4] * m[10], c2 = m[4] * m[9] - m[8] * m[5];
    const float c3 = m[2] * m[9] - m[1] * m[10], c4 = m[0] * m[10] - m[2] * m[8], c5 = m[1] * m[8] - m[0] * m[9];
    const float c6 = m[1] * m[6] - m[2] * m[5], c7 = m[2] * m[4] - m[0] * m[6], c8 = m[0] * m[5] - m[1] * m[4];
    const uint64_t triples = count / 3;
    forEachRange(triples, [&](uint64_t first, uint64_t last) {
        for (uint64_t t = first; t < last; ++t) {
            const float* p = in + 3 * t;
            float* r = out + 3 * t;
            const float x = p[0], y = p[1], z = p[2];
            float a = (c0 * x + c3 * y) + c6 * z;
            float b = (c1 * x + c4 * y) + c7 * z;
            float d = (c2 * x + c5 * y) + c8 * z;
            const float length = std::sqrt((a * a + b * b) + d * d);
            // A zero vector stays zero instead of dividing 0 by 0 into NaN.
            if (!(length == 0.0f)) {
                a = a / length;
                b = b / length;
                d = d / length;
            }
            r[0] = a;
            r[1] = b;
            r[2] = d;
        }
    });
    for (size_t i = triples * 3; i < count; ++i)
        out[i] = 0;
}

// The result has the same length as the input, including the zeroed floats of any partial triple.
std::vector<float> VexoModelUtils::calcWorldVertex(const std::vector<float>& positions, const float* m) {
    std::vector<float> result = largeArray<float>(positions.size());
    calcWorldVertexInto(positions.data(), positions.size(), m, result.data());
    return result;
}

std::vector<float> VexoModelUtils::calcWorldNormal(const std::vector<float>& normals, const float* m) {
    std::vector<float> result = largeArray<float>(normals.size());
    calcWorldNormalInto(normals.data(), normals.size(), m, result.data());
    return result;
}

namespace {

// Whether the meshes concatenate into one mesh that the model accepts: every mesh is itself valid, and the normals
// are present in all meshes that have vertices or in none of them.
bool canMerge(const std::vector<Instance*>& members) {
    // Each mesh needs its float count to be a multiple of 3, normals either absent or one per
    // position float, and exactly two uv floats per vertex. For example, 9 position floats (3
    // vertices) need 6 uv floats.
    size_t positions = 0, normals = 0;
    for (const Instance* instance : members) {
        const Mesh& mesh = *instance->mesh;
        const size_t v = mesh.vertices.size();
        if (v % 3 != 0 || !(mesh.normals.empty() || mesh.normals.size() == v) || mesh.uvs.size() != v / 3 * 2)
            return false;
        positions += v;
        normals += mesh.normals.size();
    }
    // Mixing a mesh that has normals with one that has none is refused, since the merged normals
    // array would no longer line up with the positions.
    return normals == 0 || normals == positions;
}

void mergeGroup(Model& model, IVexoMaterial& material, const std::vector<Instance*>& members) {
    const std::u16string materialName = material.name();
    const std::u16string mergedName = materialName + u"_vexo_merged";
    // Nothing is changed when the merged name is already taken, when the model cannot find the
    // material by its name, or when canMerge refuses the group.
    if (model.hasMesh(mergedName) || !model.findMaterial(materialName) || !canMerge(members))
        return;

    // Where each mesh's arrays start in the merged ones: the meshes then fill their own slots independently.
    struct Slot {
        size_t positions = 0, normals = 0, uvs = 0, faceBytes = 0, indices = 0;
    };
    // These are prefix sums: slots[i] is where member i starts and slots.back() holds the totals.
    // For example, members with 9 and 6 position floats give starts 0 and 9, and a total of 15.
    std::vector<Slot> slots(members.size() + 1);
    for (size_t i = 0; i < members.size(); ++i) {
        const Mesh& mesh = *members[i]->mesh;
        slots[i + 1].positions = slots[i].positions + mesh.vertices.size();
        slots[i + 1].normals = slots[i].normals + mesh.normals.size();
        slots[i + 1].uvs = slots[i].uvs + mesh.uvs.size();
        slots[i + 1].faceBytes = slots[i].faceBytes + mesh.faceBytes.size();
        slots[i + 1].indices = slots[i].indices + mesh.indices.size();
    }
    const Slot& total = slots.back();
    std::vector<float> positions = largeArray<float>(total.positions);
    std::vector<float> normals = largeArray<float>(total.normals);
    std::vector<float> uvs = largeArray<float>(total.uvs);
    std::vector<uint8_t> faceBytes = largeArray<uint8_t>(total.faceBytes);
    std::vector<int32_t> indices = largeArray<int32_t>(total.indices);

    // Each call writes only inside member i's own ranges, so members can be filled concurrently
    // without locking.
    const auto fill = [&](size_t i) {
        const Instance& instance = *members[i];
        const Mesh& mesh = *instance.mesh;
        const Slot& at = slots[i];
        const size_t v = mesh.vertices.size(), n = mesh.normals.size();
        // With an identity matrix the normals are copied exactly as stored, without the
        // normalisation that calcWorldNormalInto applies.
        if (VexoModelUtils::isIdentity(instance.matrix)) {
            std::copy(mesh.vertices.begin(), mesh.vertices.end(), positions.begin() + at.positions);
            std::copy(mesh.normals.begin(), mesh.normals.end(), normals.begin() + at.normals);
        } else {
            VexoModelUtils::calcWorldVertexInto(mesh.vertices.data(), v, instance.matrix.data(),
                                                positions.data() + at.positions);
            VexoModelUtils::calcWorldNormalInto(mesh.normals.data(), n, instance.matrix.data(),
                                                normals.data() + at.normals);
        }
        std::copy(mesh.uvs.begin(), mesh.uvs.end(), uvs.begin() + at.uvs);
        std::copy(mesh.faceBytes.begin(), mesh.faceBytes.end(), faceBytes.begin() + at.faceBytes);

        // Each mesh keeps its own triangles, moved past the vertices merged before it. Indices are not validated,
        // so the offset wraps like the unsigned addition it is instead of overflowing.
        const uint32_t offset = static_cast<uint32_t>(at.positions / 3);
        const int32_t* source = mesh.indices.data();
        int32_t* target = indices.data() + at.indices;
        forEachRange(mesh.indices.size(), [&](uint64_t first, uint64_t last) {
            for (uint64_t k = first; k < last; ++k)
                target[k] = static_cast<int32_t>(static_cast<uint32_t>(source[k]) + offset);
        });
    };
    // Members run in parallel, and each member's index loop may itself split further across
    // threads.
    forEachRange(members.size(), [&](uint64_t first, uint64_t last) {
        for (uint64_t i = first; i < last; ++i)
            fill(size_t(i));
    });

    // The merged mesh and its instance go in together, or neither does.
    Mesh arrays{mergedName,     std::move(positions), std::move(normals),
                std::move(uvs), std::move(faceBytes), std::move(indices)};
    ModelEdit edit(model);
    Mesh* mesh = edit.putMesh(arrays, false, true);
    IVexoMaterial* stored = edit.findMaterial(materialName);
    // If either lookup fails, the function returns before apply and before any original instance
    // is removed.
    if (!mesh || !stored)
        return;
    edit.placeInstance(mesh, stored, kIdentity, std::u16string());
    edit.apply();
    // Ids are collected first and removed in one call, only once the merged instance has been
    // applied.
    std::unordered_set<InstanceId> merged;
    for (const Instance* instance : members)
        merged.insert(instanceIdOf(instance));
    model.removeInstances(merged);
}

} // namespace

void VexoModelUtils::MergeSingleInstancedMesh(Model& model) {
    // Uses are keyed by mesh pointer and count instances, not distinct materials.
    std::unordered_map<const Mesh*, size_t> uses;
    for (const auto& instance : model.instances())
        ++uses[instance->mesh];

    std::vector<std::pair<IVexoMaterial*, std::vector<Instance*>>> groups;
    std::unordered_map<const IVexoMaterial*, size_t> groupOf;
    for (const auto& instance : model.instances()) {
        // A mesh shared by two or more instances is never merged.
        if (uses[instance->mesh] != 1)
            continue;
        // The first instance of a material fixes its group index, so groups keep the order of
        // first appearance.
        auto [it, added] = groupOf.try_emplace(instance->material, groups.size());
        if (added)
            groups.emplace_back(instance->material, std::vector<Instance*>());
        groups[it->second].second.push_back(instance);
    }
    // A material with only one such mesh is left as it is.
    for (const auto& [material, members] : groups)
        if (members.size() >= 2)
            mergeGroup(model, *material, members);
}

} // namespace vexo
