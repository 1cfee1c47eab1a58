// The addresses of the web services the plug-in talks to and the analytics tracking id, with the product's
// defaults in this one place. Read once by the update check and by the analytics client when they are built.
#pragma once

#include <memory>
#include <string>

namespace maxlinker {

class CertificateStore;

// The product's services, both over HTTPS with the peer's certificate verified.
constexpr char kProductUpdateServiceBase[] = "https://weave.vexorender.com";
constexpr char kProductCollectBase[] = "https://www.google-analytics.com";

// Builds made on a machine that may reach no outside host (VEXO_LOOPBACK_SERVICES) aim both services at a closed
// loopback port, so nothing a test or the demo runs ever leaves the machine.
struct WebServices {
    WebServices();

#ifdef VEXO_LOOPBACK_SERVICES
    std::string updateServiceBase = "http://127.0.0.1:9";
    std::string collectBase = "http://127.0.0.1:9";
#else
    // Scheme, host and optional port of the maker's plug-in update service.
    std::string updateServiceBase = kProductUpdateServiceBase;
    // Scheme, host and optional port of the Measurement Protocol collection endpoint.
    std::string collectBase = kProductCollectBase;
#endif
    std::string trackingId = "UA-304952716-3";
    // Certificate authorities that the services' certificates are checked against; empty for the system's store.
    std::string caFile;
    // The authorities as read, shared by the update check and the analytics hits so that the file is read once.
    std::shared_ptr<CertificateStore> certificates;
};

// The process-wide values; main thread only, changed only before the services are first used.
WebServices& GetWebServices();

} // namespace maxlinker
