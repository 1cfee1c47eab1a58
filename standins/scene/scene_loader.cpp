#include "scene_loader.h"

#include "platform/utf8.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <map>
#include <utility>
#include <vector>

namespace standin {
namespace {

std::u16string widen(const aiString& text) {
    return vexo::platform::utf8ToUtf16(vexo::platform::untilNul(std::string_view(text.data, text.length)));
}

Matrix4 toMatrix(const aiMatrix4x4& m) {
    Matrix4 out;
    for (unsigned r = 0; r < 4; ++r)
        for (unsigned c = 0; c < 4; ++c)
            out[4 * c + r] = m[r][c];
    return out;
}

// The importer hands every scene over with Y up (its 3DS reader turns the file's Z-up space by a quarter turn about
// X at the root). This quarter turn back, (x, y, z) -> (x, -z, y), puts Z up again as in the host.
Matrix4 yUpToZUp() {
    Matrix4 m{};
    m[0] = 1.0f;  // x stays x
    m[6] = 1.0f;  // y becomes z
    m[9] = -1.0f; // z becomes -y
    m[15] = 1.0f;
    return m;
}

std::u16string materialName(const aiScene& scene, unsigned index) {
    aiString name;
    if (index < scene.mNumMaterials && scene.mMaterials[index]->Get(AI_MATKEY_NAME, name) == AI_SUCCESS)
        return widen(name);
    return {};
}

// One material's triangles while a node's meshes are gathered. A group keeps normals or uvs only when every source
// mesh that adds to it has them, so the arrays always match the positions.
struct GroupBuilder {
    TriangleGroup group;
    bool withNormals = true;
    bool withUvs = true;
};

void appendTriangles(GroupBuilder& builder, const aiMesh& mesh) {
    const bool hasNormals = mesh.mNormals != nullptr;
    const bool hasUvs = mesh.mTextureCoords[0] != nullptr;
    if (!hasNormals) {
        builder.withNormals = false;
        builder.group.normals.clear();
    }
    if (!hasUvs) {
        builder.withUvs = false;
        builder.group.uvs.clear();
    }
    auto& g = builder.group;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices != 3)
            continue; // points and lines
        const unsigned* corners = face.mIndices;
        if (corners[0] >= mesh.mNumVertices || corners[1] >= mesh.mNumVertices || corners[2] >= mesh.mNumVertices)
            continue;
        for (unsigned k = 0; k < 3; ++k) {
            const aiVector3D& p = mesh.mVertices[corners[k]];
            g.positions.insert(g.positions.end(), {p.x, p.y, p.z});
            if (builder.withNormals) {
                const aiVector3D& n = mesh.mNormals[corners[k]];
                g.normals.insert(g.normals.end(), {n.x, n.y, n.z});
            }
            if (builder.withUvs) {
                const aiVector3D& t = mesh.mTextureCoords[0][corners[k]];
                g.uvs.insert(g.uvs.end(), {t.x, t.y});
            }
        }
    }
}

// The geometry of the source meshes a node lists, grouped by material name; null when it has no triangle.
std::shared_ptr<const SceneMesh> buildMesh(const aiScene& scene, const std::vector<unsigned>& meshIndices) {
    std::vector<GroupBuilder> builders;
    for (unsigned index : meshIndices) {
        if (index >= scene.mNumMeshes)
            continue;
        const aiMesh& mesh = *scene.mMeshes[index];
        const std::u16string material = materialName(scene, mesh.mMaterialIndex);
        GroupBuilder* builder = nullptr;
        for (auto& b : builders)
            if (b.group.material == material)
                builder = &b;
        if (!builder) {
            builders.emplace_back();
            builder = &builders.back();
            builder->group.material = material;
        }
        appendTriangles(*builder, mesh);
    }
    auto result = std::make_shared<SceneMesh>();
    for (auto& b : builders)
        if (b.group.triangleCount() != 0)
            result->groups.push_back(std::move(b.group));
    if (result->groups.empty())
        return nullptr;
    return result;
}

} // namespace

Scene loadScene(const std::string& path) {
    Assimp::Importer importer;
    const aiScene* source = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_ValidateDataStructure);
    if (!source || !source->mRootNode || (source->mFlags & AI_SCENE_FLAGS_INCOMPLETE))
        throw SceneLoadError("cannot load " + path + ": " + importer.GetErrorString());

    Scene scene;
    // Nodes listing the same source meshes show the same geometry and share it.
    std::map<std::vector<unsigned>, std::shared_ptr<const SceneMesh>> meshes;

    // Depth first, parents before children, children in file order; no recursion, however deep the file nests.
    std::vector<std::pair<const aiNode*, Matrix4>> pending{{source->mRootNode, yUpToZUp()}};
    while (!pending.empty()) {
        const auto [node, parentWorld] = pending.back();
        pending.pop_back();
        const Matrix4 world = multiply(parentWorld, toMatrix(node->mTransformation));
        for (unsigned i = node->mNumChildren; i-- > 0;)
            pending.emplace_back(node->mChildren[i], world);

        if (node->mNumMeshes == 0)
            continue;
        std::vector<unsigned> key(node->mMeshes, node->mMeshes + node->mNumMeshes);
        auto found = meshes.find(key);
        if (found == meshes.end())
            found = meshes.emplace(key, buildMesh(*source, key)).first;
        if (!found->second)
            continue;

        scene.nodes.push_back(SceneNode{widen(node->mName), world, found->second});
        for (const auto& group : found->second->groups)
            if (!scene.findMaterial(group.material))
                scene.materials.push_back(SceneMaterial{group.material});
    }
    return scene;
}

} // namespace standin
