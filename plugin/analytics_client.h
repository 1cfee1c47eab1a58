// The plug-in's own usage analytics: Measurement Protocol event hits posted to the collection endpoint.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace maxlinker {

class CertificateStore;
class HttpClient;

// One process-wide client, held by the plug-in's state. Its fields are written once while it is built and only read
// afterwards. Hits wait in a bounded queue that one worker of the plug-in sends, so no caller ever waits on the
// network; the worker is stopped when the state is destroyed, and that waits at most kShutdownWait.
class AnalyticsClient {
public:
    // The client, built on the first call (from any thread); building it queues the two first-use hits (host and
    // plug-in version).
    static AnalyticsClient& Instance();
    ~AnalyticsClient();
    AnalyticsClient(const AnalyticsClient&) = delete;
    AnalyticsClient& operator=(const AnalyticsClient&) = delete;

    // Queues one event hit and returns at once; when the queue is full the oldest hit is dropped. A hit that
    // cannot be sent within its bounds is dropped, never tried again. A worker that cannot be started raises
    // std::system_error.
    void SendEvent(const std::string& category, const std::string& action);
    // Sends one hit on the worker: a POST to "/collect" within the client's bounds, its result dropped.
    static void PostHit(const AnalyticsClient& client, std::string body);

    // Stops the worker: the hits queued by then get what is left of kShutdownWait, the rest is dropped, and the
    // worker has ended when this returns. A later SendEvent starts a new worker.
    void Shutdown();
    // Hits queued or being sent.
    size_t PendingHits() const;

    static constexpr size_t kQueueCapacity = 64;
    static constexpr std::chrono::milliseconds kShutdownWait{1000};

    std::string trackingId;
    std::string clientId;
    std::string collectHost; // scheme, host and port of the collection endpoint
    // Bound of each hit until its connection stands (name lookup, TCP and TLS), and of the whole hit.
    int32_t connectTimeoutUs = 3000000;
    int32_t totalTimeoutMs = 5000;
    std::string caFile; // certificate authorities for the endpoint; empty for the system's store
    std::shared_ptr<CertificateStore> certificates; // the authorities as read, shared with the update check

private:
    AnalyticsClient();
    void runWorker();
    // Whether a shutdown's time is up, so the hit being sent is given up.
    bool shutdownDue() const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    bool sending_ = false;
    bool stopping_ = false;
    std::thread worker_;
    // The steady-clock time by which a shutdown gives up the hits, or the largest value while none is asked.
    std::atomic<std::chrono::steady_clock::rep> shutdownDeadline_;
    // The worker's HTTP client; only the worker touches it, while it runs.
    mutable std::unique_ptr<HttpClient> http_;
};

// Form encoding of one value: letters, digits and "-._~" stay, a space becomes "+", every other byte "%XX".
std::string FormEncode(const std::string& value);
// "v=1&tid=...&cid=...&t=event&ec=...&ea=..." with every inserted value form-encoded.
std::string AnalyticsHitBody(const std::string& trackingId, const std::string& clientId, const std::string& category,
                             const std::string& action);

} // namespace maxlinker
