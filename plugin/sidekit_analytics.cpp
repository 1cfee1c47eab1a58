#include "sidekit_analytics.h"

#include "sidekit.h"

namespace maxlinker {

namespace {

// Made by the first InitSidekitAnalytics; its destruction at unload shuts the analytics down.
struct SidekitAnalytics {
    SidekitAnalytics() { InitGAWithoutClientID(1, L"3dmax"); }
    ~SidekitAnalytics() { DestroyGA(); }
};

} // namespace

void InitSidekitAnalytics() {
    static SidekitAnalytics analytics;
}

void ReportEvent(std::string event, std::unordered_map<std::string, std::string> params) {
    ReportGA(std::move(event), std::move(params), false);
}

} // namespace maxlinker
