// The link against the stand-in renderer: launched through a fake installation or already running, in each of the
// states that decide the link's result.
#include "renderer_fixture.h"

#include "vexo_plugin.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vexo::testing {
namespace {

using LinkTest = RendererFixture;

const char16_t* const kPluginFile = u"/hosts/3ds Max 2024/plugins/maxLinker.gup";

TEST_F(LinkTest, LaunchesTheInstalledRendererAndLinksIt) {
    const std::string folder = install("Vexo Render");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(StartLinkVexoRender(kPluginFile), 0);
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("2.5.10\nStartVexoRender\n\n"), std::string::npos) << console;
    EXPECT_NE(console.find("Sync status\n1\n"), std::string::npos) << console;
    EXPECT_EQ(connectorState().installDir, wide(folder));

    // The plug-in path reached the launcher as one argument, blanks and all, and the renderer as the link request.
    ASSERT_TRUE(waitForLog("link "));
    EXPECT_EQ(logged("launched plugin="),
              std::vector<std::string>{"launched plugin=/hosts/3ds Max 2024/plugins/maxLinker.gup"});
    EXPECT_EQ(logged("link "), std::vector<std::string>{"link /hosts/3ds Max 2024/plugins/maxLinker.gup"});
    uint8_t flag = 0xFF;
    EXPECT_EQ(GetVexoRenderStatus(&flag), 4u);
    EXPECT_EQ(flag, 0);
    // Linked, the view window's size is still unknown: this system has no windows to look it up in.
    EXPECT_EQ(VexoRenderWindowSize(), 0u);

    // Linked already: answered from the status alone, without a connection.
    EXPECT_EQ(StartLinkVexoRender(kPluginFile), 0);
    EXPECT_EQ(logged("link ").size(), 1u);
}

TEST_F(LinkTest, RunningRendererDecidesTheResult) {
    struct Case {
        const char* name;
        std::vector<std::string> scenario;
        int32_t result;
        bool linkRequest; // whether the renderer got the link request
    };
    const std::vector<Case> cases = {
        {"ready", {}, 0, true},
        {"linked already", {"status 4"}, 0, false},
        {"refuses", {"status 2"}, 4, false},
        {"raises its flag with the link", {"link-flag 1"}, 6, true},
        {"flag high byte only", {"link-flag 256"}, 0, true},
        {"links a little later", {"link-delay 100"}, 0, true},
        {"offers no port", {"port 65535"}, 8, false},
        {"dead port", {"port dead"}, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startRenderer(c.scenario);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(StartLinkVexoRender(kPluginFile), c.result);
        const std::string console = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(logged("link ").size(), c.linkRequest ? 1u : 0u);
        if (std::string(c.name) == "dead port") {
            EXPECT_NE(console.find("Socket cannot connect!\n"), std::string::npos) << console;
        }
        stopRenderer();
        removeMappingNames();
        std::filesystem::remove(logPath);
    }
}

TEST_F(LinkTest, WaitsForTheStatusAndThePort) {
    // Status 0 for a while, then ready; the port appears only after the status.
    const std::string folder = install("inst", "2.5.10", {"status-delay 200", "port-delay 200"});
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(StartLinkVexoRender(kPluginFile), 0);
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Port share mem error!\n"), std::string::npos) << console;
    EXPECT_NE(console.find("Sync status\n0\n"), std::string::npos) << console;
}

TEST_F(LinkTest, RendererWithoutPortMappingIsNotReachable) {
    startRenderer({"port none"});
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(StartLinkVexoRender(kPluginFile), 7);
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Port share mem error!\n"), std::string::npos);
}

TEST_F(LinkTest, UpdaterRunningStopsTheLink) {
    const std::string folder = install("inst");
    startRenderer();
    startUpdater(folder);
    EXPECT_EQ(StartLinkVexoRender(kPluginFile), 5);
    EXPECT_TRUE(logged("link ").empty());
}

// With no renderer running, the installation decides whether one is launched and linked.
TEST_F(LinkTest, InstallationDecidesWhetherToLaunch) {
    struct Case {
        const char* name;
        const char* version; // nullptr: nothing is installed
        const char* registry;
        bool callersFolder; // the folder is given by SetVexoRenderPath
        bool launcherStarts;
        int32_t result;
    };
    const Case cases[] = {
        {"nothing installed", nullptr, "current-user", false, true, 1},
        {"the caller's folder, not registered", "2.6.0", "none", true, true, 0},
        {"registered but too old", "1.7.1", "current-user", false, true, 3},
        {"versions compare as numbers", "1.10.0", "current-user", false, true, 0},
        {"a launcher that cannot start", "2.5.10", "current-user", false, false, 7},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.version) {
            const std::string folder = install("inst" + std::to_string(++n), c.version, {}, c.registry);
            if (c.callersFolder) {
                ASSERT_TRUE(SetVexoRenderPath(wide(folder).c_str()));
            }
            if (!c.launcherStarts)
                std::filesystem::permissions(folder + "/vexo_launcher.exe", std::filesystem::perms::owner_read);
        }
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(StartLinkVexoRender(kPluginFile), c.result);
        const std::string console = ::testing::internal::GetCapturedStdout();
        if (!c.version) {
            EXPECT_EQ(console, "");
        }
        const bool linked = c.result == 0;
        if (c.launcherStarts) {
            EXPECT_EQ(console.find("StartVexoRender") != std::string::npos, linked) << console;
        }
        EXPECT_EQ(platform::SharedMemory::exists(standin::statusMappingName), linked);
        EXPECT_EQ(logged("link ").size(), linked ? 1u : 0u);
        stopAll();
        shortenLink();
    }
}

// Zombie children of this process, whatever their name.
int zombieChildren() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        const size_t close = line.rfind(')');
        std::istringstream rest(close == std::string::npos ? std::string() : line.substr(close + 1));
        char state = 0;
        long parent = 0;
        if (rest >> state >> parent && state == 'Z' && parent == ::getpid())
            ++count;
    }
    return count;
}

// The launcher ends as soon as it has started the renderer, and is reaped then, with nothing else asked of the
// connector.
TEST_F(LinkTest, TheLaunchLeavesNoZombie) {
    const std::string folder = install("inst");
    ASSERT_EQ(StartLinkVexoRender(kPluginFile), 0);
    EXPECT_TRUE(eventually([] { return zombieChildren() == 0; }, 3000)) << zombieChildren() << " zombies";
}

// A relative install folder is taken against the working folder of the moment it is set, and launched from there.
TEST_F(LinkTest, RelativeInstallFolderLinks) {
    const std::string folder = install("relative inst", "2.6.0", {}, "none");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(root);
    const bool set = SetVexoRenderPath(u"relative inst");
    std::filesystem::current_path("/");
    EXPECT_TRUE(set);
    EXPECT_EQ(connectorState().installDir, wide(root + "/relative inst"));
    EXPECT_EQ(StartLinkVexoRender(kPluginFile), 0);
    std::filesystem::current_path(previous);
    EXPECT_EQ(logged("link ").size(), 1u);
}

TEST_F(LinkTest, RendererThatNeverComesUpIsNotReachable) {
    // The launcher starts, but finds no renderer to start.
    const std::string folder = install("inst");
    std::filesystem::remove(folder + "/vexo_drift/Binaries/Win64/vexo_drift.exe");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(StartLinkVexoRender(kPluginFile), 7);
    const std::string console = ::testing::internal::GetCapturedStdout();
    // Launched once per run, each run ending after its bounded wait.
    size_t launches = 0;
    for (size_t at = console.find("StartVexoRender"); at != std::string::npos;
         at = console.find("StartVexoRender", at + 1))
        ++launches;
    EXPECT_EQ(launches, 2u);
}

// A renderer that never finishes a wait costs the link its deadline, not the host's life.
TEST_F(LinkTest, StuckRendererEndsAtTheDeadline) {
    struct Case {
        const char* name;
        std::vector<std::string> scenario;
        size_t linkRequests;
    };
    const std::vector<Case> cases = {
        {"never ready", {"status 3"}, 0},
        {"never linked", {"link-status 1"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A clock that moves on by each pause, so a minute passes in a moment.
        auto fake = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
        connectorState().linkTiming.now = [fake] { return *fake; };
        connectorState().linkTiming.sleep = [fake](std::chrono::milliseconds d) {
            *fake += d;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        };
        connectorState().linkTiming.pause = std::chrono::milliseconds(300);
        connectorState().linkTiming.retryDelay = std::chrono::milliseconds(3000);
        startRenderer(c.scenario);
        const auto started = *fake;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(StartLinkVexoRender(kPluginFile), 7);
        ::testing::internal::GetCapturedStdout();
        const auto spent = std::chrono::duration_cast<std::chrono::seconds>(*fake - started).count();
        EXPECT_GE(spent, 120); // two runs of 60 s and the retry's 3 s between them
        EXPECT_LE(spent, 124);
        EXPECT_TRUE(waitForLog("ready"));
        EXPECT_EQ(logged("link ").size(), c.linkRequests);
        stopRenderer();
        removeMappingNames();
        std::filesystem::remove(logPath);
    }
}

} // namespace
} // namespace vexo::testing
