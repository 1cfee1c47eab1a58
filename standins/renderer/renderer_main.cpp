// The stand-in renderer: publishes its status and port, serves the connector's connections as its scenario says
// and logs what it received, until SIGTERM or SIGINT. It removes its mappings and its pid file when it ends.
//
//   vexo_renderer [--script FILE] [-e LINE]... [--log FILE] [--pid-file FILE] [--plugin-file PATH]
#include "event_log.h"
#include "published_state.h"
#include "renderer_server.h"
#include "scenario.h"
#include "wire_text.h"

#include "platform/command_line.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

using namespace vexo::standin;

namespace {

// Set by the signal handler and read by pause and by the server, which holds a reference to it, so
// every wait loop ends soon after SIGTERM or SIGINT.
std::atomic<bool> stopRequested{false};

void requestStop(int) {
    stopRequested = true;
}

// Without SA_RESTART, so that a blocking read or poll returns and the stop is seen.
void installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Ignoring SIGPIPE makes a write to a socket the connector has closed fail with an error,
    // instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
}

// Waits up to ms milliseconds in 5 ms steps and returns false if a stop was requested, so callers
// skip their next step. A value of ms of 0 or less returns at once.
bool pause(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopRequested && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !stopRequested;
}

} // namespace

int main(int argc, char** argv) {
    vexo::platform::CommandLine commandLine(
        "vexo_renderer",
        "usage: vexo_renderer [--script FILE] [-e LINE]... [--log FILE] [--pid-file FILE] [--plugin-file PATH]\n"
        "Acts as the renderer: publishes its status and port, serves the connector's connections and logs what it\n"
        "received, until SIGTERM or SIGINT.\n"
        "  --script FILE       scenario file, one setting per line\n"
        "  -e LINE             one scenario line, applied after the ones before it\n"
        "  --log FILE          event log (default: standard output)\n"
        "  --pid-file FILE     file that holds the process id while the renderer runs\n"
        "  --plugin-file PATH  plug-in file given by the launcher (the renderer was launched)\n",
        {{"--script", true}, {"-e", true}, {"--log", true}, {"--pid-file", true}, {"--plugin-file", true}});
    if (const int code = commandLine.parse(argc, argv); code >= 0)
        return code;

    Scenario scenario;
    std::string logPath;
    std::string pidPath;
    std::string pluginFile;
    bool launched = false;
    std::string error;
    // Options are applied in the order given, so each -e line changes the scenario after any
    // --script or earlier -e that precedes it.
    for (const auto& [option, value] : commandLine.options()) {
        if (option == "--script") {
            if (!scenario.load(value, error))
                return commandLine.fail(error);
        } else if (option == "-e") {
            if (!scenario.apply(value, error))
                return commandLine.fail(error);
        } else if (option == "--log") {
            logPath = value;
        } else if (option == "--pid-file") {
            pidPath = value;
        } else if (option == "--plugin-file") {
            pluginFile = value;
            // Only the presence of --plugin-file marks the renderer as launched, which adds a line
            // to the log.
            launched = true;
        }
    }

    installSignalHandlers();
    EventLog log;
    // Exit code 2 means the log could not be opened; exit code 3 below means a mapping, the socket
    // or the port could not be created.
    if (!log.open(logPath)) {
        std::fprintf(stderr, "vexo_renderer: cannot open the log %s\n", logPath.c_str());
        return 2;
    }
    PublishedState state;
    // The status mapping is created first. If its name is taken, the run stops before any socket
    // is opened.
    if (!state.createStatus(scenario.flag, error)) {
        log.write("error " + error);
        std::fprintf(stderr, "vexo_renderer: %s\n", error.c_str());
        return 3;
    }
    RendererServer server(scenario, state, log, stopRequested);
    if (!server.open(error)) {
        log.write("error " + error);
        std::fprintf(stderr, "vexo_renderer: %s\n", error.c_str());
        return 3;
    }
    // The pid file is written only once the status mapping and the socket exist.
    if (!pidPath.empty())
        std::ofstream(pidPath) << getpid() << "\n";
    log.write("start pid=" + std::to_string(getpid()) + " port=" + std::to_string(server.portToPublish()));
    if (launched)
        log.write("launched plugin=" + loggable(pluginFile));

    // With PortMode::None, no port mapping is made at all, and this still counts as success.
    auto publishPort = [&] {
        if (scenario.portMode == PortMode::None)
            return true;
        if (!state.publishPort(server.portToPublish(), error)) {
            log.write("error " + error);
            return false;
        }
        log.write("port " + std::to_string(server.portToPublish()));
        return true;
    };

    // With no port delay, the port is published before the status wait; with a delay, the status
    // is set first and the port follows after portDelayMs. Example: portDelayMs 0 and
    // statusDelayMs 500 publish the port, wait 500 ms, then set the status.
    bool ok = scenario.portDelayMs > 0 || publishPort();
    // A stop during the status pause skips the rest with ok still true, giving exit code 0. A stop
    // during the port pause sets ok to false, giving exit code 3.
    if (ok && pause(scenario.statusDelayMs)) {
        state.setStatus(scenario.status);
        log.write("status " + std::to_string(scenario.status) + " flag " + std::to_string(state.flag()));
        if (scenario.portDelayMs > 0)
            ok = pause(scenario.portDelayMs) && publishPort();
        if (ok) {
            log.write("ready");
            // run blocks until a stop is requested.
            server.run();
        }
    }

    log.write("stop");
    // Every path that reaches this point removes the pid file, including a failed port
    // publication.
    if (!pidPath.empty())
        std::remove(pidPath.c_str());
    return ok ? 0 : 3;
}
