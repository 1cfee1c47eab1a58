#include "http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include <pthread.h>
#include <signal.h>

namespace maxlinker {

namespace {

using Clock = std::chrono::steady_clock;

// How long one wait for the transfer lasts before the caller's abort is asked again.
constexpr int kPollSliceMs = 20;

size_t appendToString(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// What is left until `deadline` as libcurl's time-out: at least 1 ms, since 0 would mean no time-out at all.
long remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<long>(std::max<decltype(left)>(left, 1));
}

struct UrlParts {
    std::string host;
    std::string port;
};

bool splitUrl(const std::string& text, UrlParts& parts) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return false;
    char* host = nullptr;
    char* port = nullptr;
    const bool found = curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
                       curl_url_get(url.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK;
    if (found) {
        parts.host = host;
        parts.port = port;
    }
    curl_free(host);
    curl_free(port);
    return found;
}

// The entry that hands looked-up addresses to libcurl: "host:port:192.0.2.1,[2001:db8::1]".
std::string resolveEntry(const UrlParts& parts, const std::vector<std::string>& addresses) {
    std::string entry = parts.host + ":" + parts.port + ":";
    for (size_t i = 0; i < addresses.size(); ++i) {
        const bool ipv6 = addresses[i].find(':') != std::string::npos;
        entry += (i ? "," : "") + std::string(ipv6 ? "[" : "") + addresses[i] + (ipv6 ? "]" : "");
    }
    return entry;
}

// Refuses every name lookup that libcurl would start itself: the names are looked up above, within the bounds.
int refuseOwnLookup(void*, void*, void*) {
    return 1;
}

} // namespace

HttpClient::HttpClient() {
    // Process-wide set-up of libcurl and its TLS library, before the first transfer of any thread.
    static std::once_flag ready;
    std::call_once(ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpResponse HttpClient::Post(const HttpPost& request, const std::function<bool()>& abort) {
    HttpResponse response;
    const auto start = Clock::now();
    const auto connectDeadline = start + std::min(request.connectTimeout, request.totalTimeout);
    const auto totalDeadline = start + request.totalTimeout;

    UrlParts parts;
    if (!splitUrl(request.url, parts)) {
        response.transferError = CURLE_URL_MALFORMAT;
        return response;
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> resolved(nullptr, curl_slist_free_all);
    if (!IsNumericHost(parts.host)) {
        std::vector<std::string> addresses;
        switch (lookup_.Resolve(parts.host, connectDeadline, abort, addresses)) {
        case HostLookup::Outcome::Found:
            resolved.reset(curl_slist_append(nullptr, resolveEntry(parts, addresses).c_str()));
            break;
        case HostLookup::Outcome::TimedOut:
            response.transferError = CURLE_OPERATION_TIMEDOUT;
            return response;
        case HostLookup::Outcome::Aborted:
            response.transferError = CURLE_ABORTED_BY_CALLBACK;
            return response;
        case HostLookup::Outcome::Failed:
            response.transferError = CURLE_COULDNT_RESOLVE_HOST;
            return response;
        }
    }

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    CURLM* multi = static_cast<CURLM*>(multi_);
    const std::string contentType = "content-type: " + request.contentType;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(curl_slist_append(nullptr, contentType.c_str()),
                                                                        curl_slist_free_all);
    if (!curl || !multi || !headers || (!resolved && !IsNumericHost(parts.host))) {
        response.transferError = CURLE_FAILED_INIT;
        return response;
    }
    CURL* easy = curl.get();
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    // The addresses looked up above are the only ones used: no proxy, whose name libcurl would look up itself.
    if (resolved) {
        curl_easy_setopt(easy, CURLOPT_RESOLVE, resolved.get());
        curl_easy_setopt(easy, CURLOPT_RESOLVER_START_FUNCTION, refuseOwnLookup);
    }
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, request.caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, remainingMs(connectDeadline));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, remainingMs(totalDeadline));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendToString);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &response.text);

    curl_multi_add_handle(multi, easy);
    CURLcode result = CURLE_FAILED_INIT;
    for (bool done = false; !done;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        }
        if (done || running == 0)
            break;
        if (abort && abort()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, kPollSliceMs, nullptr);
    }
    curl_multi_remove_handle(multi, easy);
    response.transferError = result;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

void BlockBrokenPipeSignal() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

} // namespace maxlinker
