// Calls the installed connector library: its version, a session with one triangle, and where the library was
// loaded from. Ends with 1 when the library's version is not the package's.
#include <vexo_plugin.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

int main() {
    const char* version = VexoGetPluginVersion();
    std::printf("version %s\n", version);

    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    VexoHandle session = CreateSession();
    MaxBeginNode(session, u"triangle", identity);
    MaxAddTriangle(session, u"material", positions, nullptr, nullptr);
    MaxEndNode(session);
    std::printf("instances %llu\n", static_cast<unsigned long long>(VexoInstanceCount(session)));
    DestroySession(session);

    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&CreateSession), &info) && info.dli_fname)
        std::printf("library %s\n", info.dli_fname);

    // The library reports four numbers ("0.5.7.0"); the package carries the first three.
    const size_t length = std::strlen(VEXO_PACKAGE_VERSION);
    return std::strncmp(version, VEXO_PACKAGE_VERSION, length) == 0 && version[length] == '.' ? 0 : 1;
}
