/*
 * Writes text to standard output or standard error, flushing after every call so output appears at
 * once.
 */
#include "platform/console.h"

#include <cstdio>
#include <string>

namespace vexo::platform {
namespace {

FILE* streamOf(ConsoleStream stream) {
    return stream == ConsoleStream::Error ? stderr : stdout;
}

void writeAll(FILE* file, std::string_view text) {
    if (!text.empty())
        std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

} // namespace

void consoleWrite(ConsoleStream stream, std::string_view text) {
    writeAll(streamOf(stream), text);
}

void consoleWriteLine(ConsoleStream stream, std::string_view text) {
    // The newline is appended into one buffer so the text and its line end go out in a single
    // write.
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line += '\n';
    writeAll(streamOf(stream), line);
}

} // namespace vexo::platform
