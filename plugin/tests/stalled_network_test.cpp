// The host's waits on the network when name resolution stalls: start-up, commands and unload, with the product's
// service addresses, in a private network whose DNS server answers late or never.
#include "analytics_client.h"
#include "command_frame.h"
#include "command_handlers.h"
#include "max_linker.h"
#include "plugin_test_support.h"
#include "private_network.h"
#include "tandem_control.h"
#include "update_check.h"
#include "web_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace maxlinker;
using namespace plugin_test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

struct Resolver {
    const char* name;
    const char* config;
    std::optional<std::chrono::milliseconds> answerAfter;
};

// glibc's defaults (5 s per try, two tries) against a server that never answers; and a server that answers after
// 20 s to a resolver told to wait 30 s for it.
const Resolver kResolvers[] = {
    {"NeverAnswers", "nameserver 127.0.0.1\n", std::nullopt},
    {"AnswersAfter20s", "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n", 20s},
};

void PrintTo(const Resolver& resolver, std::ostream* out) {
    *out << resolver.name;
}

std::chrono::milliseconds timeOf(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

bool hasThread(const std::string& name) {
    const auto names = threadNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether a thread of that name shows within a second (a new thread names itself when it starts).
bool threadShows(const std::string& name) {
    for (const auto start = Clock::now(); Clock::now() - start < 1s; std::this_thread::sleep_for(5ms))
        if (hasThread(name))
            return true;
    return false;
}

// Whether no thread of that name is left within a second: one that was joined can still be listed for a moment while
// the kernel ends it.
bool threadGoes(const std::string& name) {
    for (const auto start = Clock::now(); Clock::now() - start < 1s; std::this_thread::sleep_for(5ms))
        if (!hasThread(name))
            return true;
    return !hasThread(name);
}

class StalledResolver : public ::testing::TestWithParam<Resolver> {
protected:
    void SetUp() override {
        if (!privateNetwork().entered)
            GTEST_SKIP() << "no private network namespace on this system: " << privateNetwork().reason;
        writeResolverConfig(GetParam().config);
        dns.emplace(GetParam().answerAfter);
        removeConfigFiles();
        openScene("");
        GetWebServices().updateServiceBase = kProductUpdateServiceBase;
        GetWebServices().collectBase = kProductCollectBase;
    }
    void TearDown() override { removeConfigFiles(); }

    std::optional<StalledDnsServer> dns;
};

} // namespace

TEST_P(StalledResolver, StartUpCommandsAndUnloadKeepTheirBounds) {
    // The update check's total time-out, the name lookup included, is cut to two seconds: a start-up that waited for
    // the stalled lookup takes ten (the resolver's two tries) or twenty, while one that keeps the bound ends in two,
    // and the five seconds between are the margin of a busy machine.
    GetUpdateRequestLimits() = {1000, 2000};
    maxLinker plugin;
    const auto startUp = timeOf([&] { plugin.Start(); });
    std::printf("[ timing   ] %s: start-up %lld ms\n", GetParam().name, static_cast<long long>(startUp.count()));
    EXPECT_LT(startUp.count(), 2000 + 5000);
    EXPECT_GT(dns->queries(), 0) << "the update service's name was never looked up";
    EXPECT_TRUE(threadGoes("vexo-update"));

    const struct {
        const char* name;
        void (*handler)();
        std::function<void()> body;
    } commands[] = {
        {"VexoViewSwitch", VexoViewSwitch, [] { ToggleViewSwitch(); }},
        {"VexoStop", VexoStop, [] { StopTandem(); }},
        {"VexoSync", VexoSyncNow, [] { SyncNow(); }},
        {"VexoSendLights", VexoSendLights, [] { SendLights(); }},
    };
    for (const auto& command : commands) {
        const auto whole = timeOf(command.handler);
        const auto body = timeOf(command.body);
        std::printf("[ timing   ] %s: %s %lld ms (its body alone %lld ms)\n", GetParam().name, command.name,
                    static_cast<long long>(whole.count()), static_cast<long long>(body.count()));
        // A command that waited for the stalled name lookup would take seconds; the margin only absorbs a busy machine.
        EXPECT_LT(whole.count(), (body + 1000ms).count()) << command.name;
    }

    // Unloading while the worker still waits for the collection endpoint's name: what could not be sent is dropped.
    AnalyticsClient& client = AnalyticsClient::Instance();
    EXPECT_GT(client.PendingHits(), 0u);
    EXPECT_TRUE(threadShows("vexo-analytics"));
    const auto unload = timeOf([&] { client.Shutdown(); });
    std::printf("[ timing   ] %s: unload %lld ms\n", GetParam().name, static_cast<long long>(unload.count()));
    EXPECT_LT(unload.count(), 3000);
    EXPECT_EQ(client.PendingHits(), 0u);
    EXPECT_TRUE(threadGoes("vexo-analytics"));
    plugin.Stop();
}

TEST_P(StalledResolver, HitsThatCannotBeSentAreDroppedAndTheQueueStaysBounded) {
    AnalyticsClient& client = AnalyticsClient::Instance();
    const auto queued = timeOf([&] {
        for (int i = 0; i < 200; ++i)
            SendOwnEvent("test", "burst");
    });
    // Queueing never waits for the network (a lookup stalls for seconds); the margin only absorbs a busy machine.
    EXPECT_LT(queued.count(), 1000);
    EXPECT_LE(client.PendingHits(), AnalyticsClient::kQueueCapacity + 1);
    client.Shutdown();

    // Each hit has one try of at most its connect bound, so three hits are gone well within four of them.
    SendOwnEvent("test", "one");
    SendOwnEvent("test", "two");
    SendOwnEvent("test", "three");
    const auto bound = std::chrono::microseconds(client.connectTimeoutUs) * 4;
    const auto start = Clock::now();
    while (client.PendingHits() > 0 && Clock::now() - start < bound)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(client.PendingHits(), 0u);
    client.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(Resolvers, StalledResolver, ::testing::ValuesIn(kResolvers),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// A listener on 127.0.0.1:9, where this build aims both services, that never accepts: requests go out and hear
// nothing until their time-outs.
class SilentServicePort {
public:
    SilentServicePort() {
        socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(9);
        bound_ = socket_ >= 0 && bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 listen(socket_, 64) == 0;
    }
    ~SilentServicePort() { close(socket_); }
    bool bound() const { return bound_; }

private:
    int socket_ = -1;
    bool bound_ = false;
};

bool logHas(const std::string& file, const std::string& event) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"event\":\"" + event + "\"") != std::string::npos)
            return true;
    return false;
}

} // namespace

// The host program with the plug-in ends on time while hits wait for a silent endpoint: the worker is stopped when
// the plug-in's objects are destroyed at exit.
TEST(HostExit, EndsWithinItsBoundWhileHitsAreHeld) {
    if (!privateNetwork().entered)
        GTEST_SKIP() << "no private network namespace on this system: " << privateNetwork().reason;
    SilentServicePort port;
    ASSERT_TRUE(port.bound());
    const std::string folder = newFolder("host-exit");
    const std::string logFile = folder + "/host.log";
    const std::string configDir = folder + "/plugcfg";
    std::filesystem::create_directories(configDir);
    const std::vector<std::string> arguments = {MAX_HOST,          "--answer", "--log",        logFile,    "--dir",
                                                "38=" + configDir, "--dir",    "20=" + folder, "--action", "14",
                                                "--action",        "12",       "--action",     "18"};
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // A sanitizer's leak scan at exit is no part of the plug-in's unload (the host program's own tests check its
    // leaks), so it is left out of the time measured here.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::string(*entry).rfind("ASAN_OPTIONS=", 0) != 0)
            environment.push_back(*entry);
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    environment.push_back(std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":detect_leaks=0");
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t host = -1;
    ASSERT_EQ(posix_spawn(&host, MAX_HOST, nullptr, nullptr, argv.data(), envp.data()), 0);

    // The host logs its exit and then unloads the plug-in, which may take less than one look at the log: the exit
    // was logged after the last look that did not find it, so the time from there to the end bounds the unload.
    int status = -1;
    const auto start = Clock::now();
    auto lastLookWithoutExit = start;
    bool exitSeen = false;
    while (waitpid(host, &status, WNOHANG) == 0) {
        if (!exitSeen) {
            const auto look = Clock::now();
            exitSeen = logHas(logFile, "HostExit");
            if (!exitSeen)
                lastLookWithoutExit = look;
        }
        if (Clock::now() - start > 60s) {
            kill(host, SIGKILL);
            waitpid(host, &status, 0);
            FAIL() << "the host did not end";
        }
        std::this_thread::sleep_for(5ms);
    }
    const auto ended = Clock::now();
    ASSERT_TRUE(logHas(logFile, "HostExit")) << "the host ended without logging its exit";
    const auto unload = std::chrono::duration_cast<std::chrono::milliseconds>(ended - lastLookWithoutExit);
    std::printf("[ timing   ] host program: run %lld ms, from its exit to its end %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(ended - start).count()),
                static_cast<long long>(unload.count()));
    ASSERT_TRUE(WIFEXITED(status)) << "the host was ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(unload.count(), 3000);
}
