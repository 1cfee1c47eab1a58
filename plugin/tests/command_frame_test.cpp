// The frame of the plug-in's commands: analytics order, timers, the update notice and the error box.
#include "command_frame.h"
#include "command_handlers.h"
#include "command_test_support.h"
#include "event_sequence.h"
#include "local_http_server.h"
#include "plugin_test_support.h"
#include "update_check.h"
#include "web_services.h"

#include "host.h"
#include "update_checker.h"
#include "vexo_plugin.h"

#include <QAction>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace maxlinker;
using namespace plugin_test;

namespace {

// The only event kinds the summaries keep, so unrelated host calls do not disturb the comparisons.
const std::vector<std::string> kFrameEvents = {"sidekit.StartTimer", "sidekit.GetTimerAtNum", "sidekit.ReportGA",
                                               "MessageBoxW"};

// The body of a hit as the collection endpoint receives it.
std::string hit(const std::string& category, const std::string& action) {
    // A hit body is the collection form: fixed fields, the client id from VexoGetCid, then
    // category and action.
    return "v=1&tid=UA-304952716-3&cid=" +
           [] {
               // A zeroed 33-byte buffer holds up to 32 characters plus the terminator.
               char buffer[33] = {};
               VexoGetCid(buffer, sizeof buffer);
               return std::string(buffer);
           }() +
           "&t=event&ec=" + category + "&ea=" + action;
}

// Each test starts with no configuration files and an empty scene, and it points the collection
// base at a local server so that hits can be read back.
class CommandFrame : public ::testing::Test {
protected:
    void SetUp() override {
        removeConfigFiles();
        openScene("");
        GetWebServices().collectBase = collect.base();
    }
    void TearDown() override { removeConfigFiles(); }

    // The bodies of the hits that reached the endpoint, once `count` have (the worker sends them in order).
    std::vector<std::string> hitBodies(size_t count) {
        std::vector<std::string> bodies;
        // Blocks until `count` requests have arrived, then keeps their bodies in arrival order.
        for (const auto& request : collect.waitForRequests(count))
            bodies.push_back(request.body);
        return bodies;
    }

    LocalHttpServer collect;
};

} // namespace

TEST_F(CommandFrame, SyncSendsItsHitsThenTimesTheBodyAndReportsTheElapsedValue) {
    EventSequence log;
    VexoSyncNow();
    // Sync uses timer number 2, and its report is the last of the three frame events.
    const std::vector<std::string> expected = {"sidekit.StartTimer 2", "sidekit.GetTimerAtNum 2",
                                               "sidekit.ReportGA P_3dmaxtandem_sync"};
    EXPECT_EQ(log.summary(kFrameEvents), expected);
    // The first two hits are the client's first-use hits, sent before the sync hit.
    const std::vector<std::string> hits = {hit("DCC_Version", "2024-26.0.0.940"),
                                           hit("Converter_Version", "1.0.1.0070"), hit("sync", "sync")};
    EXPECT_EQ(hitBodies(3), hits);
    const auto timer = log.only({"sidekit.GetTimerAtNum"});
    const auto report = log.only({"sidekit.ReportGA"});
    ASSERT_EQ(timer.size(), 1u);
    ASSERT_EQ(report.size(), 1u);
    // The elapsed milliseconds the timer returned are reported as the string value of sync_time.
    EXPECT_EQ(report[0]["params"], nlohmann::json({{"sync_time", std::to_string(timer[0]["elapsed_ms"].get<long>())}}));
}

TEST_F(CommandFrame, EachHandlerHasItsOwnHitAndEvents) {
    const struct {
        void (*handler)();
        std::vector<std::string> hits;
        std::vector<std::string> events;
    } cases[] = {
        {VexoStop, {hit("sync", "stop")}, {"sidekit.ReportGA P_3dmaxtandem_stop"}},
        {VexoViewSwitch, {hit("sync", "view+switch")}, {}},
        {VexoSendScenes, {}, {}},
        {VexoSendCameraTracker, {}, {}},
        {VexoSendLights, {hit("sync", "send+lights")}, {"sidekit.ReportGA P_3dmaxtandem_send_lights"}},
        {VexoExportVXP, {hit("export", "export+vxp")}, {"sidekit.ReportGA P_3dmaxtandem_export_vxp"}},
        {VexoExportSKP, {hit("export", "export+skp")}, {"sidekit.ReportGA P_3dmaxtandem_export_skp"}},
        {VexoSetting, {hit("other", "settings")}, {}},
    };
    // The client's two first-use hits go out before the table's.
    std::vector<std::string> hits = {hit("DCC_Version", "2024-26.0.0.940"), hit("Converter_Version", "1.0.1.0070"),
                                     hit("test", "warm+up")};
    // Forces the first-use hits out before the table runs, so each case's hits follow a known
    // prefix.
    SendOwnEvent("test", "warm up");
    for (const auto& c : cases) {
        EventSequence log;
        c.handler();
        EXPECT_EQ(log.summary(kFrameEvents), c.events);
        for (const auto& report : log.only({"sidekit.ReportGA"}))
            EXPECT_EQ(report["params"], nlohmann::json::object());
        hits.insert(hits.end(), c.hits.begin(), c.hits.end());
        // A handler's hit (or the lack of one) shows before the next handler runs.
        SendOwnEvent("test", "next");
        // The marker hit separates cases, so a missing hit shows up as two adjacent markers.
        hits.push_back(hit("test", "next"));
    }
    EXPECT_EQ(hitBodies(hits.size()), hits);
}

TEST_F(CommandFrame, AThrowingBodyEndsInTheErrorBoxAndSkipsTheRest) {
    EventSequence log;
    bool after = false;
    RunCommandFrame(L"VexoSetting", [&] {
        // The exception passes through RunWithUpdateNotice, and the frame catches it before
        // `after` is set.
        RunWithUpdateNotice([] { throw std::runtime_error("broken settings"); });
        after = true;
    });
    EXPECT_FALSE(after);
    const auto boxes = log.only({"MessageBoxW"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"], "Exception catched in VexoSetting\nbroken settings");
    EXPECT_EQ(boxes[0]["caption"], "VXR Core");
    // 16 is the Win32 MB_ICONERROR flag.
    EXPECT_EQ(boxes[0]["type"], 16);
}

TEST_F(CommandFrame, AnUnreadableSettingsFileEndsTheSettingsCommandInTheBox) {
    const std::string unreadable = unreadableFile();
    if (unreadable.empty())
        GTEST_SKIP() << "no unreadable file on this system";
    // A symlink to an unreadable file takes the settings file's place, so opening it fails while
    // the file still exists.
    std::filesystem::create_symlink(unreadable, configFolder() + "/MaxToSettings.toml");
    EventSequence log;
    VexoSetting();
    const auto boxes = log.only({"MessageBoxW"});
    ASSERT_EQ(boxes.size(), 1u);
    // rfind at position 0 returning 0 tests that the text begins with this prefix; the path after
    // it varies.
    EXPECT_EQ(boxes[0]["text"].get<std::string>().rfind("Exception catched in VexoSetting\nCan not open file: ", 0),
              0u);
}

TEST_F(CommandFrame, TheUpdateNoticeShowsOnceAtTheFirstCommandAfterAnUpdateIsKnown) {
    const std::string assets = useScratchIconFolder();
    QAction* settings = settingsToolbarAction();
    ASSERT_NE(settings, nullptr);
    settings->setIcon(QIcon());
    std::vector<std::pair<QString, QString>> emitted;
    // The relay lives on after this test: the connection ends with the test's receiver.
    QObject receiver;
    QObject::connect(UpdateChecker::Instance(), &UpdateChecker::SendUpdateInfo, &receiver,
                     [&](QString link, QString version) { emitted.emplace_back(link, version); });

    // Without an update the body runs alone and the notice stays unshown.
    int bodies = 0;
    // With no update known, the body runs, no signal is sent and the icon stays empty.
    RunWithUpdateNotice([&] { ++bodies; });
    EXPECT_FALSE(UpdateNoticeShown());
    EXPECT_TRUE(settings->icon().isNull());

    UpdateInfo* info = UpdateInfo::Instance();
    info->address = "https://vexo.example/dl";
    info->latestVersion = "1.2.0";
    info->hasUpdate.store(true);
    EventSequence log;
    RunWithUpdateNotice([&] { ++bodies; });
    RunWithUpdateNotice([&] { ++bodies; });
    // Three bodies ran in total; the two with an update known sent one signal and one report
    // between them, so the notice is once only.
    EXPECT_EQ(bodies, 3);
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0].first, "https://vexo.example/dl");
    EXPECT_EQ(emitted[0].second, "1.2.0");
    const auto reports = log.only({"sidekit.ReportGA"});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["name"], "P_3dmaxtandem_update_show");
    EXPECT_EQ(reports[0]["params"], nlohmann::json({{"current_version", "1.0.1.0070"}, {"latest_version", "1.2.0"}}));
    EXPECT_FALSE(settings->icon().isNull());
    // The badge image used for the icon is present in the scratch folder.
    EXPECT_TRUE(std::filesystem::exists(assets + "ic_setting_update.png"));
}

TEST_F(CommandFrame, AMissingBadgeLeavesTheIconButTheNoticeAndBodyStillRun) {
    const std::string assets = useScratchIconFolder();
    std::filesystem::remove(assets + "ic_setting_update.png");
    QAction* settings = settingsToolbarAction();
    ASSERT_NE(settings, nullptr);
    settings->setIcon(QIcon());
    UpdateInfo::Instance()->hasUpdate.store(true);
    bool ran = false;
    RunWithUpdateNotice([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(UpdateNoticeShown());
    // Without the badge file the icon stays empty, yet the notice counts as shown and the body
    // still runs.
    EXPECT_TRUE(settings->icon().isNull());
}

TEST_F(CommandFrame, StartTimesTheToggleAndReportsTheStartAfterIt) {
    EventSequence log;
    VexoStart();
    const auto frame = log.summary({"sidekit.StartTimer", "sidekit.GetTimerAtNum"});
    // Start uses timer number 1, around the toggle.
    const std::vector<std::string> expected = {"sidekit.StartTimer 1", "sidekit.GetTimerAtNum 1"};
    EXPECT_EQ(frame, expected);
    // The start hit is the third, after the two first-use hits.
    EXPECT_EQ(hitBodies(3).back(), hit("sync", "start"));
    const auto reports = log.only({"sidekit.ReportGA"});
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back()["name"], "P_3dmaxtandem_start");
    EXPECT_EQ(reports.back()["params"], nlohmann::json({{"tandem_start", ""}}));
}
