#include "vxr_core.h"

#include "core_state.h"
#include "core_text.h"
#include "renderer_calls.h"

#include "host.h"

#include <dlfcn.h>

#include <string>

namespace vxr_core {
namespace {

// The file of the module that registered the callback: the plug-in that the renderer is linked to.
std::u16string pluginFilePath() {
    Dl_info info{};
    CoreEventCallback callback = CoreState::instance().callback();
    if (!callback || !dladdr(reinterpret_cast<void*>(callback), &info) || !info.dli_fname)
        return {};
    return utf16FromUtf8(info.dli_fname);
}

} // namespace
} // namespace vxr_core

using vxr_core::CoreState;

namespace {

Teleporter* g_teleporter = nullptr;

// Deleted as the state is: when the library is unloaded, or last in the process's exit.
__attribute__((destructor)) void releaseTeleporter() {
    delete g_teleporter;
    g_teleporter = nullptr;
}

} // namespace

Teleporter* Teleporter::getInstance() {
    static Teleporter* instance = g_teleporter = new Teleporter;
    return instance;
}

bool Teleporter::Initialize(bool link) {
    const int32_t result = link ? vxr_core::linkRenderer(vxr_core::pluginFilePath()) : 0;
    maxhost::writeLog({{"event", "vxr_core.Teleporter.Initialize"}, {"link", link}, {"linkResult", result}});
    if (result != 0)
        return false;
    CoreState::instance().setInitialised(true);
    return true;
}

bool Teleporter::IsInitialized() {
    return CoreState::instance().initialised();
}

bool Teleporter::Finalize() {
    CoreState::instance().setInitialised(false);
    maxhost::writeLog({{"event", "vxr_core.Teleporter.Finalize"}});
    return true;
}
