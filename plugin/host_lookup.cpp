#include "host_lookup.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>

namespace maxlinker {

namespace {

using namespace std::chrono_literals;

// How long one wait for the system's answer lasts before the caller's abort is asked again.
constexpr auto kWaitSlice = 20ms;

// glibc starts the threads that run the lookups from the thread that asks, and a new thread takes its creator's
// name; they get a name of their own, so that a lookup that outlives its caller is not taken for the caller.
class LookupThreadName {
public:
    LookupThreadName() {
        named_ = pthread_getname_np(pthread_self(), saved_, sizeof saved_) == 0 &&
                 pthread_setname_np(pthread_self(), "vexo-lookup") == 0;
    }
    ~LookupThreadName() {
        if (named_)
            pthread_setname_np(pthread_self(), saved_);
    }

private:
    char saved_[16] = {};
    bool named_ = false;
};

} // namespace

struct HostLookup::Request {
    std::string name;
    addrinfo hints{};
    gaicb control{};
};

namespace {

void freeRequest(HostLookup::Request* request) {
    if (request->control.ar_result)
        freeaddrinfo(request->control.ar_result);
    delete request;
}

// Frees the requests whose lookup has finished; the others stay in the list.
void freeFinished(std::vector<HostLookup::Request*>& requests) {
    auto finished = std::remove_if(requests.begin(), requests.end(), [](HostLookup::Request* old) {
        if (gai_error(&old->control) == EAI_INPROGRESS)
            return false;
        freeRequest(old);
        return true;
    });
    requests.erase(finished, requests.end());
}

// Requests whose lookup could no longer be cancelled: glibc's thread still writes into them. They are freed once it
// has finished, when a later request is given up or when the library is unloaded; a lookup still running then is
// left to glibc, which holds it until it ends.
struct AbandonedLookups {
    std::mutex mutex;
    std::vector<HostLookup::Request*> requests;
    ~AbandonedLookups() { freeFinished(requests); }
};
AbandonedLookups g_abandoned;

void giveUp(HostLookup::Request* request) {
    std::lock_guard<std::mutex> lock(g_abandoned.mutex);
    freeFinished(g_abandoned.requests);
    if (gai_cancel(&request->control) == EAI_NOTCANCELED)
        g_abandoned.requests.push_back(request);
    else
        freeRequest(request);
}

std::string numericText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

} // namespace

HostLookup::~HostLookup() {
    if (running_)
        giveUp(running_);
}

HostLookup::Outcome HostLookup::Resolve(const std::string& host, Clock::time_point deadline,
                                        const std::function<bool()>& abort, std::vector<std::string>& addresses) {
    addresses.clear();
    if (running_ && running_->name != host) {
        giveUp(running_);
        running_ = nullptr;
    }
    if (!running_) {
        auto* request = new Request;
        request->name = host;
        request->hints.ai_family = AF_UNSPEC;
        request->hints.ai_socktype = SOCK_STREAM;
        request->control.ar_name = request->name.c_str();
        request->control.ar_request = &request->hints;
        gaicb* list[] = {&request->control};
        sigevent noNotice{};
        noNotice.sigev_notify = SIGEV_NONE;
        int started;
        {
            LookupThreadName naming;
            started = getaddrinfo_a(GAI_NOWAIT, list, 1, &noNotice);
        }
        if (started != 0) {
            freeRequest(request);
            return Outcome::Failed;
        }
        running_ = request;
    }
    for (;;) {
        const int state = gai_error(&running_->control);
        if (state != EAI_INPROGRESS) {
            for (const addrinfo* entry = state == 0 ? running_->control.ar_result : nullptr; entry;
                 entry = entry->ai_next) {
                const std::string text = numericText(entry->ai_addr);
                if (!text.empty() && std::find(addresses.begin(), addresses.end(), text) == addresses.end())
                    addresses.push_back(text);
            }
            freeRequest(running_);
            running_ = nullptr;
            return addresses.empty() ? Outcome::Failed : Outcome::Found;
        }
        if (abort && abort())
            return Outcome::Aborted;
        const auto now = Clock::now();
        if (now >= deadline)
            return Outcome::TimedOut;
        const auto slice =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::min<Clock::duration>(deadline - now, kWaitSlice));
        const timespec wait = {0, static_cast<long>(slice.count())};
        const gaicb* list[] = {&running_->control};
        gai_suspend(list, 1, &wait);
    }
}

bool IsNumericHost(const std::string& host) {
    std::string bare = host;
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']')
        bare = bare.substr(1, bare.size() - 2);
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, bare.c_str(), address) == 1 || inet_pton(AF_INET6, bare.c_str(), address) == 1;
}

} // namespace maxlinker
