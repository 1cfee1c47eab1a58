#include "web_services.h"

#include "http_client.h"

namespace maxlinker {

WebServices::WebServices() : certificates(std::make_shared<CertificateStore>()) {}

WebServices& GetWebServices() {
    static WebServices services;
    return services;
}

} // namespace maxlinker
