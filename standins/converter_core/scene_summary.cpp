// scene_summary <model file>: loads a model file, walks it into a connector session and prints what the session
// holds. The program links the connector's objects, so it can read the session behind the handle.
#include "counted_text.h"
#include "scene_loader.h"
#include "scene_walker.h"

#include "session.h"
#include "text_conversion.h"
#include "vexo_plugin.h"

#include "platform/command_line.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Longest list printed per section; the rest is counted.
constexpr size_t kListedNames = 12;

using standin::counted;
using standin::withSeparators;

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One table row per name, names sorted (by their UTF-8 bytes), columns padded to the longest name.
void printRows(const char* title, const std::map<std::string, std::string>& rows) {
    std::printf("%s\n", title);
    size_t width = 0;
    for (const auto& [name, _] : rows)
        width = std::max(width, name.size());
    size_t shown = 0;
    for (const auto& [name, columns] : rows) {
        if (shown++ == kListedNames) {
            std::printf("  ... and %s more\n", withSeparators(rows.size() - kListedNames).c_str());
            break;
        }
        std::printf("  %-*s  %s\n", static_cast<int>(width), name.c_str(), columns.c_str());
    }
}

void printSession(const vexo::Session& session) {
    const vexo::Model& model = *session.context->model;

    std::map<const vexo::Mesh*, size_t> meshInstances;
    std::map<const vexo::IVexoMaterial*, size_t> materialInstances;
    size_t instanceTriangles = 0;
    for (const auto& instance : model.instances) {
        ++meshInstances[instance->mesh];
        ++materialInstances[instance->material];
        instanceTriangles += instance->mesh->indices.size() / 3;
    }

    std::map<std::string, std::string> meshes;
    for (const auto& [name, mesh] : model.meshes)
        meshes[vexo::wideToUtf8(name)] = counted(mesh->indices.size() / 3, "triangle", "triangles") +
                                         (mesh->normals.empty() ? ", no normals" : ", normals") + ", " +
                                         counted(meshInstances[mesh.get()], "instance", "instances");
    std::map<std::string, std::string> materials;
    for (const auto& [name, material] : model.materials)
        materials[vexo::wideToUtf8(name)] = counted(materialInstances[material.get()], "instance", "instances");
    std::map<std::string, std::string> nodes;
    for (const auto& [name, ids] : session.nodeBuilder->nodeInstances)
        nodes[vexo::wideToUtf8(name)] = counted(ids.size(), "instance", "instances");

    std::printf("Session: %s, %s, %s showing %s, %s\n", counted(nodes.size(), "node", "nodes").c_str(),
                counted(meshes.size(), "mesh", "meshes").c_str(),
                counted(model.instances.size(), "instance", "instances").c_str(),
                counted(instanceTriangles, "triangle", "triangles").c_str(),
                counted(materials.size(), "material", "materials").c_str());
    printRows("Meshes:", meshes);
    printRows("Materials:", materials);
    printRows("Nodes:", nodes);
}

} // namespace

int main(int argc, char** argv) {
    vexo::platform::CommandLine commandLine(
        "scene_summary",
        "usage: scene_summary <model file>\n"
        "Loads a model file, walks it into a connector session and prints what the session holds.\n",
        {}, 1, 1);
    if (const int code = commandLine.parse(argc, argv); code >= 0)
        return code;
    const std::string path = commandLine.operands()[0];
    standin::Scene scene;
    try {
        scene = standin::loadScene(path);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "scene_summary: %s\n", error.what());
        return 1;
    }
    std::printf("%s: %s, %s, %s\n", baseName(path).c_str(), counted(scene.nodes.size(), "node", "nodes").c_str(),
                counted(scene.triangleCount(), "triangle", "triangles").c_str(),
                counted(scene.materials.size(), "material", "materials").c_str());

    VexoHandle session = CreateSession();
    const standin::WalkSummary sent = standin::describeScene(session, scene);
    std::printf("Sent: %s (%s), %s, %s, axis order %d (yxz)\n", counted(sent.nodes, "node", "nodes").c_str(),
                counted(sent.duplicates, "duplicate", "duplicates").c_str(),
                counted(sent.batches, "batch", "batches").c_str(),
                counted(sent.triangles, "triangle", "triangles").c_str(), standin::hostToRendererOrder);
    printSession(*static_cast<const vexo::Session*>(session));
    DestroySession(session);
    return 0;
}
