// The converter core against the stand-in renderer, started through a fake installation as the connector starts
// the real one: links, model builds and sends as separate processes over loopback and shared memory.
#include "vxr_core.h"

#include "host.h"
#include "scene.h"
#include "scene_export.h"

#include "test_support/files.h"
#include "test_support/processes.h"
#include "test_support/scratch.h"

#include "platform/process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Shared by recordEvent and takeEvents; both hold eventsMutex while touching events.
std::mutex eventsMutex;
std::vector<std::pair<std::string, std::string>> events;

void recordEvent(std::string key, std::string value) {
    std::lock_guard<std::mutex> lock(eventsMutex);
    events.emplace_back(std::move(key), std::move(value));
}

// Moves the gathered events out and leaves the list empty, so each check sees only what arrived
// since the last take; SetUp calls it to drop anything left from earlier tests.
std::vector<std::pair<std::string, std::string>> takeEvents() {
    std::lock_guard<std::mutex> lock(eventsMutex);
    auto taken = std::move(events);
    events.clear();
    return taken;
}

// One node, Plane, whose two triangles under material Red form a unit square; the renderer test
// later looks for triangles=2 in the renderer's log.
class TestScene : public IScene {
public:
    TestScene() {
        auto mesh = std::make_shared<standin::SceneMesh>();
        standin::TriangleGroup group;
        group.material = u"Red";
        group.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
        mesh->groups.push_back(group);
        scene_.nodes.push_back({u"Plane", standin::identityMatrix(), mesh});
        scene_.materials.push_back({u"Red"});
    }
    const standin::Scene* Contents() override { return &scene_; }

private:
    standin::Scene scene_;
};

class CoreWithRenderer : public ::testing::Test {
protected:
    // Renderer mapping names are cleared both before and after each test, so names left by another
    // run cannot affect this one.
    void SetUp() override {
        vexo::test::removeRendererMappingNames();
        takeEvents();
        RegisterCallBack(recordEvent);
    }

    // Finalize runs while recordEvent is still registered; only afterwards is the callback
    // cleared.
    void TearDown() override {
        Teleporter::getInstance()->Finalize();
        RegisterCallBack(nullptr);
        // The launched renderer is not our child: it is stopped through the pid file it leaves.
        if (!installDir.empty())
            vexo::test::stopProcessOfPidFile(installDir + "/renderer.pid");
        vexo::test::removeRendererMappingNames();
    }

    // installDir stays empty until a test calls install, which is how TearDown knows whether a
    // renderer may have been launched.
    void install() {
        installDir = root + "/renderer";
        ASSERT_TRUE(vexo::test::installRenderer(installDir));
    }

    // Drives one command as the host plug-in does: a begin with a zeroed 512-byte path buffer,
    // then an export of the test scene, returning InternalDoExport's result.
    int run(const char* command) {
        char path[512] = {};
        ExportRequest request{};
        request.outputPath = path;
        request.commandName = command;
        InternalBeginExport(&request);
        ExpInterface exp;
        exp.theScene = &scene;
        return InternalDoExport(L"_1.vxp", &exp, nullptr, FALSE, 0);
    }

    // Read afresh on every call, since the renderer keeps writing the log while the test polls it.
    std::string rendererLog() const { return vexo::test::readFile(installDir + "/renderer.log"); }

    // Declared before root because members initialise in declaration order, and root reads the
    // scratch home's path.
    vexo::test::ScratchHome home{"vxr-core-renderer"};
    std::string root = home.root().string();
    std::string installDir;
    TestScene scene;
};

using Events = std::vector<std::pair<std::string, std::string>>;

} // namespace

// No install call here, so no renderer is found and the teleporter stays uninitialised.
TEST_F(CoreWithRenderer, InitialiseFailsWithoutAnInstalledRenderer) {
    EXPECT_FALSE(Teleporter::getInstance()->Initialize(true));
    EXPECT_FALSE(Teleporter::getInstance()->IsInitialized());
}

TEST_F(CoreWithRenderer, CommandsWithoutARendererReportTheFailure) {
    // Without a renderer the build reports its start and then the connect error and returns 0,
    // while each send returns 0 and reports only the error.
    EXPECT_EQ(run("VexoBuildModel"), 0);
    EXPECT_EQ(takeEvents(), (Events{{"status", "SYNC_START"}, {"status", "Connect_error"}}));
    for (const char* send : {"VexoSendScenes", "VexoSendLights", "VexoSendCameraTracker"}) {
        EXPECT_EQ(run(send), 0) << send;
        EXPECT_EQ(takeEvents(), (Events{{"status", "Connect_error"}})) << send;
    }
}

TEST_F(CoreWithRenderer, LinksBuildsTheModelAndSends) {
    install();
    ASSERT_TRUE(Teleporter::getInstance()->Initialize(true));
    EXPECT_TRUE(Teleporter::getInstance()->IsInitialized());

    // A build against the installed renderer returns 1 and reports these four statuses in this
    // order.
    EXPECT_EQ(run("VexoBuildModel"), 1);
    EXPECT_EQ(
        takeEvents(),
        (Events{{"status", "SYNC_START"}, {"status", "VEXO_READY"}, {"status", "SYNC_END"}, {"status", "LIVE_ON"}}));
    EXPECT_EQ(run("VexoSendScenes"), 1);
    EXPECT_EQ(run("VexoSendLights"), 1);
    EXPECT_EQ(run("VexoSendCameraTracker"), 1);
    // Only the scene send and the camera tracker raise events; the lights send adds none to the
    // list.
    EXPECT_EQ(takeEvents(), (Events{{"SendScene", "1"}, {"CameraAnimations", "1"}}));

    // The renderer got the model with its two triangles and the three entity messages.
    const auto logged = [&](const std::string& text) { return rendererLog().find(text) != std::string::npos; };
    // The renderer runs as its own process, so the test polls its log up to 500 times at 10 ms,
    // about five seconds, until the camera animations line, the last message sent, shows.
    for (int i = 0; i < 500 && !logged("camera-animations "); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Each check prints the whole log when it fails, so a missing line can be seen against what
    // did arrive.
    EXPECT_TRUE(logged("sync-connect ")) << rendererLog();
    EXPECT_TRUE(logged("triangles=2")) << rendererLog();
    EXPECT_TRUE(logged("scenes {")) << rendererLog();
    EXPECT_TRUE(logged("lights {")) << rendererLog();
    EXPECT_TRUE(logged("camera-animations ")) << rendererLog();
    EXPECT_TRUE(logged("link ")) << rendererLog();
}
