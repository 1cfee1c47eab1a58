// The main road through the connector, as the converter core drives it for a host: link the renderer (which the
// connector starts through its launcher), announce the model, describe the scene, send it, disconnect, then send
// lights, camera, metadata and a camera animation, and save the processed scene archive. Prints each step's
// result with its meaning, the connector's own console lines apart under their label, what the archive holds and,
// when given its log, what the renderer received.
//
//   transfer_demo <model file> <archive.vxp> [renderer log]
#include "counted_text.h"
#include "scene_loader.h"
#include "scene_walker.h"

#include "platform/utf8.h"

#include "vexo_plugin.h"

#include "platform/command_line.h"
#include "platform/version.h"

#include <minizip/unzip.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// The program's own lines. While the connector works, the standard output is its console and is kept apart.
FILE* g_out = stdout;

// Gathers what the connector writes to the standard output (its console) in an unnamed temporary file, while the
// program's own lines go on to the original standard output through g_out.
class ConsoleCapture {
public:
    // Flushes first so that nothing still buffered for the terminal lands in the capture. The
    // standard output's descriptor is duplicated to keep the terminal, then replaced by the
    // temporary file; if any step fails, output stays as it was and g_out stays stdout, which
    // finish reads as nothing captured.
    ConsoleCapture() {
        std::fflush(stdout);
        file_ = std::tmpfile();
        const int saved = ::dup(STDOUT_FILENO);
        if (!file_ || saved < 0 || ::dup2(::fileno(file_), STDOUT_FILENO) < 0) {
            if (saved >= 0)
                ::close(saved);
            return;
        }
        // g_out writes to the saved descriptor, the original standard output; if it cannot be
        // opened, the redirect is undone and the duplicate closed.
        g_out = ::fdopen(saved, "w");
        if (!g_out) {
            ::dup2(saved, STDOUT_FILENO);
            ::close(saved);
            g_out = stdout;
        }
    }
    // Safe to reach after an explicit finish, since finish sets g_out back to stdout and then
    // returns at once.
    ~ConsoleCapture() {
        finish();
        if (file_)
            std::fclose(file_);
    }
    // Copying is deleted, since two copies would both restore the descriptor and close the same
    // file.
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Gives the standard output back and returns the lines gathered.
    std::vector<std::string> finish() {
        std::vector<std::string> lines;
        if (g_out == stdout || !file_)
            return lines;
        // Both streams are flushed before the swap, so buffered text reaches the place it was
        // written for.
        std::fflush(stdout);
        std::fflush(g_out);
        ::dup2(::fileno(g_out), STDOUT_FILENO);
        // Closing g_out also closes the saved descriptor, whose target dup2 has just copied back
        // onto standard output.
        std::fclose(g_out);
        g_out = stdout;
        // Reads the capture from its start; a line longer than the buffer arrives in several fgets
        // pieces, joined until its newline.
        std::rewind(file_);
        char buffer[4096];
        std::string line;
        while (std::fgets(buffer, sizeof buffer, file_)) {
            line += buffer;
            if (!line.empty() && line.back() == '\n') {
                line.pop_back();
                lines.push_back(line);
                line.clear();
            }
        }
        // A last line with no newline is kept as well.
        if (!line.empty())
            lines.push_back(line);
        return lines;
    }

private:
    FILE* file_ = nullptr;
};

// Texts for the results StartLinkVexoRender returns; any value not listed prints as unknown.
const char* linkMeaning(int32_t result) {
    switch (result) {
    case 0:
        return "linked";
    case 1:
        return "no installation found";
    case 3:
        return "installation too old";
    case 4:
        return "refused by the renderer";
    case 5:
        return "the renderer's updater runs";
    case 6:
        return "the renderer raised its flag";
    case 7:
        return "not reachable";
    case 8:
        return "no usable port";
    default:
        return "unknown";
    }
}

// Texts for VexoRawSyncConnect's results, printed next to the number.
const char* connectMeaning(ConnectRet result) {
    switch (result) {
    case ConnectAccepted:
        return "accepted";
    case ConnectRefused3:
        return "refused, answer 3";
    case ConnectRefused2:
        return "refused, answer 2";
    case ConnectRefused1:
        return "refused, answer 1";
    case ConnectFailed:
        return "no answer";
    default:
        return "unknown";
    }
}

std::string narrow(const char16_t* text) {
    return vexo::platform::utf16ToUtf8(text);
}

// The scene's extent in the renderer's axes, for placing the camera and the lights.
struct Bounds {
    // The ends start inverted so the first point sets both. centre gives 0 for an axis still
    // empty, and size never drops below 1, so distances built from it are never zero.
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

// Exchanges x and y of each position, then applies the node's renderer-axis matrix, which is where
// the renderer places the point: under an identity world, host point (1,0,0) lands at (0,1,0).
Bounds boundsOf(const standin::Scene& scene) {
    Bounds bounds;
    for (const auto& node : scene.nodes) {
        const standin::Matrix4 m = standin::toRendererAxes(node.world);
        for (const auto& group : node.mesh->groups) {
            // The test i + 2 < size stops before a trailing partial point.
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

// Sun is a directional light with a fixed direction and intensity 3; Fill is a point light centred
// over the scene in x and y, one scene size above its top.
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

// The eye sits two scene sizes back along -y from the centre and looks at the centre; with empty
// bounds that gives an eye at (0, -2, 0) aiming at the origin.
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
    // The radius is twice the scene size, and the offsets use the sines and cosines of 0, 30, 60
    // and 90 degrees. Frame 0 thus sits where describeCamera puts the eye, and frame 3 sits at
    // +radius in x, level with the centre in y.
    const double radius = 2.0 * bounds.size();
    const double cx = bounds.centre(0), cy = bounds.centre(1);
    const double xs[4] = {cx, cx + radius * 0.5, cx + radius * 0.866, cx + radius};
    const double ys[4] = {cy - radius, cy - radius * 0.866, cy - radius * 0.5, cy};
    for (int frame = 0; frame < 4; ++frame) {
        const double time = frame;
        // Frames fall at times 0 to 3; the returned index addresses the frame in the property
        // calls that follow.
        const int32_t index = VexoAddAnimEntityFrame(h, 4, u"Orbit", time);
        // Each value is built from the frame's value and the times 0.3 before and after the frame,
        // all with that same value.
        const VexoAnimProperty x(xs[frame], time - 0.3, xs[frame], time + 0.3, xs[frame]);
        const VexoAnimProperty y(ys[frame], time - 0.3, ys[frame], time + 0.3, ys[frame]);
        VexoSetAnimProperty(h, 4, u"Orbit", u"PositionX", index, &x);
        VexoSetAnimProperty(h, 4, u"Orbit", u"PositionY", index, &y);
    }
}

// Lists each entry's name and sizes; an entry whose info cannot be read is skipped without a line.
void printArchive(const std::string& path) {
    unzFile zip = unzOpen64(path.c_str());
    if (!zip) {
        std::fprintf(g_out, "archive %s cannot be opened\n", path.c_str());
        return;
    }
    std::fprintf(g_out, "archive %s holds:\n", path.c_str());
    for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
        char name[1024];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK)
            std::fprintf(g_out, "  %-40s %12llu bytes (%llu compressed)\n", name,
                         static_cast<unsigned long long>(info.uncompressed_size),
                         static_cast<unsigned long long>(info.compressed_size));
    }
    unzClose(zip);
}

// The renderer's log, with the per-instance and per-material lines counted rather than listed.
void printRendererLog(const std::string& path) {
    // The renderer takes one connection at a time; give it a moment for the last message.
    for (int wait = 0; wait < 200; ++wait) {
        // Polls up to 200 times at 10 ms, about two seconds, for the camera animation line, the
        // last message this program sends; the log prints however the wait ends.
        std::ifstream probe(path);
        std::string text((std::istreambuf_iterator<char>(probe)), std::istreambuf_iterator<char>());
        if (text.find("\ncamera-animations ") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(path);
    if (!in) {
        std::fprintf(g_out, "renderer log %s cannot be read\n", path.c_str());
        return;
    }
    // Everything printed here goes to g_out, which after finish is stdout again.
    std::fprintf(g_out, "the renderer received (a raw send arrives twice, see above):\n");
    std::string line;
    size_t instances = 0, materials = 0;
    while (std::getline(in, line)) {
        // Only the first five instance lines and the first five material lines print; later ones
        // are only counted.
        if (line.rfind("instance ", 0) == 0 && ++instances > 5)
            continue;
        if (line.rfind("material ", 0) == 0 && ++materials > 5)
            continue;
        // Lines longer than 400 characters are cut to 400 and marked with " ...".
        std::fprintf(g_out, "  %s\n", line.size() > 400 ? (line.substr(0, 400) + " ...").c_str() : line.c_str());
    }
    std::fprintf(g_out, "  (%s and %s in all)\n",
                 standin::counted(instances, "instance line", "instance lines").c_str(),
                 standin::counted(materials, "material line", "material lines").c_str());
}

} // namespace

int main(int argc, char** argv) {
    vexo::platform::CommandLine commandLine(
        "transfer_demo",
        "usage: transfer_demo <model file> <archive.vxp> [renderer log]\n"
        "Links the installed renderer through the connector, sends it the scene of the model file, its lights,\n"
        "camera, metadata and a camera animation, and saves the processed scene archive; then prints what the\n"
        "archive holds and, given the renderer's log, what the renderer received.\n",
        {}, 2, 3);
    // A non-negative result is the exit code to return at once; a negative one means go on.
    if (const int code = commandLine.parse(argc, argv); code >= 0)
        return code;
    const std::vector<std::string>& arguments = commandLine.operands();
    const std::string modelPath = arguments[0];
    const std::string archivePath = arguments[1];
    standin::Scene scene;
    // The scene loads before the console is captured, so a load error goes to stderr and the
    // program ends with 1 without touching the connector.
    try {
        scene = standin::loadScene(modelPath);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "transfer_demo: %s\n", error.what());
        return 1;
    }

    // From here until finish, the connector's standard output goes to the capture and the
    // program's own lines go to g_out.
    ConsoleCapture console;
    // The lambda lets a failed link return early while the finish below still runs; its result is
    // whether the archive was saved.
    const bool saved = [&] {
        VexoSetDccPluginInfo(u"3ds Max 2024 stand-in");
        const int32_t link = StartLinkVexoRender(u"/opt/vexo/maxLinker.gup");
        std::fprintf(g_out, "link: %d (%s)\n", link, linkMeaning(link));
        // Without a link, no session is made, nothing is sent and no archive is saved.
        if (link != 0)
            return false;

        VexoHandle h = CreateSession();
        SetModelFilePath(h, vexo::platform::utf8ToUtf16(modelPath).c_str());
        VexoSetMaterialVersion(h, 0);
        // The connect result is printed but does not stop the run; the scene is described and sent
        // either way.
        const ConnectRet connect = VexoRawSyncConnect(h);
        std::fprintf(g_out, "sync connect: %d (%s)\n", static_cast<int>(connect), connectMeaning(connect));
        const standin::WalkSummary sent = standin::describeScene(h, scene);
        std::fprintf(g_out, "described: %s (%s), %s, %s\n", standin::counted(sent.nodes, "node", "nodes").c_str(),
                     standin::counted(sent.duplicates, "duplicate", "duplicates").c_str(),
                     standin::counted(sent.triangles, "triangle", "triangles").c_str(),
                     standin::counted(VexoInstanceCount(h), "instance", "instances").c_str());
        // DisConnect ends the sync connection after the raw send; the light, camera, metadata and
        // animation sends all come after it.
        VexoSendRaw(h);
        DisConnect(h);
        // Zero-filled buffer of 32 UTF-16 units that VexoGetRenderVersion fills with the installed
        // renderer's version.
        char16_t version[32] = {};
        VexoGetRenderVersion(version, 32);
        const std::string installed = narrow(version);
        // The connector's own rule for the newer protocol.
        if (vexo::platform::isVersionAtLeast(version, u"2.4"))
            std::fprintf(g_out,
                         "sent the scene raw: renderer %s is 2.4 or newer, so it receives the scene twice on one "
                         "connection, in the newer protocol and then in the older one\n",
                         installed.c_str());
        else
            std::fprintf(g_out, "sent the scene raw: renderer %s is older than 2.4 and receives the older protocol\n",
                         installed.c_str());

        // Computed from the loaded scene itself, so the lights, camera and orbit are placed even
        // when the connect did not succeed.
        const Bounds bounds = boundsOf(scene);
        // Each describe call comes right before its send, since the send carries what was just
        // described.
        describeLights(h, bounds);
        VexoSendLights(h);
        describeCamera(h, bounds);
        VexoSendCamera(h);
        // The node count is taken from the loaded scene, so nodes sent as duplicates are counted
        // too.
        VexoSetEntityStringProperty(h, 3, u"", u"Units", u"Meters");
        VexoSetEntityIntProperty(h, 3, u"", u"NodeCount", static_cast<int32_t>(scene.nodes.size()));
        VexoSendMetaData(h);
        describeCameraAnimation(h, bounds);
        VexoSendCameraAnims(h);
        std::fprintf(g_out, "sent lights, camera, metadata and a camera animation of 4 key frames\n");

        // The archive result becomes the lambda's result and so decides the exit code.
        const bool archived = VexoSaveProcessedToVxp(h, vexo::platform::utf8ToUtf16(archivePath).c_str());
        std::fprintf(g_out, "processed archive saved: %s\n", archived ? "yes" : "no");
        DestroySession(h);
        return archived;
    }();
    // Gives the standard output back before the printf calls below, so the console lines, archive
    // listing and log reach the terminal.
    const std::vector<std::string> consoleLines = console.finish();
    std::printf("the connector's console (%s):\n", standin::counted(consoleLines.size(), "line", "lines").c_str());
    for (const auto& line : consoleLines)
        std::printf("  | %s\n", line.c_str());

    if (saved)
        printArchive(archivePath);
    // The renderer's log is printed only when a third operand names it.
    if (arguments.size() == 3)
        printRendererLog(arguments[2]);
    return saved ? 0 : 1;
}
