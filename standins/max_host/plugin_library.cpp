#include "plugin_library.h"

#include "class_desc.h"
#include "gup.h"
#include "host.h"

#include <dlfcn.h>

#include <exception>

namespace {

template <typename Function> Function entryPoint(void* library, const char* name) {
    return reinterpret_cast<Function>(dlsym(library, name));
}

} // namespace

bool PluginLibrary::load(const std::string& path, std::string& error) {
    // A name without a slash would be searched for on the library path instead of opened where it is.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // Never closed: the plug-in's code stays behind the host's widgets and notifications until the process ends.
    void* library = dlopen(file.c_str(), RTLD_NOW);
    if (!library) {
        const char* reason = dlerror();
        error = reason ? reason : "cannot open " + file;
        return false;
    }
    const auto libVersion = entryPoint<DWORD (*)()>(library, "LibVersion");
    const auto libNumberClasses = entryPoint<int (*)()>(library, "LibNumberClasses");
    const auto libClassDesc = entryPoint<ClassDesc* (*)(int)>(library, "LibClassDesc");
    const auto libDescription = entryPoint<const MCHAR* (*)()>(library, "LibDescription");
    if (!libVersion || !libNumberClasses || !libClassDesc || !libDescription) {
        error = file + " is no plug-in library";
        return false;
    }
    if (libVersion() != kHostSdkVersion) {
        error = file + " was built for another SDK version";
        return false;
    }
    const int classes = libNumberClasses();
    maxhost::writeLog({{"event", "LoadPlugin"},
                       {"file", file},
                       {"description", maxhost::toUtf8(libDescription() ? libDescription() : L"")},
                       {"classes", classes}});
    for (int i = 0; i < classes; ++i) {
        ClassDesc* descriptor = libClassDesc(i);
        if (!descriptor)
            continue;
        maxhost::addClassDesc(descriptor);
        if (descriptor->SuperClassID() != GUP_SUPER_CLASS_ID)
            continue;
        try {
            if (auto* plugin = static_cast<GUP*>(descriptor->Create(FALSE)))
                plugins_.push_back(plugin);
        } catch (const std::exception& failure) {
            maxhost::writeLog({{"event", "CreatePlugin failed"}, {"class", i}, {"reason", failure.what()}});
        }
    }
    return true;
}

void PluginLibrary::startAll() {
    for (GUP* plugin : plugins_)
        maxhost::writeLog({{"event", "StartPlugin"}, {"result", plugin->Start()}});
}

void PluginLibrary::stopAll() {
    for (GUP* plugin : plugins_) {
        plugin->Stop();
        maxhost::writeLog({{"event", "StopPlugin"}});
    }
}

void PluginLibrary::deleteAll() {
    for (GUP* plugin : plugins_)
        plugin->DeleteThis();
    plugins_.clear();
}
