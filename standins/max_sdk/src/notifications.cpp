// The host's notification registry.
#include "notifications.h"

#include "host.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// A registration is identified by all three fields, so one proc with a different param or code is
// a separate registration.
struct Registration {
    NOTIFYPROC proc;
    void* param;
    int code;
    bool operator==(const Registration& other) const {
        return proc == other.proc && param == other.param && code == other.code;
    }
};

struct Registry {
    std::mutex mutex;
    std::vector<Registration> registrations;
};

// Never destroyed: a plug-in's static objects may still unregister while the process ends.
Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

// Takes the lock itself, and std::mutex is not recursive, so it must be called only while the lock
// is not held.
bool isRegistered(const Registration& registration) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return std::find(r.registrations.begin(), r.registrations.end(), registration) != r.registrations.end();
}

} // namespace

// Returns 1 when added, and 0 for a null proc or an exact duplicate.
int RegisterNotification(NOTIFYPROC proc, void* param, int code) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const Registration registration{proc, param, code};
    if (!proc || std::find(r.registrations.begin(), r.registrations.end(), registration) != r.registrations.end())
        return 0;
    r.registrations.push_back(registration);
    return 1;
}

// Removes the single matching entry and returns 0 when there is none.
int UnRegisterNotification(NOTIFYPROC proc, void* param, int code) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto found = std::find(r.registrations.begin(), r.registrations.end(), Registration{proc, param, code});
    if (found == r.registrations.end())
        return 0;
    r.registrations.erase(found);
    return 1;
}

void BroadcastNotification(int code, void* callParam) {
    // Matching registrations are copied under the lock so the handlers can be called after it is
    // released.
    std::vector<Registration> targets;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (const auto& registration : r.registrations)
            if (registration.code == code)
                targets.push_back(registration);
    }
    maxhost::writeLog({{"event", "BroadcastNotification"}, {"code", code}, {"handlers", targets.size()}});
    // Handlers run without the lock, so they may register and unregister.
    for (const auto& target : targets) {
        // A handler removed by an earlier handler in this broadcast is skipped; a handler added
        // during the broadcast is first called by the next one.
        if (!isRegistered(target))
            continue;
        // Each handler gets its own NotifyInfo pointing at the caller's callParam.
        NotifyInfo info{code, callParam};
        target.proc(target.param, &info);
    }
}

namespace maxhost {

// Counts only registrations for this code, under the lock.
int registeredNotifications(int code) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return static_cast<int>(std::count_if(r.registrations.begin(), r.registrations.end(),
                                          [code](const Registration& g) { return g.code == code; }));
}

} // namespace maxhost
