/*
 * Keeps a model's meshes in a MeshTable keyed by name, its materials in a map of shared pointers,
 * and its instances in an ordered list with an id index beside it. Changes that allocate go
 * through ModelEdit: the put, material and place calls only prepare them, and `apply` first
 * inserts the map entries, taking them out again if one insert throws, then does the swaps and
 * appends that cannot throw. Instances are shared between model copies through Held: each copy
 * holds every instance it lists, and destruction or removal releases them. An edit owns the
 * instances it has not yet applied and deletes them when cleared.
 */
#include "model.h"

#include "held.h"
#include "vexo_material.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vexo {

// Used by materialFor for material version 0 and by addDefaultMaterial.
const char16_t* const defaultMaterialXml =
    u"<Material><Name>DEFAULT</Name><Type>Custom</Type><Opacity>1.00</Opacity><DiffuseColor>#FFFFFF</DiffuseColor>"
    u"<EmissiveColor>#FFFFFF</EmissiveColor><EmissiveStrength>0</EmissiveStrength><TintColor>#FFFFFF</TintColor>"
    u"<Roughness>0.40</Roughness><BumpAmount>0.10</BumpAmount><Metallic>0</Metallic><Specular>0.30</Specular>"
    u"<IndexOfRefraction>1.52</IndexOfRefraction><IsSolidGlass>false</IsSolidGlass><TextureWidth>1.00</TextureWidth>"
    u"<TextureHeight>1.00</TextureHeight></Material>";

// Only the constructors call this, so block_ is still null and empty text leaves it so. The block
// puts the length in its first kLengthUnits units and the text after it: "ab" on a 64-bit build
// takes 4 + 2 = 6 units. memcpy reads and writes the length without a size_t-aligned access into a
// char16_t array.
void IdText::assign(std::u16string_view text) {
    if (text.empty())
        return;
    block_ = new char16_t[kLengthUnits + text.size()];
    const size_t length = text.size();
    std::memcpy(block_, &length, sizeof length);
    std::copy(text.begin(), text.end(), block_ + kLengthUnits);
}

// A null block is the empty text, so its length is 0.
size_t IdText::size() const {
    size_t length = 0;
    if (block_)
        std::memcpy(&length, block_, sizeof length);
    return length;
}

// Reserving the total once lets both appends run without reallocating.
std::u16string operator+(const IdText& a, std::u16string_view b) {
    std::u16string joined;
    joined.reserve(a.size() + b.size());
    joined.append(std::u16string_view(a)).append(b);
    return joined;
}

// An instance lives while a model lists it: its holders are the models that list it.
using HeldInstance = Held<Instance>;

// Anything an earlier edit prepared and did not apply is deleted before the edit is pointed at
// `model`.
void ModelEdit::start(Model& model) {
    clear();
    model_ = &model;
}

// Instances still listed here were never applied, so the edit owns them. heldOf turns each one
// back into the HeldInstance that placeInstance allocated. apply empties the list, so instances
// that were applied are never deleted here.
void ModelEdit::clear() noexcept {
    for (Instance* instance : instances_)
        delete heldOf(instance);
    instances_.clear();
    meshes_.clear();
    materials_.clear();
}

// The replace path records the model's own mesh and skips validation. The create path is taken
// only for a new name and valid arrays.
Mesh* ModelEdit::putMesh(Mesh& source, bool replace, bool create) {
    Mesh* existing = model_->findMesh(source.name);
    if (existing && replace) {
        meshes_.push_back({&source, existing, nullptr});
        return existing;
    }
    if (existing || !create || !Model::isValidMesh(source.vertices, source.normals, source.uvs))
        return nullptr;
    // Room is reserved before the mesh is made, so the push_back that records it does not
    // reallocate once the mesh exists.
    meshes_.reserve(meshes_.size() + 1);
    MeshRef created = MeshRef::make();
    Mesh* raw = created.get();
    meshes_.push_back({&source, nullptr, std::move(created)});
    return raw;
}

// The model's materials are searched first, then those this edit adds, in the order they were
// added.
IVexoMaterial* ModelEdit::findMaterial(const std::u16string& name) const {
    if (IVexoMaterial* material = model_->findMaterial(name))
        return material;
    for (const NewMaterial& added : materials_)
        if (added.name == name)
            return added.material.get();
    return nullptr;
}

// A version above 1 adds nothing and gives null. A new material is stored only in the edit, so
// findMaterial on the model misses it until apply. For example, an unknown name with version 1
// gets an empty VexoMaterial.
IVexoMaterial* ModelEdit::materialFor(const std::u16string& storedName, uint32_t materialVersion) {
    if (IVexoMaterial* material = findMaterial(storedName))
        return material;
    if (materialVersion > 1)
        return nullptr;
    NewMaterial added{storedName, nullptr};
    if (materialVersion == 0)
        added.material = std::make_shared<Material>(storedName, defaultMaterialXml);
    else
        added.material = std::make_shared<VexoMaterial>(storedName);
    materials_.push_back(std::move(added));
    return materials_.back().material.get();
}

InstanceId ModelEdit::placeInstance(Mesh* mesh, IVexoMaterial* material, const Matrix& matrix,
                                    const std::u16string& idText) {
    // Reserving first matters because the HeldInstance is released from its unique_ptr before
    // push_back. A push_back that threw after the release would leave the instance owned by
    // nothing.
    instances_.reserve(instances_.size() + 1);
    auto held = std::make_unique<HeldInstance>();
    held->value.mesh = mesh;
    held->value.material = material;
    held->value.matrix = matrix;
    held->value.idText = idText;
    // The id is the address of the instance inside its HeldInstance. apply moves only the pointer,
    // so the id stays the same.
    instances_.push_back(&held.release()->value);
    return instanceIdOf(instances_.back());
}

// Undoes the first `materials` material inserts and the first `meshes` mesh changes. apply does
// not count an insert that threw, so that entry is never erased here.
void ModelEdit::removeCreatedEntries(size_t meshes, size_t materials) noexcept {
    Model& model = *model_;
    for (size_t i = 0; i < materials; ++i)
        model.materials.erase(materials_[i].name);
    for (size_t i = 0; i < meshes; ++i) {
        MeshChange& change = meshes_[i];
        if (!change.created)
            continue;
        // The table's key is a view of the mesh's name, so the entry is erased before the name
        // goes back to the source.
        model.meshes_.erase(change.created->name);
        change.source->name.swap(change.created->name);
    }
}

void ModelEdit::apply() {
    Model& model = *model_;
    // Reserving up front is what allows the appendInstance calls below to be noexcept. If it
    // throws, the model is unchanged.
    model.reserveInstances(instances_.size());
    // The map entries are the last allocations: when one fails, those made so far are taken out again. A new mesh
    // takes its name from its source first, as its key is a view of its name.
    size_t materials = 0, meshes = 0;
    try {
        for (; materials < materials_.size(); ++materials)
            model.materials.emplace(materials_[materials].name, materials_[materials].material);
        for (; meshes < meshes_.size(); ++meshes) {
            MeshChange& change = meshes_[meshes];
            if (!change.created)
                continue;
            // The name moves before the insert because the table keys the entry by the new mesh's
            // own name.
            change.created->name.swap(change.source->name);
            try {
                model.meshes_.insert(change.created);
            } catch (...) {
                change.source->name.swap(change.created->name);
                throw;
            }
        }
    } catch (...) {
        removeCreatedEntries(meshes, materials);
        throw;
    }

    // From here on, only swaps and noexcept appends remain, so the model cannot be left
    // half-changed. A replaced mesh hands its old arrays back to the source.
    for (MeshChange& change : meshes_) {
        Mesh& source = *change.source;
        Mesh& target = change.existing ? *change.existing : *change.created;
        target.vertices.swap(source.vertices);
        target.normals.swap(source.normals);
        target.uvs.swap(source.uvs);
        target.faceBytes.swap(source.faceBytes);
        target.indices.swap(source.indices);
    }
    // Each append makes the model a holder of the instance.
    for (Instance* instance : instances_)
        model.appendInstance(instance);
    // Clearing here stops the destructor's clear() from deleting instances the model now lists.
    instances_.clear();
    meshes_.clear();
    materials_.clear();
}

// The member copies share the material and mesh objects. The loop makes this copy a holder of each
// listed instance.
Model::Model(const Model& other)
    : header(other.header), textureFolder(other.textureFolder), materials(other.materials), meshes_(other.meshes_),
      instances_(other.instances_), byId_(other.byId_) {
    for (Instance* instance : instances_)
        hold(instance);
}

// Copy-and-swap: the old contents end up in `copy`, whose destructor releases the old instances.
// If building the copy throws, this model stays as it was.
Model& Model::operator=(const Model& other) {
    if (this == &other)
        return *this;
    Model copy(other);
    std::swap(header, copy.header);
    textureFolder.swap(copy.textureFolder);
    materials.swap(copy.materials);
    std::swap(meshes_, copy.meshes_);
    instances_.swap(copy.instances_);
    std::swap(byId_, copy.byId_);
    return *this;
}

// Each listed instance loses this model as a holder.
Model::~Model() {
    for (Instance* instance : instances_)
        release(instance);
}

Mesh* Model::findMesh(std::u16string_view name) const {
    return meshes_.find(name);
}

IVexoMaterial* Model::findMaterial(const std::u16string& name) const {
    auto it = materials.find(name);
    return it == materials.end() ? nullptr : it->second.get();
}

std::unordered_set<const Mesh*> Model::usedMeshes() const {
    std::unordered_set<const Mesh*> used;
    used.reserve(meshes_.size());
    for (const Instance* instance : instances_)
        used.insert(instance->mesh);
    return used;
}

// Four vertices give 12 floats, so normals must number 12 or 0 and uvs exactly 8. Empty vertices
// with empty uvs pass.
bool Model::isValidMesh(const std::vector<float>& vertices, const std::vector<float>& normals,
                        const std::vector<float>& uvs) {
    const size_t v = vertices.size();
    return v % 3 == 0 && (normals.size() == v || normals.empty()) && uvs.size() == v / 3 * 2;
}

// The arrays move into a local source. On success apply swaps them into the new mesh; on rejection
// the edit is empty and they die with the source.
Mesh* Model::addMesh(const std::u16string& name, std::vector<float> vertices, std::vector<float> normals,
                     std::vector<float> uvs, std::vector<uint8_t> faceBytes, std::vector<int32_t> indices) {
    Mesh source{name,           std::move(vertices),  std::move(normals),
                std::move(uvs), std::move(faceBytes), std::move(indices)};
    ModelEdit edit(*this);
    Mesh* mesh = edit.putMesh(source, false, true);
    edit.apply();
    return mesh;
}

Mesh* Model::addMeshArrays(const std::u16string& name, const std::vector<float>& vertices,
                           const std::vector<float>& normals, const std::vector<float>& uvs,
                           const std::vector<uint8_t>& faceBytes, const std::vector<int32_t>& indices) {
    // The by-value parameters of addMesh copy the caller's arrays.
    return addMesh(name, vertices, normals, uvs, faceBytes, indices);
}

Mesh* Model::addFixedMesh(const std::u16string& name, std::vector<float>&& vertices, std::vector<float>&& normals,
                          const std::vector<float>& uvs, const std::vector<uint8_t>& faceBytes,
                          const std::vector<int32_t>& indices) {
    Mesh source{name, {}, {}, uvs, faceBytes, indices};
    // The source starts empty, so the swaps leave the caller's vectors empty and move their data
    // in without a copy.
    source.vertices.swap(vertices);
    source.normals.swap(normals);
    ModelEdit edit(*this);
    Mesh* mesh = edit.putMesh(source, false, true);
    if (!mesh) {
        // A rejected mesh leaves the arrays with the caller.
        source.vertices.swap(vertices);
        source.normals.swap(normals);
        return nullptr;
    }
    edit.apply();
    return mesh;
}

void Model::replaceMeshData(const std::vector<float>& vertices, const std::vector<float>& normals,
                            const std::vector<float>& uvs, std::vector<uint8_t>&& faceBytes,
                            std::vector<int32_t>&& indices) {
    Mesh* mesh = findMesh(carrierMeshName);
    // Nothing changes when the mesh is absent or the arrays are invalid, and faceBytes and indices
    // are then not moved from.
    if (!mesh || !isValidMesh(vertices, normals, uvs))
        return;
    mesh->vertices = vertices;
    mesh->normals = normals;
    mesh->uvs = uvs;
    mesh->faceBytes = std::move(faceBytes);
    mesh->indices = std::move(indices);
}

IVexoMaterial* Model::addMaterial(const std::u16string& name, const std::u16string& xml) {
    // A taken name gives null and leaves the existing material in place.
    if (materials.count(name))
        return nullptr;
    auto material = std::make_shared<Material>(name, xml);
    IVexoMaterial* raw = material.get();
    materials.emplace(name, std::move(material));
    return raw;
}

IVexoMaterial* Model::addDefaultMaterial(const std::u16string& name) {
    return addMaterial(name, defaultMaterialXml);
}

VexoMaterial* Model::addVexoMaterial(const std::u16string& name) {
    // Both material kinds share one map, so a name used by either kind is refused.
    if (materials.count(name))
        return nullptr;
    auto material = std::make_shared<VexoMaterial>(name);
    VexoMaterial* raw = material.get();
    materials.emplace(name, std::move(material));
    return raw;
}

InstanceId Model::addInstanceOf(const std::u16string& meshName, const std::u16string& materialName,
                                const Matrix& matrix, const std::u16string& idText) {
    Mesh* mesh = findMesh(meshName);
    IVexoMaterial* material = findMaterial(materialName);
    // 0 is never an id, since ids are non-null addresses.
    if (!mesh || !material)
        return 0;
    ModelEdit edit(*this);
    const InstanceId id = edit.placeInstance(mesh, material, matrix, idText);
    edit.apply();
    return id;
}

// Growth is at least doubling: size 10 with capacity 10 and count 1 reserves 20, not 11, so
// repeated single adds do not reallocate each time.
void Model::reserveInstances(size_t count) {
    const size_t needed = instances_.size() + count;
    if (needed > instances_.capacity())
        instances_.reserve(std::max(needed, instances_.capacity() * 2));
    byId_.reserve(needed);
}

// Cannot fail only inside room made by reserveInstances.
void Model::appendInstance(Instance* instance) noexcept {
    hold(instance);
    byId_.insert(instance);
    instances_.push_back(instance);
}

Instance* Model::findInstance(InstanceId id) const {
    return byId_.find(id);
}

template <class Removed> void Model::removeInstancesWhere(Removed removed) noexcept {
    // One stable pass: kept instances move forward over the removed ones, then the list is cut.
    size_t out = 0;
    // The instance leaves the index before release, which may delete it.
    for (Instance* instance : instances_) {
        if (removed(instanceIdOf(instance))) {
            byId_.erase(instance);
            release(instance);
            continue;
        }
        instances_[out++] = instance;
    }
    // Resizing down does not allocate.
    instances_.resize(out);
}

void Model::removeInstances(const std::unordered_set<InstanceId>& ids) {
    if (!ids.empty())
        removeInstancesWhere([&](InstanceId id) { return ids.count(id) != 0; });
}

void Model::removeSortedInstances(const std::vector<InstanceId>& ids) noexcept {
    if (!ids.empty())
        removeInstancesWhere([&](InstanceId id) { return id != 0 && std::binary_search(ids.begin(), ids.end(), id); });
}

void Model::removeUnusedMeshes() noexcept {
    std::unordered_set<const Mesh*> used;
    try {
        // The normal path builds the used set in one pass over the instances and then does one
        // pass over the meshes.
        used = usedMeshes();
    } catch (const std::bad_alloc&) {
        // No memory for the set: a scan of the instances per mesh, slower but without allocating.
        meshes_.eraseIf([&](const Mesh& mesh) {
            return std::none_of(instances_.begin(), instances_.end(),
                                [&](const Instance* instance) { return instance->mesh == &mesh; });
        });
        return;
    }
    meshes_.eraseIf([&](const Mesh& mesh) { return used.count(&mesh) == 0; });
}

} // namespace vexo
