#include "analytics_client.h"

#include "max_linker.h"
#include "web_services.h"

#include "vexo_plugin.h"

#include <httplib.h>

#include <csignal>
#include <cstring>
#include <thread>

#include <pthread.h>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The installation's client id through a zero-filled 33-byte buffer; an id that does not fit leaves it empty.
std::string readClientId() {
    char buffer[33] = {};
    VexoGetCid(buffer, sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

} // namespace

std::string FormEncode(const std::string& value) {
    std::string encoded;
    encoded.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            encoded += c;
        } else if (byte == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += kHexDigits[byte >> 4];
            encoded += kHexDigits[byte & 0x0F];
        }
    }
    return encoded;
}

std::string AnalyticsHitBody(const std::string& trackingId, const std::string& clientId, const std::string& category,
                             const std::string& action) {
    return "v=1&tid=" + FormEncode(trackingId) + "&cid=" + FormEncode(clientId) +
           "&t=event&ec=" + FormEncode(category) + "&ea=" + FormEncode(action);
}

AnalyticsClient::AnalyticsClient() {
    const WebServices& services = GetWebServices();
    collectHost = services.collectBase;
    connectTimeoutUs = 100000;
    trackingId = services.trackingId;
    clientId = readClientId();
    SendEvent("DCC_Version", HostVersionText());
    SendEvent("Converter_Version", kPluginVersion);
}

AnalyticsClient& AnalyticsClient::Instance() {
    static AnalyticsClient client;
    return client;
}

void AnalyticsClient::SendEvent(const std::string& category, const std::string& action) {
    std::thread hit(&AnalyticsClient::PostHit, std::cref(*this),
                    AnalyticsHitBody(trackingId, clientId, category, action));
    hit.join();
}

void AnalyticsClient::PostHit(const AnalyticsClient& client, std::string body) {
    // A peer that closes a TLS connection early would otherwise end the host with SIGPIPE; blocked, it is a write
    // error of this hit only.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    try {
        httplib::Client http(client.collectHost);
        http.set_connection_timeout(0, client.connectTimeoutUs);
        http.set_read_timeout(client.readWriteTimeoutMs / 1000, (client.readWriteTimeoutMs % 1000) * 1000);
        http.set_write_timeout(client.readWriteTimeoutMs / 1000, (client.readWriteTimeoutMs % 1000) * 1000);
        http.Post("/collect", body, "application/x-www-form-urlencoded");
    } catch (...) {
        // A hit that cannot be made is lost, like one that fails on the wire.
    }
}
