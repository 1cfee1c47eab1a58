// The in-memory scene of a session: meshes and materials by name and an ordered list of placed instances.
#pragma once

#include "instance_index.h"
#include "mesh_table.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vexo {

// Every material of a model, whether given as ready XML or built from properties.
class IVexoMaterial {
public:
    virtual ~IVexoMaterial() = default;
    virtual std::u16string name() const = 0;
    virtual std::u16string content() const = 0;
};

// A material defined by caller-supplied XML text.
struct Material final : IVexoMaterial {
    Material(std::u16string name, std::u16string xmlText) : materialName(std::move(name)), xml(std::move(xmlText)) {}
    std::u16string name() const override { return materialName; }
    std::u16string content() const override { return xml; }

    std::u16string materialName;
    std::u16string xml;
};

class VexoMaterial;

struct Mesh {
    std::u16string name;
    std::vector<float> vertices; // x, y, z per vertex
    std::vector<float> normals;  // x, y, z per vertex, or empty
    std::vector<float> uvs;      // u, v per vertex
    std::vector<uint8_t> faceBytes;
    std::vector<int32_t> indices; // three per triangle
};

using Matrix = std::array<float, 16>; // column-major, translation in 12..14

inline constexpr Matrix kIdentityMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A text that costs one pointer: null when empty, otherwise a block of its length followed by its units. Instances
// are many and their id texts mostly empty, which a std::u16string would spend 32 bytes on each.
class IdText {
public:
    IdText() = default;
    IdText(std::u16string_view text) { assign(text); }
    IdText(const IdText& other) { assign(other); }
    IdText(IdText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    IdText& operator=(const IdText& other) { return *this = std::u16string_view(other); }
    IdText& operator=(IdText&& other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    IdText& operator=(std::u16string_view text) {
        IdText copy(text);
        std::swap(block_, copy.block_);
        return *this;
    }
    ~IdText() { delete[] block_; }

    size_t size() const;
    bool empty() const { return block_ == nullptr; }
    operator std::u16string_view() const { return {block_ ? block_ + kLengthUnits : u"", size()}; }

    friend bool operator==(const IdText& a, std::u16string_view b) { return std::u16string_view(a) == b; }
    friend bool operator!=(const IdText& a, std::u16string_view b) { return !(a == b); }
    friend std::u16string operator+(const IdText& a, std::u16string_view b);

private:
    static constexpr size_t kLengthUnits = sizeof(size_t) / sizeof(char16_t);
    void assign(std::u16string_view text);

    char16_t* block_ = nullptr;
};

struct Instance {
    IVexoMaterial* material = nullptr;
    Mesh* mesh = nullptr;
    Matrix matrix{};
    IdText idText;
};

// An instance id is the instance's address: unique among live instances and never 0.
using InstanceId = uint64_t;

inline InstanceId instanceIdOf(const Instance* instance) {
    return static_cast<InstanceId>(reinterpret_cast<uintptr_t>(instance));
}

// The built-in material text used for materials created without a definition.
extern const char16_t* const defaultMaterialXml;

class Model;

// Changes of a model made ready before any of them is made. The put, material and place calls validate and
// allocate what the changes need and leave the model as it is; `apply` then makes them all, or none when it fails.
// The meshes put in one edit have distinct names. An edit dropped before `apply` changes nothing.
class ModelEdit {
public:
    ModelEdit() = default;
    explicit ModelEdit(Model& model) { start(model); }
    ModelEdit(const ModelEdit&) = delete;
    ModelEdit& operator=(const ModelEdit&) = delete;
    ~ModelEdit() { clear(); }

    // Begins an edit of `model`, dropping what an earlier one prepared and did not apply.
    void start(Model& model);

    // Gives the mesh of `source`'s name `source`'s arrays. With `replace`, a mesh of that name that the model holds
    // takes them as they are, unvalidated. Otherwise, with `create`, a model without a mesh of that name gets a new
    // one when the arrays are valid (whole vertex triples, normals per vertex or none, one uv pair per vertex).
    // Returns the mesh that will hold the arrays, or null when the mesh changes nothing. `source` must live until
    // the edit is applied or dropped; applying takes its name (for a new mesh) and swaps its arrays with the mesh's.
    Mesh* putMesh(Mesh& source, bool replace, bool create);
    // The material of the stored name that the model holds or this edit adds; when neither has it, a new one by the
    // material version: 0 the DEFAULT text, 1 an empty property-based material, any other none (null).
    IVexoMaterial* materialFor(const std::u16string& storedName, uint32_t materialVersion);
    // The model's material of the exact name, or one this edit adds; null otherwise.
    IVexoMaterial* findMaterial(const std::u16string& name) const;
    // Places `mesh` (the model's or one this edit makes) with `material` (the same) and returns the instance's id,
    // which it keeps once the edit is applied.
    InstanceId placeInstance(Mesh* mesh, IVexoMaterial* material, const Matrix& matrix, const std::u16string& idText);

    // Makes every prepared change, or none when it throws (an allocation error). The edit is empty afterwards.
    void apply();

private:
    struct MeshChange {
        Mesh* source = nullptr;
        Mesh* existing = nullptr; // the model's mesh whose arrays are replaced
        MeshRef created;          // or a new mesh
    };

    void clear() noexcept;
    void removeCreatedEntries(size_t meshes, size_t materials) noexcept;

    Model* model_ = nullptr;
    std::vector<MeshChange> meshes_;
    struct NewMaterial {
        std::u16string name;
        std::shared_ptr<IVexoMaterial> material;
    };

    std::vector<NewMaterial> materials_;
    std::vector<Instance*> instances_; // new instances, the edit's own until applied
};

class Model {
public:
    Model() = default;
    // Copies share the meshes, materials and instances; the maps and the list are the copy's own.
    Model(const Model& other);
    Model& operator=(const Model& other);
    ~Model();

    uint32_t header = 11;
    std::u16string textureFolder;
    std::unordered_map<std::u16string, std::shared_ptr<IVexoMaterial>> materials;

    // Every mesh by name, as (name, mesh) pairs in no meaningful order. A mesh keeps its name while the model holds it.
    const MeshTable& meshes() const { return meshes_; }
    // The placed instances, in the order they were added. An instance lives while a model lists it.
    const std::vector<Instance*>& instances() const { return instances_; }

    Mesh* findMesh(std::u16string_view name) const;
    bool hasMesh(std::u16string_view name) const { return meshes_.find(name) != nullptr; }
    IVexoMaterial* findMaterial(const std::u16string& name) const;
    std::unordered_set<const Mesh*> usedMeshes() const;

    // The three adds validate (name unused, whole vertex triples, normals per vertex or none, one uv pair per
    // vertex) and return the new mesh, or null when rejected.
    Mesh* addMesh(const std::u16string& name, std::vector<float> vertices, std::vector<float> normals,
                  std::vector<float> uvs, std::vector<uint8_t> faceBytes, std::vector<int32_t> indices);
    Mesh* addMeshArrays(const std::u16string& name, const std::vector<float>& vertices,
                        const std::vector<float>& normals, const std::vector<float>& uvs,
                        const std::vector<uint8_t>& faceBytes, const std::vector<int32_t>& indices);
    Mesh* addFixedMesh(const std::u16string& name, std::vector<float>&& vertices, std::vector<float>&& normals,
                       const std::vector<float>& uvs, const std::vector<uint8_t>& faceBytes,
                       const std::vector<int32_t>& indices);

    // Replaces the arrays of the material-carrier mesh when it exists and the arrays are valid.
    void replaceMeshData(const std::vector<float>& vertices, const std::vector<float>& normals,
                         const std::vector<float>& uvs, std::vector<uint8_t>&& faceBytes,
                         std::vector<int32_t>&& indices);

    IVexoMaterial* addMaterial(const std::u16string& name, const std::u16string& xml);
    IVexoMaterial* addDefaultMaterial(const std::u16string& name);
    // Adds an empty property-based material; null when the name is taken by a material of either kind.
    VexoMaterial* addVexoMaterial(const std::u16string& name);

    // Appends an instance of an existing mesh and material; returns its id, or 0 when either is missing.
    InstanceId addInstanceOf(const std::u16string& meshName, const std::u16string& materialName, const Matrix& matrix,
                             const std::u16string& idText);
    // The live instance of an id, or null.
    Instance* findInstance(InstanceId id) const;
    void removeInstances(const std::unordered_set<InstanceId>& ids);
    // The same for ids in ascending order (0 among them is skipped); allocates nothing.
    void removeSortedInstances(const std::vector<InstanceId>& ids) noexcept;
    // Cannot fail: without memory for its lookup set it scans the instances instead.
    void removeUnusedMeshes() noexcept;

    static bool isValidMesh(const std::vector<float>& vertices, const std::vector<float>& normals,
                            const std::vector<float>& uvs);

    static constexpr const char16_t* carrierMeshName = u"@g@m@vexo_";

private:
    friend class ModelEdit;

    // Makes room for `count` more instances, so that as many appendInstance calls then cannot fail.
    void reserveInstances(size_t count);
    // Lists an instance that no model lists yet, within room made by reserveInstances.
    void appendInstance(Instance* instance) noexcept;
    // Removes the instances whose id `removed` names, keeping the others in order; allocates nothing.
    template <class Removed> void removeInstancesWhere(Removed removed) noexcept;

    MeshTable meshes_;
    std::vector<Instance*> instances_;
    // Resolves ids to instances without a list scan; holds the same instances as `instances_`.
    InstanceIndex byId_;
};

} // namespace vexo
