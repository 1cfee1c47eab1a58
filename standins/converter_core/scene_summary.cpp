// scene_summary <model file>: loads a model file, walks it into a connector session and prints what the session
// holds, as read back through the connector's exported functions.
#include "counted_text.h"
#include "scene_loader.h"
#include "scene_walker.h"
#include "session_readback.h"

#include "platform/utf8.h"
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

// Cuts the name at its first NUL before converting, so trailing NUL units do not reach the printed
// table.
std::string utf8Of(const std::u16string& name) {
    return vexo::platform::utf16ToUtf8(vexo::platform::untilNul(name));
}

// Only '/' counts as a separator: a path without one comes back whole, and "dir/" gives an empty
// name.
std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One table row per name, names sorted (by their UTF-8 bytes), columns padded to the longest name.
void printRows(const char* title, const std::map<std::string, std::string>& rows) {
    std::printf("%s\n", title);
    // The column width comes from every name, including rows past the listed limit that are never
    // printed.
    size_t width = 0;
    for (const auto& [name, _] : rows)
        width = std::max(width, name.size());
    size_t shown = 0;
    for (const auto& [name, columns] : rows) {
        // With 12 listed, 15 rows print the first 12 and then "... and 3 more". Exactly 12 rows
        // print all of them with no trailer.
        if (shown++ == kListedNames) {
            std::printf("  ... and %s more\n", withSeparators(rows.size() - kListedNames).c_str());
            break;
        }
        std::printf("  %-*s  %s\n", static_cast<int>(width), name.c_str(), columns.c_str());
    }
}

// The session as the connector holds it, read back through its exports; `nodeNames` are the names the walk sent.
void printSession(VexoHandle session, const std::vector<std::u16string>& nodeNames) {
    // The model is read before the node read-back below, which leaves scratch instances in the
    // session, so these counts exclude them.
    const standin::ModelStream model = standin::readBackModel(session);

    std::map<std::u16string, size_t> meshInstances;
    std::map<std::u16string, size_t> materialInstances;
    size_t instanceTriangles = 0;
    // A mesh used by two instances adds its triangles twice. mesh() throws std::out_of_range for
    // an instance naming a mesh the stream lacks, which main reports.
    for (const auto& instance : model.instances) {
        ++meshInstances[instance.mesh];
        ++materialInstances[instance.material];
        instanceTriangles += model.mesh(instance.mesh).triangleCount();
    }

    std::map<std::string, std::string> meshes;
    for (const auto& [name, mesh] : model.meshes)
        meshes[utf8Of(name)] = counted(mesh.triangleCount(), "triangle", "triangles") +
                               (mesh.normals.empty() ? ", no normals" : ", normals") + ", " +
                               counted(meshInstances[name], "instance", "instances");
    std::map<std::string, std::string> materials;
    for (const auto& [name, content] : model.materials)
        materials[utf8Of(name)] = counted(materialInstances[name], "instance", "instances");
    std::map<std::string, std::string> nodes;
    // Returns one list per name, in the order of nodeNames, so index i matches nodeNames[i].
    const auto nodeInstances = standin::readBackNodeInstances(session, nodeNames);
    for (size_t i = 0; i < nodeNames.size(); ++i)
        nodes[utf8Of(nodeNames[i])] = counted(nodeInstances[i].size(), "instance", "instances");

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
    // A non-negative result is an exit code to return at once; a negative one lets the run go on.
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

    // Destroyed at the end on both the success path and the read-back error path.
    VexoHandle session = CreateSession();
    const standin::WalkSummary sent = standin::describeScene(session, scene);
    std::printf("Sent: %s (%s), %s, %s, axis order %d (yxz)\n", counted(sent.nodes, "node", "nodes").c_str(),
                counted(sent.duplicates, "duplicate", "duplicates").c_str(),
                counted(sent.batches, "batch", "batches").c_str(),
                counted(sent.triangles, "triangle", "triangles").c_str(), standin::hostToRendererOrder);
    int result = 0;
    try {
        printSession(session, standin::connectorNodeNames(scene));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "scene_summary: %s\n", error.what());
        result = 1;
    }
    DestroySession(session);
    return result;
}
