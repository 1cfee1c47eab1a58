#include "plugin_library.h"

#include "class_desc.h"
#include "gup.h"
#include "host.h"

#include <dlfcn.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>

namespace {

template <typename Function> Function entryPoint(void* library, const char* name) {
    return reinterpret_cast<Function>(dlsym(library, name));
}

// A thread that the unload joined can still be listed for a moment while the kernel ends it: the count is read until
// it is down to the expected one, for a second at most.
size_t settledThreadCount(size_t expected) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    size_t count = processThreadCount();
    while (count > expected && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = processThreadCount();
    }
    return count;
}

} // namespace

size_t processThreadCount() {
    std::error_code error;
    size_t count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error))
        ++count;
    return count;
}

bool PluginLibrary::load(const std::string& path, std::string& error) {
    // A name without a slash would be searched for on the library path instead of opened where it is.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    threadsBeforeLoad_ = processThreadCount();
    // Closed by unload as the host ends, after its plug-in objects are deleted.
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
    library_ = library;
    file_ = file;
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

bool PluginLibrary::unload() {
    if (!library_)
        return true;
    const int closed = dlclose(library_);
    library_ = nullptr;
    // Opening without loading finds the library only while it is still in the process.
    void* still = dlopen(file_.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (still)
        dlclose(still);
    maxhost::writeLog({{"event", "UnloadPlugin"},
                       {"file", file_},
                       {"closed", closed == 0},
                       {"unloaded", still == nullptr},
                       {"threadsBeforeLoad", threadsBeforeLoad_},
                       {"threadsAfterUnload", settledThreadCount(threadsBeforeLoad_)}});
    return still == nullptr;
}
