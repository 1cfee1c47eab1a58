// The plug-in's one HTTP client, for the update check and the analytics hits: a POST through libcurl with every
// wait bounded. The service's name is looked up here with the request's connect bound (libcurl's own resolver
// cannot be bounded: its lookup thread is waited for when the transfer ends), and the transfer runs on libcurl's
// multi interface, so that the caller can give it up at any moment.
#pragma once

#include "host_lookup.h"

#include <chrono>
#include <functional>
#include <string>

namespace maxlinker {

// What a POST brought back: the transfer's result (0 = an answer came), the HTTP status and the body.
struct HttpResponse {
    int transferError = 0;
    long status = 0;
    std::string text;
};

struct HttpPost {
    std::string url;
    std::string contentType;
    std::string body;
    // From the start of the request until the connection stands: the name lookup, TCP and TLS.
    std::chrono::milliseconds connectTimeout{3000};
    // The whole request, the lookup included.
    std::chrono::milliseconds totalTimeout{5000};
    // Certificate authorities that TLS peers are checked against; empty for the system's store.
    std::string caFile;
};

class HttpClient {
public:
    // Readies libcurl for the process (once).
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Posts the request and waits for the answer, at most its bounds, or until `abort` (asked every few
    // milliseconds) says to give up. TLS peers are always verified. A name lookup that ran out of time stays with
    // the client, and the next request to the same host waits for it rather than starting another.
    HttpResponse Post(const HttpPost& request, const std::function<bool()>& abort = {});

private:
    HostLookup lookup_;
    // Kept across requests for the certificate store that libcurl builds once and caches in it; connections are
    // not kept: each request makes and drops its own.
    void* multi_ = nullptr;
};

// Blocks SIGPIPE on the calling thread: a peer that closes a TLS connection early then fails the one request
// instead of ending the host. For the plug-in's own threads that send requests.
void BlockBrokenPipeSignal();

} // namespace maxlinker
