#include "node_builder.h"

#include "session.h"
#include "vexo_material.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace vexo {
namespace {

constexpr size_t kNoSubMesh = std::numeric_limits<size_t>::max();
// Nodes with up to this many materials find a material's submesh by scanning; more get a hash index.
constexpr size_t kScannedSubMeshes = 8;
// Triples reordered per step on their way into an array: small enough to stay in the first-level cache.
constexpr size_t kStagedTriples = 512;
// Batches of up to this many triangles (and no indices) wait among the pending ones.
constexpr size_t kSmallBatch = 8;

// Texts compared as their code units, as the maps compare keys, with one memcmp rather than unit by unit.
bool sameText(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

// Copies `n` floats; the single triangle's counts get copies of fixed size, which compile to a few moves.
void copyFloats(float* to, const float* from, size_t n) {
    if (n == 9)
        std::memcpy(to, from, 9 * sizeof(float));
    else if (n == 6)
        std::memcpy(to, from, 6 * sizeof(float));
    else
        std::memcpy(to, from, n * sizeof(float));
}

template <typename T> void grow(std::vector<T>& v, size_t needed) {
    v.reserve(std::max(needed, v.capacity() * 2));
}

// Makes room for `more` elements, growing geometrically, so that an array is copied O(1) times per element on
// average however it arrives.
template <typename T> inline void reserveMore(std::vector<T>& v, size_t more) {
    const size_t needed = v.size() + more;
    if (needed > v.capacity())
        grow(v, needed);
}

template <typename T> inline void appendValues(std::vector<T>& to, const T* from, size_t n) {
    to.insert(to.end(), from, from + n);
}

// Appends `triples` xyz triples in the renderer's axis order into room already made, writing each float once into
// the array: reordered triples pass through a buffer that stays in the first-level cache rather than through
// zeroed room in the array.
void appendTriples(std::vector<float>& to, const float* from, size_t triples, CoordOrder order) {
    if (!MaxAdapter::reorders(order)) {
        appendValues(to, from, triples * 3);
        return;
    }
    float staged[kStagedTriples * 3];
    for (size_t done = 0; done < triples;) {
        const size_t n = std::min(kStagedTriples, triples - done);
        MaxAdapter::exchangeCoord(from + done * 3, staged, n, order);
        appendValues(to, staged, n * 3);
        done += n;
    }
}

// 0, 1, 2, ... as an iterator, so that generated indices are written once, straight into their array.
class Counter {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = int32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const int32_t*;
    using reference = int32_t;

    explicit Counter(size_t value) : value_(value) {}
    int32_t operator*() const { return static_cast<int32_t>(value_); }
    int32_t operator[](difference_type n) const { return static_cast<int32_t>(value_ + n); }
    Counter& operator++() {
        ++value_;
        return *this;
    }
    Counter operator++(int) { return Counter(value_++); }
    Counter& operator--() {
        --value_;
        return *this;
    }
    Counter operator--(int) { return Counter(value_--); }
    Counter& operator+=(difference_type n) {
        value_ += n;
        return *this;
    }
    Counter& operator-=(difference_type n) {
        value_ -= n;
        return *this;
    }
    Counter operator+(difference_type n) const { return Counter(value_ + n); }
    Counter operator-(difference_type n) const { return Counter(value_ - n); }
    difference_type operator-(const Counter& other) const { return difference_type(value_ - other.value_); }
    bool operator==(const Counter& other) const { return value_ == other.value_; }
    bool operator!=(const Counter& other) const { return value_ != other.value_; }
    bool operator<(const Counter& other) const { return value_ < other.value_; }
    bool operator>(const Counter& other) const { return value_ > other.value_; }
    bool operator<=(const Counter& other) const { return value_ <= other.value_; }
    bool operator>=(const Counter& other) const { return value_ >= other.value_; }

private:
    size_t value_;
};

} // namespace

void NodeBuilder::beginNode(std::u16string_view name, const float* m) {
    beginNodeWithIdText(name, m, {});
}

void NodeBuilder::beginNodeWithIdText(std::u16string_view name, const float* m, std::u16string_view idText) {
    if (name.empty())
        return;
    nodeInstances_.tryEmplace(name);
    transform_ = m;
    nodeIdText_ = idText;
    nodeName_ = name;
}

std::u16string NodeBuilder::subMeshName(std::u16string_view material) const {
    std::u16string name;
    name.reserve(nodeName_.size() + 1 + material.size());
    name = nodeName_;
    std::replace(name.begin(), name.end(), u'_', u'@');
    name += u'_';
    name += material;
    return name;
}

size_t NodeBuilder::findSubMesh(std::u16string_view material) const {
    if (subMeshIndex_.empty()) {
        for (size_t i = 0; i < subMeshes_.size(); ++i)
            if (sameText(subMeshes_[i].material, material))
                return i;
        return kNoSubMesh;
    }
    const auto found = subMeshIndex_.find(std::u16string(material));
    return found == subMeshIndex_.end() ? kNoSubMesh : found->second;
}

size_t NodeBuilder::addSubMesh(std::u16string_view material) {
    SubMesh added;
    added.material = material;
    added.mesh.name = subMeshName(material);
    if (hint_ != 0) {
        // Room for the hinted triangles, counted in 32 bits like the hint_ itself: a hint_ beyond 477 million
        // triangles wraps to a smaller room. The room is only a head start, the arrays grow past it as needed.
        added.mesh.vertices.reserve(uint32_t(hint_ * 9u));
        added.mesh.normals.reserve(uint32_t(hint_ * 9u));
        added.mesh.uvs.reserve(uint32_t(hint_ * 6u));
    }
    subMeshes_.push_back(std::move(added));
    const size_t position = subMeshes_.size() - 1;
    try {
        if (subMeshes_.size() > kScannedSubMeshes) {
            if (subMeshIndex_.empty())
                for (size_t i = 0; i < position; ++i)
                    subMeshIndex_.emplace(subMeshes_[i].material, i);
            subMeshIndex_.emplace(subMeshes_[position].material, position);
        }
    } catch (...) {
        forgetNewestSubMesh();
        throw;
    }
    return position;
}

void NodeBuilder::forgetNewestSubMesh() noexcept {
    if (!subMeshIndex_.empty())
        subMeshIndex_.erase(subMeshes_.back().material);
    subMeshes_.pop_back();
    if (subMeshes_.size() <= kScannedSubMeshes)
        subMeshIndex_.clear();
    lastSubMesh_ = 0;
}

Mesh& NodeBuilder::subMeshFor(std::u16string_view material) {
    // Consecutive batches usually share a material: the latest submesh is checked first.
    if (lastSubMesh_ < subMeshes_.size() && sameText(subMeshes_[lastSubMesh_].material, material))
        return subMeshes_[lastSubMesh_].mesh;
    size_t position = findSubMesh(material);
    if (position == kNoSubMesh)
        position = addSubMesh(material);
    lastSubMesh_ = position;
    return subMeshes_[position].mesh;
}

void NodeBuilder::addTriangles(std::u16string_view material, int64_t count, const float* positions,
                               const float* normals, const float* uvs, uint32_t indexCount, const int32_t* indices,
                               CoordOrder order) {
    if (count < 0 || count > std::numeric_limits<int32_t>::max())
        throw std::length_error("triangle count out of range");
    const size_t triples = static_cast<size_t>(count) * 3;

    const size_t submeshesBefore = subMeshes_.size();
    Mesh& mesh = subMeshFor(material);
    const size_t position = lastSubMesh_;
    const bool small = !indices && static_cast<size_t>(count) <= kSmallBatch;
    bool keepNormals = false;
    try {
        Pending& pending = *pending_;
        if (pending.triangles != 0 &&
            (pending.subMesh != position || !small || pending.triangles + size_t(count) > kPendingTriangles))
            flushPending();
        if (small) {
            addPending(position, static_cast<size_t>(count), positions, normals, uvs, order);
            return;
        }
        // Once a batch came without normals the mesh ends without them, so later normals are not kept either.
        keepNormals = normals && mesh.normals.size() == mesh.vertices.size();
        // All room first, so that a batch is either added whole or not at all.
        reserveMore(mesh.vertices, triples * 3);
        if (keepNormals)
            reserveMore(mesh.normals, triples * 3);
        reserveMore(mesh.uvs, triples * 2);
        if (indices)
            reserveMore(mesh.indices, indexCount);
    } catch (...) {
        if (subMeshes_.size() != submeshesBefore)
            forgetNewestSubMesh();
        throw;
    }

    appendTriples(mesh.vertices, positions, triples, order);
    if (keepNormals)
        appendTriples(mesh.normals, normals, triples, order);
    else if (triples != 0)
        std::vector<float>().swap(mesh.normals);
    if (uvs)
        appendValues(mesh.uvs, uvs, triples * 2);
    else
        mesh.uvs.resize(mesh.uvs.size() + triples * 2, 0.0f);
    if (indices)
        appendValues(mesh.indices, indices, indexCount);
}

void NodeBuilder::addPending(size_t subMesh, size_t count, const float* positions, const float* normals,
                             const float* uvs, CoordOrder order) noexcept {
    if (count == 0)
        return;
    Pending& pending = *pending_;
    const size_t at = pending.triangles;
    if (at == 0) {
        pending.subMesh = subMesh;
        pending.withNormals = true;
    }
    const auto place = [order](const float* from, float* to, size_t triangles) {
        if (MaxAdapter::reorders(order))
            MaxAdapter::exchangeCoord(from, to, triangles * 3, order);
        else
            copyFloats(to, from, triangles * 9);
    };
    place(positions, pending.vertices + at * 9, count);
    if (normals && pending.withNormals)
        place(normals, pending.normals + at * 9, count);
    else
        pending.withNormals = false;
    if (uvs)
        copyFloats(pending.uvs + at * 6, uvs, count * 6);
    else
        std::fill_n(pending.uvs + at * 6, count * 6, 0.0f);
    pending.triangles = at + count;
}

void NodeBuilder::flushPending() {
    Pending& pending = *pending_;
    if (pending.triangles == 0)
        return;
    Mesh& mesh = subMeshes_[pending.subMesh].mesh;
    const size_t triples = pending.triangles * 3;
    const bool keepNormals = pending.withNormals && mesh.normals.size() == mesh.vertices.size();
    reserveMore(mesh.vertices, triples * 3);
    if (keepNormals)
        reserveMore(mesh.normals, triples * 3);
    reserveMore(mesh.uvs, triples * 2);

    appendValues(mesh.vertices, pending.vertices, triples * 3);
    if (keepNormals)
        appendValues(mesh.normals, pending.normals, triples * 3);
    else
        std::vector<float>().swap(mesh.normals);
    appendValues(mesh.uvs, pending.uvs, triples * 2);
    pending.triangles = 0;
}

const NodeIds* NodeBuilder::idsOf(const std::u16string& name) const {
    return nodeInstances_.find(name);
}

const std::vector<SubMesh>& NodeBuilder::gathered() {
    flushPending();
    return subMeshes_;
}

void NodeBuilder::prepareEnd(NodeIds& ids) {
    edit_.start(context.model());
    generatedIndices_.assign(subMeshes_.size(), false);
    ids.reserveMore(subMeshes_.size());
    for (size_t i = 0; i < subMeshes_.size(); ++i) {
        SubMesh& source = subMeshes_[i];
        Mesh& mesh = source.mesh;
        if (mesh.indices.empty()) {
            const size_t vertexCount = mesh.vertices.size() / 3;
            if (vertexCount > size_t(std::numeric_limits<int32_t>::max()) + 1)
                throw std::length_error("too many vertices for 32-bit indices");
            mesh.indices.reserve(vertexCount);
            generatedIndices_[i] = true;
            mesh.indices.insert(mesh.indices.end(), Counter(0), Counter(vertexCount));
        }
        // A mesh without normals keeps no room for them (a hint may have made some).
        if (mesh.normals.size() != mesh.vertices.size())
            std::vector<float>().swap(mesh.normals);
        // The mesh and the instance as SceneContext's update-mesh, add-mesh and add-instance make them.
        Mesh* placed = edit_.putMesh(mesh, true, true);
        ids.push_back(context.placeInstance(edit_, placed, source.material, transform_, nodeIdText_));
    }
}

void NodeBuilder::endNode() {
    if (!isNodeOpen()) {
        // No accepted begin since the last end: there is no transform to place these triangles with.
        clearOpenNode();
        return;
    }
    flushPending();
    // The name's list is gone when the node was deleted while open: the end starts a new one.
    bool newList = false;
    NodeIds& ids = nodeInstances_.tryEmplace(nodeName_, &newList);
    const size_t idsBefore = ids.size();
    try {
        prepareEnd(ids);
        edit_.apply();
    } catch (...) {
        edit_.start(context.model());
        for (size_t i = 0; i < generatedIndices_.size(); ++i)
            if (generatedIndices_[i])
                std::vector<int32_t>().swap(subMeshes_[i].mesh.indices);
        ids.truncate(idsBefore);
        if (newList)
            nodeInstances_.erase(nodeName_);
        throw;
    }
    clearOpenNode();
}

void NodeBuilder::clearOpenNode() noexcept {
    pending_->triangles = 0;
    subMeshes_.clear();
    subMeshIndex_.clear();
    lastSubMesh_ = 0;
    nodeName_.clear();
    nodeIdText_.clear();
    hint_ = 0;
    // The caller's buffer may be gone once the node has ended.
    transform_ = nullptr;
}

void NodeBuilder::duplicateNode(const std::u16string& source, const std::u16string& newName, const float* m) {
    duplicate(source, newName, m, u"/");
}

void NodeBuilder::duplicateNodeWithIdText(const std::u16string& source, const std::u16string& newName, const float* m,
                                          const std::u16string& idText) {
    duplicate(source, newName, m, idText);
}

void NodeBuilder::duplicate(const std::u16string& source, const std::u16string& newName, const float* m,
                            const std::u16string& idText) {
    nodeInstances_.tryEmplace(newName);
    const NodeIds* found = nodeInstances_.find(source);
    if (!found)
        return;
    // The source list as it stood at the call: a node duplicated onto itself doubles once.
    const std::vector<InstanceId> sourceIds(found->begin(), found->end());
    // Nothing adds names while the instances are placed, so the list stays where it is.
    NodeIds& target = *nodeInstances_.find(newName);
    for (InstanceId id : sourceIds) {
        const Instance* instance = id ? context.model().findInstance(id) : nullptr;
        if (!instance)
            continue;
        target.reserveMore(1);
        target.push_back(context.addInstance(instance->mesh->name, instance->material->name(), m, idText));
    }
}

void NodeBuilder::deleteNode(const std::u16string& name) {
    const NodeIds* found = nodeInstances_.find(name);
    if (!found)
        return;
    for (InstanceId id : *found)
        if (id != 0)
            context.markForDeletion(id);
    nodeInstances_.erase(name);
}

} // namespace vexo
