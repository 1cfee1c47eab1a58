// The model stream of a generated scene of one million triangles written to a file. Reports bytes per second and
// x_one_write, the speed over writing the same bytes with a single write call (1 means as fast).
#include "benchmark_main.h"
#include "generated_scene.h"

#include "vexo_plugin.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

std::string scratchFile(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The best time of creating the file and writing `bytes` to it with one write call.
double oneWriteSeconds(const std::string& path, const std::string& bytes) {
    double best = 1e30;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        size_t written = 0;
        while (fd >= 0 && written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n <= 0)
                break;
            written += size_t(n);
        }
        ::close(fd);
        best = std::min(best, secondsSince(start));
    }
    return best;
}

void streamOfGeneratedScene(benchmark::State& state) {
    const auto scene = bench::generateScene(100, 10000);
    VexoHandle session = CreateSession();
    bench::describeGeneratedScene(session, scene);
    const std::string path = scratchFile("vexo_bench_model_stream.vexomesh");
    const std::u16string widePath(path.begin(), path.end());

    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        VexoSaveRawToFile(session, widePath.c_str());
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const double perIteration = total / double(state.iterations());
    state.SetBytesProcessed(int64_t(bytes.size()) * state.iterations());
    state.counters["x_one_write"] = oneWriteSeconds(path, bytes) / perIteration;
    ::unlink(path.c_str());
    DestroySession(session);
}

BENCHMARK(streamOfGeneratedScene)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv);
}
