// Scene transfer over loopback: one pass of the older protocol (the one every send ends with) on an open sync
// connection, to the stand-in renderer (a process that reads and checks every block) and to a bare peer in this
// process that only acknowledges (the connector's own cost). Scenes: the real model files walked as the converter
// core walks them, one mesh of 10 million triangles, and 10,000 meshes of 12 triangles.
//
// Counters: MB/s of the bytes the pass puts into the scene data mapping; meshes/s. Beside each pass, two references
// for the same bytes, measured in the same run right after the case: memcpy_ms, a plain memcpy of the pass's blocks
// into a mapping of the pass's size whose pages are already touched, and tcp_ms, a send of as many bytes as one
// stream over a loopback TCP connection to a thread that reads them all and answers with one byte. x_memcpy and x_tcp
// are the reference's time over the pass's time: 0.5 means the pass takes twice as long as the reference. The parts
// of a pass are timed apart too: the texts it builds once (material XML, instance paths) and the mapping it makes.
//
// The stand-in logs every transfer it receives and the time it spent checksumming the arrays: each stand-in case
// checks that the log shows exactly the transfers it timed, of the scene it sent (the case fails and the program
// exits with 1 otherwise), and reports the stand-in's time per pass and its share of the pass: hashing the arrays
// (standin_hash_ms, standin_hash_share) and the first reads of the mapping's pages before it (standin_pagein_ms,
// standin_pagein_share), which measure how fast this machine maps memory shared by another process.
//
// The stand-in renderer listens on the renderer's fixed mapping names and port, so the program runs in namespaces of
// its own, where no other renderer, demo or test sees them: started outside, it runs itself again through the
// launcher vexo_isolate.
#include "benchmark_main.h"
#include "scene_loader.h"
#include "scene_walker.h"

#include "connector_state.h"
#include "renderer_discovery.h"
#include "renderer_status.h"
#include "scene_transfer.h"
#include "session.h"
#include "socket_client.h"
#include "vexo_plugin.h"

#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/version.h"

#include "test_support/test_program.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using vexo::SceneContext;
using vexo::Session;
namespace VexoSync = vexo::VexoSync;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Whether a reference has run enough: at least 5 runs and a tenth of a second, at most 200 runs, so that a short
// one is not left to the scheduler's mood on a shared machine.
bool enoughRuns(int runs, Clock::time_point start) {
    return runs >= 200 || (runs >= 5 && secondsSince(start) >= 0.1);
}

// ---- Peers -------------------------------------------------------------------------------------------------------

// A renderer that only acknowledges: it follows the exchange on the socket and never reads the mapping.
class AckingPeer {
public:
    AckingPeer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listen_, 8);
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~AckingPeer() {
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        thread_.join();
    }
    uint16_t port() const { return port_; }

private:
    bool fill(size_t need) {
        while (end_ - begin_ < need) {
            if (begin_ > 0) {
                std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
                end_ -= begin_;
                begin_ = 0;
            }
            const ssize_t got = ::recv(fd_, buffer_ + end_, sizeof buffer_ - end_, 0);
            if (got <= 0)
                return false;
            end_ += static_cast<size_t>(got);
        }
        return true;
    }
    bool u32(uint32_t& value) {
        if (!fill(4))
            return false;
        std::memcpy(&value, buffer_ + begin_, 4);
        begin_ += 4;
        return true;
    }
    bool skipString() {
        uint32_t units = 0;
        if (!u32(units))
            return false;
        for (uint64_t left = uint64_t(units) * 2; left > 0;) {
            if (!fill(1))
                return false;
            const size_t take = static_cast<size_t>(std::min<uint64_t>(left, end_ - begin_));
            begin_ += take;
            left -= take;
        }
        return true;
    }
    bool ack() {
        const uint32_t zero = 0;
        return ::send(fd_, &zero, 4, MSG_NOSIGNAL) == 4;
    }
    bool transfer() {
        uint32_t count = 0;
        if (!skipString() || !u32(count) || !ack() || !u32(count) || !ack() || !u32(count))
            return false;
        for (uint32_t mesh = count; mesh > 0; --mesh) {
            if (!skipString())
                return false;
            for (int array = 0; array < 5; ++array) {
                if (!u32(count) || !ack())
                    return false;
            }
        }
        return ack();
    }
    void serve() {
        for (;;) {
            fd_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd_ < 0)
                return;
            const int on = 1;
            ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            begin_ = end_ = 0;
            uint32_t code = 0;
            if (u32(code) && skipString() && ack()) {
                while (u32(code) && (code == 11 ? transfer() : ack()))
                    ;
            }
            ::close(fd_);
        }
    }

    int listen_ = -1;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    char buffer_[1 << 16];
    size_t begin_ = 0, end_ = 0;
};

// The stand-in renderer, started once for the whole run in a scratch home. Its port is kept when it comes up: the
// connector's own rendererPort is whatever the latest case set.
class StandInRenderer {
public:
    bool start(const std::string& folder) {
        logPath_ = folder + "/renderer.log";
        pid_ = vexo::platform::startProcess(VEXO_RENDERER, {"--log", logPath_}, folder, false);
        for (int i = 0; i < 1000 && pid_ > 0; ++i) {
            if (vexo::readStatusMemory(false) && vexo::connectorState().lastStatus != 0 && vexo::readPortMemory()) {
                port_ = vexo::connectorState().rendererPort;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    ~StandInRenderer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            if (!vexo::platform::waitProcess(pid_, 10000))
                vexo::platform::killProcess(pid_);
        }
    }
    uint16_t port() const { return port_; }

    // The log lines written since the previous call.
    std::vector<std::string> newLogLines() {
        std::ifstream log(logPath_, std::ios::binary);
        log.seekg(static_cast<std::streamoff>(logRead_));
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);) {
            logRead_ += line.size() + 1;
            lines.push_back(line);
        }
        return lines;
    }

private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
    std::string logPath_;
    size_t logRead_ = 0;
};

StandInRenderer* standIn = nullptr;
AckingPeer* acker = nullptr;

// ---- Scenes ------------------------------------------------------------------------------------------------------

constexpr vexo::Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Scene {
    VexoHandle session = CreateSession();
    ~Scene() { DestroySession(session); }
    SceneContext& context() { return *static_cast<Session*>(session)->context; }
    vexo::Model& model() { return context().model(); }
};

std::unique_ptr<Scene> modelFile(const std::string& file) {
    auto scene = std::make_unique<Scene>();
    standin::describeScene(scene->session, standin::loadScene(std::string(VEXO_MODELS_DIR) + "/" + file));
    return scene;
}

// One mesh of `triangles` triangles over half as many vertices, with normals and uvs.
std::unique_ptr<Scene> bigMesh(int triangles) {
    auto scene = std::make_unique<Scene>();
    const int vertices = triangles / 2;
    std::vector<float> positions(size_t(vertices) * 3), normals(size_t(vertices) * 3), uvs(size_t(vertices) * 2);
    for (size_t i = 0; i < positions.size(); ++i) {
        positions[i] = float(i % 1000) * 0.01f;
        normals[i] = (i % 3 == 2) ? 1.0f : 0.0f;
    }
    for (size_t i = 0; i < uvs.size(); ++i)
        uvs[i] = float(i % 100) * 0.01f;
    std::vector<int32_t> indices(size_t(triangles) * 3);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<int32_t>(i % size_t(vertices));
    AddMesh(scene->session, u"big", positions.data(), int(positions.size()), normals.data(), int(normals.size()),
            uvs.data(), int(uvs.size()), nullptr, 0, indices.data(), int(indices.size()));
    scene->context().addInstance(u"big", u"M", kIdentity.data(), u"big");
    return scene;
}

// `count` cubes of 12 triangles (24 vertices, 36 indices), each with one instance of one material.
std::unique_ptr<Scene> smallMeshes(int count) {
    auto scene = std::make_unique<Scene>();
    std::vector<float> positions(72), normals(72), uvs(48);
    for (size_t i = 0; i < 72; ++i) {
        positions[i] = float(i % 7);
        normals[i] = (i % 3 == 0) ? 1.0f : 0.0f;
    }
    std::vector<int32_t> indices(36);
    for (size_t i = 0; i < 36; ++i)
        indices[i] = static_cast<int32_t>(i % 24);
    for (int m = 0; m < count; ++m) {
        const std::string name = "cube" + std::to_string(m);
        const std::u16string wide(name.begin(), name.end());
        AddMesh(scene->session, wide.c_str(), positions.data(), 72, normals.data(), 72, uvs.data(), 48, nullptr, 0,
                indices.data(), 36);
        vexo::Matrix at = kIdentity;
        at[12] = float(m);
        scene->context().addInstance(wide, u"M", at.data(), u"cube");
    }
    return scene;
}

// ---- Measuring ---------------------------------------------------------------------------------------------------

// The blocks one pass puts into the mapping, as byte counts.
std::vector<size_t> blockSizes(const vexo::Model& model) {
    const auto texts = vexo::TransferTexts::of(model);
    std::vector<size_t> blocks = {size_t(texts.materialBytes()), size_t(VexoSync::instanceBytes(model))};
    for (const vexo::Mesh* mesh : model.usedMeshes())
        for (size_t bytes :
             {mesh->vertices.size() * 4, mesh->normals.size() * 4, mesh->uvs.size() * 4, mesh->indices.size() * 4})
            blocks.push_back(bytes);
    return blocks;
}

// The best time of memcpy of every block to the start of a buffer of the mapping's size whose pages were touched
// before, so that the copy alone counts, as in a pass, which faults the mapping's pages in before it fills them.
double memcpySeconds(const std::vector<size_t>& blocks, size_t mappingSize) {
    size_t largest = 0;
    for (size_t b : blocks)
        largest = std::max(largest, b);
    std::vector<char> source(largest, 1);
    void* target = ::mmap(nullptr, mappingSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (target == MAP_FAILED)
        return 0;
    std::memset(target, 0, mappingSize);
    double best = 1e9;
    const auto began = Clock::now();
    for (int run = 0; !enoughRuns(run, began); ++run) {
        const auto start = Clock::now();
        for (size_t b : blocks) {
            std::memcpy(target, source.data(), b);
            benchmark::ClobberMemory();
        }
        best = std::min(best, secondsSince(start));
    }
    ::munmap(target, mappingSize);
    return best;
}

// A loopback TCP connection whose far end is a thread that reads whatever arrives and answers with one byte each
// time it has read the count of bytes it was told to expect.
class LoopbackSink {
public:
    LoopbackSink() {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (listener >= 0)
                ::close(listener);
            return;
        }
        send_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (send_ >= 0 && ::connect(send_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            receive_ = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ::close(listener);
        const int on = 1;
        for (int fd : {send_, receive_})
            if (fd >= 0)
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    ~LoopbackSink() {
        for (int fd : {send_, receive_})
            if (fd >= 0)
                ::close(fd);
    }
    bool ready() const { return send_ >= 0 && receive_ >= 0; }

    // The time from the first of `total` bytes sent, from `source` over and over, to the answer that all of them
    // were read; a negative time on a failure.
    double sendSeconds(size_t total, const std::vector<char>& source) {
        bool received = false;
        std::thread reader([&] { received = readAndAnswer(total); });
        const auto start = Clock::now();
        bool sent = true;
        for (size_t left = total; sent && left > 0;) {
            const size_t chunk = std::min(left, source.size());
            for (size_t done = 0; sent && done < chunk;) {
                const ssize_t put = ::send(send_, source.data() + done, chunk - done, MSG_NOSIGNAL);
                sent = put > 0;
                done += sent ? size_t(put) : 0;
            }
            left -= sent ? chunk : 0;
        }
        char answer = 0;
        sent = sent && ::recv(send_, &answer, 1, MSG_WAITALL) == 1;
        const double seconds = secondsSince(start);
        if (!sent)
            ::shutdown(receive_, SHUT_RDWR); // ends the reader
        reader.join();
        return sent && received ? seconds : -1;
    }

private:
    bool readAndAnswer(size_t total) {
        std::vector<char> buffer(size_t(1) << 20);
        for (size_t left = total; left > 0;) {
            const ssize_t got = ::recv(receive_, buffer.data(), std::min(left, buffer.size()), 0);
            if (got <= 0)
                return false;
            left -= size_t(got);
        }
        const char answer = 1;
        return ::send(receive_, &answer, 1, MSG_NOSIGNAL) == 1;
    }

    int send_ = -1;
    int receive_ = -1;
};

// The best time of sending the bytes of every block as one stream over a loopback TCP connection, in the largest
// pieces the kernel takes: the least a socket needs for them, whatever the blocks' sizes.
double tcpSeconds(const std::vector<size_t>& blocks) {
    size_t total = 0;
    for (size_t b : blocks)
        total += b;
    const std::vector<char> source(std::min<size_t>(total, size_t(64) << 20), 1);
    LoopbackSink sink;
    if (!sink.ready())
        return -1;
    double best = 1e9;
    const auto began = Clock::now();
    for (int run = 0; !enoughRuns(run, began); ++run) {
        const double seconds = sink.sendSeconds(total, source);
        if (seconds < 0)
            return -1;
        best = std::min(best, seconds);
    }
    return best;
}

using SceneMaker = std::unique_ptr<Scene> (*)();

bool logCheckFailed = false;

// The line the stand-in logs at the end of a transfer of the model.
std::string transferEndLine(const vexo::Model& model) {
    return "transfer-end materials=" + std::to_string(model.materials.size()) +
           " instances=" + std::to_string(model.instances().size()) +
           " meshes=" + std::to_string(model.usedMeshes().size()) +
           " triangles=" + std::to_string(VexoSync::triangleCount(model));
}

// Checks that the stand-in's log shows `transfers` transfers of the model since the case began, and reports the
// stand-in's checksum time per pass and its share of the pass time. A log that does not show them fails the case.
void checkStandInLog(benchmark::State& state, const vexo::Model& model, size_t transfers, size_t passes,
                     double passSeconds) {
    const std::string expected = transferEndLine(model);
    size_t ends = 0;
    double checksumSeconds = 0, pageInSeconds = 0;
    std::string unexpected;
    for (const std::string& line : standIn->newLogLines()) {
        if (line.rfind("transfer-end ", 0) == 0) {
            ++ends;
            if (line != expected && unexpected.empty())
                unexpected = line;
        } else if (line.rfind("checksum-time microseconds=", 0) == 0) {
            checksumSeconds += std::stod(line.substr(line.find('=') + 1)) / 1e6;
            const size_t pageIn = line.find("page-in-microseconds=");
            if (pageIn != std::string::npos)
                pageInSeconds += std::stod(line.substr(line.find('=', pageIn) + 1)) / 1e6;
        } else if (line.rfind("transfer-", 0) == 0 && unexpected.empty()) {
            unexpected = line; // an error or a broken transfer
        }
    }
    if (ends != transfers || !unexpected.empty()) {
        std::ostringstream message;
        message << "the renderer's log shows " << ends << " transfers where " << transfers << " were timed"
                << (unexpected.empty() ? "" : ", and: " + unexpected);
        state.SkipWithError(message.str().c_str());
        logCheckFailed = true;
        return;
    }
    if (passes == 0)
        return;
    state.counters["standin_hash_ms"] = checksumSeconds / double(passes) * 1e3;
    state.counters["standin_hash_share"] = checksumSeconds / passSeconds;
    state.counters["standin_pagein_ms"] = pageInSeconds / double(passes) * 1e3;
    state.counters["standin_pagein_share"] = pageInSeconds / passSeconds;
}

// One older-protocol pass per iteration on one sync connection to the given peer; the stand-in's log is checked.
void runPasses(benchmark::State& state, Scene& scene, uint16_t port, bool toStandIn) {
    if (toStandIn)
        standIn->newLogLines(); // what earlier cases left
    vexo::connectorState().rendererPort = port;
    if (VexoGroupSyncConnect(scene.session) != ConnectAccepted) {
        state.SkipWithError("the renderer did not accept the connection");
        return;
    }
    const vexo::Model& model = scene.model();
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        VexoSync::transferLegacy(scene.context(), model);
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    DisConnect(scene.session);
    if (toStandIn)
        checkStandInLog(state, model, size_t(state.iterations()), size_t(state.iterations()), total);
    if (!vexo::SocketClient::instance().isOpen() && state.iterations() == 0)
        return;

    const auto blocks = blockSizes(model);
    size_t bytes = 0;
    for (size_t b : blocks)
        bytes += b;
    const double pass = total / double(state.iterations());
    const size_t mappingSize = size_t(VexoSync::sceneMappingSize(model));
    state.counters["MB/s"] = double(bytes) / pass / 1e6;
    state.counters["meshes/s"] = double(model.usedMeshes().size()) / pass;
    state.counters["MB"] = double(bytes) / 1e6;
    const double memcpy = memcpySeconds(blocks, mappingSize);
    const double tcp = tcpSeconds(blocks);
    if (tcp < 0) {
        state.SkipWithError("the loopback TCP reference failed");
        return;
    }
    state.counters["memcpy_ms"] = memcpy * 1e3;
    state.counters["x_memcpy"] = memcpy / pass;
    state.counters["tcp_ms"] = tcp * 1e3;
    state.counters["x_tcp"] = tcp / pass;
}

std::map<std::string, std::unique_ptr<Scene>>& scenes() {
    static std::map<std::string, std::unique_ptr<Scene>> made;
    return made;
}

Scene& sceneFor(const std::string& name) {
    auto& made = scenes();
    auto found = made.find(name);
    if (found != made.end())
        return *found->second;
    std::unique_ptr<Scene> scene;
    if (name == "big")
        scene = bigMesh(10'000'000);
    else if (name == "small")
        scene = smallMeshes(10'000);
    else
        scene = modelFile(name);
    return *made.emplace(name, std::move(scene)).first->second;
}

void BM_PassToStandIn(benchmark::State& state, const std::string& name) {
    runPasses(state, sceneFor(name), standIn->port(), true);
}

void BM_PassToAcker(benchmark::State& state, const std::string& name) {
    runPasses(state, sceneFor(name), acker->port(), false);
}

// The raw send as the exports run it (preparation, both protocols, removal of unused meshes) to the stand-in. With
// no installation the renderer counts as new: each send makes two transfers, in the newer and the older protocol.
void BM_RawSendToStandIn(benchmark::State& state, const std::string& name) {
    Scene& scene = sceneFor(name);
    standIn->newLogLines();
    const size_t transfersPerSend = vexo::platform::isVersionAtLeast(vexo::readInstallerVersion(), u"2.4") ? 2 : 1;
    double total = 0;
    for (auto _ : state) {
        vexo::connectorState().rendererPort = standIn->port();
        if (VexoRawSyncConnect(scene.session) != ConnectAccepted) {
            state.SkipWithError("the renderer did not accept the connection");
            return;
        }
        const auto start = Clock::now();
        VexoSendRaw(scene.session);
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        total += seconds;
        DisConnect(scene.session);
    }
    checkStandInLog(state, scene.model(), transfersPerSend * size_t(state.iterations()), size_t(state.iterations()),
                    total);
}

// The parts of a pass besides the exchange itself.
void BM_PassTexts(benchmark::State& state, const std::string& name) {
    const vexo::Model& model = sceneFor(name).model();
    for (auto _ : state)
        benchmark::DoNotOptimize(vexo::TransferTexts::of(model));
}

void BM_MappingCreate(benchmark::State& state, const std::string& name) {
    const uint64_t size = VexoSync::sceneMappingSize(sceneFor(name).model());
    for (auto _ : state) {
        vexo::SceneDataMapping mapping;
        benchmark::DoNotOptimize(mapping.create(size));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Google Benchmark takes its options out of argv; the run inside the namespaces gets them all again.
    std::vector<char*> given(argv, argv + argc);
    given.push_back(nullptr);
    if (const int code = bench::initializeBenchmarks(argc, argv); code >= 0)
        return code;
    test_program::enterOwnNamespaces(static_cast<int>(given.size()) - 1, given.data(), VEXO_ISOLATE);
    // A home of its own: the connector looks for the renderer's installation there and finds none.
    std::string folder = (std::filesystem::temp_directory_path() / "vexo-transfer-bench.XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        return 1;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        ::setenv(name, folder.c_str(), 1);
    ::signal(SIGPIPE, SIG_IGN);

    StandInRenderer renderer;
    if (!renderer.start(folder)) {
        std::fprintf(stderr, "the stand-in renderer did not come up\n");
        return 1;
    }
    AckingPeer peer;
    standIn = &renderer;
    acker = &peer;

    const std::vector<std::string> names = {"horse.3ds", "bunny.obj", "cat.3ds", "asteroid-high.3ds", "big", "small"};
    for (const auto& name : names) {
        benchmark::RegisterBenchmark(("pass_to_stand_in/" + name).c_str(), BM_PassToStandIn, name)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("pass_to_acker/" + name).c_str(), BM_PassToAcker, name)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("pass_texts/" + name).c_str(), BM_PassTexts, name)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("mapping_create/" + name).c_str(), BM_MappingCreate, name)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("raw_send_to_stand_in/big", BM_RawSendToStandIn, std::string("big"))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    scenes().clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (logCheckFailed)
        std::fprintf(stderr, "the renderer's log did not show every transfer that was timed\n");
    return logCheckFailed ? 1 : 0;
}
