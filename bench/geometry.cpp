// World transforms and the merge of single-instanced meshes on 10 million vertices. Each case reports vertices per
// second on all cores and x_one_core, the speed-up over the same work limited to one thread. The transforms return
// new arrays, whose allocation and zero fill are serial; the "Into" cases time the parallel loops alone.
#include "benchmark_main.h"
#include "geometry.h"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace vexo;

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kVertices = 10'000'000;
// The merge case: this many single-instanced meshes of one material share the vertices.
constexpr size_t kMergedMeshes = 1000;

const Matrix kMatrix = {0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 2, 0, 10, 20, 30, 1};

const std::vector<float>& sampleFloats() {
    static const std::vector<float> floats = [] {
        std::vector<float> v(kVertices * 3);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = float(i % 1013) * 0.01f - float(i % 7);
        return v;
    }();
    return floats;
}

// A model of kMergedMeshes meshes, each with one instance of material M under a different matrix.
Model mergeModel() {
    Model model;
    model.addMaterial(u"M", u"<m/>");
    const size_t perMesh = kVertices / kMergedMeshes;
    const std::vector<float>& floats = sampleFloats();
    for (size_t i = 0; i < kMergedMeshes; ++i) {
        const std::string number = std::to_string(i);
        const std::u16string name = u"mesh" + std::u16string(number.begin(), number.end());
        std::vector<float> positions(floats.begin() + i * perMesh * 3, floats.begin() + (i + 1) * perMesh * 3);
        std::vector<float> normals = positions;
        std::vector<float> uvs(perMesh * 2, 0.25f);
        std::vector<int32_t> indices(perMesh);
        for (size_t k = 0; k < perMesh; ++k)
            indices[k] = int32_t(k);
        model.addMesh(name, std::move(positions), std::move(normals), std::move(uvs), {}, std::move(indices));
        Matrix m = kMatrix;
        m[12] = float(i);
        model.addInstanceOf(name, u"M", m, u"");
    }
    return model;
}

double secondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The best of three runs on one thread.
double oneCoreSeconds(const std::function<void()>& work) {
    tbb::global_control oneThread(tbb::global_control::max_allowed_parallelism, 1);
    double best = 1e30;
    for (int run = 0; run < 3; ++run)
        best = std::min(best, secondsOf(work));
    return best;
}

void runCase(benchmark::State& state, const std::function<void()>& work) {
    const double oneCore = oneCoreSeconds(work);
    double total = 0;
    for (auto _ : state) {
        const double seconds = secondsOf(work);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double perIteration = total / double(state.iterations());
    state.counters["vertices/s"] = double(kVertices) / perIteration;
    state.counters["x_one_core"] = oneCore / perIteration;
}

void worldVertex(benchmark::State& state) {
    const std::vector<float>& positions = sampleFloats();
    runCase(state, [&] { benchmark::DoNotOptimize(VexoModelUtils::calcWorldVertex(positions, kMatrix.data())); });
}

void worldNormal(benchmark::State& state) {
    const std::vector<float>& normals = sampleFloats();
    runCase(state, [&] { benchmark::DoNotOptimize(VexoModelUtils::calcWorldNormal(normals, kMatrix.data())); });
}

// The loops alone, into arrays that are already mapped: what the cores add once allocation is out of the way.
void worldVertexInto(benchmark::State& state) {
    const std::vector<float>& positions = sampleFloats();
    std::vector<float> out(positions.size());
    runCase(state, [&] {
        VexoModelUtils::calcWorldVertexInto(positions.data(), positions.size(), kMatrix.data(), out.data());
        benchmark::ClobberMemory();
    });
}

void worldNormalInto(benchmark::State& state) {
    const std::vector<float>& normals = sampleFloats();
    std::vector<float> out(normals.size());
    runCase(state, [&] {
        VexoModelUtils::calcWorldNormalInto(normals.data(), normals.size(), kMatrix.data(), out.data());
        benchmark::ClobberMemory();
    });
}

// The merge of a fresh copy of the model each time (the copy shares the meshes, as a processed save does).
void mergeSingleInstanced(benchmark::State& state) {
    const Model source = mergeModel();
    runCase(state, [&] {
        Model copy(source);
        VexoModelUtils::MergeSingleInstancedMesh(copy);
        benchmark::DoNotOptimize(copy.instances().size());
    });
}

BENCHMARK(worldVertex)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(worldNormal)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(worldVertexInto)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(worldNormalInto)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(mergeSingleInstanced)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv);
}
