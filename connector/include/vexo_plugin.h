// The exported interface of the Vexo Render connector library (libVexoPlugin).
//
// A caller creates a session, describes its scene through the session handle and destroys the session at the
// end. Texts are NUL-terminated UTF-16 strings and are copied on entry; a null text is the empty text. Functions
// return nothing unless a result is declared; failures are reported only through those results. A null handle makes
// a function do nothing and return its failure value: 0, false, -1 for a frame index, ConnectFailed, the empty text,
// or what the function names for it. No exception leaves an extern "C" function: one raised inside (an allocation
// failure, a triangle count past the signed 32-bit limit) gives the failure value and a line on standard error.
// The functions exported under their C++ names pass exceptions on, among them the length error of AddMesh.
//
// Threads: one calling thread at a time, as the host guarantees. Every function runs on its caller's thread and
// blocks it (the link's pauses, the renderer's replies), and nothing is locked: the renderer's last status, flag
// and port, the install folder, the plug-in file, the model path of SetModelFilePath, the plug-in description and
// the one connection to the renderer are shared by all sessions, so no two calls may overlap, even on different
// sessions. In the host, the plug-in calls GetVexoRenderStatus, VexoGetRenderVersion and VexoGetCid on its main
// thread; the converter core links the renderer (StartLinkVexoRender) when Tandem starts, on the main thread, and
// makes its other calls (sessions, the scene, sync connects, transfers, saves, messages, the status) inside a
// command, on the main thread or on a worker of its own while the main thread waits for the command to end. So the
// calls may come from more than one thread, but never two at once. Only the per-vertex loops inside a call spread
// over worker threads, and they end before the call returns.
#pragma once

#include <cstdint>

#define VEXO_API __attribute__((visibility("default")))

// Opaque session handle returned by CreateSession.
typedef void* VexoHandle;

// The result of a sync connect: 0 when the renderer accepts (the connection then stays open for the model
// transfer until DisConnect), 2, 4 and 6 when it answers 3, 2 and 1, 7 when it cannot be reached or gives no or
// another answer.
enum ConnectRet : int32_t {
    ConnectAccepted = 0,
    ConnectRefused3 = 2,
    ConnectRefused2 = 4,
    ConnectRefused1 = 6,
    ConnectFailed = 7,
};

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
// for the begin functions and during the call for the duplicate functions; a null `m` is the identity. `order` is
// the axis order of positions and normals: 0 unchanged, 1 xzy, 2 yxz, 3 yzx, 4 zxy, 5 zyx; any other value leaves
// them unchanged. Null positions are no triangles.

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
                                   const float* normals, const float* uvs, uint32_t indexCount, const int32_t* indices,
                                   int32_t order);

VEXO_API void MaxEndNode(VexoHandle h);
VEXO_API void VexoEndNode(VexoHandle h);

VEXO_API void MaxDuplicateNode(VexoHandle h, const char16_t* source, const char16_t* newName, const float* m);
VEXO_API void VexoDuplicateNode(VexoHandle h, const char16_t* source, const char16_t* newName, const float* m,
                                const char16_t* idText);
VEXO_API void MaxDeleteNode(VexoHandle h, const char16_t* name);
VEXO_API void VexoDeleteNode(VexoHandle h, const char16_t* name);

// ---- Materials ------------------------------------------------------------------------------------------------
// Material names are stored with every "/" replaced by "@", so "Wood/Oak" and "Wood@Oak" name one material.
// A material is either text-defined (AddMaterial) or built from properties (VexoAddMaterial); the type and
// property functions act on property-based materials only and do nothing for other or unknown names.

// Adds a text-defined material, or replaces the XML of the text-defined material of that name.
VEXO_API void AddMaterial(VexoHandle h, const char16_t* name, const char16_t* xml);
// Adds an empty property-based material of base type 0 unless the name is taken.
VEXO_API void VexoAddMaterial(VexoHandle h, const char16_t* name);
// Removes every property; the type stays.
VEXO_API void VexoResetMaterial(VexoHandle h, const char16_t* name);
// The base material asset, 0 to 9; other values are stored, and then name no asset.
VEXO_API void VexoSetMaterialType(VexoHandle h, const char16_t* name, uint32_t type);
VEXO_API void VexoSetMaterialIntProperty(VexoHandle h, const char16_t* name, const char16_t* property, int32_t value);
VEXO_API void VexoSetMaterialFloatProperty(VexoHandle h, const char16_t* name, const char16_t* property, float value);
VEXO_API void VexoSetMaterialStringProperty(VexoHandle h, const char16_t* name, const char16_t* property,
                                            const char16_t* value);
VEXO_API void VexoRemoveMaterialProperty(VexoHandle h, const char16_t* name, const char16_t* property);

// ---- Saving ---------------------------------------------------------------------------------------------------
// The model stream of the session's model as built, or of a copy whose single-instanced meshes of each material
// are merged into one mesh in world space (the session's model is not changed). A file is replaced only once it is
// written whole: a save that fails (a missing folder, a full disk) keeps the earlier file and says so, with the
// path and the reason, on standard error.
VEXO_API void VexoSaveRawToFile(VexoHandle h, const char16_t* path);
VEXO_API void SaveToFile(VexoHandle h, const char16_t* path);
VEXO_API void VexoSaveProcessedToFile(VexoHandle h, const char16_t* path);
// The material file: every material's XML, UTF-8 with CR LF line ends, inside a root element at material version 1.
VEXO_API void VexoSaveMaterialToFile(VexoHandle h, const char16_t* path);
// The scene archive (.vxp, a zip): the model stream (raw or merged), the material file, "info.json" and, at
// material version 1, copies of the texture files that the materials name. The archive replaces the file at `path`
// only when complete. True when it was written; false when a step failed, with the step's line and a line naming
// the path and the reason on standard error. Nothing of a failed save is left beside the archive.
VEXO_API bool VexoSaveRawToVxp(VexoHandle h, const char16_t* path);
VEXO_API bool VexoSaveProcessedToVxp(VexoHandle h, const char16_t* path);
// The same around a model file made elsewhere (`external`), stored as "1." plus its extension; no "info.json".
VEXO_API bool VexoSaveExtToVxp(VexoHandle h, const char16_t* external, const char16_t* path);

// ---- Renderer discovery, status and link -----------------------------------------------------------------------
// Text results are copied with their NUL only when `size` (in the buffer's characters) is at least the length + 1;
// the result is always the length + 1, so a caller may ask with a null buffer first.

// Uses `path` as the renderer's install folder when it holds an installation, else the registered one (null counts
// as empty). True when an install folder is known.
VEXO_API bool SetVexoRenderPath(const char16_t* path);
// The registered installation's version, such as "2.5.10" (empty when none is registered).
VEXO_API uint32_t VexoGetRenderVersion(char16_t* buffer, uint32_t size);
// The client id shared with the renderer's launcher, made and stored on first use.
VEXO_API uint32_t VexoGetCid(char* buffer, uint32_t size);
// The renderer's log folder, created when missing; ends with a separator.
VEXO_API uint32_t VexoGetLogDir(char16_t* buffer, uint32_t size);
// Width (high 16 bits) and height (low 16 bits) of the renderer's view window; 0 when unknown.
VEXO_API uint32_t VexoRenderWindowSize(void);
// The renderer's status (0 when it is not running: 1 ready, 2 refuses, 4 linked). With a flag pointer the
// renderer's flag is read and cleared, and stored there.
VEXO_API uint32_t GetVexoRenderStatus(uint8_t* flag);

// The result of StartLinkVexoRender (2 is not used).
enum class LinkResult : int32_t {
    Linked = 0,         // the renderer reports the link
    NoInstallDir = 1,   // the renderer does not run and no installation is known
    TooOld = 3,         // the installed renderer is too old to be started
    Refused = 4,        // the running renderer refuses links
    UpdaterRunning = 5, // the renderer's updater runs
    FlagRaised = 6,     // the renderer raised its flag after the link request
    NotReachable = 7,   // the renderer did not start, publish its state or become ready
    NoPort = 8,         // the renderer offers no port, or the connection to it failed
};

// Starts the renderer when needed and links it to the plug-in file (null counts as empty); the result is a
// LinkResult. Blocks while it waits for the renderer.
VEXO_API int32_t StartLinkVexoRender(const char16_t* pluginFile);

// ---- Renderer connection and messages ---------------------------------------------------------------------------
// A sync connect announces the session's model path and, when accepted, keeps the one connection of the process
// open for the model transfer until DisConnect. Every other message opens a connection of its own and is dropped
// silently while the renderer is not running or a sync connection is open.

VEXO_API ConnectRet Connect(VexoHandle h);
VEXO_API ConnectRet VexoRawSyncConnect(VexoHandle h);
VEXO_API ConnectRet VexoProcessedSyncConnect(VexoHandle h);
VEXO_API void DisConnect(VexoHandle h);
VEXO_API bool HasConnected(VexoHandle h);

// Older scene records: `block36` points to 36 bytes that are passed on unread (null: 36 zero bytes). SendScenes
// sends and forgets the records; with an empty path, or when they could not all be sent, the records are kept.
VEXO_API void AddScene(VexoHandle h, const char16_t* name, const char16_t* second, const void* block36, float fov);
VEXO_API void SendScenes(VexoHandle h, const char16_t* path);
VEXO_API void SendCameraTransformFov(VexoHandle h, const char* block36, float fov);
VEXO_API void SendLightsDataXml(VexoHandle h, const char16_t* first, const char16_t* second);
// The renderer's answer for the name (negative answers count as 0), kept in the session; 0 while a sync
// connection is open or for a null name.
VEXO_API int32_t GetSendModelType(VexoHandle h, const char16_t* name);
// The renderer's metadata text for the session's model path; 0xFFFFFFFF when the renderer cannot be asked.
VEXO_API uint32_t VexoGetMetaData(VexoHandle h, char16_t* buffer, uint32_t size);

// ---- Scene transfer ---------------------------------------------------------------------------------------------
// Send the session's model, or a copy whose single-instanced meshes of each material are merged, on the connection
// that a sync connect left open; a renderer of version 2.4 or newer receives the raw model twice, in its newer and
// then in its older protocol. Pending deletions are applied first and meshes that no instance uses are dropped
// after; nothing is sent when the model has no instance or no connection is open.
VEXO_API void VexoSendRaw(VexoHandle h);
VEXO_API void SendModel(VexoHandle h);
VEXO_API void VexoSendProcessed(VexoHandle h);

// ---- Scene, light, camera and metadata entities ---------------------------------------------------------------
// One camera and one metadata entity per session, named scenes and lights, and path element names (id to display
// name) that go with the lights as their groups. `type` addresses: 0 the camera and 3 the metadata entity (the
// entity name is ignored), 1 a light, 2 a scene and 4 a camera animation by name (nothing when the name is
// unknown); other types address nothing. Reset and delete act on types 0 to 3 only.

// Adding a name that exists replaces its entity with an empty one.
VEXO_API void VexoAddScene(VexoHandle h, const char16_t* name);
VEXO_API void VexoDeleteScene(VexoHandle h, const char16_t* name);
VEXO_API void VexoClearScenes(VexoHandle h);
VEXO_API void VexoAddLight(VexoHandle h, const char16_t* name);
VEXO_API void VexoDeleteLight(VexoHandle h, const char16_t* name);
VEXO_API void VexoClearLights(VexoHandle h);
VEXO_API void VexoSetPathElementName(VexoHandle h, const char16_t* id, const char16_t* name);
VEXO_API void VexoDeletePathElementName(VexoHandle h, const char16_t* id);
VEXO_API void VexoClearPathElementNames(VexoHandle h);

VEXO_API void VexoSetEntityIntProperty(VexoHandle h, uint32_t type, const char16_t* entity, const char16_t* property,
                                       int32_t value);
VEXO_API void VexoSetEntityFloatProperty(VexoHandle h, uint32_t type, const char16_t* entity, const char16_t* property,
                                         float value);
// `values` holds `count` floats (not read when count is 0).
VEXO_API void VexoSetEntityFloatArrayProperty(VexoHandle h, uint32_t type, const char16_t* entity,
                                              const char16_t* property, const float* values, uint64_t count);
VEXO_API void VexoSetEntityStringProperty(VexoHandle h, uint32_t type, const char16_t* entity, const char16_t* property,
                                          const char16_t* value);
VEXO_API void VexoResetEntityProperty(VexoHandle h, uint32_t type, const char16_t* entity);
VEXO_API void VexoDeleteEntityProperty(VexoHandle h, uint32_t type, const char16_t* entity, const char16_t* property);

// Each sends one JSON text on a connection of its own (see the messages above): the camera, the scenes with the
// model path, the lights and groups with the model path, the metadata. Nothing is changed by sending.
VEXO_API void VexoSendCamera(VexoHandle h);
VEXO_API void VexoSendScenes(VexoHandle h);
VEXO_API void VexoSendLights(VexoHandle h);
VEXO_API void VexoSendMetaData(VexoHandle h);

} // extern "C"

// ---- Exported under their C++ names ---------------------------------------------------------------------------

// Adds a mesh, or replaces all five arrays of the mesh of that name. Counts are element counts; a null pointer
// is an empty array; a negative count with a non-null pointer throws std::length_error.
VEXO_API void AddMesh(void* h, const char16_t* name, const float* vertices, int vertexCount, const float* normals,
                      int normalCount, const float* uvs, int uvCount, const uint8_t* faceBytes, int faceByteCount,
                      const int32_t* indices, int indexCount);

VEXO_API void VexoDeleteInstance(void* h, uint64_t id);

VEXO_API ConnectRet VexoGroupSyncConnect(void* h);

// ---- Camera animations ----------------------------------------------------------------------------------------

// One animated value of a key frame with its two tangents. The constructor and both assignments are exported
// under their C++ names; a move copies and leaves the source as it was.
struct VEXO_API VexoAnimProperty {
    VexoAnimProperty(double value, double leftTangentTime, double leftTangentValue, double rightTangentTime,
                     double rightTangentValue);
    VexoAnimProperty(const VexoAnimProperty&) = default;
    VexoAnimProperty& operator=(const VexoAnimProperty& other);
    VexoAnimProperty& operator=(VexoAnimProperty&& other);

    double value;
    double leftTangentTime;
    double leftTangentValue;
    double rightTangentTime;
    double rightTangentValue;
};

extern "C" {

// Named camera animations of the session; the four list functions accept a null handle and then do nothing.
// Adding a name that exists replaces the animation with a new one that has no key frames.
VEXO_API void VexoAddCameraAnims(VexoHandle h, const char16_t* name);
VEXO_API void VexoDeleteCameraAnims(VexoHandle h, const char16_t* name);
VEXO_API void VexoClearCameraAnims(VexoHandle h);
// Sends every animation as one JSON text on a connection of its own and then forgets them; when the renderer
// cannot be reached or the text was not sent whole, the animations are kept for the next call.
VEXO_API void VexoSendCameraAnims(VexoHandle h);

// Key frames and their properties, addressed by `type` 4 and the animation's name and by a frame index counted
// from 0 in the order the frames were added. Any other type, an unknown name or an index out of range changes
// nothing; the two functions that return an index then return -1.
VEXO_API int32_t VexoAddAnimEntityFrame(VexoHandle h, int32_t type, const char16_t* name, double time);
// The first frame whose time differs from `time` by less than 2^-52 (an absolute bound).
VEXO_API int32_t VexoFindAnimEntityFrame(VexoHandle h, int32_t type, const char16_t* name, double time);
VEXO_API void VexoDeleteAnimEntityFrame(VexoHandle h, int32_t type, const char16_t* name, int32_t index);
VEXO_API void VexoClearAnimEntityFrames(VexoHandle h, int32_t type, const char16_t* name);
// Sets the frame's property to one value, or to `count` values (not read when count is 0), replacing what it held.
VEXO_API void VexoSetAnimProperty(VexoHandle h, int32_t type, const char16_t* name, const char16_t* property,
                                  int32_t index, const VexoAnimProperty* value);
VEXO_API void VexoSetAnimArrayProperty(VexoHandle h, int32_t type, const char16_t* name, const char16_t* property,
                                       int32_t index, const VexoAnimProperty* values, uint64_t count);
VEXO_API void VexoResetAnimProperty(VexoHandle h, int32_t type, const char16_t* name, int32_t index);
VEXO_API void VexoDeleteAnimProperty(VexoHandle h, int32_t type, const char16_t* name, const char16_t* property,
                                     int32_t index);
VEXO_API void VexoResetAllAnimProperty(VexoHandle h, int32_t type, const char16_t* name);
VEXO_API void VexoDeleteAllAnimProperty(VexoHandle h, int32_t type, const char16_t* name, const char16_t* property);

} // extern "C"
