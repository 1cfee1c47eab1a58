// The addresses of the web services the plug-in talks to and the analytics tracking id, with the product's
// defaults in this one place. Read once by the update check and by the analytics client when they are built.
#pragma once

#include <string>

struct WebServices {
    // Scheme, host and optional port of the maker's plug-in update service.
    std::string updateServiceBase = "https://weave.vexorender.com";
    // Scheme, host and optional port of the Measurement Protocol collection endpoint.
    std::string collectBase = "https://www.google-analytics.com";
    std::string trackingId = "UA-304952716-3";
};

// The process-wide values; main thread only, changed only before the services are first used.
WebServices& GetWebServices();
