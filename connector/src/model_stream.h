// The model stream ("1.vexomesh"): the records of a model, written through a writer that puts them in a file, the
// scene data mapping or the socket, and the whole stream of a session's model saved to a file.
#pragma once

#include "model.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vexo {

namespace platform {
struct FileError;
class StreamWriter;
} // namespace platform

class SceneContext;

namespace VexoSync {

// Takes a pointer and a byte count. Copies of a writer share its destination.
using Writer = std::function<void(const void* data, uint64_t size)>;

// A writer that appends to the file.
Writer toFile(platform::StreamWriter& file);

// Little-endian records: u32; a string as its UTF-16 unit count and units; an array as its element count and
// elements. A count that does not fit 32 bits throws std::length_error rather than corrupt the stream.
void writeUInt32(uint32_t value, const Writer& write);
void writeString(const std::u16string& text, const Writer& write);
void writeFloatArray(const std::vector<float>& values, const Writer& write);
void writeMaterial(const IVexoMaterial& material, const Writer& write);
void writeInstance(const Instance& instance, const Writer& write);
void writeMesh(const Mesh& mesh, const Writer& write);
// The whole model stream: header, info JSON, materials, instances, meshes. Parts go to the writer as they are
// produced; an exception leaves what was written so far.
void writeModel(const SceneContext& context, const Model& model, const Writer& write);

// Sum over the instances of their mesh's index count / 3.
uint64_t triangleCount(const Model& model);
// The compact JSON object (sorted keys) that starts the stream, as UTF-16.
std::u16string infoJson(const SceneContext& context, const Model& model, uint64_t triangleCount);

// The stream of the session's model, or of a copy whose single-instanced meshes are merged; the session's model
// is not changed. The file is replaced as a whole: a save that cannot create or fully write it leaves an earlier
// file as it was and gives false, with the reason in `error` when one is given.
bool saveRawToFile(const SceneContext& context, const std::u16string& path, platform::FileError* error = nullptr);
bool saveProcessedToFile(const SceneContext& context, const std::u16string& path, platform::FileError* error = nullptr);

} // namespace VexoSync
} // namespace vexo
