#include "web_services.h"

WebServices& GetWebServices() {
    static WebServices services;
    return services;
}
