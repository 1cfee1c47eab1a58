#include "private_network.h"

#include "test_support/test_program.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plugin_test {
namespace {

int g_resolverConfig = -1;

std::string failure(const char* step) {
    return std::string(step) + ": " + std::strerror(errno);
}

bool writeProcFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// A user namespace where this process is root, so that it may make the network and mount namespaces; root
// outside (as on CI) may also make them without one.
std::string unshareNamespaces() {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) == 0) {
        if (!writeProcFile("/proc/self/setgroups", "deny") ||
            !writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return failure("writing the namespace's id maps");
        return "";
    }
    const std::string refused = failure("unshare");
    if (uid == 0 && unshare(CLONE_NEWNS | CLONE_NEWNET) == 0)
        return "";
    return refused;
}

std::string bringLoopbackUp() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return failure("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    std::string result;
    if (ioctl(fd, SIOCGIFFLAGS, &request) != 0)
        result = failure("reading the loopback's flags");
    request.ifr_flags |= IFF_UP;
    if (result.empty() && ioctl(fd, SIOCSIFFLAGS, &request) != 0)
        result = failure("bringing the loopback up");
    close(fd);
    return result;
}

// The resolver configuration is a file bound over /etc/resolv.conf and then unlinked, so nothing is left behind;
// the process keeps it open to rewrite it.
std::string replaceResolverConfig() {
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failure("making the mounts private");
    char path[] = "/tmp/vexo-resolv-XXXXXX";
    g_resolverConfig = mkostemp(path, O_CLOEXEC);
    if (g_resolverConfig < 0)
        return failure("mkostemp");
    const bool bound = mount(path, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
    const std::string result = bound ? "" : failure("binding over /etc/resolv.conf");
    unlink(path);
    return result;
}

PrivateNetwork enterPrivateNetwork() {
    PrivateNetwork network;
    for (auto step : {unshareNamespaces, bringLoopbackUp, replaceResolverConfig}) {
        network.reason = step();
        if (!network.reason.empty())
            return network;
    }
    network.entered = true;
    return network;
}

// Static initialisation runs before main starts any thread. Outside the launcher's namespaces main runs the program
// again through the launcher (or only prints its usage or lists its tests), so the network is entered inside only.
const PrivateNetwork g_network = test_program::insideOwnNamespaces()
                                     ? enterPrivateNetwork()
                                     : PrivateNetwork{false, "outside the test launcher's namespaces"};

// The DNS answer to one query: the header and question copied, an A record for 127.0.0.1 when an A record was
// asked for. Empty when the query cannot be read.
std::vector<unsigned char> answerTo(const unsigned char* query, size_t size) {
    if (size < 12)
        return {};
    size_t end = 12;
    while (end < size && query[end] != 0)
        end += 1 + query[end];
    end += 1 + 4; // the root label, type and class
    if (end > size)
        return {};
    const bool asksForA = query[end - 4] == 0 && query[end - 3] == 1;
    std::vector<unsigned char> answer(query, query + end);
    answer[2] = 0x81; // a response to a recursive query
    answer[3] = 0x80; // recursion available, no error
    answer[4] = 0;
    answer[5] = 1;
    std::fill(answer.begin() + 6, answer.begin() + 12, 0);
    if (asksForA) {
        answer[7] = 1;
        const unsigned char record[] = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 127, 0, 0, 1};
        answer.insert(answer.end(), std::begin(record), std::end(record));
    }
    return answer;
}

} // namespace

const PrivateNetwork& privateNetwork() {
    return g_network;
}

void writeResolverConfig(const std::string& text) {
    if (ftruncate(g_resolverConfig, 0) != 0 ||
        pwrite(g_resolverConfig, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error(failure("writing the resolver configuration"));
}

StalledDnsServer::StalledDnsServer(std::optional<std::chrono::milliseconds> answerAfter) : answerAfter_(answerAfter) {
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(53);
    if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error(failure("binding the DNS server to 127.0.0.1:53"));
    thread_ = std::thread([this] { serve(); });
}

StalledDnsServer::~StalledDnsServer() {
    stop_ = true;
    thread_.join();
    close(socket_);
}

void StalledDnsServer::serve() {
    struct Pending {
        std::chrono::steady_clock::time_point due;
        sockaddr_in peer;
        std::vector<unsigned char> answer;
    };
    std::deque<Pending> pending;
    while (!stop_) {
        pollfd wait{socket_, POLLIN, 0};
        if (poll(&wait, 1, 20) > 0) {
            unsigned char query[512];
            sockaddr_in peer{};
            socklen_t peerSize = sizeof peer;
            const ssize_t size =
                recvfrom(socket_, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&peer), &peerSize);
            if (size > 0) {
                ++queries_;
                if (answerAfter_)
                    pending.push_back({std::chrono::steady_clock::now() + *answerAfter_, peer,
                                       answerTo(query, static_cast<size_t>(size))});
            }
        }
        while (!pending.empty() && pending.front().due <= std::chrono::steady_clock::now()) {
            const Pending& next = pending.front();
            if (!next.answer.empty())
                sendto(socket_, next.answer.data(), next.answer.size(), 0,
                       reinterpret_cast<const sockaddr*>(&next.peer), sizeof next.peer);
            pending.pop_front();
        }
    }
}

std::vector<std::string> threadNames() {
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name))
            names.push_back(name);
    }
    return names;
}

} // namespace plugin_test
