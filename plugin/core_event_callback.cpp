#include "core_event_callback.h"

#include "core_message_box.h"
#include "host_support.h"
#include "loading_window_launcher.h"
#include "string_table.h"
#include "sync_state.h"
#include "tandem_control.h"

#include "windows_api.h"

#include <QAction>
#include <QCoreApplication>
#include <QMetaObject>

#include <nlohmann/json.hpp>

#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <unordered_map>

namespace maxlinker {

namespace {

// Runs main-thread work: directly on the main thread, else posted to it without waiting (the main thread may be
// waiting for the core inside the host export). Exceptions stop here and are shown in the core's box.
//
// Posted toolbar steps arrive after the command that caused them has returned, possibly after Tandem was stopped
// meanwhile: a `tandemOnly` step is dropped then, so a stale lock never leaves the stopped toolbar disabled.
void onMainThreadDo(std::function<void()> work, bool tandemOnly = false) {
    const bool posted = !OnHostMainThread();
    auto guarded = [work = std::move(work), tandemOnly, posted] {
        GuardHostBoundary(L"OnCoreEvent", FailureReport::Box, [&] {
            if (posted && tandemOnly && !SyncState::Instance()->tandemActive)
                return;
            work();
        });
    };
    if (OnHostMainThread()) {
        guarded();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        LogFailure(L"OnCoreEvent", "no application to run the event's work on");
        return;
    }
    QMetaObject::invokeMethod(app, guarded, Qt::QueuedConnection);
}

void setEnabledAndChecked(TandemAction row, bool enabled, bool checked) {
    ForEachTandemAction(row, [enabled, checked](QAction* a) {
        a->setEnabled(enabled);
        a->setChecked(checked);
    });
}

// The core's failure words and the box each one shows.
struct FailureWord {
    const char* word;
    TextId text;
};

const FailureWord kFailureWords[] = {
    {"USER_CANCEL", TextId::UserCancel}, {"Connect_error", TextId::ConnectError}, {"RENDERING", TextId::Rendering},
    {"NOT_OPEN", TextId::NotOpen},       {"MODEL_INVALID", TextId::ModelInvalid}, {"WAIT", TextId::OperationTimeout},
};

// Joins the worker however the scope is left: a joinable thread must never be destroyed.
struct JoinGuard {
    std::thread& thread;
    ~JoinGuard() {
        if (thread.joinable())
            thread.join();
    }
};

// The "GA" event's JSON: an object with a string "event" and an object "params" of strings. False for anything else.
bool parseAnalyticsEvent(const std::string& value, std::string& event,
                         std::unordered_map<std::string, std::string>& params) {
    const nlohmann::json json = nlohmann::json::parse(value, nullptr, false);
    if (!json.is_object())
        return false;
    const auto eventIt = json.find("event");
    const auto paramsIt = json.find("params");
    if (eventIt == json.end() || !eventIt->is_string() || paramsIt == json.end() || !paramsIt->is_object())
        return false;
    for (const auto& [name, parameter] : paramsIt->items()) {
        if (!parameter.is_string())
            return false;
        params[name] = parameter.get<std::string>();
    }
    event = eventIt->get<std::string>();
    return true;
}

void handleEvent(const std::string& key, const std::string& value) {
    if (value == "SYNC_START") {
        std::thread worker(WaitPaneWorker);
        JoinGuard guard{worker};
        onMainThreadDo(
            [] {
                setEnabledAndChecked(TandemAction::Connect, false, false);
                setEnabledAndChecked(TandemAction::Tandem, false, false);
            },
            true);
        return;
    }
    if (value == "SYNC_END") {
        onMainThreadDo(
            [] {
                for (TandemAction row : {TandemAction::Connect, TandemAction::Tandem})
                    ForEachTandemAction(row, [](QAction* a) { a->setEnabled(true); });
            },
            true);
        return;
    }
    if (value == "VEXO_READY")
        ControlLoadingWindow(1);
    if (value == "LIVE_ON") {
        onMainThreadDo(
            [] {
                for (TandemAction row : {TandemAction::Connect, TandemAction::Tandem})
                    ForEachTandemAction(row, [](QAction* a) { a->setChecked(true); });
            },
            true);
        return;
    }
    if (value == "LIVE_OFF") {
        onMainThreadDo([] { ForEachTandemAction(TandemAction::Tandem, [](QAction* a) { a->setChecked(false); }); },
                       true);
        ReportEvent("P_3dmaxtandem_start", {{"tandem_pause", ""}});
        return;
    }
    for (const FailureWord& failure : kFailureWords) {
        if (value != failure.word)
            continue;
        // A failure stops a running Tandem; it never starts one.
        onMainThreadDo([] { StopTandemIfActive(); });
        ControlLoadingWindow(1);
        const wchar_t* text = Text(failure.text);
        onMainThreadDo([text] { ShowCoreMessageBox(text, Text(TextId::CoreCaption), MB_OK); });
        break;
    }
    if (value == "NOT_SAVED")
        onMainThreadDo([] { ForEachTandemAction(TandemAction::Connect, [](QAction* a) { a->setChecked(false); }); },
                       true);
    if (key == "SendScene") {
        ReportEvent("P_3dmaxtandem_send_scenes", {{"amount", value}});
    }
    if (key == "CameraAnimations") {
        ReportEvent("P_3dmaxtandem_send_camera_track", {{"amount", value}});
    }
    if (key == "GA") {
        std::string event;
        std::unordered_map<std::string, std::string> params;
        if (parseAnalyticsEvent(value, event, params)) {
            ReportEvent(event, params);
        } else {
            LogFailure(L"OnCoreEvent", "a GA event that is no analytics event: " + value);
        }
    }
}

} // namespace

void OnCoreEvent(std::string key, std::string value) {
    GuardHostBoundary(L"OnCoreEvent", FailureReport::Log, [&] { handleEvent(key, value); });
}

} // namespace maxlinker
