#include "web_services.h"

namespace maxlinker {

WebServices& GetWebServices() {
    static WebServices services;
    return services;
}

} // namespace maxlinker
