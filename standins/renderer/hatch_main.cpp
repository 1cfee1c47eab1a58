// The stand-in of the renderer's updater, installed as "hatch.exe": it only runs, until SIGTERM or SIGINT or after
// the number of seconds given (300 by default), so that its presence can be seen by name.
#include "platform/command_line.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

volatile sig_atomic_t stopRequested = 0;

void requestStop(int) {
    stopRequested = 1;
}

} // namespace

int main(int argc, char** argv) {
    vexo::platform::CommandLine commandLine(
        "vexo_hatch",
        "usage: vexo_hatch [seconds]\n"
        "Stands for the renderer's updater \"hatch.exe\": runs until SIGTERM or SIGINT, or for the number of\n"
        "seconds given (300 by default).\n",
        {}, 0, 1);
    if (const int code = commandLine.parse(argc, argv); code >= 0)
        return code;
    long seconds = 300;
    if (!commandLine.operands().empty()) {
        const std::string& text = commandLine.operands()[0];
        char* end = nullptr;
        seconds = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || seconds < 0)
            return commandLine.fail("not a number of seconds: " + text);
    }
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!stopRequested && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
}
