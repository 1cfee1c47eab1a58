/*
 * Tests OnCoreEvent, which takes key/value events from the core on the main thread or a worker and
 * turns them into toolbar states, message boxes and analytics reports. Status words change the
 * TandemAction::Connect and TandemAction::Tandem states through steps that are dropped once
 * SyncState's tandemActive is cleared. Failure words show a language-dependent box on the main
 * thread. Data and GA events become reports, which LogRecorder captures. Each test first resets
 * both actions to kLive, clears the sync flags and removes config files.
 */
#include "core_event_callback.h"

#include "plugin_test_support.h"
#include "sync_state.h"
#include "tandem_test_support.h"

#include "host.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace maxlinker;
using namespace plugin_test;

namespace {

// Both actions start in this state, and it is also the expected state when an event must leave the
// toolbar alone.
const ActionState kLive{true, true, true};

class CoreEvents : public ::testing::Test {
protected:
    void SetUp() override {
        ensureToolbar();
        removeConfigFiles();
        // Cleared so posted toolbar steps are dropped unless a test turns this on.
        SyncState::Instance()->tandemActive = false;
        SyncState::Instance()->viewSwitchOn = false;
        setActionState(TandemAction::Connect, kLive);
        setActionState(TandemAction::Tandem, kLive);
    }
    // Restores the language that the failure-box test changes.
    void TearDown() override { maxhost::settings().languageId = 1033; }

    // Delivers the event from the main thread or from a worker thread of the core, then lets queued work run.
    static void deliver(const std::string& key, const std::string& value, bool fromWorker) {
        if (fromWorker) {
            // Joining only guarantees the event was raised; a change it posts may apply after this
            // returns, so callers wait for it.
            std::thread worker([&] { OnCoreEvent(key, value); });
            worker.join();
        } else {
            OnCoreEvent(key, value);
        }
    }
};

struct ToolbarCase {
    const char* value;
    ActionState before;
    ActionState connect;
    ActionState tandem;
};

TEST_F(CoreEvents, StatusWordsSetTheToolbarFromAnyThread) {
    const ActionState off{false, true, false};
    const ActionState enabledUnchecked{true, true, false};
    // SYNC_START turns both actions off, SYNC_END sets both to enabledUnchecked, LIVE_ON sets both
    // to kLive, LIVE_OFF changes only the Tandem action and NOT_SAVED only the Connect action.
    const ToolbarCase cases[] = {
        {"SYNC_START", kLive, off, off},
        {"SYNC_END", off, enabledUnchecked, enabledUnchecked},
        {"LIVE_ON", enabledUnchecked, kLive, kLive},
        {"LIVE_OFF", kLive, kLive, enabledUnchecked},
        {"NOT_SAVED", kLive, enabledUnchecked, kLive},
        // Case matters: these are no status words.
        {"sync_start", kLive, kLive, kLive},
        {"live_off", kLive, kLive, kLive},
    };
    // Posted toolbar steps apply while Tandem runs.
    SyncState::Instance()->tandemActive = true;
    for (const bool fromWorker : {false, true}) {
        for (const ToolbarCase& c : cases) {
            SCOPED_TRACE(std::string(c.value) + (fromWorker ? " from a worker" : " from the main thread"));
            // Each case starts from its own before state, so a word that must change something
            // shows a visible difference.
            setActionState(TandemAction::Connect, c.before);
            setActionState(TandemAction::Tandem, c.before);
            deliver("status", c.value, fromWorker);
            // Polled because the change may be applied after deliver returns.
            EXPECT_TRUE(waitUntil([&] {
                return actionState(TandemAction::Connect) == c.connect && actionState(TandemAction::Tandem) == c.tandem;
            }));
        }
    }
    SyncState::Instance()->tandemActive = false;
}

TEST_F(CoreEvents, PostedToolbarStepsAreDroppedOnceTandemStopped) {
    SyncState::Instance()->tandemActive = false;
    for (const char* value : {"SYNC_START", "LIVE_OFF", "NOT_SAVED"}) {
        deliver("status", value, true);
        // Waits out the timeout so any posted step has had its chance before the toolbar is
        // checked as unchanged.
        waitUntil([] { return false; }, 100);
        EXPECT_EQ(actionState(TandemAction::Connect), kLive) << value;
        EXPECT_EQ(actionState(TandemAction::Tandem), kLive) << value;
    }
}

TEST_F(CoreEvents, LiveOffReportsThePause) {
    LogRecorder log;
    // LIVE_OFF also sends exactly one start report with an empty tandem_pause parameter.
    OnCoreEvent("status", "LIVE_OFF");
    const auto reports = log.events("sidekit.ReportGA");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["name"], "P_3dmaxtandem_start");
    EXPECT_EQ(reports[0]["params"], nlohmann::json({{"tandem_pause", ""}}));
}

struct FailureCase {
    const char* word;
    const char* english;
    const char* chinese;
};

TEST_F(CoreEvents, FailureWordsShowTheirBoxOnTheMainThreadAndNeverStartTandem) {
    const FailureCase cases[] = {
        {"USER_CANCEL", "User cancel     \n", "用户取消     \n"},
        {"Connect_error", "Cannot connect to Vexo render, please retry     \n", "无法链接到Vexo渲染器，请重试     \n"},
        {"RENDERING", "Please retry after exit rendering mode or finish the rendering within Vexo Render     \n",
         "正在渲染中，请在渲染结束后重试     \n"},
        {"NOT_OPEN", "Please create or open a project with Vexo Render     \n",
         "请在Vexo渲染器中新建或打开一个项目     \n"},
        {"MODEL_INVALID", "The model association with the Vexo Render has been broken     \n",
         "模型与Vexo渲染器的关联已经断开     \n"},
        {"WAIT", "Operation timeout, please retry     \n", "操作超时，请重试     \n"},
    };
    // 2052 selects the Chinese text and 1033 the English one; each word is checked in both
    // languages from both threads.
    for (const int language : {1033, 2052}) {
        maxhost::settings().languageId = language;
        for (const bool fromWorker : {false, true}) {
            for (const FailureCase& c : cases) {
                SCOPED_TRACE(std::string(c.word) + (fromWorker ? " from a worker" : " from the main thread"));
                LogRecorder log;
                deliver("status", c.word, fromWorker);
                // From a worker the box may appear after deliver returns, hence the wait for
                // exactly one.
                ASSERT_TRUE(waitUntil([&] { return log.count("MessageBoxW") == 1; }));
                const auto box = log.events("MessageBoxW")[0];
                EXPECT_EQ(box["caption"], "VXR Core");
                EXPECT_EQ(box["text"], language == 2052 ? c.chinese : c.english);
                EXPECT_EQ(box["owner"], "main window");
                // The box runs on the main thread even when the word came from a worker.
                EXPECT_EQ(box["thread"], maxhost::threadId());
                // A failure word must neither call the core's initializer nor set tandemActive.
                EXPECT_EQ(log.count("vxr_core.Teleporter.Initialize"), 0u);
                EXPECT_FALSE(SyncState::Instance()->tandemActive);
            }
        }
    }
}

TEST_F(CoreEvents, DataEventsReportTheirAmounts) {
    LogRecorder log;
    // Data events pass their value on unchanged as the amount string, with no box and no toolbar
    // change.
    OnCoreEvent("SendScene", "3");
    OnCoreEvent("CameraAnimations", "12");
    const auto reports = log.events("sidekit.ReportGA");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0]["name"], "P_3dmaxtandem_send_scenes");
    EXPECT_EQ(reports[0]["params"], nlohmann::json({{"amount", "3"}}));
    EXPECT_EQ(reports[1]["name"], "P_3dmaxtandem_send_camera_track");
    EXPECT_EQ(reports[1]["params"], nlohmann::json({{"amount", "12"}}));
    EXPECT_EQ(log.count("MessageBoxW"), 0u);
    EXPECT_EQ(actionState(TandemAction::Connect), kLive);
}

TEST_F(CoreEvents, AnalyticsEventsAreForwardedWhenWellFormed) {
    LogRecorder log;
    OnCoreEvent("GA", R"({"event":"E","params":{"a":"1","b":"two"}})");
    OnCoreEvent("GA", R"({"event":"Empty","params":{}})");
    // A status word with a GA key also goes on to the analytics.
    OnCoreEvent("GA", "VEXO_READY");
    // Each entry breaks one rule: not JSON, not an object, event missing or not a string, params
    // missing or not an object, or a params value that is not a string. Each must be dropped
    // without throwing.
    const char* malformed[] = {
        "not json",
        "[1,2]",
        R"({"params":{}})",
        R"({"event":3,"params":{}})",
        R"({"event":"E"})",
        R"({"event":"E","params":[]})",
        R"({"event":"E","params":{"a":1}})",
    };
    for (const char* value : malformed)
        EXPECT_NO_THROW(OnCoreEvent("GA", value)) << value;
    const auto reports = log.events("sidekit.ReportGA");
    // Only the two well-formed objects produce reports.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0]["name"], "E");
    EXPECT_EQ(reports[0]["params"], nlohmann::json({{"a", "1"}, {"b", "two"}}));
    EXPECT_EQ(reports[1]["name"], "Empty");
    EXPECT_TRUE(reports[1]["params"].empty());
}

} // namespace
