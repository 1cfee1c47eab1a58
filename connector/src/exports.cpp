// The session and node exports: each converts its arguments and forwards to the session's objects.
#include "vexo_plugin.h"

#include "connector_state.h"
#include "export_guard.h"
#include "node_builder.h"
#include "session.h"

#include <limits>
#include <stdexcept>
#include <vector>

using namespace vexo;

namespace {

// A caller array: null or a zero count is empty; a negative count with data is a length error.
template <typename T> std::vector<T> callerArray(const T* data, int count) {
    // The null and zero test comes first, so null data with count -3 gives an empty vector rather
    // than the length error.
    if (!data || count == 0)
        return {};
    if (count < 0)
        throw std::length_error("negative array count");
    // Copies count elements, so the caller's buffer must hold that many.
    return std::vector<T>(data, data + count);
}

// Triangles without positions are no triangles.
uint32_t triangleCount(const float* positions, uint32_t count) {
    // Normals and uvs are not checked here; only null positions turn the count to 0.
    return positions ? count : 0;
}

} // namespace

extern "C" {

VexoHandle CreateSession(void) {
    // A throw from the allocation or from the Session constructor becomes a null handle and a line
    // on standard error.
    return guardExport(__func__, VexoHandle(nullptr), [] { return handleOf(new Session()); });
}

void DestroySession(VexoHandle h) {
    // Not guarded: deleting a null pointer does nothing, so a null handle needs no test here.
    delete sessionOf(h);
}

void SetModelFilePath(VexoHandle h, const char16_t* path) {
    sessionExport(__func__, h, [&](Session& s) {
        // Sets the session's own path, which its scenes and lights payloads carry, and then the
        // process-wide copy; a null path is read as empty for both.
        s.context->setModelFilePath(textArg(path));
        connectorState().processModelPath = textArg(path);
    });
}

void SetRelevantModelFilePath(VexoHandle h, const char16_t* path) {
    sessionExport(__func__, h, [&](Session& s) { s.context->setRelevantModelFilePath(textArg(path)); });
}

void SetTextureFolder(VexoHandle h, const char16_t* folder) {
    // The folder goes straight into the session's model, with no call through the context.
    sessionExport(__func__, h, [&](Session& s) { s.context->model().textureFolder = textArg(folder); });
}

void SetGenMatInstances(VexoHandle h, uint8_t flag) {
    // Any nonzero byte counts as true.
    sessionExport(__func__, h, [&](Session& s) { s.genMatInstances = flag != 0; });
}

void VexoSetMaterialVersion(VexoHandle h, uint32_t version) {
    sessionExport(__func__, h, [&](Session& s) { s.context->setMaterialVersion(version); });
}

void VexoSetDccPluginInfo(const char16_t* info) {
    // Needs no session, because the description lives in the process-wide state, so only the
    // exception guard applies.
    guardExport(__func__, [&] { connectorState().dccPluginInfo = textArg(info); });
}

uint64_t VexoInstanceCount(VexoHandle h) {
    // A null handle returns 0, the same as a session that has no instance.
    return sessionExport(__func__, h, uint64_t(0),
                         [](Session& s) { return uint64_t(s.context->model().instances().size()); });
}

const char* VexoGetPluginVersion(void) {
    // A string literal with static storage: the caller may keep the pointer and must not free it.
    return "0.5.7.0";
}

// A null matrix places the node's instances with the identity.
void MaxBeginNode(VexoHandle h, const char16_t* name, const float* m) {
    sessionExport(__func__, h, [&](Session& s) { s.nodeBuilder->beginNode(textArg(name), m); });
}

void MaxBeginNodeHint(VexoHandle h, const char16_t* name, const float* m, uint32_t hint) {
    sessionExport(__func__, h, [&](Session& s) {
        auto& builder = *s.nodeBuilder;
        builder.beginNode(textArg(name), m);
        builder.setHint(hint);
    });
}

void VexoBeginNode(VexoHandle h, const char16_t* name, const float* m, const char16_t* idText) {
    sessionExport(__func__, h,
                  [&](Session& s) { s.nodeBuilder->beginNodeWithIdText(textArg(name), m, textArg(idText)); });
}

void VexoBeginNodeHint(VexoHandle h, const char16_t* name, const float* m, uint32_t hint, const char16_t* idText) {
    sessionExport(__func__, h, [&](Session& s) {
        auto& builder = *s.nodeBuilder;
        builder.beginNodeWithIdText(textArg(name), m, textArg(idText));
        builder.setHint(hint);
    });
}

void MaxAddTriangle(VexoHandle h, const char16_t* material, const float* positions, const float* normals,
                    const float* uvs) {
    sessionExport(__func__, h, [&](Session& s) {
        // One triangle, or none for null positions, with no index data and order 0, which reorders
        // no axes.
        s.nodeBuilder->addTriangles(textArg(material), triangleCount(positions, 1), positions, normals, uvs, 0, nullptr,
                                    CoordOrder{0});
    });
}

void MaxAddTriangles(VexoHandle h, const char16_t* material, uint32_t count, const float* positions,
                     const float* normals, const float* uvs, int32_t order) {
    sessionExport(__func__, h, [&](Session& s) {
        // The raw order is cast to CoordOrder unchecked; values other than 1 to 5 are orders for
        // which MaxAdapter::reorders is false.
        s.nodeBuilder->addTriangles(textArg(material), triangleCount(positions, count), positions, normals, uvs, 0,
                                    nullptr, CoordOrder{order});
    });
}

void MaxAddIndexTriangles(VexoHandle h, const char16_t* material, uint32_t count, const float* positions,
                          const float* normals, const float* uvs, uint32_t indexCount, const int32_t* indices,
                          int32_t order) {
    sessionExport(__func__, h, [&](Session& s) {
        // Index count and data pass through as given, even when null positions make the triangle
        // count 0.
        s.nodeBuilder->addTriangles(textArg(material), triangleCount(positions, count), positions, normals, uvs,
                                    indexCount, indices, CoordOrder{order});
    });
}

void MaxEndNode(VexoHandle h) {
    sessionExport(__func__, h, [](Session& s) { s.nodeBuilder->endNode(); });
}

// One function under both names.
void VexoEndNode(VexoHandle h) __attribute__((alias("MaxEndNode")));

void MaxDuplicateNode(VexoHandle h, const char16_t* source, const char16_t* newName, const float* m) {
    sessionExport(__func__, h, [&](Session& s) { s.nodeBuilder->duplicateNode(textArg(source), textArg(newName), m); });
}

void VexoDuplicateNode(VexoHandle h, const char16_t* source, const char16_t* newName, const float* m,
                       const char16_t* idText) {
    sessionExport(__func__, h, [&](Session& s) {
        // The WithIdText variants use the same null handling, so a null id reads as the empty
        // text.
        s.nodeBuilder->duplicateNodeWithIdText(textArg(source), textArg(newName), m, textArg(idText));
    });
}

void MaxDeleteNode(VexoHandle h, const char16_t* name) {
    sessionExport(__func__, h, [&](Session& s) { s.nodeBuilder->deleteNode(textArg(name)); });
}

void VexoDeleteNode(VexoHandle h, const char16_t* name) {
    // Forwards through the export, so an error line from either name reads "MaxDeleteNode failed".
    MaxDeleteNode(h, name);
}

} // extern "C"

// The two exports under their C++ names pass exceptions to their callers, among them the length error of a
// negative count.
void AddMesh(void* h, const char16_t* name, const float* vertices, int vertexCount, const float* normals,
             int normalCount, const float* uvs, int uvCount, const uint8_t* faceBytes, int faceByteCount,
             const int32_t* indices, int indexCount) {
    // A null handle returns before any array is read.
    if (!h)
        return;
    // All five arrays are copied before the context is touched, so a length error from a negative
    // count leaves the session's meshes unchanged.
    auto v = callerArray(vertices, vertexCount);
    auto n = callerArray(normals, normalCount);
    auto uv = callerArray(uvs, uvCount);
    auto fb = callerArray(faceBytes, faceByteCount);
    auto idx = callerArray(indices, indexCount);
    auto& context = *sessionOf(h)->context;
    const std::u16string meshName = textArg(name);
    // A name already in the model is updated rather than added a second time.
    if (context.model().hasMesh(meshName))
        context.updateMesh(meshName, std::move(v), std::move(n), std::move(uv), std::move(fb), std::move(idx));
    else
        context.addMesh(meshName, std::move(v), std::move(n), std::move(uv), std::move(fb), std::move(idx));
}

void VexoDeleteInstance(void* h, uint64_t id) {
    if (!h)
        return;
    // The id goes to the session's instance map, and any throw from deleteInstance passes to the
    // caller.
    sessionOf(h)->instanceIdMap->deleteInstance(id);
}
