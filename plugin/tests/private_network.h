// A network of the test process's own, for tests of what the plug-in does when name resolution stalls: a private
// user, network and mount namespace with the loopback interface up, /etc/resolv.conf replaced by text the test
// writes, and a DNS server on 127.0.0.1 that takes queries and answers late or never.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plugin_test {

// Whether the process runs in its private network; entered before main, while the process has a single thread
// (the kernel refuses a new user namespace to a threaded process). `reason` says why not.
struct PrivateNetwork {
    bool entered = false;
    std::string reason;
};
const PrivateNetwork& privateNetwork();

// Replaces what the process's resolver reads from /etc/resolv.conf.
void writeResolverConfig(const std::string& text);

// A DNS server on 127.0.0.1:53 (UDP). Without a delay it never answers; with one, each A query is answered with
// 127.0.0.1 (and every other query with no record) that long after it came.
class StalledDnsServer {
public:
    explicit StalledDnsServer(std::optional<std::chrono::milliseconds> answerAfter = std::nullopt);
    ~StalledDnsServer();
    StalledDnsServer(const StalledDnsServer&) = delete;
    StalledDnsServer& operator=(const StalledDnsServer&) = delete;

    // Queries received so far.
    int queries() const { return queries_.load(); }

private:
    void serve();

    int socket_ = -1;
    std::optional<std::chrono::milliseconds> answerAfter_;
    std::atomic<bool> stop_{false};
    std::atomic<int> queries_{0};
    std::thread thread_;
};

// The names of the process's threads now (their /proc/self/task/*/comm).
std::vector<std::string> threadNames();

} // namespace plugin_test
