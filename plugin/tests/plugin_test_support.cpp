/*
 * Helpers the plug-in tests share: a fresh scratch folder beside the host's configuration folder,
 * emptying that configuration folder, one-time exporter registration, and switching the open
 * scene. LogRecorder fills a mutex-guarded global vector with each host log line parsed as JSON,
 * so only one recorder's log exists at a time.
 */
#include "plugin_test_support.h"

#include "config_file.h"
#include "plugin_entry.h"

#include "host.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace plugin_test {
namespace {

std::mutex g_logMutex;
std::vector<nlohmann::json>* g_log = nullptr;

} // namespace

std::string newFolder(const std::string& name) {
    // The folder is a sibling of the configuration folder, so removeConfigFiles never touches it.
    const std::filesystem::path folder = std::filesystem::path(configFolder()).parent_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

void removeConfigFiles() {
    // Every entry goes, subfolders included.
    for (const auto& entry : std::filesystem::directory_iterator(configFolder()))
        std::filesystem::remove_all(entry.path());
}

void registerExporter() {
    // A function-local static runs its initialiser once per process, however many tests call this.
    static const bool registered = (maxhost::addClassDesc(LibClassDesc(1)), true);
    (void)registered;
}

void openScene(const std::string& path) {
    maxhost::settings().scenePath = maxhost::toWide(path);
    // Both separators count: "a/b\\c.max" gives "c.max"; an empty path gives an empty name.
    const size_t separator = path.find_last_of("/\\");
    maxhost::settings().sceneName = maxhost::toWide(separator == std::string::npos ? path : path.substr(separator + 1));
    maxlinker::GetSceneConfig(true);
}

LogRecorder::LogRecorder() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    // Replaces any earlier recorder's log.
    delete g_log;
    g_log = new std::vector<nlohmann::json>;
    maxhost::setLogSink([](const std::string& line) {
        std::lock_guard<std::mutex> lock(g_logMutex);
        if (g_log)
            g_log->push_back(nlohmann::json::parse(line));
    });
}

LogRecorder::~LogRecorder() {
    // The sink is cleared before the log is freed, so no callback writes into a deleted vector.
    maxhost::setLogSink(nullptr);
    std::lock_guard<std::mutex> lock(g_logMutex);
    delete g_log;
    g_log = nullptr;
}

std::vector<nlohmann::json> LogRecorder::events(const std::string& name) const {
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::vector<nlohmann::json> found;
    // Records without an "event" key compare as "".
    for (const auto& record : *g_log)
        if (record.value("event", "") == name)
            found.push_back(record);
    return found;
}

std::string unreadableFile() {
    // A kernel setting that can only be written: opening it for reading fails for every user.
    const char* path = "/proc/sys/vm/compact_memory";
    return std::filesystem::exists(path) ? path : "";
}

} // namespace plugin_test
