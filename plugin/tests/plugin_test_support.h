// Test support for the plug-in's unit tests: the host that the test program stands up before the plug-in runs,
// the host log as seen by a test, and file helpers.
#pragma once

#include "test_support/files.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace plugin_test {

// The host's configuration folder (directory 38) of this test process.
const std::string& configFolder();
// A fresh folder for one test under this process's scratch folder.
std::string newFolder(const std::string& name);

using vexo::test::readFile;
using vexo::test::writeFile;
// Removes the three TOML files and their backups from the configuration folder.
void removeConfigFiles();

// Makes the plug-in's scene exporter known to the host, as it is once the library is loaded (once per process).
void registerExporter();

// Makes `path` the open scene file (an empty path: a scene never saved) and rebuilds the per-scene object.
void openScene(const std::string& path);

// Records the host log from its construction on.
class LogRecorder {
public:
    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<nlohmann::json> events(const std::string& name) const;
    size_t count(const std::string& name) const { return events(name).size(); }
};

// An unreadable file on this machine even for root, or "" when the system has none.
std::string unreadableFile();

} // namespace plugin_test
