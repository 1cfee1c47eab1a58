// The host log: one JSON line per event, shared by the host, the SDK calls and the outside libraries' stand-ins.
#include "host.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace maxhost {
namespace {

struct HostLog {
    std::mutex mutex;
    FILE* file = nullptr;
    std::function<void(const std::string&)> sink;
};

// Never destroyed: static destructors of plug-ins may still write to it while the process ends.
HostLog& hostLog() {
    static HostLog* log = new HostLog;
    return *log;
}

} // namespace

long threadId() {
    return static_cast<long>(syscall(SYS_gettid));
}

bool setLogFile(const std::string& path) {
    HostLog& log = hostLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    FILE* file = std::fopen(path.c_str(), "a");
    if (!file)
        return false;
    if (log.file)
        std::fclose(log.file);
    log.file = file;
    return true;
}

void setLogSink(std::function<void(const std::string&)> sink) {
    HostLog& log = hostLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.sink = std::move(sink);
}

void writeLog(nlohmann::json record) {
    record["thread"] = threadId();
    // Text that is not valid UTF-8 is replaced rather than thrown about.
    const std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    HostLog& log = hostLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    FILE* out = log.file ? log.file : stderr;
    std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
    if (log.sink)
        log.sink(line);
}

} // namespace maxhost
