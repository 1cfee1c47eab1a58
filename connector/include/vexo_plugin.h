// The exported interface of the Vexo Render connector library (libVexoPlugin).
//
// A caller creates a session, describes its scene through the session handle and destroys the session at the
// end. Texts are NUL-terminated UTF-16 strings and are copied on entry. Functions return nothing unless a result
// is declared; failures are reported only through those results. No function catches exceptions: allocation
// failures and the length errors of AddMesh and the triangle exports reach the caller.
#pragma once

#include <cstdint>

#define VEXO_API __attribute__((visibility("default")))

// Opaque session handle returned by CreateSession.
typedef void* VexoHandle;

extern "C" {

// ---- Sessions -----------------------------------------------------------------------------------------------

VEXO_API VexoHandle CreateSession(void);
VEXO_API void DestroySession(VexoHandle h);

VEXO_API void SetModelFilePath(VexoHandle h, const char16_t* path);
VEXO_API void SetRelevantModelFilePath(VexoHandle h, const char16_t* path);
VEXO_API void SetTextureFolder(VexoHandle h, const char16_t* folder);
VEXO_API void SetGenMatInstances(VexoHandle h, uint8_t flag);
VEXO_API void VexoSetMaterialVersion(VexoHandle h, uint32_t version);
// Applies to every session of the process.
VEXO_API void VexoSetDccPluginInfo(const char16_t* info);

VEXO_API uint64_t VexoInstanceCount(VexoHandle h);
// A constant string, owned by the library.
VEXO_API const char* VexoGetPluginVersion(void);

// ---- Nodes ----------------------------------------------------------------------------------------------------
// A node is begun, given its triangles per material and ended; each material of the node becomes one mesh with
// one instance. `m` points to 16 floats (column-major 4x4, translation in 12..14) that are read when the node ends
// for the begin functions and during the call for the duplicate functions. `order` is the axis order of positions
// and normals: 0 unchanged, 1 xzy, 2 yxz, 3 yzx, 4 zxy, 5 zyx; any other value leaves them unchanged.

VEXO_API void MaxBeginNode(VexoHandle h, const char16_t* name, const float* m);
VEXO_API void MaxBeginNodeHint(VexoHandle h, const char16_t* name, const float* m, uint32_t hint);
VEXO_API void VexoBeginNode(VexoHandle h, const char16_t* name, const float* m, const char16_t* idText);
VEXO_API void VexoBeginNodeHint(VexoHandle h, const char16_t* name, const float* m, uint32_t hint,
                                const char16_t* idText);

// positions and normals: 9 floats, uvs: 6 floats; normals and uvs may be null.
VEXO_API void MaxAddTriangle(VexoHandle h, const char16_t* material, const float* positions, const float* normals,
                             const float* uvs);
// positions and normals: count x 9 floats, uvs: count x 6 floats; normals and uvs may be null.
VEXO_API void MaxAddTriangles(VexoHandle h, const char16_t* material, uint32_t count, const float* positions,
                              const float* normals, const float* uvs, int32_t order);
VEXO_API void MaxAddIndexTriangles(VexoHandle h, const char16_t* material, uint32_t count, const float* positions,
                                   const float* normals, const float* uvs, uint32_t indexCount,
                                   const int32_t* indices, int32_t order);

VEXO_API void MaxEndNode(VexoHandle h);
VEXO_API void VexoEndNode(VexoHandle h);

VEXO_API void MaxDuplicateNode(VexoHandle h, const char16_t* source, const char16_t* newName, const float* m);
VEXO_API void VexoDuplicateNode(VexoHandle h, const char16_t* source, const char16_t* newName, const float* m,
                                const char16_t* idText);
VEXO_API void MaxDeleteNode(VexoHandle h, const char16_t* name);
VEXO_API void VexoDeleteNode(VexoHandle h, const char16_t* name);

} // extern "C"

// ---- Exported under their C++ names ---------------------------------------------------------------------------

// Adds a mesh, or replaces all five arrays of the mesh of that name. Counts are element counts; a null pointer
// is an empty array; a negative count with a non-null pointer throws std::length_error.
VEXO_API void AddMesh(void* h, const char16_t* name, const float* vertices, int vertexCount, const float* normals,
                      int normalCount, const float* uvs, int uvCount, const uint8_t* faceBytes, int faceByteCount,
                      const int32_t* indices, int indexCount);

VEXO_API void VexoDeleteInstance(void* h, uint64_t id);
