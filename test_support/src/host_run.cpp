/*
 * Builds a shell command line for the host and runs it through popen. Its standard output is read
 * until it ends or stays silent for a minute; then its exit status, the error file and the log
 * file are gathered, the log parsed as one JSON record per line. `events` filters these records on
 * their "event" field.
 */
#include "test_support/host_run.h"

#include "test_support/files.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace vexo::test {

std::vector<nlohmann::json> HostRun::events(const std::string& name) const {
    std::vector<nlohmann::json> found;
    for (const auto& record : log)
        if (record.value("event", "") == name)
            found.push_back(record);
    return found;
}

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

HostRun runHost(const std::string& host, const std::string& logFile, const std::vector<std::string>& arguments,
                const std::string& environment) {
    const std::string errorFile = logFile + ".err";
    // Removes any earlier log, so lines from a previous run are not parsed as this run's.
    std::filesystem::remove(logFile);
    // The environment text is put in front as it is, so it must end with a space, as in "A=1 ".
    std::string command = environment + shellQuoted(host) + " --answer --log " + shellQuoted(logFile);
    for (const auto& argument : arguments)
        command += " " + shellQuoted(argument);
    HostRun result;
    FILE* pipe = ::popen((command + " 2>" + shellQuoted(errorFile)).c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run the host";
        return result;
    }
    // The output ends with the host, although programs that it started may run on.
    char buffer[4096];
    while (true) {
        pollfd entry{::fileno(pipe), POLLIN, 0};
        // The 60-second limit applies to each wait for more output, not to the whole run.
        if (::poll(&entry, 1, 60000) <= 0) {
            ADD_FAILURE() << "the host's output did not end";
            break;
        }
        const ssize_t n = ::read(entry.fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    const int status = ::pclose(pipe);
    // A host ended by a signal gives -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.errors = readFile(errorFile);
    std::ifstream in(logFile);
    std::string line;
    while (std::getline(in, line))
        result.log.push_back(nlohmann::json::parse(line));
    return result;
}

} // namespace vexo::test
