// The main road through the connector, as the converter core drives it for a host: link the renderer (which the
// connector starts through its launcher), announce the model, describe the scene, send it, disconnect, then send
// lights, camera, metadata and a camera animation, and save the processed scene archive. Prints each step's
// result, what the archive holds and, when given its log, what the renderer received.
//
//   transfer_demo <model file> <archive.vxp> [renderer log]
#include "scene_loader.h"
#include "scene_walker.h"

#include "platform/utf8.h"

#include "vexo_plugin.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// The scene's extent in the renderer's axes, for placing the camera and the lights.
struct Bounds {
    float low[3] = {1e30f, 1e30f, 1e30f};
    float high[3] = {-1e30f, -1e30f, -1e30f};
    float centre(int axis) const { return low[axis] <= high[axis] ? (low[axis] + high[axis]) / 2 : 0; }
    float size() const {
        float largest = 1;
        for (int axis = 0; axis < 3; ++axis)
            largest = std::max(largest, high[axis] - low[axis]);
        return largest;
    }
};

Bounds boundsOf(const standin::Scene& scene) {
    Bounds bounds;
    for (const auto& node : scene.nodes) {
        const standin::Matrix4 m = standin::toRendererAxes(node.world);
        for (const auto& group : node.mesh->groups) {
            for (size_t i = 0; i + 2 < group.positions.size(); i += 3) {
                // The connector exchanges x and y of every position it is given.
                const float x = group.positions[i + 1], y = group.positions[i], z = group.positions[i + 2];
                for (int axis = 0; axis < 3; ++axis) {
                    const float v = m[axis] * x + m[4 + axis] * y + m[8 + axis] * z + m[12 + axis];
                    bounds.low[axis] = std::min(bounds.low[axis], v);
                    bounds.high[axis] = std::max(bounds.high[axis], v);
                }
            }
        }
    }
    return bounds;
}

void describeLights(VexoHandle h, const Bounds& bounds) {
    VexoSetPathElementName(h, u"lights", u"Lights");
    VexoAddLight(h, u"Sun");
    VexoSetEntityStringProperty(h, 1, u"Sun", u"Name", u"Sun");
    VexoSetEntityStringProperty(h, 1, u"Sun", u"Type", u"Directional");
    VexoSetEntityStringProperty(h, 1, u"Sun", u"Group", u"lights");
    const float direction[3] = {-0.5f, -0.5f, -0.7071f};
    VexoSetEntityFloatArrayProperty(h, 1, u"Sun", u"Direction", direction, 3);
    VexoSetEntityFloatProperty(h, 1, u"Sun", u"Intensity", 3.0f);
    VexoAddLight(h, u"Fill");
    VexoSetEntityStringProperty(h, 1, u"Fill", u"Name", u"Fill");
    VexoSetEntityStringProperty(h, 1, u"Fill", u"Type", u"Point");
    const float at[3] = {bounds.centre(0), bounds.centre(1), bounds.high[2] + bounds.size()};
    VexoSetEntityFloatArrayProperty(h, 1, u"Fill", u"Position", at, 3);
    const float colour[3] = {1.0f, 0.95f, 0.9f};
    VexoSetEntityFloatArrayProperty(h, 1, u"Fill", u"Color", colour, 3);
}

void describeCamera(VexoHandle h, const Bounds& bounds) {
    const float eye[3] = {bounds.centre(0), bounds.centre(1) - 2 * bounds.size(), bounds.centre(2)};
    const float target[3] = {bounds.centre(0), bounds.centre(1), bounds.centre(2)};
    VexoSetEntityFloatArrayProperty(h, 0, u"", u"Position", eye, 3);
    VexoSetEntityFloatArrayProperty(h, 0, u"", u"Target", target, 3);
    VexoSetEntityFloatProperty(h, 0, u"", u"Fov", 45.0f);
}

// A quarter orbit around the scene in four key frames, the camera's x and y positions animated.
void describeCameraAnimation(VexoHandle h, const Bounds& bounds) {
    VexoAddCameraAnims(h, u"Orbit");
    VexoSetEntityFloatProperty(h, 4, u"Orbit", u"Fov", 45.0f);
    const double radius = 2.0 * bounds.size();
    const double cx = bounds.centre(0), cy = bounds.centre(1);
    const double xs[4] = {cx, cx + radius * 0.5, cx + radius * 0.866, cx + radius};
    const double ys[4] = {cy - radius, cy - radius * 0.866, cy - radius * 0.5, cy};
    for (int frame = 0; frame < 4; ++frame) {
        const double time = frame;
        const int32_t index = VexoAddAnimEntityFrame(h, 4, u"Orbit", time);
        const VexoAnimProperty x(xs[frame], time - 0.3, xs[frame], time + 0.3, xs[frame]);
        const VexoAnimProperty y(ys[frame], time - 0.3, ys[frame], time + 0.3, ys[frame]);
        VexoSetAnimProperty(h, 4, u"Orbit", u"PositionX", index, &x);
        VexoSetAnimProperty(h, 4, u"Orbit", u"PositionY", index, &y);
    }
}

void printArchive(const std::string& path) {
    unzFile zip = unzOpen64(path.c_str());
    if (!zip) {
        std::printf("archive %s cannot be opened\n", path.c_str());
        return;
    }
    std::printf("archive %s holds:\n", path.c_str());
    for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
        char name[1024];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
            std::printf("  %-40s %12llu bytes (%llu compressed)\n", name,
                        static_cast<unsigned long long>(info.uncompressed_size),
                        static_cast<unsigned long long>(info.compressed_size));
    }
    unzClose(zip);
}

// The renderer's log, with the per-instance and per-material lines counted rather than listed.
void printRendererLog(const std::string& path) {
    // The renderer takes one connection at a time; give it a moment for the last message.
    for (int wait = 0; wait < 200; ++wait) {
        std::ifstream probe(path);
        std::string text((std::istreambuf_iterator<char>(probe)), std::istreambuf_iterator<char>());
        if (text.find("\ncamera-animations ") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(path);
    if (!in) {
        std::printf("renderer log %s cannot be read\n", path.c_str());
        return;
    }
    std::printf("the renderer received:\n");
    std::string line;
    size_t instances = 0, materials = 0;
    while (std::getline(in, line)) {
        if (line.rfind("instance ", 0) == 0 && ++instances > 5)
            continue;
        if (line.rfind("material ", 0) == 0 && ++materials > 5)
            continue;
        std::printf("  %s\n", line.size() > 400 ? (line.substr(0, 400) + " ...").c_str() : line.c_str());
    }
    std::printf("  (%zu instance and %zu material lines in all)\n", instances, materials);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: transfer_demo <model file> <archive.vxp> [renderer log]\n");
        return 2;
    }
    const std::string modelPath = argv[1];
    const std::string archivePath = argv[2];
    standin::Scene scene;
    try {
        scene = standin::loadScene(modelPath);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "transfer_demo: %s\n", error.what());
        return 1;
    }

    VexoSetDccPluginInfo(u"3ds Max 2024 stand-in");
    const int32_t link = StartLinkVexoRender(u"/opt/vexo/maxLinker.gup");
    std::printf("link: %d\n", link);
    if (link != 0)
        return 1;

    VexoHandle h = CreateSession();
    SetModelFilePath(h, vexo::platform::utf8ToUtf16(modelPath).c_str());
    VexoSetMaterialVersion(h, 0);
    const ConnectRet connect = VexoRawSyncConnect(h);
    std::printf("sync connect: %d\n", static_cast<int>(connect));
    const standin::WalkSummary sent = standin::describeScene(h, scene);
    std::printf("described: %zu nodes (%zu duplicates), %zu triangles, %llu instances\n", sent.nodes, sent.duplicates,
                sent.triangles, static_cast<unsigned long long>(VexoInstanceCount(h)));
    VexoSendRaw(h);
    DisConnect(h);
    std::printf("sent the scene raw\n");

    const Bounds bounds = boundsOf(scene);
    describeLights(h, bounds);
    VexoSendLights(h);
    describeCamera(h, bounds);
    VexoSendCamera(h);
    VexoSetEntityStringProperty(h, 3, u"", u"Units", u"Meters");
    VexoSetEntityIntProperty(h, 3, u"", u"NodeCount", static_cast<int32_t>(scene.nodes.size()));
    VexoSendMetaData(h);
    describeCameraAnimation(h, bounds);
    VexoSendCameraAnims(h);
    std::printf("sent lights, camera, metadata and a camera animation of 4 key frames\n");

    const bool saved = VexoSaveProcessedToVxp(h, vexo::platform::utf8ToUtf16(archivePath).c_str());
    std::printf("processed archive saved: %s\n", saved ? "yes" : "no");
    DestroySession(h);

    if (saved)
        printArchive(archivePath);
    if (argc == 4)
        printRendererLog(argv[3]);
    return saved ? 0 : 1;
}
