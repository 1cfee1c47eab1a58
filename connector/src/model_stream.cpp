// The model stream: the binary form of a model that the renderer reads, written through a writer callable.
#include "model_stream.h"

#include "connector_state.h"
#include "geometry.h"
#include "json_teardown.h"
#include "session.h"
#include "text_conversion.h"
#include "utilities.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>

#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the stream is written straight from memory, which must be little-endian"
#endif

namespace vexo {

namespace {

// Large enough that the many small records of a model cost no system call each.
constexpr size_t kStreamBufferSize = size_t(1) << 20;

// A count of 2^32 or more throws before anything of that record is written.
uint32_t streamCount(size_t count) {
    if (count > std::numeric_limits<uint32_t>::max())
        throw std::length_error("too many elements for a 32-bit count");
    return static_cast<uint32_t>(count);
}

// A count, then the elements straight from their storage in one call.
template <typename T> void writeArray(const T* data, size_t count, const VexoSync::Writer& write) {
    VexoSync::writeUInt32(streamCount(count), write);
    // An empty array writes only its count, so the writer is never called with zero bytes.
    if (count)
        write(data, count * sizeof(T));
}

} // namespace

VexoSync::Writer VexoSync::toFile(platform::StreamWriter& file) {
    platform::StreamWriter* target = &file;
    // The lambda captures only a pointer, so the file must outlive the writer and every copy of
    // it.
    return [target](const void* data, uint64_t size) { target->write(data, size); };
}

// The value's native bytes go out as they are, and the build check above guarantees they are
// little-endian.
void VexoSync::writeUInt32(uint32_t value, const Writer& write) {
    write(&value, sizeof value);
}

void VexoSync::writeString(const std::u16string& text, const Writer& write) {
    // The count is in UTF-16 units, not bytes: u"ab" writes 2 and then 4 bytes.
    writeArray(text.data(), text.size(), write);
}

void VexoSync::writeFloatArray(const std::vector<float>& values, const Writer& write) {
    writeArray(values.data(), values.size(), write);
}

void VexoSync::writeMaterial(const IVexoMaterial& material, const Writer& write) {
    writeString(material.name(), write);
    writeString(material.content(), write);
}

// The mesh and material are referenced by name, and both pointers must be non-null. The matrix
// goes out as 64 raw bytes in its column-major order.
void VexoSync::writeInstance(const Instance& instance, const Writer& write) {
    writeString(instance.mesh->name, write);
    writeString(instance.material->name(), write);
    write(instance.matrix.data(), sizeof(float) * 16);
}

void VexoSync::writeMesh(const Mesh& mesh, const Writer& write) {
    // Empty normals are written as a count of 0.
    writeString(mesh.name, write);
    writeFloatArray(mesh.vertices, write);
    writeFloatArray(mesh.normals, write);
    writeFloatArray(mesh.uvs, write);
    writeArray(mesh.faceBytes.data(), mesh.faceBytes.size(), write);
    writeArray(mesh.indices.data(), mesh.indices.size(), write);
}

uint64_t VexoSync::triangleCount(const Model& model) {
    uint64_t count = 0;
    for (const auto& instance : model.instances())
        count += instance->mesh->indices.size() / 3;
    return count;
}

std::u16string VexoSync::infoJson(const SceneContext& context, const Model& model, uint64_t triangleCount) {
    nlohmann::json info = nlohmann::json::object();
    const JsonTeardown teardown(info);
    info["dccPluginInfo"] = wideToUtf8(connectorState().dccPluginInfo);
    // The value written is the context's version plus one, so a version of 0 is written as 1.
    info["materialVersion"] = static_cast<uint32_t>(context.materialVersion() + 1u);
    info["textureFolder"] = wideToUtf8(model.textureFolder);
    info["triangleCount"] = triangleCount;
    return utf8ToWide(info.dump());
}

// The info JSON carries the triangle count, so that count is computed before anything after the
// header is written. Materials come out in the map's unspecified order, and each section's count
// comes first.
void VexoSync::writeModel(const SceneContext& context, const Model& model, const Writer& write) {
    writeUInt32(model.header, write);
    writeString(infoJson(context, model, triangleCount(model)), write);
    writeUInt32(streamCount(model.materials.size()), write);
    for (const auto& entry : model.materials)
        writeMaterial(*entry.second, write);
    writeUInt32(streamCount(model.instances().size()), write);
    for (const auto& instance : model.instances())
        writeInstance(*instance, write);
    writeUInt32(streamCount(model.meshes().size()), write);
    for (const auto& entry : model.meshes())
        writeMesh(*entry.second, write);
}

bool VexoSync::saveRawToFile(const SceneContext& context, const std::u16string& path, FileError* error) {
    // The session's model is written as it is.
    return replaceFile(
        path, [&](platform::StreamWriter& file) { writeModel(context, context.model(), toFile(file)); }, error,
        kStreamBufferSize);
}

bool VexoSync::saveProcessedToFile(const SceneContext& context, const std::u16string& path, FileError* error) {
    return replaceFile(
        path,
        [&](platform::StreamWriter& file) {
            // The copy shares meshes and instances with the session's model; the merge only adds meshes and
            // instances to the copy and removes instances from its list, so the session's model stays as it was.
            Model merged(context.model());
            // The merged copy is destroyed when the lambda returns, which releases its holds on
            // the shared instances.
            VexoModelUtils::MergeSingleInstancedMesh(merged);
            writeModel(context, merged, toFile(file));
        },
        error, kStreamBufferSize);
}

} // namespace vexo
