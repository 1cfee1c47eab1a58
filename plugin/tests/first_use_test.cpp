// What happens when the plug-in's process-wide objects are first used: each test needs a process in which nothing
// of the plug-in ran before, and no application object exists. CTest runs every test in a process of its own.
#include "host_support.h"
#include "max_linker.h"
#include "plugin_entry.h"
#include "plugin_state.h"
#include "sync_state.h"

#include "host.h"
#include "notifications.h"

#include "test_support/scratch.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

using namespace maxlinker;

namespace fs = std::filesystem;

namespace {

// Every case gets a host whose root folder has a non-ASCII name, a separate plug-in config folder,
// and message boxes that are answered automatically. Each log line the host writes is parsed into
// JSON and kept in `log`.
class FirstUse : public ::testing::Test {
protected:
    void SetUp() override {
        // As the library's load leaves it, also when another case ran before in this process.
        PluginState::Reset();
        // A host folder whose name is not ASCII.
        rootDir = scratch + "/Programme 3ds Max \xC3\x9C\xE7\x9B\xAE\xE5\xBD\x95";
        configDir = scratch + "/plugcfg";
        fs::create_directories(rootDir);
        fs::create_directories(configDir);
        maxhost::HostSettings& s = maxhost::settings();
        s.rootDir = maxhost::toWide(rootDir);
        s.plugCfgDir = maxhost::toWide(configDir);
        s.uiDir = maxhost::toWide(scratch + "/ui/");
        // Message boxes are answered automatically, so the error box shown by Start does not wait
        // for a person.
        maxhost::setAnswerMessageBoxes(true);
        // The sink and every reader of `log` take the same mutex.
        maxhost::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            log.push_back(nlohmann::json::parse(line));
        });
    }
    // The sink captures `this`, so it is detached before the fixture's members are destroyed.
    void TearDown() override { maxhost::setLogSink(nullptr); }

    // The records whose "event" equals `name`, in log order.
    std::vector<nlohmann::json> events(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<nlohmann::json> found;
        for (const auto& record : log)
            if (record.value("event", "") == name)
                found.push_back(record);
        return found;
    }

    // Members are initialised in declaration order, so `folder` exists before `scratch` reads its
    // path; swapping the two would read an unmade folder.
    vexo::test::ScratchFolder folder{"first-use"};
    const std::string scratch = folder.path();
    std::string rootDir, configDir;
    std::mutex mutex;
    std::vector<nlohmann::json> log;
};

} // namespace

TEST_F(FirstUse, StartErrorsEndInTheBoxAndStopMakesOneApplication) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    // The settings file cannot even be looked at: its status query fails.
    fs::create_symlink("MaxToSettings.toml", configDir + "/MaxToSettings.toml");
    // The class descriptor creates the plug-in as a GUP, which is cast down to maxLinker to reach
    // Start, Stop and DeleteThis.
    auto* plugin = static_cast<maxLinker*>(static_cast<GUP*>(LibClassDesc(0)->Create(FALSE)));
    ASSERT_NE(plugin, nullptr);
    // Start catches the failure and returns 0; the error is shown in one box that has no owner.
    EXPECT_EQ(plugin->Start(), 0u);
    const auto boxes = events("MessageBoxW");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["caption"], "VXR Core");
    EXPECT_EQ(boxes[0]["owner"], "none");
    // rfind with position 0 is a prefix test: the text must begin with the caption line, and the
    // exception's message follows it.
    EXPECT_EQ(boxes[0]["text"].get<std::string>().rfind("Exception catched in Start\n", 0), 0u);
    // The steps before the failure stand.
    EXPECT_EQ(maxhost::registeredNotifications(245), 1);

    // The first Stop creates the one application object when none exists yet.
    plugin->Stop();
    QCoreApplication* application = QCoreApplication::instance();
    ASSERT_NE(application, nullptr);
    // The argument is directory 20 as UTF-8, whole.
    EXPECT_EQ(QCoreApplication::arguments().value(0).toStdString(), rootDir);
    // A second Stop keeps the same application. By then the notification count is back to 0.
    plugin->Stop();
    EXPECT_EQ(QCoreApplication::instance(), application);
    EXPECT_EQ(maxhost::registeredNotifications(245), 0);
    // Frees the plug-in made by Create.
    plugin->DeleteThis();
}

TEST_F(FirstUse, SyncStateStartsFromTheFilesOrOff) {
    const std::string scene = scratch + "/c.max";
    maxhost::settings().scenePath = maxhost::toWide(scene);
    maxhost::settings().sceneName = L"c.max";
    // Written in binary mode so the CRLF line ends reach the file exactly. Its first line clears
    // coordinateXY and its second line sets syncLightStructure.
    std::ofstream(scratch + "/c_VexoConfig_2.6.txt", std::ios::binary) << "0\r\n1\r\n";
    SyncState* state = SyncState::Instance();
    // With no settings file, the other state starts off and imageSize starts at 0.
    EXPECT_FALSE(state->autoSave);
    EXPECT_FALSE(state->showSolution);
    EXPECT_EQ(state->imageSize, 0);
    EXPECT_FALSE(state->coordinateXY);
    EXPECT_TRUE(state->syncLightStructure);
    EXPECT_FALSE(state->tandemActive);
    EXPECT_FALSE(state->viewSwitchOn);
    EXPECT_FALSE(state->vxpSelectedOnly);
    EXPECT_FALSE(state->skpSelectedOnly);
}

TEST_F(FirstUse, TheFirstReportInitialisesTheAnalyticsOnce) {
    // Only the first report initialises the analytics; the second report must not do so again.
    ReportEvent("P_first", {{"a", "1"}});
    ReportEvent("P_second", {});
    std::vector<std::string> calls;
    {
        // The log is read under the sink's lock. Only events starting with "sidekit." are kept,
        // each with its name appended when it has one.
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& record : log) {
            const std::string event = record.value("event", "");
            if (event.rfind("sidekit.", 0) == 0)
                calls.push_back(event + (record.contains("name") ? " " + record["name"].get<std::string>() : ""));
        }
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"sidekit.InitGAWithoutClientID", "sidekit.ReportGA P_first",
                                               "sidekit.ReportGA P_second"}));
    const auto init = events("sidekit.InitGAWithoutClientID");
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0]["mode"], 1);
    EXPECT_EQ(init[0]["product"], "3dmax");
    for (const auto& report : events("sidekit.ReportGA"))
        EXPECT_TRUE(report["initialised"].get<bool>());
}
