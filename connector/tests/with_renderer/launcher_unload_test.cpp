// The renderer's launcher is started and not waited for: whether it ends while the connector is loaded or only after
// the connector was unloaded, nothing of the connector is left behind for it. Each row runs the unload probe, which
// loads the shipped library, links the renderer of a fake installation whose launcher stays a while after starting
// the renderer, unloads the library, and lives on until the launcher has ended.
#include "../helpers/unload_probe_run.h"
#include "renderer_fixture.h"

#include <ostream>
#include <string>

namespace vexo::testing {
namespace {

struct LauncherCase {
    const char* name;
    const char* path;   // the probe's path: link-unload or link-reaped
    const char* linger; // milliseconds the launcher stays after starting the renderer
    bool runsAtUnload;  // whether the launcher still runs when the library is unloaded
};

void PrintTo(const LauncherCase& c, std::ostream* out) {
    *out << c.name;
}

class LauncherOutlivesTheConnector : public RendererFixture, public ::testing::WithParamInterface<LauncherCase> {};

// A launcher still running at the unload is left running, and its end wakes no code of the unloaded library: the
// probe lives on with as many threads as before the load, and the renderer it started runs on. One that ends while
// the library is loaded is reaped then, by no thread that stays.
TEST_P(LauncherOutlivesTheConnector, LeavesNoThreadAndNoZombieBehind) {
    const LauncherCase& c = GetParam();
    const std::string folder = install("inst", "2.5.10", {}, "current-user", {"--launcher-linger", c.linger});
    const ProbeRun run = runUnloadProbe(c.path, root);

    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.launcherRanAtUnload, c.runsAtUnload ? 1 : 0) << "the row does not test what it says\n" << run.output;
    ASSERT_GT(run.before, 0) << run.output;
    EXPECT_EQ(run.after, run.before) << run.output;
    if (!c.runsAtUnload) {
        EXPECT_EQ(run.during, run.before) << "a thread stayed for the ended launcher\n" << run.output;
        EXPECT_EQ(run.zombiesAtEnd, 0) << "the launcher was not reaped\n" << run.output;
    }
    const pid_t renderer = launchedPid(folder);
    ASSERT_GT(renderer, 0);
    EXPECT_TRUE(platform::isProcessAlive(renderer)) << "the renderer ended with the probe";
}

// The link takes well under a second here; a launcher that stays 3 s or more is still there at the unload, on a busy
// machine too.
INSTANTIATE_TEST_SUITE_P(Launchers, LauncherOutlivesTheConnector,
                         ::testing::Values(LauncherCase{"EndsAtOnce", "link-reaped", "0", false},
                                           LauncherCase{"EndsAfterHalfASecondWhileLoaded", "link-reaped", "500", false},
                                           LauncherCase{"EndsThreeSecondsLaterUnloaded", "link-unload", "3000", true},
                                           LauncherCase{"EndsFiveSecondsLaterUnloaded", "link-unload", "5000", true}),
                         [](const ::testing::TestParamInfo<LauncherCase>& info) { return info.param.name; });

} // namespace
} // namespace vexo::testing
