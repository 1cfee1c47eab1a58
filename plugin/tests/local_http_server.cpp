#include "local_http_server.h"

#include "host.h"

#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plugin_test {
namespace {

// A socket bound to an ephemeral loopback port, and that port.
int boundSocket(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

LocalHttpServer::LocalHttpServer() {
    server_.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back({request.method, request.path, request.get_header_value("Content-Type"), request.body});
        maxhost::writeLog({{"event", "test.hit"}, {"path", request.path}, {"body", request.body}});
        response.status = status_;
        response.set_content(answer_, contentType_.c_str());
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LocalHttpServer::~LocalHttpServer() {
    server_.stop();
    thread_.join();
}

std::vector<RecordedRequest> LocalHttpServer::requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void LocalHttpServer::answer(int status, const std::string& contentType, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
    contentType_ = contentType;
    answer_ = body;
}

SilentServer::SilentServer() {
    socket_ = boundSocket(port_);
    listen(socket_, 16);
}

SilentServer::~SilentServer() {
    close(socket_);
}

int closedPort() {
    int port = 0;
    close(boundSocket(port));
    return port;
}

} // namespace plugin_test
