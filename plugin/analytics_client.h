// The plug-in's own usage analytics: Measurement Protocol event hits posted to the collection endpoint.
#pragma once

#include <cstdint>
#include <string>

// One process-wide client. Its fields are written once while it is built and only read afterwards.
class AnalyticsClient {
public:
    // The client, built on the first call; building it sends the two first-use hits (host and plug-in version).
    static AnalyticsClient& Instance();

    // Sends one event hit on a short-lived thread and waits for it; a lost hit is not reported.
    void SendEvent(const std::string& category, const std::string& action);
    // The body of the sending thread: one POST to "/collect", its result dropped.
    static void PostHit(const AnalyticsClient& client, std::string body);

    std::string trackingId;
    std::string clientId;
    std::string collectHost; // scheme, host and port of the collection endpoint
    int32_t connectTimeoutUs = 100000;
    // Bounds for sending the request and reading the answer, so a silent server cannot hold a command long.
    int32_t readWriteTimeoutMs = 1000;

private:
    AnalyticsClient();
};

// Form encoding of one value: letters, digits and "-._~" stay, a space becomes "+", every other byte "%XX".
std::string FormEncode(const std::string& value);
// "v=1&tid=...&cid=...&t=event&ec=...&ea=..." with every inserted value form-encoded.
std::string AnalyticsHitBody(const std::string& trackingId, const std::string& clientId, const std::string& category,
                             const std::string& action);
