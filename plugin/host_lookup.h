// Name lookup with a deadline. The system's resolver may hold a plain getaddrinfo for as long as its own time-outs
// and retries last (10 s and more when the DNS server takes queries and never answers); glibc's getaddrinfo_a does
// the waiting on threads of its own, so the caller waits only until its deadline.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace maxlinker {

class HostLookup {
public:
    enum class Outcome { Found, Failed, TimedOut, Aborted };
    using Clock = std::chrono::steady_clock;
    // One lookup handed to the system (opaque).
    struct Request;

    HostLookup() = default;
    // A lookup still running is cancelled, or left to the system's thread when it cannot be cancelled any more.
    ~HostLookup();
    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

    // The addresses of `host` as numeric text ("192.0.2.1", "2001:db8::1"), in the resolver's order. Waits until
    // `deadline`, or until `abort` (asked every few milliseconds) says to give up. A lookup that ran out of time is
    // kept: the next Resolve of the same name waits for it instead of starting one more.
    Outcome Resolve(const std::string& host, Clock::time_point deadline, const std::function<bool()>& abort,
                    std::vector<std::string>& addresses);

private:
    Request* running_ = nullptr;
};

// Whether `host` is an IPv4 or IPv6 address in numeric form, which needs no lookup.
bool IsNumericHost(const std::string& host);

} // namespace maxlinker
