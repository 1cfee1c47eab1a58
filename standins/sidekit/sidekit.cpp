// Records every event and timer of the utility library into the host log instead of sending it anywhere.
#include "sidekit.h"

#include "host.h"

#include <chrono>
#include <map>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// Every function below holds this mutex while it reads or changes the fields and while it writes
// its log record, so records from concurrent callers come out whole and one at a time.
struct SidekitState {
    std::mutex mutex;
    bool initialised = false;
    std::wstring product;
    std::map<uint64_t, Clock::time_point> timers;
};

// Never destroyed: DestroyGA runs while the process ends.
SidekitState& state() {
    static SidekitState* instance = new SidekitState;
    return *instance;
}

} // namespace

void InitGAWithoutClientID(int mode, const wchar_t* product) {
    SidekitState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.initialised = true;
    // A null product is stored as the empty string, so the log record always has a text value.
    s.product = product ? product : L"";
    maxhost::writeLog(
        {{"event", "sidekit.InitGAWithoutClientID"}, {"mode", mode}, {"product", maxhost::toUtf8(s.product)}});
}

// Changes no state; it only reads `initialised`, so an event reported before InitGAWithoutClientID
// or after DestroyGA is still logged, with `initialised` false. Always returns 0.
int ReportGA(std::string event, std::unordered_map<std::string, std::string> params, bool flag) {
    SidekitState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The log's objects keep their keys sorted.
    nlohmann::json sorted = nlohmann::json::object();
    for (const auto& [name, value] : params)
        sorted[name] = value;
    maxhost::writeLog({{"event", "sidekit.ReportGA"},
                       {"name", event},
                       {"params", sorted},
                       {"flag", flag},
                       {"initialised", s.initialised}});
    return 0;
}

void DestroyGA() {
    SidekitState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Only the flag is cleared: the product and any running timers stay, so timers started earlier
    // can still be read.
    s.initialised = false;
    maxhost::writeLog({{"event", "sidekit.DestroyGA"}});
}

void StartTimer(int number) {
    SidekitState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Starting a number again overwrites its start time. A negative number is cast to uint64_t, so
    // StartTimer(-1) stores key 18446744073709551615, and GetTimerAtNum must pass that value to
    // find it.
    s.timers[static_cast<uint64_t>(number)] = Clock::now();
    maxhost::writeLog({{"event", "sidekit.StartTimer"}, {"timer", number}});
}

int64_t GetTimerAtNum(uint64_t& number) {
    SidekitState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto found = s.timers.find(number);
    // -1 when the number was never started; otherwise whole milliseconds, truncated by
    // duration_cast, so 20.9 ms gives 20.
    const int64_t elapsed =
        found == s.timers.end()
            ? -1
            : std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - found->second).count();
    maxhost::writeLog({{"event", "sidekit.GetTimerAtNum"}, {"timer", number}, {"elapsed_ms", elapsed}});
    return elapsed;
}
