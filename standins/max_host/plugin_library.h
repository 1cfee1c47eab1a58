// A plug-in library as the host loads it: opened once and never closed, its classes handed to the host, its
// utility plug-ins created, started and stopped.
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

private:
    std::vector<GUP*> plugins_;
};

// The SDK version this host takes.
constexpr unsigned kHostSdkVersion = 0x65904000;
