// The session and node exports: each converts its arguments and forwards to the session's objects.
#include "vexo_plugin.h"

#include "node_builder.h"
#include "session.h"

#include <limits>
#include <stdexcept>
#include <vector>

using namespace vexo;

namespace {

Session& session(VexoHandle h) { return *static_cast<Session*>(h); }

std::u16string text(const char16_t* s) { return std::u16string(s); }

// A caller array: null or a zero count is empty; a negative count with data is a length error.
template <typename T>
std::vector<T> callerArray(const T* data, int count) {
    if (!data || count == 0)
        return {};
    if (count < 0)
        throw std::length_error("negative array count");
    return std::vector<T>(data, data + count);
}

} // namespace

extern "C" {

VexoHandle CreateSession(void) { return new Session(); }

void DestroySession(VexoHandle h) { delete static_cast<Session*>(h); }

void SetModelFilePath(VexoHandle h, const char16_t* path) {
    auto& context = *session(h).context;
    context.relevant = false;
    context.setModelFilePath(path);
    processModelPath = path;
}

void SetRelevantModelFilePath(VexoHandle h, const char16_t* path) {
    auto& context = *session(h).context;
    context.relevant = true;
    context.setModelFilePath(path);
}

void SetTextureFolder(VexoHandle h, const char16_t* folder) { session(h).context->model->textureFolder = folder; }

void SetGenMatInstances(VexoHandle h, uint8_t flag) { session(h).genMatInstances = flag != 0; }

void VexoSetMaterialVersion(VexoHandle h, uint32_t version) { session(h).context->materialVersion = version; }

void VexoSetDccPluginInfo(const char16_t* info) { dccPluginInfo = info; }

uint64_t VexoInstanceCount(VexoHandle h) { return session(h).context->model->instances.size(); }

const char* VexoGetPluginVersion(void) { return "0.5.7.0"; }

void MaxBeginNode(VexoHandle h, const char16_t* name, const float* m) { session(h).nodeBuilder->beginNode(name, m); }

void MaxBeginNodeHint(VexoHandle h, const char16_t* name, const float* m, uint32_t hint) {
    auto& builder = *session(h).nodeBuilder;
    builder.beginNode(name, m);
    builder.hint = hint;
}

void VexoBeginNode(VexoHandle h, const char16_t* name, const float* m, const char16_t* idText) {
    session(h).nodeBuilder->beginNodeWithIdText(name, m, idText);
}

void VexoBeginNodeHint(VexoHandle h, const char16_t* name, const float* m, uint32_t hint, const char16_t* idText) {
    auto& builder = *session(h).nodeBuilder;
    builder.beginNodeWithIdText(name, m, idText);
    builder.hint = hint;
}

void MaxAddTriangle(VexoHandle h, const char16_t* material, const float* positions, const float* normals,
                    const float* uvs) {
    session(h).nodeBuilder->addTriangles(material, 1, positions, normals, uvs, 0, nullptr, CoordOrder{0});
}

void MaxAddTriangles(VexoHandle h, const char16_t* material, uint32_t count, const float* positions,
                     const float* normals, const float* uvs, int32_t order) {
    session(h).nodeBuilder->addTriangles(material, count, positions, normals, uvs, 0, nullptr, CoordOrder{order});
}

void MaxAddIndexTriangles(VexoHandle h, const char16_t* material, uint32_t count, const float* positions,
                          const float* normals, const float* uvs, uint32_t indexCount, const int32_t* indices,
                          int32_t order) {
    session(h).nodeBuilder->addTriangles(material, count, positions, normals, uvs, indexCount, indices,
                                         CoordOrder{order});
}

void MaxEndNode(VexoHandle h) { session(h).nodeBuilder->endNode(); }

// One function under both names.
void VexoEndNode(VexoHandle h) __attribute__((alias("MaxEndNode")));

void MaxDuplicateNode(VexoHandle h, const char16_t* source, const char16_t* newName, const float* m) {
    session(h).nodeBuilder->duplicateNode(source, newName, m);
}

void VexoDuplicateNode(VexoHandle h, const char16_t* source, const char16_t* newName, const float* m,
                       const char16_t* idText) {
    session(h).nodeBuilder->duplicateNodeWithIdText(source, newName, m, idText);
}

void MaxDeleteNode(VexoHandle h, const char16_t* name) { session(h).nodeBuilder->deleteNode(name); }

void VexoDeleteNode(VexoHandle h, const char16_t* name) { MaxDeleteNode(h, name); }

} // extern "C"

void AddMesh(void* h, const char16_t* name, const float* vertices, int vertexCount, const float* normals,
             int normalCount, const float* uvs, int uvCount, const uint8_t* faceBytes, int faceByteCount,
             const int32_t* indices, int indexCount) {
    auto v = callerArray(vertices, vertexCount);
    auto n = callerArray(normals, normalCount);
    auto uv = callerArray(uvs, uvCount);
    auto fb = callerArray(faceBytes, faceByteCount);
    auto idx = callerArray(indices, indexCount);
    auto& context = *session(h).context;
    const std::u16string meshName = text(name);
    if (context.model->hasMesh(meshName))
        context.updateMesh(meshName, std::move(v), std::move(n), std::move(uv), std::move(fb), std::move(idx));
    else
        context.addMesh(meshName, std::move(v), std::move(n), std::move(uv), std::move(fb), std::move(idx));
}

void VexoDeleteInstance(void* h, uint64_t id) {
    auto& map = *session(h).instanceIdMap;
    auto found = map.ids.find(id);
    if (found != map.ids.end())
        map.context.pendingDeletions.insert(found->second);
}
