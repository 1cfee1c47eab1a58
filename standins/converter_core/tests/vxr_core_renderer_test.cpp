// The converter core against the stand-in renderer, started through a fake installation as the connector starts
// the real one: links, model builds and sends as separate processes over loopback and shared memory.
#include "vxr_core.h"

#include "host.h"
#include "published_state.h"
#include "scene.h"
#include "scene_export.h"

#include "platform/process.h"
#include "platform/shared_memory.h"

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

std::mutex eventsMutex;
std::vector<std::pair<std::string, std::string>> events;

void recordEvent(std::string key, std::string value) {
    std::lock_guard<std::mutex> lock(eventsMutex);
    events.emplace_back(std::move(key), std::move(value));
}

std::vector<std::pair<std::string, std::string>> takeEvents() {
    std::lock_guard<std::mutex> lock(eventsMutex);
    auto taken = std::move(events);
    events.clear();
    return taken;
}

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

void removeMappingNames() {
    for (const char* name :
         {vexo::standin::statusMappingName, vexo::standin::portMappingName, vexo::standin::sceneMappingName})
        vexo::platform::SharedMemory::unlink(name);
}

class CoreWithRenderer : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(VEXO_TEST_SCRATCH);
        std::string pattern = std::string(VEXO_TEST_SCRATCH) + "/vxr-core-renderer-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        removeMappingNames();
        takeEvents();
        RegisterCallBack(recordEvent);
    }

    void TearDown() override {
        Teleporter::getInstance()->Finalize();
        RegisterCallBack(nullptr);
        // The launched renderer is not our child: it is stopped through the pid file it leaves.
        std::ifstream pidFile(installDir + "/renderer.pid");
        pid_t pid = 0;
        if (!installDir.empty() && pidFile >> pid && pid > 0) {
            ::kill(pid, SIGTERM);
            for (int i = 0; i < 1000 && vexo::platform::isProcessAlive(pid); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::kill(pid, SIGKILL);
        }
        removeMappingNames();
        std::filesystem::remove_all(root);
    }

    void install() {
        installDir = root + "/renderer";
        const pid_t pid = vexo::platform::startProcess(VEXO_INSTALLER, {"--prefix", installDir}, "", false);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(vexo::platform::waitProcess(pid, 20000), std::optional<int>(0));
    }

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

    std::string rendererLog() const {
        std::ifstream in(installDir + "/renderer.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string root;
    std::string installDir;
    TestScene scene;
};

using Events = std::vector<std::pair<std::string, std::string>>;

} // namespace

TEST_F(CoreWithRenderer, InitialiseFailsWithoutAnInstalledRenderer) {
    EXPECT_FALSE(Teleporter::getInstance()->Initialize(true));
    EXPECT_FALSE(Teleporter::getInstance()->IsInitialized());
}

TEST_F(CoreWithRenderer, CommandsWithoutARendererReportTheFailure) {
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

    EXPECT_EQ(run("VexoBuildModel"), 1);
    EXPECT_EQ(
        takeEvents(),
        (Events{{"status", "SYNC_START"}, {"status", "VEXO_READY"}, {"status", "SYNC_END"}, {"status", "LIVE_ON"}}));
    EXPECT_EQ(run("VexoSendScenes"), 1);
    EXPECT_EQ(run("VexoSendLights"), 1);
    EXPECT_EQ(run("VexoSendCameraTracker"), 1);
    EXPECT_EQ(takeEvents(), (Events{{"SendScene", "1"}, {"CameraAnimations", "1"}}));

    // The renderer got the model with its two triangles and the three entity messages.
    const auto logged = [&](const std::string& text) { return rendererLog().find(text) != std::string::npos; };
    for (int i = 0; i < 500 && !logged("camera-animations "); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(logged("sync-connect ")) << rendererLog();
    EXPECT_TRUE(logged("triangles=2")) << rendererLog();
    EXPECT_TRUE(logged("scenes {")) << rendererLog();
    EXPECT_TRUE(logged("lights {")) << rendererLog();
    EXPECT_TRUE(logged("camera-animations ")) << rendererLog();
    EXPECT_TRUE(logged("link ")) << rendererLog();
}
