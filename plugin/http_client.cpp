#include "http_client.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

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

// Where the answer's body goes as it arrives: into `text` up to `limit` bytes, or nowhere.
struct AnswerSink {
    std::string* text;
    bool keep;
    size_t limit;
    bool exceeded = false;
};

// libcurl's write callback. A count other than the one given ends the transfer at once, which is how an answer
// that grows past the limit is stopped.
size_t receiveAnswer(char* data, size_t size, size_t count, void* target) {
    auto* sink = static_cast<AnswerSink*>(target);
    const size_t bytes = size * count;
    if (!sink->keep)
        return bytes;
    if (bytes > sink->limit - sink->text->size()) {
        sink->exceeded = true;
        return 0;
    }
    sink->text->append(data, bytes);
    return bytes;
}

// Puts the shared store in place of the one that libcurl gave the TLS context (which it left empty).
CURLcode useSharedStore(CURL*, void* context, void* store) {
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(context), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

// Reads the authorities of `caFile`, or libcurl's default bundle (its folder when it has no bundle), with the
// verification flags that libcurl sets on a store it reads itself.
X509_STORE* readStore(const std::string& caFile) {
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
    if (!store)
        return nullptr;
    const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
    bool read = false;
    if (!caFile.empty())
        read = X509_STORE_load_file(store.get(), caFile.c_str()) == 1;
    else
        read = (curl->cainfo && X509_STORE_load_file(store.get(), curl->cainfo) == 1) ||
               (curl->capath && X509_STORE_load_path(store.get(), curl->capath) == 1);
    if (!read)
        return nullptr;
    X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    return store.release();
}

// What is left until `deadline` as libcurl's time-out: at least 1 ms, since 0 would mean no time-out at all.
long remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<long>(std::max<decltype(left)>(left, 1));
}

struct UrlParts {
    std::string scheme;
    std::string host;
    std::string port;
};

bool splitUrl(const std::string& text, UrlParts& parts) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return false;
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    const bool found = curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                       curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
                       curl_url_get(url.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK;
    if (found) {
        parts.scheme = scheme;
        parts.host = host;
        parts.port = port;
    }
    curl_free(scheme);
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

CertificateStore::CertificateStore() {
    // OpenSSL is set up before this object counts as built, so that at exit its clean-up runs only after this
    // object's destructor has released the store.
    OPENSSL_init_ssl(0, nullptr);
}

CertificateStore::~CertificateStore() {
    X509_STORE_free(store_);
}

X509_STORE* CertificateStore::Acquire(const std::string& caFile) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!store_ || file_ != caFile) {
        X509_STORE_free(store_);
        store_ = readStore(caFile);
        file_ = caFile;
    }
    if (!store_ || X509_STORE_up_ref(store_) != 1)
        return nullptr;
    return store_;
}

HttpClient::HttpClient(std::shared_ptr<CertificateStore> certificates) : certificates_(std::move(certificates)) {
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
    // TLS peers are verified against the shared store, so libcurl is told to read no authorities of its own; a
    // TLS library that takes no store from outside has libcurl read them as usual.
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(nullptr, X509_STORE_free);
    if (certificates_ && parts.scheme == "https") {
        store.reset(certificates_->Acquire(request.caFile));
        if (!store) {
            response.transferError = CURLE_SSL_CACERT_BADFILE;
            return response;
        }
    }
    if (store && curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, useSharedStore) == CURLE_OK) {
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, store.get());
        curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    } else if (!request.caFile.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, request.caFile.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, remainingMs(connectDeadline));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, remainingMs(totalDeadline));
    AnswerSink sink{&response.text, request.keepAnswer, request.answerLimit};
    if (request.keepAnswer)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.answerLimit));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, receiveAnswer);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);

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
    response.transferError = sink.exceeded ? CURLE_FILESIZE_EXCEEDED : result;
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
