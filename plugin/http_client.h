// The plug-in's one HTTP client, for the update check and the analytics hits: a POST through libcurl with every
// wait bounded. The service's name is looked up here with the request's connect bound (libcurl's own resolver
// cannot be bounded: its lookup thread is waited for when the transfer ends), and the transfer runs on libcurl's
// multi interface, so that the caller can give it up at any moment.
#pragma once

#include "host_lookup.h"

#include <openssl/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace maxlinker {

// What a POST brought back: the transfer's result (0 = an answer came), the HTTP status and the body as far as it
// was kept.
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
    // The answer's body is kept up to `answerLimit` bytes: a longer one, announced or arriving, ends the transfer at
    // once as failed (CURLE_FILESIZE_EXCEEDED). Without `keepAnswer` every byte is dropped as it arrives.
    bool keepAnswer = true;
    size_t answerLimit = 64 * 1024;
};

// The certificate authorities that TLS peers are verified against, read from their file once and then shared by
// every request that names the same file, on any thread: OpenSSL's store is reference-counted and locks its own
// lookups. One is held for the process by the web services and handed to each client.
class CertificateStore {
public:
    CertificateStore();
    ~CertificateStore();
    CertificateStore(const CertificateStore&) = delete;
    CertificateStore& operator=(const CertificateStore&) = delete;

    // The store of `caFile` (empty: libcurl's default bundle) with one reference for the caller, who releases it
    // with X509_STORE_free; null when the file cannot be read. The file is read by the first call and again only
    // when another file is asked for; a file that could not be read is tried again by the next call.
    X509_STORE* Acquire(const std::string& caFile);

private:
    std::mutex mutex_;
    std::string file_;
    X509_STORE* store_ = nullptr;
};

class HttpClient {
public:
    // Readies libcurl for the process (once). TLS peers are verified against `certificates`; without it libcurl
    // reads the authorities again for each request.
    explicit HttpClient(std::shared_ptr<CertificateStore> certificates = nullptr);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Posts the request and waits for the answer, at most its bounds, or until `abort` (asked every few
    // milliseconds) says to give up. TLS peers are always verified. A name lookup that ran out of time stays with
    // the client, and the next request to the same host waits for it rather than starting another.
    HttpResponse Post(const HttpPost& request, const std::function<bool()>& abort = {});

private:
    HostLookup lookup_;
    std::shared_ptr<CertificateStore> certificates_;
    // The transfers' multi handle, kept across requests; connections are not kept: each request makes and drops its
    // own.
    void* multi_ = nullptr;
};

// Blocks SIGPIPE on the calling thread: a peer that closes a TLS connection early then fails the one request
// instead of ending the host. For the plug-in's own threads that send requests.
void BlockBrokenPipeSignal();

} // namespace maxlinker
