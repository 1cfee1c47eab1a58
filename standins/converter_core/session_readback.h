// A connector session as a caller of the exported functions sees it: the model saved as a model stream through the
// exported save call and read back, and the instances listed under node names, found through node duplication.
// For the scene summary and the tests; programs that use it link the shared connector.
#pragma once

#include "scene.h"

#include "vexo_plugin.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct StreamMesh {
    std::vector<float> vertices;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::vector<uint8_t> faceBytes;
    std::vector<int32_t> indices;

    size_t triangleCount() const { return indices.size() / 3; }
};

// Instances refer to their mesh and material by name.
struct StreamInstance {
    std::u16string mesh;
    std::u16string material;
    Matrix4 matrix{};
};

struct ModelStream {
    uint32_t header = 0;
    std::u16string info;                                // the info JSON text
    std::map<std::u16string, std::u16string> materials; // name to content
    std::vector<StreamInstance> instances;              // in the model's order
    std::map<std::u16string, StreamMesh> meshes;        // used or not

    // Throws std::out_of_range for a name the stream lacks.
    const StreamMesh& mesh(const std::u16string& name) const { return meshes.at(name); }
};

// Reads one whole model stream. Throws std::runtime_error when the bytes end inside a record, go on after the last
// mesh record, or name a material or a mesh twice.
ModelStream parseModelStream(std::string_view bytes);

// The session's model as VexoSaveRawToFile writes it, saved into a temporary folder that is removed afterwards.
// Throws std::runtime_error when no whole stream could be saved and read.
ModelStream readBackModel(VexoHandle session);

// The instances that the session lists under each node name, in the list's order: each node is duplicated onto a
// scratch node at the identity matrix, the growth of VexoInstanceCount tells how many instances each duplicate
// made, and the saved model shows them (mesh and material of each; the matrix is the identity). The scratch node is
// deleted again, so its instances stay in the model only until the session's next send; a name the session does not
// know lists nothing. Call it when done describing the scene.
std::vector<std::vector<StreamInstance>> readBackNodeInstances(VexoHandle session,
                                                               const std::vector<std::u16string>& names);

} // namespace standin
