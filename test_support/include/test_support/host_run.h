// Runs the stand-in host program as a user's script would and collects what it printed and logged.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vexo::test {

struct HostRun {
    int status = -1; // the exit code, -1 when the host did not exit normally
    std::string output;
    std::string errors;
    std::vector<nlohmann::json> log; // the host log, one record a line

    // The log records of the event.
    std::vector<nlohmann::json> events(const std::string& name) const;
};

// The text in single quotes for the shell.
std::string shellQuoted(const std::string& text);

// Runs `host` through the shell with its messages answered, its log in `logFile` (its errors beside it, in
// `logFile`.err) and the arguments; `environment` holds assignments put before the command. The output is read
// through a pipe until it ends, which fails the test when it has not ended within a minute.
HostRun runHost(const std::string& host, const std::string& logFile, const std::vector<std::string>& arguments,
                const std::string& environment = "");

} // namespace vexo::test
