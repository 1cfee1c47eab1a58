// A plug-in library as the host loads it: opened, its classes handed to the host, its utility plug-ins created,
// started, stopped and deleted, and the library closed again as the host ends.
#pragma once

#include <string>
#include <vector>

class GUP;

class PluginLibrary {
public:
    // Opens the library and takes its classes. False with the reason in `error` when it cannot be opened, lacks
    // an entry point or was built for another SDK version.
    bool load(const std::string& path, std::string& error);
    void startAll();
    void stopAll();
    // Stops nothing: hands every utility plug-in back to the plug-in for deletion.
    void deleteAll();
    // Closes the library (after deleteAll, while the application object lives) and logs whether it is gone from
    // the process and how many threads the process has left compared with before the load. True when it is gone.
    bool unload();

private:
    std::vector<GUP*> plugins_;
    void* library_ = nullptr;
    std::string file_;
    size_t threadsBeforeLoad_ = 0;
};

// The threads of this process.
size_t processThreadCount();

// The SDK version this host takes.
constexpr unsigned kHostSdkVersion = 0x65904000;
