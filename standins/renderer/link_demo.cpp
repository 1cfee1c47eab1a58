// Links the renderer through the connector library as the plug-in does, then announces a model and disconnects:
// what a host does before it sends a scene. Prints each step's result.
//
//   renderer_link_demo [--plugin-file PATH] [--model PATH]
#include "vexo_plugin.h"

#include "platform/command_line.h"
#include "platform/utf8.h"

#include <cstdio>
#include <string>

// Returns 1 when the link fails or the sync connect is not ConnectAccepted, and 0 otherwise.
int main(int argc, char** argv) {
    vexo::platform::CommandLine commandLine(
        "renderer_link_demo",
        "usage: renderer_link_demo [--plugin-file PATH] [--model PATH]\n"
        "Links the installed renderer through the connector library, announces the model and disconnects,\n"
        "printing each step's result.\n"
        "  --plugin-file PATH  plug-in file handed to the renderer (default maxLinker.gup)\n"
        "  --model PATH        model file path announced to the renderer (default scene.max)\n",
        {{"--plugin-file", true}, {"--model", true}});
    // A non-negative code from parse ends the program with that code; a negative one lets it
    // continue.
    if (const int code = commandLine.parse(argc, argv); code >= 0)
        return code;
    const std::string pluginFile = commandLine.value("--plugin-file", "maxLinker.gup");
    const std::string model = commandLine.value("--model", "scene.max");

    // The buffer is zero-filled, and its capacity of 32 units is passed along with it.
    char16_t version[32] = {};
    VexoGetRenderVersion(version, 32);
    std::printf("installed renderer version: %s\n", vexo::platform::utf16ToUtf8(version).c_str());
    const int32_t link = StartLinkVexoRender(vexo::platform::utf8ToUtf16(pluginFile).c_str());
    std::printf("link result: %d\n", link);
    uint8_t flag = 0;
    std::printf("renderer status: %u (flag %u)\n", GetVexoRenderStatus(&flag), flag);
    // A failed link stops here, before any session is created.
    if (link != 0)
        return 1;

    VexoHandle session = CreateSession();
    // The model path is set on the session before the connect, so the raw sync connect carries it
    // to the renderer.
    SetModelFilePath(session, vexo::platform::utf8ToUtf16(model).c_str());
    const ConnectRet connect = VexoRawSyncConnect(session);
    std::printf("sync connect: %d, connected: %s\n", static_cast<int>(connect), HasConnected(session) ? "yes" : "no");
    // The session is disconnected before it is destroyed, and the handle is not used after
    // DestroySession.
    DisConnect(session);
    DestroySession(session);
    return connect == ConnectAccepted ? 0 : 1;
}
