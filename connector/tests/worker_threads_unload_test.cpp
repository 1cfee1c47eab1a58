// No worker thread of the connector's parallel paths outlives the connector: each path runs in a fresh process
// (the unload probe) that loads the shipped library, runs the path, unloads the library and counts its threads.
// This program cannot be that process: it links the connector's objects and the parallel library itself, and so
// holds the scheduler that the unload would have to end.
#include "temp_folder.h"

#include "test_support/host_run.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>

namespace {

struct UnloadCase {
    const char* path;   // the probe's name of the path
    bool startsWorkers; // whether the path spreads over worker threads
};

// The probe's exit status (128 plus the signal when one ended it), its output and the three thread counts.
struct ProbeRun {
    int status = -1;
    std::string output;
    int before = -1;
    int during = -1;
    int after = -1;
};

ProbeRun runProbe(const std::string& path, const TempFolder& folder) {
    using vexo::test::shellQuoted;
    const std::string command = shellQuoted(VEXO_UNLOAD_PROBE) + " " + shellQuoted(VEXO_PLUGIN_LIBRARY) + " " +
                                shellQuoted(path) + " " + shellQuoted(folder.path()) + " 2>&1";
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
    while (std::getline(lines, line))
        if (std::sscanf(line.c_str(), "threads %d %d %d", &run.before, &run.during, &run.after) == 3)
            break;
    return run;
}

void PrintTo(const UnloadCase& c, std::ostream* out) {
    *out << c.path;
}

class WorkerThreadsUnload : public ::testing::TestWithParam<UnloadCase> {};

// The process ends the path with as many threads as it began with once the library is gone, and the library is
// gone: a worker left parked in the unloaded code crashes the probe when it wakes, or stays in the count.
TEST_P(WorkerThreadsUnload, ThreadsEndWithTheLibrary) {
    const UnloadCase& c = GetParam();
    TempFolder folder("unload");
    const ProbeRun run = runProbe(c.path, folder);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_GT(run.before, 0) << run.output;
    if (c.startsWorkers)
        EXPECT_GT(run.during, run.before) << "the path ran on the calling thread alone";
    else
        EXPECT_EQ(run.during, run.before);
    EXPECT_EQ(run.after, run.before) << "before " << run.before << ", during " << run.during;
}

// The node builder stages reordered triples through a small buffer, so that even a batch past the count where the
// reordering spreads over workers stays on the calling thread: the row keeps that visible.
INSTANTIATE_TEST_SUITE_P(Paths, WorkerThreadsUnload,
                         ::testing::Values(UnloadCase{"processed-file", true}, UnloadCase{"raw-archive", true},
                                           UnloadCase{"reorder", false}, UnloadCase{"processed-archive", true},
                                           UnloadCase{"fork", true}),
                         [](const ::testing::TestParamInfo<UnloadCase>& info) {
                             std::string name;
                             for (const char* p = info.param.path; *p; ++p)
                                 if (*p != '-')
                                     name += *p;
                             return name;
                         });

} // namespace
