// The in-memory scene of a session: meshes and materials by name and an ordered list of placed instances.
#pragma once

#include "instance_index.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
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

struct Instance {
    IVexoMaterial* material = nullptr;
    Mesh* mesh = nullptr;
    Matrix matrix{};
    std::u16string idText;
};

// An instance id is the instance's address: unique among live instances and never 0.
using InstanceId = uint64_t;

inline InstanceId instanceIdOf(const Instance* instance) {
    return static_cast<InstanceId>(reinterpret_cast<uintptr_t>(instance));
}

// The built-in material text used for materials created without a definition.
extern const char16_t* const defaultMaterialXml;

class Model {
public:
    Model() = default;
    // Copies share the meshes, materials and instances; the maps and the list are the copy's own.
    Model(const Model&) = default;
    Model& operator=(const Model&) = default;

    uint32_t header = 11;
    std::u16string textureFolder;
    std::unordered_map<std::u16string, std::shared_ptr<IVexoMaterial>> materials;
    std::unordered_map<std::u16string, std::shared_ptr<Mesh>> meshes;
    std::vector<std::shared_ptr<Instance>> instances;

    Mesh* findMesh(const std::u16string& name) const;
    bool hasMesh(const std::u16string& name) const { return meshes.count(name) != 0; }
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
    InstanceId addInstanceOf(const std::u16string& meshName, const std::u16string& materialName,
                             const Matrix& matrix, const std::u16string& idText);
    // Makes room for `count` more instances, so that as many appendInstance calls then cannot fail.
    void reserveInstances(size_t count);
    // Appends an instance whose mesh and material belong to this model and returns its id. Within room made by
    // reserveInstances it allocates nothing.
    InstanceId appendInstance(std::shared_ptr<Instance> instance);
    // The live instance of an id, or null.
    Instance* findInstance(InstanceId id) const;
    void removeInstances(const std::unordered_set<InstanceId>& ids);
    void removeUnusedMeshes();

    static bool isValidMesh(const std::vector<float>& vertices, const std::vector<float>& normals,
                            const std::vector<float>& uvs);

    static constexpr const char16_t* carrierMeshName = u"@g@m@vexo_";

private:
    Mesh* insertMesh(std::shared_ptr<Mesh> mesh);

    // Resolves ids to instances without a list scan; holds the same instances as `instances`.
    InstanceIndex byId_;
};

} // namespace vexo
