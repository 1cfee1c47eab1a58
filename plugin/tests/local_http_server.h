// A local HTTP or HTTPS server on 127.0.0.1 for the web-service tests: records every request it receives (also as
// a "test.hit" line of the host log) and answers with what the test set; and a server that never accepts.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace plugin_test {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string contentType;
    std::string body;
};

enum class Scheme { Http, Https };
inline void PrintTo(Scheme scheme, std::ostream* out) {
    *out << (scheme == Scheme::Https ? "https" : "http");
}

// A self-signed certificate for "localhost", 127.0.0.1 and ::1, made when the test runs, and the PEM file that a
// client trusts it through.
class TestCertificate {
public:
    TestCertificate();
    ~TestCertificate();
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    X509* certificate() const { return certificate_; }
    EVP_PKEY* key() const { return key_; }
    const std::string& pemFile() const { return pemFile_; }

private:
    X509* certificate_ = nullptr;
    EVP_PKEY* key_ = nullptr;
    std::string pemFile_;
};

class LocalHttpServer {
public:
    // Serves POST on every path with `status`, `contentType` and `answer`. Over HTTPS it shows a certificate of
    // its own, which clients trust only through caFile().
    explicit LocalHttpServer(Scheme scheme = Scheme::Http);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // HTTP by address; HTTPS by the name the certificate is for, which is then looked up like a service's name.
    std::string base() const;
    const std::string& caFile() const;
    std::vector<RecordedRequest> requests();
    // The requests once `count` have come, or all that came within `timeout`.
    std::vector<RecordedRequest> waitForRequests(size_t count,
                                                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void answer(int status, const std::string& contentType, const std::string& body);

    // How a streamed answer is framed: its length announced in Content-Length, or chunks of unannounced total.
    enum class Framing { Length, Chunked };
    // Answers with `head` followed by `filler` up to `size` bytes in all, made while they are sent, so that no
    // answer of any size is ever held whole. The stream ends early when the client stops reading.
    void answerStream(int status, const std::string& contentType, const std::string& head, char filler, uint64_t size,
                      Framing framing);
    // The bytes of the streamed answers (since the last answerStream) that the server has handed to the connection:
    // what the client read, and at most what the socket buffers between the two hold besides.
    uint64_t streamedBytes();

private:
    struct Stream {
        std::string head;
        char filler = ' ';
        uint64_t size = 0;
        Framing framing = Framing::Length;
        std::shared_ptr<std::atomic<uint64_t>> streamed;
    };
    static void streamAnswer(const Stream& stream, const std::string& contentType, httplib::Response& response);

    Scheme scheme_;
    std::unique_ptr<TestCertificate> certificate_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<RecordedRequest> requests_;
    int status_ = 200;
    std::string contentType_ = "application/json";
    std::string answer_;
    std::optional<Stream> stream_;
    std::shared_ptr<std::atomic<uint64_t>> streamed_;
};

// A socket on 127.0.0.1 that listens but never accepts: connections complete and then hear nothing.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    uint16_t port_ = 0;
    int socket_ = -1;
};

} // namespace plugin_test
