// The update check and the analytics client against local services on 127.0.0.1.
#include "analytics_client.h"
#include "command_frame.h"
#include "event_sequence.h"
#include "local_http_server.h"
#include "max_linker.h"
#include "plugin_test_support.h"
#include "update_check.h"
#include "web_services.h"

#include "test_support/sockets.h"

#include "host.h"
#include "vexo_plugin.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

using namespace maxlinker;
using namespace plugin_test;
using namespace std::chrono_literals;
using Framing = LocalHttpServer::Framing;

namespace {

// The zeroed 33-byte buffer holds 32 characters and a NUL, the length the first-use analytics test
// checks.
std::string clientId() {
    char buffer[33] = {};
    VexoGetCid(buffer, sizeof buffer);
    return buffer;
}

std::string formBody(const std::string& category, const std::string& action) {
    // The exact body of one hit: the default tracking id, this client's id, the event type, and
    // the category and action. The caller passes these already form-encoded, for example
    // "view+switch".
    return "v=1&tid=UA-304952716-3&cid=" + clientId() + "&t=event&ec=" + category + "&ea=" + action;
}

// AddressSanitizer keeps freed memory in quarantine (256 MB by default), where it stays resident: traffic through
// many short-lived buffers raises the peak whatever the plug-in keeps.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kFreedMemoryIsReturned = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, while GCC defines __SANITIZE_ADDRESS__, which
// is checked first.
constexpr bool kFreedMemoryIsReturned = false;
#else
// Without the sanitizer, freed buffers can be given back, so the memory bound of the 100 MB
// analytics test is enforced only in this case.
constexpr bool kFreedMemoryIsReturned = true;
#endif
#else
constexpr bool kFreedMemoryIsReturned = true;
#endif

// The smallest answer the update check takes as an offer. The size tests pad it with white space
// up to the size they need.
constexpr char kPositiveAnswer[] = R"({"code":0,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})";
// The sizes below are in bytes, so 300 * kMiB is 314572800.
constexpr uint64_t kMiB = 1024 * 1024;

// How much the process's peak resident memory has grown since this was made, in KiB (writing 5 to
// /proc/self/clear_refs sets the peak back to the memory resident now).
class PeakMemoryGrowth {
public:
    PeakMemoryGrowth() {
        // The temporary stream is flushed and closed at the end of this statement, before the peak
        // is read.
        std::ofstream("/proc/self/clear_refs") << "5";
        start_ = peakKb();
    }
    long kb() const { return peakKb() - start_; }

private:
    // Scans for a line such as "VmHWM:   123456 kB". substr(6) drops the label, and stol skips the
    // blanks and stops at " kB", giving 123456.
    static long peakKb() {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0)
                return std::stol(line.substr(6));
        // Gives 0 when no VmHWM line is found.
        return 0;
    }
    long start_ = 0;
};

// Makes `service` the update service, answering that the plug-in can be upgraded to `latestVersion`.
void offerUpdate(LocalHttpServer& service, const std::string& latestVersion) {
    service.answer(200, "application/json",
                   R"({"code":0,"data":{"canUpgrade":true,"address":"https://vexo.example/dl","latestVersion":")" +
                       latestVersion + R"("}})");
    GetWebServices().updateServiceBase = service.base();
}

// A request whose end the tests time gets a total time-out of a minute, so that an answer that is read to its end or
// a refusal that waits for the time-out takes far longer than the bound the test sets: the time of a bare update
// check of the same run, with a margin that no busy machine eats.
constexpr long kPatientTotalTimeoutMs = 60000;
// Added to the bare check's time. A refused oversized answer must end within that sum, far below
// the 60 s total time-out.
constexpr auto kBusyMachineMargin = std::chrono::seconds(20);

// Times a bare update check against a small positive answer; the service's answer is changed.
std::chrono::steady_clock::duration bareUpdateCheck(LocalHttpServer& service) {
    // The baseline goes to the same server, so it includes a TLS handshake whenever the measured
    // requests do.
    offerUpdate(service, "3.1");
    UpdateInfo info;
    const auto start = std::chrono::steady_clock::now();
    CheckPluginUpdate(&info);
    const auto bare = std::chrono::steady_clock::now() - start;
    // A baseline from a failed check would time the wrong path, so this check must find the
    // update.
    EXPECT_TRUE(info.hasUpdate.load());
    return bare;
}

} // namespace

TEST(FormEncoding, KeepsUnreservedTurnsSpacesToPlusAndEscapesTheRest) {
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"view switch", "view+switch"}, {"2024-26.0.0.940", "2024-26.0.0.940"}, {"a&b=c+d", "a%26b%3Dc%2Bd"},
        {"A-z_0.9~", "A-z_0.9~"},       {"\xE8\xAE\xBE", "%E8%AE%BE"},          {"", ""},
    };
    // Letters, digits and "-_.~" stay as they are, and a space becomes '+'. '&', '=' and '+' are
    // escaped in upper-case hex so they cannot split or change a field. Bytes above 0x7F are
    // escaped one by one, and an empty text stays empty.
    for (const auto& c : cases)
        EXPECT_EQ(FormEncode(c.text), c.encoded) << c.text;
}

// Runs once over HTTP and once over HTTPS, through the instantiation below.
class AnalyticsHits : public ::testing::TestWithParam<Scheme> {};

TEST_P(AnalyticsHits, FirstUseSendsHostAndPluginVersionsBeforeTheCommandsHit) {
    LocalHttpServer collect(GetParam());
    GetWebServices().collectBase = collect.base();
    // The server's own CA file makes its certificate trusted. Without it, the HTTPS case gets no
    // hits, as the next test shows.
    GetWebServices().caFile = collect.caFile();
    SendOwnEvent("sync", "view switch");
    SendOwnEvent("sync", "stop");
    // Two events give four hits, because the first use adds a host-version hit and a
    // plug-in-version hit ahead of the first command's hit.
    const auto hits = collect.waitForRequests(4);
    ASSERT_EQ(hits.size(), 4u);
    // The actions appear form-encoded: the space in "view switch" became '+'.
    const std::vector<std::string> bodies = {formBody("DCC_Version", "2024-26.0.0.940"),
                                             formBody("Converter_Version", "1.0.1.0070"),
                                             formBody("sync", "view+switch"), formBody("sync", "stop")};
    for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].method, "POST");
        EXPECT_EQ(hits[i].path, "/collect");
        EXPECT_EQ(hits[i].contentType, "application/x-www-form-urlencoded");
        EXPECT_EQ(hits[i].body, bodies[i]);
    }
    EXPECT_EQ(clientId().size(), 32u);
}

// The name generator gives the test names their Http and Https suffixes.
INSTANTIATE_TEST_SUITE_P(Schemes, AnalyticsHits, ::testing::Values(Scheme::Http, Scheme::Https),
                         [](const auto& info) { return info.param == Scheme::Https ? "Https" : "Http"; });

namespace {

// Waits until the client has sent or dropped every hit; false when that takes longer than `timeout`.
bool waitUntilSent(std::chrono::milliseconds timeout) {
    const auto start = std::chrono::steady_clock::now();
    // The count is checked before each 10 ms sleep, so a client with nothing pending returns at
    // once.
    while (AnalyticsClient::Instance().PendingHits() > 0) {
        if (std::chrono::steady_clock::now() - start > timeout)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

TEST(AnalyticsClient, AnEndpointWhoseCertificateIsNotTrustedGetsNoHit) {
    LocalHttpServer collect(Scheme::Https);
    GetWebServices().collectBase = collect.base();
    // caFile is left unset, so the loopback server's certificate is not trusted and none of the
    // three first-use hits may reach it.
    SendOwnEvent("sync", "stop");
    // Each of the three hits may use its whole bound (lookup, connect and handshake) on a loaded machine, and reading
    // the system's certificate store takes long under a sanitizer: the wait only has to end.
    EXPECT_TRUE(waitUntilSent(std::chrono::seconds(100)));
    EXPECT_TRUE(collect.requests().empty());
}

TEST(AnalyticsClient, AFailedHitIsDroppedAndNotSentAgain) {
    LocalHttpServer collect;
    // Every hit is answered with status 500.
    collect.answer(500, "text/plain", "");
    GetWebServices().collectBase = collect.base();
    SendOwnEvent("sync", "sync");
    // The three first-use hits each arrive once.
    EXPECT_EQ(collect.waitForRequests(3).size(), 3u);
    EXPECT_TRUE(waitUntilSent(std::chrono::seconds(10)));
    // The pause gives a retry time to show up; the count must stay at three.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(collect.requests().size(), 3u);
}

TEST(AnalyticsClient, AnAbsentEndpointLosesTheHitsAtOnce) {
    // An address on loopback where no service answers.
    GetWebServices().collectBase = "http://127.0.0.1:" + std::to_string(vexo::test::closedLoopbackPort());
    const auto start = std::chrono::steady_clock::now();
    // SendOwnEvent must only queue the hits. The time bound below shows that it does not send them
    // itself.
    SendOwnEvent("sync", "stop");
    // A send that waited for the network would take the connect bound (seconds); the margin absorbs a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_TRUE(waitUntilSent(std::chrono::seconds(2)));
}

TEST(AnalyticsClient, UnloadGivesUpTheHitThatASilentEndpointHolds) {
    SilentServer silent;
    GetWebServices().collectBase = silent.base();
    const auto start = std::chrono::steady_clock::now();
    SendOwnEvent("sync", "stop");
    // A send that waited for the network would take the connect bound (seconds); the margin absorbs a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    // 200 ms lets the client take the first hit and block on the silent server. That hit and the
    // two queued ones all still count as pending.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    AnalyticsClient& client = AnalyticsClient::Instance();
    EXPECT_EQ(client.PendingHits(), 3u);
    const auto unload = std::chrono::steady_clock::now();
    // Shutdown must give up the hit in flight and drop the queued ones, leaving none pending.
    client.Shutdown();
    // The silent endpoint would hold the hit for the whole 5 s bound; giving up takes kShutdownWait and a margin.
    EXPECT_LT(std::chrono::steady_clock::now() - unload, std::chrono::milliseconds(3000));
    EXPECT_EQ(client.PendingHits(), 0u);
}

TEST(WebServices, TheProductUsesHttpsAndThisBuildStaysOnThisMachine) {
    // The shipped service addresses use https, while this build's defaults point at loopback, so
    // no test reaches the network.
    EXPECT_EQ(std::string(kProductUpdateServiceBase).rfind("https://", 0), 0u);
    EXPECT_EQ(std::string(kProductCollectBase).rfind("https://", 0), 0u);
    const WebServices defaults;
    EXPECT_EQ(defaults.trackingId, "UA-304952716-3");
    // An empty caFile leaves verification to the system's certificate store.
    EXPECT_EQ(defaults.caFile, "");
    EXPECT_EQ(defaults.collectBase.rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(defaults.updateServiceBase.rfind("http://127.0.0.1:", 0), 0u);
}

TEST(UpdateCheck, PostsTheExactBodyAndStoresAValidAnswer) {
    LocalHttpServer service;
    offerUpdate(service, "1.2.0");
    UpdateInfo info;
    // The return value marks a finished check, not an offer: the time-out tests below also get
    // true, with hasUpdate false.
    EXPECT_TRUE(CheckPluginUpdate(&info));
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/weave-api/upgrade/pluginUpdateAvailable");
    EXPECT_EQ(requests[0].contentType, "application/json");
    // A JSON body with the client id, a plug-in type of "8" and the plug-in's version, in that
    // exact order.
    EXPECT_EQ(requests[0].body, R"({"cid":")" + clientId() + R"(","pluginType":"8","version":"1.0.1.0070"})");
    EXPECT_TRUE(info.hasUpdate.load());
    EXPECT_EQ(info.address, "https://vexo.example/dl");
    EXPECT_EQ(info.latestVersion, "1.2.0");
    // An answer without updateLogUrl leaves it empty.
    EXPECT_EQ(info.updateLogUrl, "");
}

TEST(UpdateCheck, OnlyAWellFormedPositiveAnswerSetsTheFlag) {
    // Each case gives the status, the body and whether hasUpdate must end up true. Among the
    // codes, false counts as 0 but true does not, and a string "0" or null is no code.
    const struct {
        int status;
        const char* body;
        bool hasUpdate;
    } cases[] = {
        {200, R"({"code":0,"data":{"canUpgrade":true,"address":"a","latestVersion":"v","updateLogUrl":"l"}})", true},
        {200, R"({"code":0.0,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", true},
        {200, R"({"code":false,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", true},
        {200, R"({"code":1,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", false},
        {200, R"({"code":true,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", false},
        {200, R"({"code":4294967296,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", false},
        // A number is truncated toward zero: whatever lies strictly between -1 and 1 is the success code 0.
        {200, R"({"code":0.5,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", true},
        {200, R"({"code":-0.99,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", true},
        {200, R"({"code":1e-300,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", true},
        {200, R"({"code":1.5,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", false},
        {200, R"({"code":-1.0,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", false},
        // Beyond a 64-bit integer a number cannot be truncated into range: no code at all.
        {200, R"({"code":1e300,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", false},
        {200, R"({"code":-9.3e18,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", false},
        {200, R"({"code":18446744073709551615,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", false},
        {200, R"({"code":"0","data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", false},
        {200, R"({"code":null,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", false},
        {200, R"({"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", false},
        {200, R"({"code":0,"data":{"canUpgrade":false,"address":"a","latestVersion":"v"}})", false},
        {200, R"({"code":0,"data":{"canUpgrade":1,"address":"a","latestVersion":"v"}})", false},
        {200, R"({"code":0})", false},
        {200, R"({"code":0,"data":[]})", false},
        {200, R"({"code":0,"data":{"canUpgrade":true,"address":42,"latestVersion":"v"}})", false},
        {200, R"({"code":0,"data":{"canUpgrade":true,"address":"a"}})", false},
        {200, R"({"code":0,"data":{"canUpgrade":true,"address":"a","latestVersion":"v","updateLogUrl":7}})", false},
        {500, "<html><body>Internal Server Error</body></html>", false},
        {200, "", false},
        {200, "[1,2]", false},
        // Only a status of 200 to 299 is an answer; any other is a failed request, whatever its body says.
        {201, R"({"code":0,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", true},
        {299, R"({"code":0,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", true},
        {300, R"({"code":0,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", false},
        {302, R"({"code":0,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", false},
        {404, R"({"code":0,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", false},
        {500, R"({"code":0,"data":{"canUpgrade":true,"address":"a","latestVersion":"v"}})", false},
    };
    // One server serves every case; answer() replaces its reply before each check.
    LocalHttpServer service;
    GetWebServices().updateServiceBase = service.base();
    for (const auto& c : cases) {
        service.answer(c.status, "application/json", c.body);
        // A fresh UpdateInfo for each case, so a field left over from an earlier accepted case
        // cannot let a rejected one pass.
        UpdateInfo info;
        CheckPluginUpdate(&info);
        EXPECT_EQ(info.hasUpdate.load(), c.hasUpdate) << c.status << " " << c.body;
        if (c.hasUpdate) {
            EXPECT_EQ(info.address, "a");
            EXPECT_EQ(info.latestVersion, "v");
        } else {
            // A rejected answer must leave the address empty, not only the flag false.
            EXPECT_EQ(info.address, "") << c.body;
        }
    }
}

TEST(UpdateCheck, SilentOrRefusingServiceEndsWithinTheTimeOuts) {
    // Short request limits keep the silent server from holding the check for long.
    GetUpdateRequestLimits() = {200, 500};
    SilentServer silent;
    GetWebServices().updateServiceBase = silent.base();
    UpdateInfo info;
    // The check returns true although the server never answers: it ended, with no offer.
    EXPECT_TRUE(CheckPluginUpdate(&info));
    EXPECT_FALSE(info.hasUpdate.load());
    // info is reused, so the refused connection must also leave hasUpdate false.
    GetWebServices().updateServiceBase = "http://127.0.0.1:" + std::to_string(vexo::test::closedLoopbackPort());
    EXPECT_TRUE(CheckPluginUpdate(&info));
    EXPECT_FALSE(info.hasUpdate.load());
}

TEST(UpdateCheck, OverHttpsOnlyATrustedServiceIsAsked) {
    LocalHttpServer service(Scheme::Https);
    service.answer(200, "application/json",
                   R"({"code":0,"data":{"canUpgrade":true,"address":"https://vexo.example/dl","latestVersion":"4"}})");
    GetWebServices().updateServiceBase = service.base();
    UpdateInfo untrusted;
    // Without caFile, the server's certificate is refused before any request is sent.
    EXPECT_TRUE(CheckPluginUpdate(&untrusted));
    EXPECT_FALSE(untrusted.hasUpdate.load());
    EXPECT_TRUE(service.requests().empty());

    // Once its CA is trusted, the same service is asked. Exactly one request arrives, and it comes
    // from the trusted check.
    GetWebServices().caFile = service.caFile();
    UpdateInfo trusted;
    EXPECT_TRUE(CheckPluginUpdate(&trusted));
    EXPECT_TRUE(trusted.hasUpdate.load());
    EXPECT_EQ(trusted.latestVersion, "4");
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, R"({"cid":")" + clientId() + R"(","pluginType":"8","version":"1.0.1.0070"})");
}

class DownloadAddress : public ::testing::Test {
protected:
    void SetUp() override {
        // The opener logs a test.open event and records the URL, so a test sees both what was
        // opened and where the opening falls among other log events.
        SetUrlOpener([this](const QString& url) {
            maxhost::writeLog({{"event", "test.open"}, {"url", url.toStdString()}});
            opened.push_back(url.toStdString());
            return true;
        });
        // Anything that bypassed the opener would land here.
        for (const char* scheme : {"http", "https", "file", ""})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    }
    // Removes the handlers, so later tests get Qt's default URL handling again.
    void TearDown() override {
        for (const char* scheme : {"http", "https", "file", ""})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    class Catcher : public QObject {
    public:
        std::vector<std::string> urls;
    };
    Catcher catcher;
    std::vector<std::string> opened;
};

TEST_F(DownloadAddress, ReportsFirstAndOpensOnlyWebAddressesWithAHost) {
    const struct {
        const char* address;
        bool opened;
    } cases[] = {
        {"https://vexo.example/download?v=1.2", true},
        {"http://vexo.example", true},
        {"file:///x", false},
        {"cmd.exe", false},
        {"", false},
        {"https://", false},
        {"javascript:alert(1)", false},
        {"//vexo.example/dl", false},
        {"https://vexo example.com", false},
    };
    UpdateInfo info;
    info.latestVersion = "1.2.0";
    // Every address, accepted or refused, is reported exactly once with both versions. Only http
    // and https addresses with a non-empty host that holds no space reach the opener.
    for (const auto& c : cases) {
        // A fresh LogRecorder for each case sees only that case's report.
        LogRecorder log;
        opened.clear();
        // OpenUpdateDownload returns true even when it refuses the address.
        EXPECT_TRUE(OpenUpdateDownload(&info, c.address));
        EXPECT_EQ(opened.size(), c.opened ? 1u : 0u) << c.address;
        const auto reports = log.events("sidekit.ReportGA");
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0]["name"], "P_3dmaxtandem_update_download");
        EXPECT_EQ(reports[0]["params"],
                  nlohmann::json({{"current_version", "1.0.1.0070"}, {"latest_version", "1.2.0"}}));
    }
}

TEST_F(DownloadAddress, TheEventComesBeforeTheOpenAndNothingOpensWithoutAnUpdate) {
    UpdateInfo* info = UpdateInfo::Instance();
    info->address = "https://vexo.example/dl";
    // hasUpdate has not been set yet, so nothing opens even though an address is there.
    OnUpdatePlugin();
    EXPECT_TRUE(opened.empty());

    info->latestVersion = "2.0";
    info->hasUpdate.store(true);
    // EventSequence records from here on, so the order covers only the second call.
    EventSequence log;
    OnUpdatePlugin();
    ASSERT_EQ(opened, std::vector<std::string>{"https://vexo.example/dl"});
    // only() keeps the report and the opener's events in log order, and the report must come
    // first.
    const auto order = log.only({"sidekit.ReportGA", "test.open"});
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0]["name"], "P_3dmaxtandem_update_download");
    EXPECT_EQ(order[0]["params"]["latest_version"], "2.0");
    EXPECT_EQ(order[1]["event"], "test.open");
}

TEST(UpdateCheck, StartUpWaitsForTheAnswer) {
    LocalHttpServer service;
    offerUpdate(service, "3.1");
    maxLinker plugin;
    // Start runs the update check before it returns, so the request and the result are there right
    // after it.
    plugin.Start();
    EXPECT_EQ(service.requests().size(), 1u);
    EXPECT_TRUE(UpdateInfo::Instance()->hasUpdate.load());
    EXPECT_EQ(UpdateInfo::Instance()->latestVersion, "3.1");
    plugin.Stop();
}

TEST(UpdateCheck, StartUpGoesOnWhenTheServiceNeverAnswers) {
    GetUpdateRequestLimits() = {200, 500};
    SilentServer silent;
    GetWebServices().updateServiceBase = silent.base();
    maxLinker plugin;
    // With the short limits, Start returns once the check gives up, leaving hasUpdate false.
    plugin.Start();
    EXPECT_FALSE(UpdateInfo::Instance()->hasUpdate.load());
    plugin.Stop();
}

TEST(UpdateCheck, AnAnswerOfMoreThan64KiBIsRefusedHoweverItIsFramed) {
    // The positive answer padded with white space stays valid JSON; open brackets nest as deep as the size allows.
    const struct {
        const char* head;
        char filler;
        uint64_t size;
        Framing framing;
        bool hasUpdate;
    } cases[] = {
        {kPositiveAnswer, ' ', 64 * 1024, Framing::Length, true},
        {kPositiveAnswer, ' ', 64 * 1024, Framing::Chunked, true},
        {kPositiveAnswer, ' ', 64 * 1024 + 1, Framing::Length, false},
        {kPositiveAnswer, ' ', 64 * 1024 + 1, Framing::Chunked, false},
        {"", '[', 64 * 1024, Framing::Chunked, false},
    };
    GetUpdateRequestLimits().totalTimeoutMs = kPatientTotalTimeoutMs;
    LocalHttpServer service;
    // The baseline is taken after the time-out is set and against the same server, so it shares
    // this run's conditions.
    const auto bare = bareUpdateCheck(service);
    // 64 KiB passes and one byte more fails, with either framing. The bracket case is within the
    // limit yet fails, because 65536 '[' never close.
    for (const auto& c : cases) {
        service.answerStream(200, "application/json", c.head, c.filler, c.size, c.framing);
        UpdateInfo info;
        const auto start = std::chrono::steady_clock::now();
        CheckPluginUpdate(&info);
        const auto took = std::chrono::steady_clock::now() - start;
        // Printed so a run shows how much of the margin was left.
        std::printf("[ measure  ] %llu bytes, %s: %lld ms (a bare check %lld ms)\n",
                    static_cast<unsigned long long>(c.size), c.framing == Framing::Length ? "announced" : "chunked",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(bare).count()));
        // The refusal ends the request at the limit, not at the time-out.
        EXPECT_LT(took, bare + kBusyMachineMargin);
        EXPECT_EQ(info.hasUpdate.load(), c.hasUpdate)
            << c.size << " bytes of '" << c.filler << "', " << (c.framing == Framing::Length ? "announced" : "chunked");
    }
}

namespace {

// One oversized answer: its head, a filler byte, the total size and the framing. name labels the
// case in test names and output.
struct HostileAnswer {
    const char* name;
    std::string head;
    char filler;
    uint64_t size;
    Framing framing;
};

// Lets googletest print the parameter by its name instead of its raw bytes.
void PrintTo(const HostileAnswer& answer, std::ostream* out) {
    *out << answer.name;
}

// Each size dwarfs the 64 KiB limit: 300 MiB chunked, 1 GiB announced by its length, and 30 MiB of
// nested '['.
const HostileAnswer kHostileAnswers[] = {
    {"PositiveAnswerPaddedTo300MB", kPositiveAnswer, ' ', 300 * kMiB, Framing::Chunked},
    {"OneGigabyteAnnounced", kPositiveAnswer, ' ', 1024 * kMiB, Framing::Length},
    {"ThirtyMegabytesOfOpenBrackets", "", '[', 30 * kMiB, Framing::Chunked},
};

class HostileUpdateAnswer : public ::testing::TestWithParam<HostileAnswer> {};

} // namespace

TEST_P(HostileUpdateAnswer, EndsStartUpOnTimeWithinBoundedMemoryAndOffersNothing) {
    const HostileAnswer& answer = GetParam();
    GetUpdateRequestLimits().totalTimeoutMs = kPatientTotalTimeoutMs;
    LocalHttpServer service(Scheme::Https);
    // With the CA trusted, the handshake succeeds, so the size limit is what ends the check.
    GetWebServices().caFile = service.caFile();
    const auto bare = bareUpdateCheck(service);
    service.answerStream(200, "application/json", answer.head, answer.filler, answer.size, answer.framing);
    GetWebServices().updateServiceBase = service.base();
    maxLinker plugin;
    // Measuring starts after the baseline, so only Start's check counts.
    const PeakMemoryGrowth memory;
    const auto start = std::chrono::steady_clock::now();
    plugin.Start();
    const auto startUp = std::chrono::steady_clock::now() - start;
    const long grownKb = memory.kb();
    std::printf("[ measure  ] %s: start-up %lld ms, peak resident memory up %ld KiB\n", answer.name,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(startUp).count()),
                grownKb);
    // Reading past the limit, even without holding what it reads, would take the whole answer from the server (the
    // socket buffers hold a few MiB); waiting for the time-out would take a minute.
    EXPECT_LT(startUp, bare + kBusyMachineMargin);
    // At most 64 MiB may leave the server, while reading the two larger answers to their end would
    // stream 300 MiB or 1 GiB.
    EXPECT_LE(service.streamedBytes(), 64 * kMiB);
    // Peak resident memory may grow by at most 16 MiB (16 * 1024 KiB).
    EXPECT_LE(grownKb, 16 * 1024);
    // Two requests: the baseline's and Start's.
    EXPECT_EQ(service.requests().size(), 2u);
    EXPECT_FALSE(UpdateInfo::Instance()->hasUpdate.load());
    plugin.Stop();
}

INSTANTIATE_TEST_SUITE_P(Answers, HostileUpdateAnswer, ::testing::ValuesIn(kHostileAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnalyticsClient, AnswersOf100MBEachLeaveMemoryFlat) {
    LocalHttpServer collect(Scheme::Https);
    // Every hit is answered with 100 MB of 'x' under an announced length.
    collect.answerStream(200, "text/plain", "", 'x', 100 * kMiB, Framing::Length);
    GetWebServices().collectBase = collect.base();
    GetWebServices().caFile = collect.caFile();
    const PeakMemoryGrowth memory;
    const auto start = std::chrono::steady_clock::now();
    SendOwnEvent("sync", "sync");
    SendOwnEvent("sync", "stop");
    // Two events give four hits, because the two version hits come with the first one.
    EXPECT_EQ(collect.waitForRequests(4, 60s).size(), 4u);
    EXPECT_TRUE(waitUntilSent(60s));
    const auto sent = std::chrono::steady_clock::now() - start;
    const long grownKb = memory.kb();
    std::printf("[ measure  ] four hits answered with 100 MB each: sent in %lld ms, peak resident memory up %ld KiB\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(sent).count()), grownKb);
    // Under AddressSanitizer, quarantined buffers stay resident, so the bound is checked only
    // without it. The time and the memory are printed either way.
    if (kFreedMemoryIsReturned) {
        EXPECT_LE(grownKb, 16 * 1024);
    }
}

// The update check and every analytics hit verify their peers against one store, read from the file once.
TEST(WebServices, TheCertificateAuthoritiesAreReadOnceForAllRequests) {
    LocalHttpServer service(Scheme::Https);
    offerUpdate(service, "2.0");
    GetWebServices().collectBase = service.base();
    GetWebServices().caFile = service.caFile();
    // Non-blocking, so the read loop below ends once no event is left.
    const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    // Closes are watched too: inotify merges an event into an identical one that is still unread, so a series of
    // opens alone would read as one.
    ASSERT_GE(inotify_add_watch(watcher, service.caFile().c_str(), IN_OPEN | IN_CLOSE), 0);

    // Three update checks, then the two events' four hits: seven requests that each verify against
    // caFile.
    for (int i = 0; i < 3; ++i) {
        UpdateInfo info;
        CheckPluginUpdate(&info);
        EXPECT_TRUE(info.hasUpdate.load());
    }
    SendOwnEvent("sync", "sync");
    SendOwnEvent("sync", "stop");
    EXPECT_EQ(service.waitForRequests(7).size(), 7u);
    EXPECT_TRUE(waitUntilSent(10s));

    int opens = 0;
    // Aligned so the bytes can be read as inotify_event records.
    alignas(inotify_event) char buffer[4096];
    // Each record is the fixed header plus len bytes of name, which gives the step to the next
    // record. Only open events are counted.
    for (ssize_t got; (got = read(watcher, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + got;
             at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
            opens += (reinterpret_cast<inotify_event*>(at)->mask & IN_OPEN) ? 1 : 0;
    close(watcher);
    // One open for all seven requests means the store was loaded once and reused.
    EXPECT_EQ(opens, 1);
}
