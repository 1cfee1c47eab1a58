// The converter core's event callback: keeps the Tandem toolbar in step with the core, starts and stops the loading
// window, tells the user about failures and forwards usage events to the analytics.
#pragma once

#include <string>

namespace maxlinker {

// Registered with the core at every Tandem start. Any thread: toolbar, message box and Tandem work runs on the main
// thread (directly there, else posted to it without waiting). Never throws.
void OnCoreEvent(std::string key, std::string value);

} // namespace maxlinker
