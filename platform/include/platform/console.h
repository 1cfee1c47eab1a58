// The console: one narrow stream per standard output, carrying UTF-8. Wide text is converted by the caller, so
// nothing ever switches a standard stream into wide orientation (which would silently drop later narrow output).
#pragma once

#include <string_view>

namespace vexo::platform {

enum class ConsoleStream { Output, Error };

// Writes the text in one piece and flushes the stream.
void consoleWrite(ConsoleStream stream, std::string_view text);

// Writes the text and a line end in one piece and flushes the stream.
void consoleWriteLine(ConsoleStream stream, std::string_view text);

} // namespace vexo::platform
