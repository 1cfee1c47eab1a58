#include "plugin_entry.h"

#include "class_descriptors.h"
#include "string_table.h"

#include "core_interface.h"
#include "windows_api.h"

#include <dlfcn.h>

namespace maxlinker {
namespace {

constexpr DWORD kDllProcessAttach = 1;

HINSTANCE g_moduleHandle = nullptr;

// The library's entry point on its home system, run once when the library is loaded.
BOOL DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == kDllProcessAttach) {
        MaxSDK::Util::UseLanguagePackLocale(module);
        g_moduleHandle = module;
        DisableThreadLibraryCalls(module);
    }
    return TRUE;
}

// Runs when the library is loaded: hands the library's strings to the host, as its resources would be, and calls
// the entry point with the library's handle.
__attribute__((constructor)) void OnLibraryLoaded() {
    Dl_info info{};
    HINSTANCE module =
        dladdr(reinterpret_cast<void*>(&LibVersion), &info) ? static_cast<HINSTANCE>(info.dli_fbase) : nullptr;
    RegisterStringResources(module, PluginStrings(), PluginStringCount());
    DllMain(module, kDllProcessAttach, nullptr);
}

} // namespace

HINSTANCE PluginModuleHandle() {
    return g_moduleHandle;
}

} // namespace maxlinker

const MCHAR* LibDescription() {
    return maxlinker::EnglishText(maxlinker::TextId::LibraryDescription);
}

int LibNumberClasses() {
    return 2;
}

ClassDesc* LibClassDesc(int i) {
    switch (i) {
    case 0:
        return maxlinker::maxLinkerClassDesc::Instance();
    case 1:
        return maxlinker::VexoExportClassDesc::Instance();
    default:
        return nullptr;
    }
}

DWORD LibVersion() {
    return 0x65904000;
}

DWORD CanAutoDefer() {
    return 1;
}
