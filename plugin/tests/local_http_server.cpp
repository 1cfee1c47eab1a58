#include "local_http_server.h"

#include "plugin_test_support.h"

#include "host.h"

#include "test_support/sockets.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include <unistd.h>

namespace plugin_test {

// Makes a P-256 key and a version 3 certificate (the API counts versions from zero, hence 2) with
// serial 1. It is valid from an hour ago, so a small clock difference doesn't reject it, until a
// day ahead.
TestCertificate::TestCertificate() {
    key_ = EVP_EC_gen("P-256");
    certificate_ = X509_new();
    if (!key_ || !certificate_)
        throw std::runtime_error("cannot make a test certificate");
    X509_set_version(certificate_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate_), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate_), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate_), 86400);
    X509_set_pubkey(certificate_, key_);
    X509_NAME* name = X509_get_subject_name(certificate_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    // Issuer and subject are the same name, and the context below names this certificate as both,
    // so it signs itself. CA:TRUE lets a client that trusts the PEM file accept it as its own
    // root.
    X509_set_issuer_name(certificate_, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate_, certificate_, nullptr, nullptr, 0);
    const std::pair<int, const char*> extensions[] = {
        {NID_basic_constraints, "critical,CA:TRUE"},
        {NID_subject_key_identifier, "hash"},
        {NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1"},
    };
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(certificate_, extension, -1);
        X509_EXTENSION_free(extension);
    }
    X509_sign(certificate_, key_, EVP_sha256());

    // The counter gives each certificate a folder of its own, so servers alive at the same time
    // write no shared file. The destructor removes the whole folder.
    static std::atomic<int> made{0};
    pemFile_ = newFolder("certificate-" + std::to_string(++made)) + "/localhost.pem";
    BIO* file = BIO_new_file(pemFile_.c_str(), "w");
    // False when the file can't be opened or the write fails. The BIO is freed in both cases
    // before the throw.
    const bool written = file && PEM_write_bio_X509(file, certificate_) == 1;
    BIO_free(file);
    if (!written)
        throw std::runtime_error("cannot write " + pemFile_);
}

TestCertificate::~TestCertificate() {
    X509_free(certificate_);
    EVP_PKEY_free(key_);
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(pemFile_).parent_path(), ignored);
}

void LocalHttpServer::streamAnswer(const Stream& stream, const std::string& contentType, httplib::Response& response) {
    // The next piece from `offset` on, at most `limit` bytes: from the head while it lasts, then from one block of
    // filler bytes that every piece reuses.
    auto block = std::make_shared<const std::string>(64 * 1024, stream.filler);
    // The lambda holds its own copy of the Stream, so a later answer() or answerStream() doesn't
    // change a reply that is already being sent. The counter is shared through the shared_ptr, and
    // only bytes the sink accepted are added to it. Returning false ends the reply. Example: with
    // a 10-byte head, the call at offset 0 writes those 10 bytes, and every later call writes at
    // most 65536 filler bytes from the one block.
    auto writePiece = [stream, block](uint64_t offset, uint64_t limit, httplib::DataSink& sink) {
        const bool fromHead = offset < stream.head.size();
        const uint64_t size = std::min<uint64_t>(limit, fromHead ? stream.head.size() - offset : block->size());
        const bool written = sink.write(fromHead ? stream.head.data() + offset : block->data(), size);
        if (written)
            *stream.streamed += size;
        return written;
    };
    if (stream.framing == Framing::Length) {
        response.set_content_provider(stream.size, contentType,
                                      [writePiece](size_t offset, size_t length, httplib::DataSink& sink) {
                                          return writePiece(offset, length, sink);
                                      });
    } else {
        // The chunked provider gets no length, so the captured total decides the end: sink.done()
        // once offset reaches it. With size 0 the first call ends the reply empty.
        response.set_chunked_content_provider(contentType,
                                              [writePiece, size = stream.size](size_t offset, httplib::DataSink& sink) {
                                                  if (offset >= size) {
                                                      sink.done();
                                                      return true;
                                                  }
                                                  return writePiece(offset, size - offset, sink);
                                              });
    }
}

LocalHttpServer::LocalHttpServer(Scheme scheme) : scheme_(scheme) {
    if (scheme == Scheme::Https) {
        certificate_ = std::make_unique<TestCertificate>();
        server_ = std::make_unique<httplib::SSLServer>(certificate_->certificate(), certificate_->key());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    // Recording, logging and building the reply all happen under the mutex, so the status, content
    // type and body used here come from a single answer() or answerStream() call. Waiters are
    // woken only after the request is in requests_.
    server_->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back({request.method, request.path, request.get_header_value("Content-Type"), request.body});
        maxhost::writeLog({{"event", "test.hit"}, {"path", request.path}, {"body", request.body}});
        response.status = status_;
        if (stream_)
            streamAnswer(*stream_, contentType_, response);
        else
            response.set_content(answer_, contentType_.c_str());
        arrived_.notify_all();
    });
    // Binding before listening fixes port_ before the thread starts. The wait below keeps a test's
    // first request from arriving before the loop runs.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LocalHttpServer::~LocalHttpServer() {
    // stop() ends listen_after_bind on the server thread, which lets join() return.
    server_->stop();
    thread_.join();
}

std::string LocalHttpServer::base() const {
    return scheme_ == Scheme::Https ? "https://localhost:" + std::to_string(port_)
                                    : "http://127.0.0.1:" + std::to_string(port_);
}

const std::string& LocalHttpServer::caFile() const {
    // An HTTP server has no certificate, so it returns an empty string that lives in a static, and
    // the returned reference stays valid.
    static const std::string none;
    return certificate_ ? certificate_->pemFile() : none;
}

std::vector<RecordedRequest> LocalHttpServer::requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<RecordedRequest> LocalHttpServer::waitForRequests(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers spurious wakeups. On a timeout this returns whatever came, which may be
    // fewer than count.
    arrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
    return requests_;
}

void LocalHttpServer::answer(int status, const std::string& contentType, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
    contentType_ = contentType;
    answer_ = body;
    stream_.reset();
}

void LocalHttpServer::answerStream(int status, const std::string& contentType, const std::string& head, char filler,
                                   uint64_t size, Framing framing) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
    contentType_ = contentType;
    answer_.clear();
    // A new counter for each call makes streamedBytes() start again at zero. A reply still running
    // from an earlier stream keeps adding to the old counter it holds.
    streamed_ = std::make_shared<std::atomic<uint64_t>>(0);
    stream_ = Stream{head, filler, size, framing, streamed_};
}

uint64_t LocalHttpServer::streamedBytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return streamed_ ? streamed_->load() : 0;
}

// port_ is declared before socket_, so it is already initialized when it is passed to
// loopbackListener here.
SilentServer::SilentServer() : socket_(vexo::test::loopbackListener(port_, 16)) {}

SilentServer::~SilentServer() {
    close(socket_);
}

} // namespace plugin_test
