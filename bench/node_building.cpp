// Node building through the exported interface: whole model files walked as the converter core walks them, one
// node of 100,000 triangles sent in MaxAddTriangles batches of 1 to 100,000, and 100,000 nodes of 10 triangles. The
// first cases report triangles per second and x_memcpy, their time over the time of one plain memcpy of the bytes
// they send (positions, normals and uvs); the small nodes report time and heap per node.
//
// Every case but one builds into a reused heap: the allocator keeps what a session frees (see main), so after the
// first iteration a build writes into memory that is already mapped, as the memcpy it is compared with does. Their
// lines say "reused heap". A build into memory that nothing has touched pays the page faults as well: smallNodesFresh
// reports the small nodes built once in each of a few new processes with the allocator's default settings, whose
// heap is untouched; its lines say "fresh heap".
#include "benchmark_main.h"
#include "scene_loader.h"
#include "scene_walker.h"

#include "vexo_plugin.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kFloatsPerTriangle = 9 + 9 + 6; // positions, normals, uvs

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processor time of this thread: unlike the clock it leaves out the time other processes had the core, which
// on a shared machine makes it the steadier figure.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The best time of one memcpy of `bytes` into a buffer that is already mapped; small copies are repeated so that
// the clock's resolution does not count.
double memcpySeconds(size_t bytes) {
    std::vector<char> from(bytes, 1), to(bytes, 2);
    const size_t repeats = std::max<size_t>(1, (size_t(1) << 22) / std::max<size_t>(bytes, 1));
    double best = 1e9;
    for (int run = 0; run < 15; ++run) {
        const auto start = Clock::now();
        for (size_t i = 0; i < repeats; ++i) {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::ClobberMemory();
        }
        best = std::min(best, secondsSince(start) / double(repeats));
    }
    return best;
}

// The time of all iterations, by the clock and in processor time.
struct Timed {
    double seconds = 0;
    double cpuSeconds = 0;
};

// x_memcpy compares the clock's time, x_memcpy_cpu the processor time, with the best time of the memcpy.
void report(benchmark::State& state, const Timed& total, size_t triangles, size_t bytes) {
    const double perIteration = total.seconds / double(state.iterations());
    const double memcpyTime = memcpySeconds(bytes);
    state.counters["tri/s"] = double(triangles) / perIteration;
    state.counters["x_memcpy"] = perIteration / memcpyTime;
    state.counters["x_memcpy_cpu"] = total.cpuSeconds / double(state.iterations()) / memcpyTime;
    state.SetLabel("reused heap");
}

// Runs `build` once per iteration on a fresh session and times only `build`: creating and destroying the session
// (which frees the model) stay outside.
template <typename Build> Timed timeInFreshSessions(benchmark::State& state, Build build) {
    Timed total;
    for (auto _ : state) {
        VexoHandle session = CreateSession();
        const double cpuStart = threadCpuSeconds();
        const auto start = Clock::now();
        build(session);
        const double seconds = secondsSince(start);
        total.cpuSeconds += threadCpuSeconds() - cpuStart;
        state.SetIterationTime(seconds);
        total.seconds += seconds;
        DestroySession(session);
    }
    return total;
}

const standin::Scene& sampleScene(const std::string& file) {
    static std::map<std::string, standin::Scene> scenes;
    auto found = scenes.find(file);
    if (found == scenes.end())
        found = scenes.emplace(file, standin::loadScene(std::string(VEXO_MODELS_DIR) + "/" + file)).first;
    return found->second;
}

// The bytes a walk sends: every mesh once, the arrays it has.
size_t sentBytes(const standin::Scene& scene) {
    std::unordered_set<const standin::SceneMesh*> seen;
    size_t floats = 0;
    for (const auto& node : scene.nodes)
        if (node.mesh && seen.insert(node.mesh.get()).second)
            for (const auto& group : node.mesh->groups)
                floats += group.positions.size() + group.normals.size() + group.uvs.size();
    return floats * sizeof(float);
}

void modelFile(benchmark::State& state, const char* file) {
    const standin::Scene& scene = sampleScene(file);
    const Timed total = timeInFreshSessions(state, [&](VexoHandle session) { standin::describeScene(session, scene); });
    report(state, total, scene.triangleCount(), sentBytes(scene));
}

BENCHMARK_CAPTURE(modelFile, horse, "horse.3ds")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(modelFile, cat, "cat.3ds")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(modelFile, bunny, "bunny.obj")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(modelFile, asteroid, "asteroid-high.3ds")->UseManualTime()->Unit(benchmark::kMicrosecond);

constexpr size_t kNodeTriangles = 100000;

// One node of kNodeTriangles triangles with normals and uvs, sent in batches of range(0) triangles; range(1) = 1
// begins the node with the node's size as hint, as the walker does.
void batches(benchmark::State& state) {
    const size_t batch = size_t(state.range(0));
    const bool hint = state.range(1) != 0;
    std::vector<float> positions(kNodeTriangles * 9), normals(kNodeTriangles * 9), uvs(kNodeTriangles * 6);
    for (size_t i = 0; i < positions.size(); ++i) {
        positions[i] = float(i % 1000) * 0.5f;
        normals[i] = float(i % 3 == 2);
    }
    for (size_t i = 0; i < uvs.size(); ++i)
        uvs[i] = float(i % 7) / 7.0f;
    const standin::Matrix4 matrix = standin::identityMatrix();

    const Timed total = timeInFreshSessions(state, [&](VexoHandle session) {
        if (hint)
            MaxBeginNodeHint(session, u"Node", matrix.data(), uint32_t(kNodeTriangles));
        else
            MaxBeginNode(session, u"Node", matrix.data());
        for (size_t first = 0; first < kNodeTriangles; first += batch) {
            const size_t count = std::min(batch, kNodeTriangles - first);
            MaxAddTriangles(session, u"Material", uint32_t(count), &positions[9 * first], &normals[9 * first],
                            &uvs[6 * first], standin::hostToRendererOrder);
        }
        MaxEndNode(session);
    });
    report(state, total, kNodeTriangles, kNodeTriangles * kFloatsPerTriangle * sizeof(float));
}

BENCHMARK(batches)
    ->ArgNames({"batch", "hint"})
    ->ArgsProduct({{1, 10, 100, 1000, 10000, 100000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Many small nodes, as a scene of small parts arrives: kSmallNodes nodes of kSmallNodeTriangles triangles each, one
// batch per node with normals and uvs, a hundred materials; range(0) = 1 begins each node with its size as hint.
// Reports the time per node, the page faults per node, and the heap it keeps per node beyond the arrays themselves
// (names, maps, records, allocator overhead and unused capacity), read from the allocator's own totals.
constexpr size_t kSmallNodes = 100000;
constexpr size_t kSmallNodeTriangles = 10;

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The names, materials and arrays that the small nodes are built from.
class SmallNodes {
public:
    SmallNodes()
        : positions_(kSmallNodeTriangles * 9), normals_(kSmallNodeTriangles * 9), uvs_(kSmallNodeTriangles * 6),
          names_(kSmallNodes), materials_(100) {
        for (size_t i = 0; i < positions_.size(); ++i) {
            positions_[i] = float(i) * 0.25f;
            normals_[i] = float(i % 3 == 2);
        }
        for (size_t i = 0; i < uvs_.size(); ++i)
            uvs_[i] = float(i % 7) / 7.0f;
        for (size_t n = 0; n < kSmallNodes; ++n) {
            const std::string name = "Part_" + std::to_string(n);
            names_[n].assign(name.begin(), name.end());
        }
        for (size_t m = 0; m < materials_.size(); ++m) {
            const std::string name = "Paint " + std::to_string(m);
            materials_[m].assign(name.begin(), name.end());
        }
    }

    void build(VexoHandle session, bool hint) const {
        for (size_t n = 0; n < kSmallNodes; ++n) {
            if (hint)
                MaxBeginNodeHint(session, names_[n].c_str(), matrix_.data(), uint32_t(kSmallNodeTriangles));
            else
                MaxBeginNode(session, names_[n].c_str(), matrix_.data());
            MaxAddTriangles(session, materials_[n % materials_.size()].c_str(), uint32_t(kSmallNodeTriangles),
                            positions_.data(), normals_.data(), uvs_.data(), standin::hostToRendererOrder);
            MaxEndNode(session);
        }
    }

private:
    std::vector<float> positions_, normals_, uvs_;
    std::vector<std::u16string> names_, materials_;
    const standin::Matrix4 matrix_ = standin::identityMatrix();
};

// One timed build of the small nodes into a new session: clock and processor time, the page faults it took (first
// touches of memory), and the heap the model keeps.
struct SmallNodeBuild {
    double seconds = 0;
    double cpuSeconds = 0;
    long pageFaults = 0;
    size_t keptBytes = 0;

    // Adds a build's times and faults; the kept bytes are the last build's.
    void add(const SmallNodeBuild& build) {
        seconds += build.seconds;
        cpuSeconds += build.cpuSeconds;
        pageFaults += build.pageFaults;
        keptBytes = build.keptBytes;
    }
};

long threadPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

SmallNodeBuild timeSmallNodes(const SmallNodes& nodes, bool hint) {
    SmallNodeBuild result;
    VexoHandle session = CreateSession();
    const size_t before = heapInUse();
    const long faultsBefore = threadPageFaults();
    const double cpuStart = threadCpuSeconds();
    const auto start = Clock::now();
    nodes.build(session, hint);
    result.seconds = secondsSince(start);
    result.cpuSeconds = threadCpuSeconds() - cpuStart;
    result.pageFaults = threadPageFaults() - faultsBefore;
    result.keptBytes = heapInUse() - before;
    DestroySession(session);
    return result;
}

void reportSmallNodes(benchmark::State& state, const SmallNodeBuild& total) {
    // The arrays the model keeps per node: positions, normals, uvs and one index per vertex.
    const size_t arrayBytes = kSmallNodeTriangles * (9 + 9 + 6 + 3) * 4;
    state.counters["us/node"] = total.seconds / double(state.iterations()) / double(kSmallNodes) * 1e6;
    state.counters["cpu_us/node"] = total.cpuSeconds / double(state.iterations()) / double(kSmallNodes) * 1e6;
    state.counters["faults/node"] = double(total.pageFaults) / double(state.iterations()) / double(kSmallNodes);
    state.counters["B/node"] = double(total.keptBytes) / double(kSmallNodes) - double(arrayBytes);
}

// Builds into the reused heap: one build first, untimed, maps the heap that the timed builds reuse.
void smallNodes(benchmark::State& state) {
    const bool hint = state.range(0) != 0;
    const SmallNodes nodes;
    VexoHandle warmUp = CreateSession();
    nodes.build(warmUp, hint);
    DestroySession(warmUp);

    SmallNodeBuild total;
    for (auto _ : state) {
        const SmallNodeBuild build = timeSmallNodes(nodes, hint);
        state.SetIterationTime(build.seconds);
        total.add(build);
    }
    reportSmallNodes(state, total);
    state.SetLabel("reused heap");
}

BENCHMARK(smallNodes)->ArgName("hint")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A process started before anything else of the program runs, with the allocator's default settings, that forks a
// new process for each fresh-heap build: the build then runs in a heap that only the program's start has used, and
// no thread of this process (a thread pool of the builder's) is copied half-way into it.
class FreshHeapBuilder {
public:
    // Starts the process; false when it cannot be started.
    bool start() {
        int requests[2], results[2];
        if (::pipe2(requests, O_CLOEXEC) != 0)
            return false;
        if (::pipe2(results, O_CLOEXEC) != 0) {
            ::close(requests[0]);
            ::close(requests[1]);
            return false;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(requests[1]);
            ::close(results[0]);
            serve(requests[0], results[1]);
        }
        ::close(requests[0]);
        ::close(results[1]);
        request_ = requests[1];
        result_ = results[0];
        if (pid_ < 0) {
            stop();
            return false;
        }
        return true;
    }

    // Ends the process.
    void stop() {
        for (int* fd : {&request_, &result_})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // One build of the small nodes in a new process; false when the process failed.
    bool build(bool hint, SmallNodeBuild& result) {
        const char request = hint ? 1 : 0;
        return request_ >= 0 && ::write(request_, &request, 1) == 1 &&
               ::read(result_, &result, sizeof result) == ssize_t(sizeof result) && result.seconds > 0;
    }

private:
    // The started process: one new process per request, which builds once and writes what it measured. Ends when
    // the requests end.
    [[noreturn]] static void serve(int requests, int results) {
        for (char hint = 0; ::read(requests, &hint, 1) == 1;) {
            SmallNodeBuild result;
            const pid_t builder = ::fork();
            if (builder == 0) {
                const SmallNodes nodes;
                result = timeSmallNodes(nodes, hint != 0);
                _exit(::write(results, &result, sizeof result) == ssize_t(sizeof result) ? 0 : 1);
            }
            int status = 0;
            if (builder < 0 || ::waitpid(builder, &status, 0) != builder || !WIFEXITED(status) ||
                WEXITSTATUS(status) != 0) {
                result.seconds = -1; // the build did not answer
                if (::write(results, &result, sizeof result) != ssize_t(sizeof result))
                    break;
            }
        }
        _exit(0);
    }

    pid_t pid_ = -1;
    int request_ = -1;
    int result_ = -1;
};

FreshHeapBuilder freshHeapBuilder;

// Builds into a fresh heap: each iteration is one build in a new process. The CPU column is this process waiting;
// cpu_us/node is the processor time of the build itself.
void smallNodesFresh(benchmark::State& state) {
    const bool hint = state.range(0) != 0;
    SmallNodeBuild total;
    for (auto _ : state) {
        SmallNodeBuild build;
        if (!freshHeapBuilder.build(hint, build)) {
            state.SkipWithError("the build in a new process failed");
            return;
        }
        state.SetIterationTime(build.seconds);
        total.add(build);
    }
    reportSmallNodes(state, total);
    state.SetLabel("fresh heap");
}

BENCHMARK(smallNodesFresh)
    ->ArgName("hint")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (const int code = bench::initializeBenchmarks(argc, argv); code >= 0)
        return code;
    if (!freshHeapBuilder.start()) {
        std::fprintf(stderr, "node_building: cannot start the process for the fresh-heap builds\n");
        return 1;
    }
    benchmark::AddCustomContext("heap", "reused (freed memory stays mapped) but for the \"fresh heap\" cases");
    // The allocator keeps the memory that a session frees, so that every iteration builds into memory that is
    // already mapped, as the memcpy it is compared with copies into a buffer touched before. Otherwise glibc hands
    // large freed blocks back to the kernel, and the iterations measure page faults (which cost tens of
    // microseconds each on some virtual machines) rather than the node builder.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    freshHeapBuilder.stop();
    return 0;
}
