#include "web_services.h"

#include "plugin_state.h"

namespace maxlinker {

WebServices& GetWebServices() {
    return PluginState::Get().webServices;
}

} // namespace maxlinker
