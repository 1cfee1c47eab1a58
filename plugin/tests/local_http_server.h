// A plain HTTP server on 127.0.0.1 for the web-service tests: records every request it receives (also as a
// "test.hit" line of the host log) and answers with what the test set; and a server that never accepts.
#pragma once

#include <httplib.h>

#include <mutex>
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

class LocalHttpServer {
public:
    // Serves POST on every path with `status`, `contentType` and `answer`.
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<RecordedRequest> requests();
    void answer(int status, const std::string& contentType, const std::string& body);

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
    int status_ = 200;
    std::string contentType_ = "application/json";
    std::string answer_;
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
    int socket_ = -1;
    int port_ = 0;
};

// A loopback port on which nothing listens.
int closedPort();

} // namespace plugin_test
