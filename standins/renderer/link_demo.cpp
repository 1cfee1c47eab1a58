// Links the renderer through the connector library as the plug-in does, then announces a model and disconnects:
// what a host does before it sends a scene. Prints each step's result.
//
//   renderer_link_demo [--plugin-file PATH] [--model PATH]
#include "vexo_plugin.h"

#include "platform/utf8.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string pluginFile = "maxLinker.gup";
    std::string model = "scene.max";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--plugin-file") {
            pluginFile = argv[i + 1];
        } else if (option == "--model") {
            model = argv[i + 1];
        } else {
            std::fprintf(stderr, "usage: renderer_link_demo [--plugin-file PATH] [--model PATH]\n");
            return 2;
        }
    }

    char16_t version[32] = {};
    VexoGetRenderVersion(version, 32);
    std::printf("installed renderer version: %s\n", vexo::platform::utf16ToUtf8(version).c_str());
    const int32_t link = StartLinkVexoRender(vexo::platform::utf8ToUtf16(pluginFile).c_str());
    std::printf("link result: %d\n", link);
    uint8_t flag = 0;
    std::printf("renderer status: %u (flag %u)\n", GetVexoRenderStatus(&flag), flag);
    if (link != 0)
        return 1;

    VexoHandle session = CreateSession();
    SetModelFilePath(session, vexo::platform::utf8ToUtf16(model).c_str());
    const ConnectRet connect = VexoRawSyncConnect(session);
    std::printf("sync connect: %d, connected: %s\n", static_cast<int>(connect), HasConnected(session) ? "yes" : "no");
    DisConnect(session);
    DestroySession(session);
    return connect == ConnectAccepted ? 0 : 1;
}
