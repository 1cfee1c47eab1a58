/*
 * Queues analytics event hits and sends them from one background thread, so callers never wait on
 * the network. SendEvent form-encodes a body, pushes it onto a bounded deque under mutex_ and
 * starts the worker on first use. runWorker waits on wake_, pops one body and posts it through
 * PostHit with the lock released. Shutdown sets stopping_ and a steady-clock deadline, lets the
 * worker drain until the queue is empty or the deadline passes, joins it, then resets the state.
 */
#include "analytics_client.h"

#include "http_client.h"
#include "max_linker.h"
#include "plugin_state.h"
#include "web_services.h"

#include "vexo_plugin.h"

#include <pthread.h>

namespace maxlinker {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The installation's client id through a zero-filled 33-byte buffer; an id that does not fit leaves it empty.
std::string readClientId() {
    char buffer[33] = {};
    VexoGetCid(buffer, sizeof buffer);
    // Forcing the last byte to NUL keeps the conversion to std::string inside the buffer, whatever
    // VexoGetCid wrote there.
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

} // namespace

std::string FormEncode(const std::string& value) {
    std::string encoded;
    encoded.reserve(value.size());
    for (const char c : value) {
        // Working on an unsigned byte keeps the nibbles in 0..15 for bytes above 0x7F, so the
        // UTF-8 lead byte 0xC3 becomes "%C3".
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            encoded += c;
        } else if (byte == ' ') {
            // So "view switch" is sent as "view+switch".
            encoded += '+';
        } else {
            encoded += '%';
            // High nibble first: '/' (0x2F) gives "%2F".
            encoded += kHexDigits[byte >> 4];
            encoded += kHexDigits[byte & 0x0F];
        }
    }
    return encoded;
}

std::string AnalyticsHitBody(const std::string& trackingId, const std::string& clientId, const std::string& category,
                             const std::string& action) {
    // For category "sync" and action "start" the tail reads "&t=event&ec=sync&ea=start".
    return "v=1&tid=" + FormEncode(trackingId) + "&cid=" + FormEncode(clientId) +
           "&t=event&ec=" + FormEncode(category) + "&ea=" + FormEncode(action);
}

AnalyticsClient::AnalyticsClient()
    : shutdownDeadline_(std::chrono::steady_clock::time_point::max().time_since_epoch().count()) {
    // libcurl and its TLS library are set up before this object counts as built, so that at exit they are torn
    // down only after its destructor has stopped the worker.
    HttpClient ready;
    const WebServices& services = GetWebServices();
    collectHost = services.collectBase;
    caFile = services.caFile;
    certificates = services.certificates;
    trackingId = services.trackingId;
    clientId = readClientId();
    // The body is built from trackingId and clientId, so both are set before these first hits are
    // queued.
    SendEvent("DCC_Version", HostVersionText());
    SendEvent("Converter_Version", kPluginVersion);
}

AnalyticsClient::~AnalyticsClient() {
    // The worker uses this object's queue, mutex and http_, so it must have ended before those
    // members are destroyed.
    Shutdown();
}

AnalyticsClient& AnalyticsClient::Instance() {
    PluginState& state = PluginState::Get();
    // Holding the lock makes threads that call for the first time at once build only one client.
    std::lock_guard<std::recursive_mutex> lock(state.creation);
    if (!state.analytics)
        state.analytics.reset(new AnalyticsClient);
    return *state.analytics;
}

void AnalyticsClient::SendEvent(const std::string& category, const std::string& action) {
    std::string body = AnalyticsHitBody(trackingId, clientId, category, action);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_)
            return;
        // With 64 hits waiting, the 65th pushes out the oldest.
        if (queue_.size() >= kQueueCapacity)
            queue_.pop_front();
        queue_.push_back(std::move(body));
        // After Shutdown has moved worker_ out it is no longer joinable, so the next hit starts a
        // new worker.
        if (!worker_.joinable())
            worker_ = std::thread(&AnalyticsClient::runWorker, this);
    }
    wake_.notify_one();
}

void AnalyticsClient::Shutdown() {
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!worker_.joinable())
            return;
        stopping_ = true;
        // A little of the wait is kept for giving up the hit in flight and for the worker's end.
        const auto deadline = std::chrono::steady_clock::now() + kShutdownWait - std::chrono::milliseconds(100);
        shutdownDeadline_ = deadline.time_since_epoch().count();
        // The thread is moved out so it is joined without mutex_ held; the worker needs that lock
        // to finish.
        worker = std::move(worker_);
    }
    wake_.notify_all();
    worker.join();
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    // Clearing stopping_ and the deadline lets a later SendEvent queue hits and start a new
    // worker.
    stopping_ = false;
    shutdownDeadline_ = std::chrono::steady_clock::time_point::max().time_since_epoch().count();
}

size_t AnalyticsClient::PendingHits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A hit already popped but still on the wire is counted through sending_.
    return queue_.size() + (sending_ ? 1 : 0);
}

bool AnalyticsClient::shutdownDue() const {
    // The deadline is atomic because this is also called from PostHit's callback while mutex_ is
    // not held.
    return std::chrono::steady_clock::now().time_since_epoch().count() >= shutdownDeadline_.load();
}

void AnalyticsClient::runWorker() {
    pthread_setname_np(pthread_self(), "vexo-analytics");
    BlockBrokenPipeSignal();
    http_ = std::make_unique<HttpClient>(certificates);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // While stopping, the worker keeps sending until the queue is empty or the deadline has
        // passed.
        if (queue_.empty() || shutdownDue())
            break;
        std::string body = std::move(queue_.front());
        queue_.pop_front();
        sending_ = true;
        // Unlocking during the post lets SendEvent and PendingHits go on while the network is in
        // use.
        lock.unlock();
        PostHit(*this, std::move(body));
        lock.lock();
        sending_ = false;
    }
    queue_.clear();
    lock.unlock();
    http_.reset();
}

void AnalyticsClient::PostHit(const AnalyticsClient& client, std::string body) {
    try {
        HttpPost hit;
        hit.url = client.collectHost + "/collect";
        hit.contentType = "application/x-www-form-urlencoded";
        hit.body = std::move(body);
        // The field is in microseconds: 3000000 becomes 3000 ms.
        hit.connectTimeout = std::chrono::milliseconds(client.connectTimeoutUs / 1000);
        hit.totalTimeout = std::chrono::milliseconds(client.totalTimeoutMs);
        hit.caFile = client.caFile;
        // The answer is not read: its bytes are dropped as they arrive.
        hit.keepAnswer = false;
        client.http_->Post(hit, [&client] { return client.shutdownDue(); });
    } catch (...) {
        // A hit that cannot be made is lost, like one that fails on the wire.
    }
}

} // namespace maxlinker
