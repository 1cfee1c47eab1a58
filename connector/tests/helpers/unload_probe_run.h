// Runs the unload probe (helpers/unload_probe.cpp) in a process of its own and reads what it printed.
#pragma once

#include "test_support/host_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace vexo::testing {

// The probe's exit status (128 plus the signal when one ended it), its output, its three thread counts and, for the
// link paths, whether the launcher ran at the unload and how many zombie children it had at the end.
struct ProbeRun {
    int status = -1;
    std::string output;
    int before = -1;
    int during = -1;
    int after = -1;
    int launcherRanAtUnload = -1;
    int zombiesAtEnd = -1;
};

inline ProbeRun runUnloadProbe(const std::string& path, const std::string& folder) {
    using vexo::test::shellQuoted;
    const std::string command = shellQuoted(VEXO_UNLOAD_PROBE) + " " + shellQuoted(VEXO_PLUGIN_LIBRARY) + " " +
                                shellQuoted(path) + " " + shellQuoted(folder) + " 2>&1";
    ProbeRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::sscanf(line.c_str(), "threads %d %d %d", &run.before, &run.during, &run.after);
        std::sscanf(line.c_str(), "launcher %d %d", &run.launcherRanAtUnload, &run.zombiesAtEnd);
    }
    return run;
}

} // namespace vexo::testing
