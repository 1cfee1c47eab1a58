// Tandem through the converter core and the connector against the stand-in renderer, which the connector starts
// through a fake installation.
#include "tandem_control.h"

#include "config_file.h"
#include "loading_window_launcher.h"
#include "plugin_test_support.h"
#include "sync_state.h"
#include "tandem_test_support.h"

#include "host.h"
#include "published_state.h"
#include "scene.h"
#include "vxr_core.h"
#include "vxr_core_switches.h"

#include "test_support/files.h"
#include "test_support/processes.h"
#include "test_support/scratch.h"

#include "platform/process.h"
#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace maxlinker;
using namespace plugin_test;

namespace {

// Builds a one-node scene: a mesh named Plane with one Red group of two triangles (18 floats,
// three per vertex) that form a unit square at z = 0; later the renderer log is searched for Plane
// to prove the model arrived.
std::shared_ptr<const standin::Scene> planeScene() {
    auto scene = std::make_shared<standin::Scene>();
    auto mesh = std::make_shared<standin::SceneMesh>();
    standin::TriangleGroup group;
    group.material = u"Red";
    group.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    mesh->groups.push_back(group);
    scene->nodes.push_back({u"Plane", standin::identityMatrix(), mesh});
    scene->materials.push_back({u"Red"});
    return scene;
}

// Loading windows that are children of this process and still exist.
int loadingWindowChildren() {
    // Each /proc/<pid>/stat starts with pid, command in parentheses, state and parent pid; a child
    // counts when its command is (WaitPane) and its parent is this process, and entries whose read
    // fails are skipped.
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state;
        long parent = 0;
        if (stat >> pid >> comm >> state >> parent && comm == "(WaitPane)" && parent == ::getpid())
            ++count;
    }
    return count;
}

// Expected action states after a stop, compared whole; the Connect row differs from the Tandem and
// View rows.
const ActionState kStoppedConnect{true, false, false};
const ActionState kStoppedTandem{false, true, false};

class TandemWithRenderer : public ::testing::Test {
protected:
    // Runs once for the suite: registers the exporter, makes the plane scene the host's scene and
    // points the host at the loading window's UI folder.
    static void SetUpTestSuite() {
        registerExporter();
        maxhost::setScene(planeScene());
        maxhost::settings().uiDir = maxhost::toWide(WAIT_PANE_UI_DIR);
    }

    void SetUp() override {
        ensureToolbar();
        // Mapping names left by an earlier case or by a killed renderer are cleared, so none is
        // taken for a live renderer.
        vexo::test::removeRendererMappingNames();
        removeConfigFiles();
        openScene(root + "/scene.max");
        // The prompts are answered: only the beta notice shows.
        GetConfigFile(ConfigKind::Settings)->WriteSolutionOptions(false, false);
        GetConfigFile(ConfigKind::Settings)->WriteSolutionV4(false);
        // Core switches are process-wide, so each case resets them and no switch set by one case
        // carries over.
        vxr_core_switches::SetEventsFromWorker(false);
        vxr_core_switches::CancelNextBuild(false);
    }

    void TearDown() override {
        StopTandemIfActive();
        Teleporter::getInstance()->Finalize();
        vxr_core_switches::SetEventsFromWorker(false);
        vxr_core_switches::CancelNextBuild(false);
        RegisterCallBack(nullptr);
        // installDir stays empty in cases that never called install, so there is no pid file to
        // act on.
        if (!installDir.empty())
            vexo::test::stopProcessOfPidFile(installDir + "/renderer.pid");
        vexo::test::removeRendererMappingNames();
        openScene("");
        removeConfigFiles();
    }

    // The connector keeps the installation it found first for the life of the process, as a host session does: every
    // case of the program lays its renderer out in that one folder, so the cases can run in one process in any order.
    static const std::string& processInstallRoot() {
        // The function-local static creates the folder once per process and keeps it until exit.
        static const vexo::test::ScratchFolder folder{"tandem-renderer"};
        return folder.path();
    }

    // Wipes the previous case's installation and installs the given version in the shared folder;
    // a script, if given, is written under this case's home and passed with --script.
    void install(const std::string& version, const std::string& script = "") {
        installDir = processInstallRoot() + "/renderer";
        std::filesystem::remove_all(installDir);
        std::vector<std::string> arguments = {"--version", version};
        if (!script.empty()) {
            const std::string scriptFile = root + "/renderer.script";
            std::ofstream(scriptFile) << script;
            arguments.insert(arguments.end(), {"--script", scriptFile});
        }
        ASSERT_TRUE(vexo::test::installRenderer(installDir, arguments));
    }

    std::string rendererLog() const { return vexo::test::readFile(installDir + "/renderer.log"); }

    // Collects the command of each InternalBeginExport event in log order, which is the sequence
    // of exports the core began.
    static std::vector<std::string> begunCommands(const LogRecorder& log) {
        std::vector<std::string> commands;
        for (const auto& record : log.events("vxr_core.InternalBeginExport"))
            commands.push_back(record["command"]);
        return commands;
    }

    // Checks the whole stopped state: sync flag off, core not initialized, toolbar rows reset, the
    // Scenes, Camera and Lights rows disabled and no loading window held.
    static void expectStopped() {
        EXPECT_FALSE(SyncState::Instance()->tandemActive);
        EXPECT_FALSE(Teleporter::getInstance()->IsInitialized());
        EXPECT_EQ(actionState(TandemAction::Connect), kStoppedConnect);
        EXPECT_EQ(actionState(TandemAction::Tandem), kStoppedTandem);
        EXPECT_EQ(actionState(TandemAction::View), kStoppedTandem);
        for (TandemAction row : {TandemAction::Scenes, TandemAction::Camera, TandemAction::Lights})
            EXPECT_FALSE(actionState(row).enabled);
        EXPECT_EQ(LoadingWindowProcessId(), 0);
    }

    // root is initialized from home, so home must stay declared above it.
    vexo::test::ScratchHome home{"tandem"};
    std::string root = home.root().string();
    std::string installDir;
};

// Each case starts its own renderer, laid out where the first case found it.
class TandemRoad : public TandemWithRenderer, public ::testing::WithParamInterface<bool> {};

TEST_P(TandemRoad, TheWholeRoadFromStartToStop) {
    {
        // The parameter chooses whether the core delivers its events from a worker thread or on
        // the main thread; both are expected to take the same road.
        const bool fromWorker = GetParam();
        install("2.5.10");
        vxr_core_switches::SetEventsFromWorker(fromWorker);
        LogRecorder log;
        ToggleTandem();
        // The start finishes asynchronously, so the test waits for the Tandem row to show checked
        // before checking the rest.
        ASSERT_TRUE(waitUntil([] { return actionState(TandemAction::Tandem).checked; }));
        EXPECT_TRUE(SyncState::Instance()->tandemActive);
        EXPECT_TRUE(SyncState::Instance()->viewSwitchOn);
        // A start with the view switch on begins two exports: first the view-on, then the model
        // build.
        EXPECT_EQ(begunCommands(log), (std::vector<std::string>{"VexoViewOn", "VexoBuildModel"}));
        // Index 1 is the model build; its export kind 0 and zeroed path buffer are read from the
        // core's log record.
        EXPECT_EQ(log.events("vxr_core.InternalBeginExport")[1]["exportKind"], 0);
        EXPECT_TRUE(log.events("vxr_core.InternalBeginExport")[1].value("zeroedPathBuffer", false));
        EXPECT_EQ(actionState(TandemAction::Connect), (ActionState{true, true, true}));
        EXPECT_EQ(actionState(TandemAction::View), (ActionState{true, true, true}));
        EXPECT_TRUE(actionState(TandemAction::Lights).enabled);
        EXPECT_EQ(log.count("MessageBoxW"), 0u);
        // The loading window came and went.
        EXPECT_EQ(LoadingWindowProcessId(), 0);
        EXPECT_EQ(loadingWindowChildren(), 0);
        std::vector<std::string> reports;
        for (const auto& record : log.events("sidekit.ReportGA"))
            reports.push_back(record["name"]);
        // At least three reports are expected: the view switch report first, then two settings
        // reports.
        ASSERT_GE(reports.size(), 3u);
        EXPECT_EQ(reports[0], "P_3dmaxtandem_view_switch_on");
        EXPECT_EQ(reports[1], "P_3dmaxtandem_settings");
        EXPECT_EQ(reports[2], "P_3dmaxtandem_settings");
        EXPECT_NE(rendererLog().find("Plane"), std::string::npos);

        // While live, each send is expected to return nonzero; with no initialized core the same
        // calls return 0.
        SyncNow();
        EXPECT_NE(SendTandemScenes(), 0);
        EXPECT_NE(SendLights(), 0);
        EXPECT_NE(SendCameraTracker(), 0);
        ToggleViewSwitch();
        EXPECT_FALSE(SyncState::Instance()->viewSwitchOn);
        EXPECT_FALSE(actionState(TandemAction::View).checked);
        ToggleViewSwitch();
        EXPECT_TRUE(SyncState::Instance()->viewSwitchOn);
        // A condition that is never true turns waitUntil into a 100 ms pause, giving the core time
        // to log its exports before the list is read.
        waitUntil([] { return false; }, 100);
        EXPECT_TRUE(StopTandem());
        waitUntil([] { return false; }, 100);
        // Nine exports: the two from the start, then one per call above in call order, the two
        // toggles giving ViewOff and ViewOn, and the stop a final ViewOff.
        EXPECT_EQ(begunCommands(log),
                  (std::vector<std::string>{"VexoViewOn", "VexoBuildModel", "VexoBuildModel", "VexoSendScenes",
                                            "VexoSendLights", "VexoSendCameraTracker", "VexoViewOff", "VexoViewOn",
                                            "VexoViewOff"}));
        expectStopped();
    }
}

// Runs each road case twice, named after where the core's events arrive.
INSTANTIATE_TEST_SUITE_P(EventThreads, TandemRoad, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FromWorker" : "OnMainThread"; });

struct RefusalCase {
    const char* version;
    const char* script;
    const char* caption;
    const char* text;
};

// A release below 2.5.10 and a version with a non-numeric part are both expected to give the same
// upgrade box, while 2.5.10, used elsewhere, is accepted.
const RefusalCase kRefusals[] = {
    {"2.5.9", "", "VXR Core",
     "The current version of Vexo Render does not support Tandem plugin, please upgrade to version 2.6 and "
     "above.             \n"},
    {"2.x.1", "", "VXR Core",
     "The current version of Vexo Render does not support Tandem plugin, please upgrade to version 2.6 and "
     "above.             \n"},
};

class RendererRefusal : public TandemWithRenderer, public ::testing::WithParamInterface<int> {};

// A refused start must show exactly one box, finalize the core once and leave tandem off.
TEST_P(RendererRefusal, EndsTheStartAndLeavesTheCoreFinalized) {
    {
        const RefusalCase& c = kRefusals[GetParam()];
        install(c.version, c.script);
        LogRecorder log;
        ToggleTandem();
        ASSERT_EQ(log.count("MessageBoxW"), 1u);
        EXPECT_EQ(log.events("MessageBoxW")[0]["caption"], c.caption);
        EXPECT_EQ(log.events("MessageBoxW")[0]["text"], c.text);
        EXPECT_EQ(log.count("vxr_core.Teleporter.Finalize"), 1u);
        EXPECT_FALSE(Teleporter::getInstance()->IsInitialized());
        EXPECT_FALSE(SyncState::Instance()->tandemActive);
        // Later commands find no initialised core.
        SyncNow();
        EXPECT_EQ(SendTandemScenes(), 0);
        EXPECT_TRUE(begunCommands(log).empty());
    }
}

// The parameters are indices into kRefusals.
INSTANTIATE_TEST_SUITE_P(Renderers, RendererRefusal, ::testing::Values(0, 1));

// A renderer that links and has lost the link when the plug-in asks its status. The link waits for status 4, so
// the status drops to 1 the moment the core reports the link made, before the plug-in's own status check.
TEST_F(TandemWithRenderer, ARendererThatDropsTheLinkGivesTheCannotConnectBox) {
    install("2.5.10");
    std::mutex mutex;
    std::vector<nlohmann::json> records;
    bool dropped = false;
    // The sink sees each host log line, possibly from the core's threads, so records is guarded by
    // a mutex; the status word is set to 1 inside the sink when Initialize logs linkResult 0,
    // which is before the plug-in reads it.
    maxhost::setLogSink([&](const std::string& line) {
        nlohmann::json record = nlohmann::json::parse(line);
        if (record.value("event", "") == "vxr_core.Teleporter.Initialize" && record.value("linkResult", -1) == 0) {
            vexo::platform::SharedMemory status;
            if (status.open(vexo::standin::statusMappingName, vexo::platform::SharedMemoryAccess::ReadWrite) ==
                    vexo::platform::SharedMemoryStatus::Ok &&
                status.map(vexo::platform::SharedMemoryAccess::ReadWrite, 2 * sizeof(uint16_t))) {
                // The store is atomic because the word sits in a mapping shared with the renderer
                // process.
                __atomic_store_n(static_cast<uint16_t*>(status.data()), uint16_t{1}, __ATOMIC_SEQ_CST);
                dropped = true;
            }
        }
        std::lock_guard<std::mutex> lock(mutex);
        records.push_back(std::move(record));
    });
    ToggleTandem();
    // Clearing the sink before the lambda's locals go out of scope stops later log lines from
    // reaching them.
    maxhost::setLogSink(nullptr);
    auto named = [&](const std::string& name) {
        std::vector<nlohmann::json> found;
        for (const auto& record : records)
            if (record.value("event", "") == name)
                found.push_back(record);
        return found;
    };
    ASSERT_TRUE(dropped);
    const auto boxes = named("MessageBoxW");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["caption"], "Warning");
    EXPECT_EQ(boxes[0]["text"], "Cannot connect to Vexo Render, please restart it and try again. \n");
    // The box is expected on the host's thread.
    EXPECT_EQ(boxes[0]["thread"], maxhost::threadId());
    EXPECT_EQ(named("vxr_core.Teleporter.Finalize").size(), 1u);
    // No export begins after a failed link.
    EXPECT_TRUE(named("vxr_core.InternalBeginExport").empty());
    EXPECT_FALSE(Teleporter::getInstance()->IsInitialized());
    EXPECT_FALSE(SyncState::Instance()->tandemActive);
    EXPECT_EQ(actionState(TandemAction::Tandem), kStoppedTandem);
    EXPECT_EQ(LoadingWindowProcessId(), 0);
}

TEST_P(TandemRoad, ACancelledModelBuildStopsTandem) {
    {
        const bool fromWorker = GetParam();
        install("2.5.10");
        vxr_core_switches::SetEventsFromWorker(fromWorker);
        // The core cancels the next model build, which is the one the start begins.
        vxr_core_switches::CancelNextBuild(true);
        LogRecorder log;
        ToggleTandem();
        ASSERT_TRUE(waitUntil([&] { return log.count("MessageBoxW") == 1; }));
        // The pause lets the stop finish before the stopped state is checked.
        waitUntil([] { return false; }, 100);
        EXPECT_EQ(log.events("MessageBoxW")[0]["text"], "User cancel     \n");
        EXPECT_EQ(log.events("MessageBoxW")[0]["thread"], maxhost::threadId());
        expectStopped();
        EXPECT_EQ(loadingWindowChildren(), 0);
    }
}

// The loading window over a Tandem start, sampled at every host log line: the core logs each event before the
// plug-in handles it, so the window started for SYNC_START is held when VEXO_READY is logged, and gone after it.
TEST_F(TandemWithRenderer, ATandemStartStartsTheLoadingWindowOnceAndKillsItOnce) {
    install("2.5.10");
    std::mutex mutex;
    std::vector<long> heldPids; // each pid held, in the order first seen
    // heldAtReady keeps the pid held when VEXO_READY is logged; releasedAfterReady turns true at
    // the first later line that finds no pid held.
    long heldAtReady = 0;
    bool releasedAfterReady = false;
    maxhost::setLogSink([&](const std::string& line) {
        const nlohmann::json record = nlohmann::json::parse(line);
        // The held pid is read at every log line, so the window's start and its release are both
        // sampled as they happen.
        const long pid = LoadingWindowProcessId();
        std::lock_guard<std::mutex> lock(mutex);
        if (pid != 0 && std::find(heldPids.begin(), heldPids.end(), pid) == heldPids.end())
            heldPids.push_back(pid);
        if (record.value("event", "") == "vxr_core.event" && record.value("value", "") == "VEXO_READY")
            heldAtReady = pid;
        else if (heldAtReady != 0 && pid == 0)
            releasedAfterReady = true;
    });
    ToggleTandem();
    const bool live = waitUntil([] { return actionState(TandemAction::Tandem).checked; });
    maxhost::setLogSink(nullptr);
    ASSERT_TRUE(live);
    // A single distinct pid means the window was started only once.
    ASSERT_EQ(heldPids.size(), 1u);
    EXPECT_EQ(heldAtReady, heldPids[0]);
    EXPECT_TRUE(releasedAfterReady);
    EXPECT_EQ(LoadingWindowProcessId(), 0);
    // Killed and reaped: the window never ends by itself while this process lives.
    EXPECT_FALSE(vexo::platform::isProcessAlive(static_cast<pid_t>(heldPids[0])));
    EXPECT_EQ(loadingWindowChildren(), 0);
}

// A renderer killed while Tandem is live (no chance to remove its mappings): the next sync reports the lost
// renderer, and the user's retry, a new Tandem start, launches it again and syncs.
TEST_F(TandemWithRenderer, ARendererKilledWhileLiveIsStartedAgainByTheRetry) {
    install("2.5.10");
    ToggleTandem();
    ASSERT_TRUE(waitUntil([] { return actionState(TandemAction::Tandem).checked; }));
    pid_t first = 0;
    ASSERT_TRUE(std::ifstream(installDir + "/renderer.pid") >> first);
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    // Waiting for the process to die ensures the sync meets a dead renderer and not one that is
    // still exiting.
    ASSERT_TRUE(waitUntil([&] { return !vexo::platform::isProcessAlive(first); }));

    {
        LogRecorder log;
        SyncNow();
        ASSERT_TRUE(waitUntil([&] { return log.count("MessageBoxW") == 1; }));
        EXPECT_EQ(log.events("MessageBoxW")[0]["text"],
                  "Cannot connect to Vexo Render, please restart it and try again. \n");
        // The lost renderer also ends tandem, possibly after the box appears, hence the wait.
        EXPECT_TRUE(waitUntil([] { return !SyncState::Instance()->tandemActive; }));
    }

    ToggleTandem();
    ASSERT_TRUE(waitUntil([] { return actionState(TandemAction::Tandem).checked; }));
    pid_t second = 0;
    ASSERT_TRUE(std::ifstream(installDir + "/renderer.pid") >> second);
    // A new pid shows the retry launched a fresh renderer.
    EXPECT_NE(second, first);
    EXPECT_TRUE(vexo::platform::isProcessAlive(second));
    const std::string renderer = rendererLog();
    // Plane is searched for only after the second start's log line, so the model the first
    // renderer received does not count.
    EXPECT_NE(renderer.find("Plane", renderer.find("start pid=" + std::to_string(second))), std::string::npos)
        << renderer;
}

TEST_F(TandemWithRenderer, ThePerspectiveWarningComesOnce) {
    install("2.5.10");
    // The view stays non-perspective through both the start and the sync, yet only one box is
    // expected; the setting is restored before the checks so later cases keep a perspective view.
    maxhost::settings().perspectiveView = false;
    LogRecorder log;
    ToggleTandem();
    SyncNow();
    maxhost::settings().perspectiveView = true;
    const auto boxes = log.events("MessageBoxW");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"], "Please switch to perspective view to get better experience.   \n");
    EXPECT_TRUE(PerspectiveWarningShown());
}

} // namespace
