/*
 * Holds the web-service settings in the plug-in's state and creates the certificate store their
 * users share.
 */
#include "web_services.h"

#include "http_client.h"
#include "plugin_state.h"

namespace maxlinker {

WebServices::WebServices() : certificates(std::make_shared<CertificateStore>()) {}

WebServices& GetWebServices() {
    return PluginState::Get().webServices;
}

} // namespace maxlinker
