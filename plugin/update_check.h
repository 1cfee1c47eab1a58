// The update check: at start-up the plug-in asks the maker's update service whether a newer plug-in exists and
// keeps the answer for the update notice, the settings dialog and the download button.
#pragma once

#include "http_client.h"

#include <QString>

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace maxlinker {

// The answer of the update check. Written only by the check's worker before the start-up takes its result; read
// on the main thread afterwards.
struct UpdateInfo {
    std::string address;
    std::string latestVersion;
    std::atomic<bool> hasUpdate{false};
    std::string updateLogUrl;

    // The one record, created empty on the first call and kept with the plug-in's state.
    static UpdateInfo* Instance();
};

// Bounds of the update request, the name lookup included, so that start-up never waits longer than the total
// time-out whatever the resolver does.
struct UpdateRequestLimits {
    long connectTimeoutMs = 3000;
    long totalTimeoutMs = 5000;
};
UpdateRequestLimits& GetUpdateRequestLimits();

// Asks the update service and stores the answer in `info`; returns true after the answer has been handled.
bool CheckPluginUpdate(UpdateInfo* info);
// Builds a JSON object from (value, name) pairs, posts it to `url` and runs `callback` on the answer; returns when
// the callback has run (on the worker) or the request failed.
void PostJsonRequest(const std::string& url, const std::function<void(const HttpResponse&)>& callback,
                     const std::vector<std::pair<std::string, std::string>>& pairs);
// Reads the service's answer. The flag is set only after every string has been checked and stored; a failed
// request (no answer, a status outside 200-299, an answer over the size limit), an answer of any other shape, or
// a "code" that cannot be truncated to an integer in range changes nothing.
void ParseUpdateResponse(UpdateInfo* info, const HttpResponse& response);

// Whether the text is an absolute http or https address with a host: the only addresses the plug-in opens.
bool IsOpenableDownloadAddress(const std::string& address);
// Reports the download event and opens the address with the desktop's URL opener when it may be opened.
bool OpenUpdateDownload(UpdateInfo* info, std::string address);
// The settings dialog's update button: opens the download address when an update is known.
void OnUpdatePlugin();

// The desktop's URL opener; tests put a recorder in its place.
using UrlOpener = std::function<bool(const QString& url)>;
void SetUrlOpener(UrlOpener opener);

} // namespace maxlinker
