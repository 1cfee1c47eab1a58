// The plug-in's two wrappers of the utility library's analytics.
#pragma once

#include <string>
#include <unordered_map>

namespace maxlinker {

// Initialises the library's analytics once per process (later calls do nothing) and shuts it down at unload.
void InitSidekitAnalytics();
// Forwards one named event with its parameters; the library's result is ignored.
void ReportEvent(std::string event, std::unordered_map<std::string, std::string> params);

} // namespace maxlinker
