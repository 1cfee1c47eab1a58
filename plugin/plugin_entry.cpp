#include "plugin_entry.h"

#include "class_descriptors.h"
#include "plugin_state.h"
#include "string_table.h"

#include "core_interface.h"
#include "sidekit.h"
#include "update_checker.h"
#include "windows_api.h"

#include <atomic>
#include <cstdlib>

#include <dlfcn.h>

namespace maxlinker {
namespace {

constexpr DWORD kDllProcessAttach = 1;

HINSTANCE g_moduleHandle = nullptr;

// Set once the process has begun to exit with the library still loaded.
std::atomic<bool> g_processExiting{false};

// The library's entry point on its home system, run once when the library is loaded.
BOOL DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == kDllProcessAttach) {
        MaxSDK::Util::UseLanguagePackLocale(module);
        g_moduleHandle = module;
        DisableThreadLibraryCalls(module);
    }
    return TRUE;
}

// The process exits with the library loaded (or the library is being unloaded: then the state is gone already).
// Runs among the exit handlers, before the libraries' own clean-up, where Qt may already be half gone: the plug-in's
// threads are joined, its Qt objects left alone.
void OnProcessExit() {
    g_processExiting.store(true);
    PluginState::Abandon();
}

// Keeps the library that holds `address` loaded until the process ends.
void keepLoaded(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) && info.dli_fname)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// The dialog library keeps its update relay object and the utility library its analytics state from their first use
// until the process ends: both stay loaded that long, also when the plug-in that loaded them is unloaded.
void keepProcessWideLibrariesLoaded() {
    keepLoaded(&UpdateChecker::staticMetaObject);
    keepLoaded(reinterpret_cast<const void*>(&DestroyGA));
}

// Runs when the library is loaded: hands the library's strings to the host, as its resources would be, and calls
// the entry point with the library's handle.
__attribute__((constructor)) void OnLibraryLoaded() {
    Dl_info info{};
    HINSTANCE module =
        dladdr(reinterpret_cast<void*>(&LibVersion), &info) ? static_cast<HINSTANCE>(info.dli_fbase) : nullptr;
    RegisterStringResources(module, PluginStrings(), PluginStringCount());
    keepProcessWideLibrariesLoaded();
    std::atexit(OnProcessExit);
    DllMain(module, kDllProcessAttach, nullptr);
}

// Runs when the host unloads the library, before the library's static objects are destroyed: a state that the
// host's last DeleteThis did not take down goes now, while the host still runs.
__attribute__((destructor)) void OnLibraryUnloaded() {
    if (g_processExiting.load())
        PluginState::Abandon();
    else
        PluginState::Destroy();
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
