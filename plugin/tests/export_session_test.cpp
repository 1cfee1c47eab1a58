/*
 * Tests how an export command runs as one session, held by GetExportSession() as a `begun` flag
 * and a pointer to its request. RunExportCommand begins the session through the core's begin step
 * and asks the host to export a file. The host then calls the registered exporter's DoExport,
 * which performs the begun request and returns the session to idle. While a session is begun, any
 * further begin is refused. Core events reach tests through the registered callback and the
 * g_onCoreEvent hook. FillSyncRequest builds sync requests from SyncState as refreshed from the
 * settings and scene files.
 */
#include "export_session.h"

#include "plugin_test_support.h"
#include "sync_state.h"
#include "vexo_export.h"

#include "config_file.h"
#include "core_interface.h"
#include "host.h"
#include "vxr_core_switches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

using namespace maxlinker;
using namespace plugin_test;

namespace {

// A per-test hook for core events. TearDown clears it, so a lambda holding a finished test's
// locals is never called.
std::function<void(const std::string&, const std::string&)> g_onCoreEvent;

// Registered with the core in SetUp. It does nothing while no hook is set.
void forwardCoreEvent(std::string key, std::string value) {
    if (g_onCoreEvent)
        g_onCoreEvent(key, value);
}

class ExportSessions : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerExporter(); }
    void SetUp() override {
        removeConfigFiles();
        RegisterCallBack(forwardCoreEvent);
        // The cancel switch is cleared before and after each test, so a test that sets it cannot
        // cancel a build in another test.
        vxr_core_switches::CancelNextBuild(false);
    }
    void TearDown() override {
        g_onCoreEvent = nullptr;
        RegisterCallBack(nullptr);
        vxr_core_switches::CancelNextBuild(false);
        removeConfigFiles();
    }

    // A zeroed request with only the command name and output path set. outputPath always points at
    // the one static buffer, so every request in the suite writes to it.
    static ExportRequest request(const char* command) {
        ExportRequest r{};
        r.outputPath = path;
        r.commandName = command;
        return r;
    }

    // Static, so the pointer that request() stores stays valid after it returns.
    static char path[kSyncPathBufferSize];
};

char ExportSessions::path[kSyncPathBufferSize] = {};

} // namespace

TEST_F(ExportSessions, OneBeginPerCommandAndTheSessionEndsInDoExport) {
    LogRecorder log;
    ExportRequest first = request("VexoViewOn");
    // A completed command returns 1 and leaves the session idle: `begun` is false and the request
    // pointer is null.
    EXPECT_EQ(RunExportCommand(&first, kSyncPlaceholderFile), 1);
    EXPECT_FALSE(GetExportSession().begun);
    EXPECT_EQ(GetExportSession().request, nullptr);
    // The next command begins again.
    ExportRequest second = request("VexoViewOff");
    EXPECT_EQ(RunExportCommand(&second, kSyncPlaceholderFile), 1);
    const auto begins = log.events("vxr_core.InternalBeginExport");
    ASSERT_EQ(begins.size(), 2u);
    EXPECT_EQ(begins[0]["command"], "VexoViewOn");
    EXPECT_EQ(begins[1]["command"], "VexoViewOff");
    const auto exports = log.events("ExportToFile");
    ASSERT_EQ(exports.size(), 2u);
    // The host is asked for the placeholder file "_1.vxp" through the "_VEXO_CONVERTER" exporter.
    EXPECT_EQ(exports[0]["file"], "_1.vxp");
    EXPECT_EQ(exports[0]["exporter"], "_VEXO_CONVERTER");
}

TEST_F(ExportSessions, ABegunSessionTakesNoSecondRequest) {
    LogRecorder log;
    ExportRequest first = request("VexoViewOn");
    ExportRequest second = request("VexoViewOff");
    EXPECT_TRUE(BeginExportSession(&first));
    // A second begin is refused while the first session is begun. BeginExport still returns 1, but
    // the session keeps pointing at the first request and the core logs a single begin.
    EXPECT_FALSE(BeginExportSession(&second));
    EXPECT_EQ(BeginExport(&second), 1);
    EXPECT_EQ(GetExportSession().request, &first);
    EXPECT_EQ(log.count("vxr_core.InternalBeginExport"), 1u);
    // The host export performs the request begun first.
    EXPECT_EQ(RunExportCommand(&second, kSyncPlaceholderFile), 1);
    EXPECT_FALSE(GetExportSession().begun);
    EXPECT_EQ(log.events("vxr_core.InternalDoExport")[0]["command"], "VexoViewOn");
    // Idle again: the exported call begins with the core's answer.
    EXPECT_EQ(BeginExport(&second), 1);
    EXPECT_TRUE(GetExportSession().begun);
    // Nothing ends the session begun just above, so it is reset by hand to keep it from reaching
    // later tests.
    GetExportSession() = ExportSession{};
}

TEST_F(ExportSessions, DoExportWithoutASessionDoesNotRunTheCore) {
    LogRecorder log;
    // A stale request with the core, as a person's own export through the host's menu would find it.
    ExportRequest stale = request("ExpVxp");
    // Calling the core's begin directly gives the core a request while the session stays idle.
    InternalBeginExport(&stale);
    // With no begun session, neither the host's export nor a direct DoExport performs anything;
    // both return 0.
    EXPECT_EQ(GetCOREInterface()->ExportToFile(L"C:\\mine\\scene.VXP"), 0);
    EXPECT_EQ(log.count("vxr_core.InternalDoExport"), 0u);
    VexoExport exporter;
    EXPECT_EQ(exporter.DoExport(L"x.vxp", nullptr, nullptr), 0);
    EXPECT_EQ(log.count("vxr_core.InternalDoExport"), 0u);
    // Drops the stale request.
    InternalDoExport(L"", nullptr, nullptr, FALSE, 0);
}

TEST_F(ExportSessions, AnExportThatNeverReachesDoExportLeavesTheSessionIdle) {
    LogRecorder log;
    ExportRequest first = request("VexoViewOn");
    // No exporter takes this extension.
    EXPECT_EQ(RunExportCommand(&first, L"_1.none"), 0);
    EXPECT_FALSE(GetExportSession().begun);
    EXPECT_EQ(GetExportSession().request, nullptr);
    ExportRequest second = request("VexoViewOff");
    EXPECT_EQ(RunExportCommand(&second, kSyncPlaceholderFile), 1);
    EXPECT_EQ(log.count("vxr_core.InternalBeginExport"), 2u);
}

TEST_F(ExportSessions, ACommandNestedInAnExportRunsNoSecondRequest) {
    LogRecorder log;
    bool nestedSawBegun = false;
    int nestedResult = -1;
    // The hook fires on the core's "SYNC_START" event during the outer export. It runs a second
    // command while the outer session is still begun.
    g_onCoreEvent = [&](const std::string&, const std::string& value) {
        if (value != "SYNC_START")
            return;
        nestedSawBegun = GetExportSession().begun;
        ExportRequest nested = request("VexoViewOff");
        nestedResult = RunExportCommand(&nested, kSyncPlaceholderFile);
    };
    // Cancelling the build makes the outer command end with 2 rather than 1.
    vxr_core_switches::CancelNextBuild(true);
    ExportRequest outer = request("VexoBuildModel");
    EXPECT_EQ(RunExportCommand(&outer, kSyncPlaceholderFile), 2);
    EXPECT_TRUE(nestedSawBegun);
    // The nested command is refused with 0 and begins nothing; only the outer command's name
    // appears among the performed requests.
    EXPECT_EQ(nestedResult, 0);
    EXPECT_FALSE(GetExportSession().begun);
    EXPECT_EQ(log.count("vxr_core.InternalBeginExport"), 1u);
    const auto performed = log.events("vxr_core.InternalDoExport");
    ASSERT_EQ(performed.size(), 2u);
    EXPECT_EQ(performed[0]["command"], "VexoBuildModel");
    EXPECT_TRUE(performed[1]["command"].is_null());
}

TEST_F(ExportSessions, TheExporterTakesVxpFilesAndSupportsOnlyExportSelected) {
    VexoExport exporter;
    EXPECT_EQ(exporter.ExtCount(), 1);
    EXPECT_STREQ(exporter.Ext(0), L"VXP");
    EXPECT_STREQ(exporter.LongDesc(), L"Trimble SketchUp Scene File");
    EXPECT_STREQ(exporter.ShortDesc(), L"Export .vxp File");
    EXPECT_STREQ(exporter.OtherMessage1(), L"");
    EXPECT_EQ(exporter.Version(), 100u);
    // Extension indexes 0, 1 and 7 all give the same answer: only option value 1 is supported.
    for (const int ext : {0, 1, 7}) {
        EXPECT_TRUE(exporter.SupportsOptions(ext, 1));
        EXPECT_FALSE(exporter.SupportsOptions(ext, 0));
        EXPECT_FALSE(exporter.SupportsOptions(ext, 2));
    }
}

// Traced cases: with no files at all the request has image size 1, autoSave, showSolution and
// coordinateXY set to 1, and light sync 0. The first line of the scene file sets coordinateXY and
// the second sets light sync. image_size 2 is kept, while 7 and -3 both become 1. A settings file
// without auto_save gives autoSave 0.
TEST_F(ExportSessions, SyncRequestsComeFromTheRefreshedState) {
    const std::string scenes = newFolder("sync-request");
    openScene(scenes + "/a.max");
    const struct {
        const char* settings; // null: no settings file
        const char* sceneFlags;
        const char* command;
        int32_t imageSize;
        uint8_t autoSave, showSolution, coordinateXY, lightStructure;
    } cases[] = {
        {nullptr, nullptr, "VexoBuildModel", 1, 1, 1, 1, 0},
        {"image_size = 2\nauto_save = false\nshow_Solution = false", "0\r\n1\r\n", "VexoSendScenes", 2, 0, 0, 0, 1},
        {"image_size = 7", "1\r\n1\r\n", "VexoViewOn", 1, 0, 1, 1, 1},
        {"image_size = -3", "1\r\n0\r\n", "VexoViewOff", 1, 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        removeConfigFiles();
        // The flags file is named after scene a.max and sits beside it. It is removed in each case
        // so the previous case's flags never apply.
        std::filesystem::remove(scenes + "/a_VexoConfig_2.6.txt");
        if (c.settings)
            writeFile(configFolder() + "/MaxToSettings.toml", c.settings);
        if (c.sceneFlags)
            writeFile(scenes + "/a_VexoConfig_2.6.txt", c.sceneFlags);
        char buffer[kSyncPathBufferSize];
        // The buffer is filled with 'x' and the request with 0xAB, so the checks below prove that
        // every field and every buffer byte was written by FillSyncRequest.
        std::memset(buffer, 'x', sizeof buffer);
        ExportRequest r;
        std::memset(&r, 0xAB, sizeof r);
        FillSyncRequest(r, c.command, buffer);
        EXPECT_EQ(r.imageSize, c.imageSize) << c.command;
        EXPECT_EQ(r.autoSave, c.autoSave) << c.command;
        EXPECT_EQ(r.showSolution, c.showSolution) << c.command;
        EXPECT_EQ(r.coordinateXY, c.coordinateXY) << c.command;
        EXPECT_EQ(r.lightStructureSync, c.lightStructure) << c.command;
        EXPECT_STREQ(r.commandName, c.command);
        EXPECT_EQ(r.outputPath, buffer);
        // FillSyncRequest zeroes the whole output buffer.
        EXPECT_EQ(std::count(buffer, buffer + sizeof buffer, '\0'), static_cast<long>(sizeof buffer));
        EXPECT_EQ(r.exportKind, 0);
        // The seven export options are summed so a single check shows all of them are zero for
        // sync requests.
        EXPECT_EQ(r.originToCenter + r.includeHidden + r.selectedOnly + r.hideAllEdges + r.mergeCoplanar +
                      r.notCollapse + r.keepGroup,
                  0);
        // The state keeps the settings unclamped.
        if (c.settings && std::strstr(c.settings, "7")) {
            EXPECT_EQ(SyncState::Instance()->imageSize, 7);
        }
    }
    // Reopening an empty scene before deleting the folder keeps later tests from referring to the
    // removed scene.
    openScene("");
    std::filesystem::remove_all(scenes);
}
