// No worker thread of the connector's parallel paths outlives the connector: each path runs in a fresh process
// (the unload probe) that loads the shipped library, runs the path, unloads the library and counts its threads.
// This program cannot be that process: it links the connector's objects and the parallel library itself, and so
// holds the scheduler that the unload would have to end.
#include "helpers/unload_probe_run.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct UnloadCase {
    const char* path;   // the probe's name of the path
    bool startsWorkers; // whether the path spreads over worker threads
};

void PrintTo(const UnloadCase& c, std::ostream* out) {
    *out << c.path;
}

class WorkerThreadsUnload : public ::testing::TestWithParam<UnloadCase> {};

// The process ends the path with as many threads as it began with once the library is gone, and the library is
// gone: a worker left parked in the unloaded code crashes the probe when it wakes, or stays in the count.
TEST_P(WorkerThreadsUnload, ThreadsEndWithTheLibrary) {
    const UnloadCase& c = GetParam();
    TempFolder folder("unload");
    const vexo::testing::ProbeRun run = vexo::testing::runUnloadProbe(c.path, folder.path());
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
