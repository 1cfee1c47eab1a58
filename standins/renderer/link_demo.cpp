// Links the renderer through the connector library as the plug-in does, then announces a model and disconnects:
// what a host does before it sends a scene. Prints each step's result.
//
//   renderer_link_demo [--plugin-file PATH] [--model PATH]
#include "vexo_plugin.h"

#include "platform/command_line.h"

#include <cstdio>
#include <string>

namespace {

// The demo's arguments are UTF-8; the connector takes UTF-16.
std::u16string widen(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        char32_t code = length == 1 ? c : c & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

} // namespace

int main(int argc, char** argv) {
    vexo::platform::CommandLine commandLine(
        "renderer_link_demo",
        "usage: renderer_link_demo [--plugin-file PATH] [--model PATH]\n"
        "Links the installed renderer through the connector library, announces the model and disconnects,\n"
        "printing each step's result.\n"
        "  --plugin-file PATH  plug-in file handed to the renderer (default maxLinker.gup)\n"
        "  --model PATH        model file path announced to the renderer (default scene.max)\n",
        {{"--plugin-file", true}, {"--model", true}});
    if (const int code = commandLine.parse(argc, argv); code >= 0)
        return code;
    const std::string pluginFile = commandLine.value("--plugin-file", "maxLinker.gup");
    const std::string model = commandLine.value("--model", "scene.max");

    char16_t version[32] = {};
    VexoGetRenderVersion(version, 32);
    std::printf("installed renderer version: %s\n", narrow(version).c_str());
    const int32_t link = StartLinkVexoRender(widen(pluginFile).c_str());
    std::printf("link result: %d\n", link);
    uint8_t flag = 0;
    std::printf("renderer status: %u (flag %u)\n", GetVexoRenderStatus(&flag), flag);
    if (link != 0)
        return 1;

    VexoHandle session = CreateSession();
    SetModelFilePath(session, widen(model).c_str());
    const ConnectRet connect = VexoRawSyncConnect(session);
    std::printf("sync connect: %d, connected: %s\n", static_cast<int>(connect), HasConnected(session) ? "yes" : "no");
    DisConnect(session);
    DestroySession(session);
    return connect == ConnectAccepted ? 0 : 1;
}
