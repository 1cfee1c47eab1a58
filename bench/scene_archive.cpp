// Saving a .vxp archive of asteroid-high.3ds and of a generated scene of one million triangles. The save packs the
// archive on as many threads as oneTBB gives it (save_threads, the cores this process may use); both references run
// on one thread. Each case reports x_zip9, the time of `zip -9 -r` packing the same folder over the time of the whole
// save, and x_glb, the time of Assimp's glTF binary export of the same scene over the time of the save (above 1 means
// the save is faster); beside them x_zip9_cpu and x_glb_cpu compare processor time (of every thread and child
// process) instead, the work each does whatever the number of cores.
#include "benchmark_main.h"
#include "generated_scene.h"
#include "scene_loader.h"
#include "scene_walker.h"

#include "vexo_plugin.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The time a piece of work took: by the clock, and the processor time of this process's threads and of the child
// processes it waited for.
struct Spent {
    double seconds = 0;
    double cpuSeconds = 0;
};

double processorSeconds() {
    timespec own{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return double(own.tv_sec) + double(own.tv_nsec) * 1e-9 + seconds(children.ru_utime) + seconds(children.ru_stime);
}

Spent spentOn(const std::function<void()>& work) {
    const double cpuStart = processorSeconds();
    const auto start = Clock::now();
    work();
    return {std::chrono::duration<double>(Clock::now() - start).count(), processorSeconds() - cpuStart};
}

// The best clock time of the runs, and the best processor time.
Spent bestOf(int runs, const std::function<void()>& work) {
    Spent best{1e30, 1e30};
    for (int run = 0; run < runs; ++run) {
        const Spent spent = spentOn(work);
        best.seconds = std::min(best.seconds, spent.seconds);
        best.cpuSeconds = std::min(best.cpuSeconds, spent.cpuSeconds);
    }
    return best;
}

std::string scratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vexo_bench_archive.XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

// An aiScene of the generated nodes: one mesh per node under a child node carrying the node's matrix.
std::unique_ptr<aiScene> assimpScene(const std::vector<bench::GeneratedNode>& nodes) {
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("root");
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial* [1] { new aiMaterial() };
    scene->mNumMeshes = unsigned(nodes.size());
    scene->mMeshes = new aiMesh*[nodes.size()];
    scene->mRootNode->mNumChildren = unsigned(nodes.size());
    scene->mRootNode->mChildren = new aiNode*[nodes.size()];
    for (size_t n = 0; n < nodes.size(); ++n) {
        const bench::GeneratedNode& node = nodes[n];
        const unsigned vertices = unsigned(node.triangles() * 3);
        aiMesh* mesh = new aiMesh();
        mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        mesh->mNumVertices = vertices;
        mesh->mVertices = new aiVector3D[vertices];
        mesh->mNormals = new aiVector3D[vertices];
        mesh->mTextureCoords[0] = new aiVector3D[vertices];
        mesh->mNumUVComponents[0] = 2;
        for (unsigned v = 0; v < vertices; ++v) {
            mesh->mVertices[v] =
                aiVector3D(node.positions[3 * v], node.positions[3 * v + 1], node.positions[3 * v + 2]);
            mesh->mNormals[v] = aiVector3D(node.normals[3 * v], node.normals[3 * v + 1], node.normals[3 * v + 2]);
            mesh->mTextureCoords[0][v] = aiVector3D(node.uvs[2 * v], node.uvs[2 * v + 1], 0);
        }
        mesh->mNumFaces = unsigned(node.triangles());
        mesh->mFaces = new aiFace[mesh->mNumFaces];
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            mesh->mFaces[f].mNumIndices = 3;
            mesh->mFaces[f].mIndices = new unsigned[3]{3 * f, 3 * f + 1, 3 * f + 2};
        }
        scene->mMeshes[n] = mesh;
        aiNode* child = new aiNode("patch" + std::to_string(n));
        child->mParent = scene->mRootNode;
        child->mNumMeshes = 1;
        child->mMeshes = new unsigned[1]{unsigned(n)};
        const float* m = node.matrix; // column-major; aiMatrix4x4 takes rows
        child->mTransformation = aiMatrix4x4(m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13], m[2], m[6], m[10], m[14],
                                             m[3], m[7], m[11], m[15]);
        scene->mRootNode->mChildren[n] = child;
    }
    return scene;
}

// Times the save of the described session; the references run once, on the folder the archive holds and on the
// scene Assimp holds.
void saveCase(benchmark::State& state, VexoHandle session, const aiScene& scene) {
    const std::string folder = scratchFolder();
    const std::string archive = folder + "/scene.vxp";
    const std::u16string wideArchive(archive.begin(), archive.end());

    Spent total;
    for (auto _ : state) {
        const Spent spent = spentOn([&] {
            if (!VexoSaveRawToVxp(session, wideArchive.c_str()))
                state.SkipWithError("save failed");
        });
        state.SetIterationTime(spent.seconds);
        total.seconds += spent.seconds;
        total.cpuSeconds += spent.cpuSeconds;
    }
    const double perIteration = total.seconds / double(state.iterations());
    const double cpuPerIteration = total.cpuSeconds / double(state.iterations());

    const std::string unpacked = folder + "/unpacked";
    std::filesystem::create_directories(unpacked);
    const std::string unzip = "cd '" + unpacked + "' && unzip -q ../scene.vxp";
    const std::string zip = "cd '" + unpacked + "' && rm -f ../zip9.zip && zip -9 -r -q ../zip9.zip .";
    Spent zipSpent;
    if (std::system(unzip.c_str()) == 0)
        zipSpent = bestOf(3, [&] {
            if (std::system(zip.c_str()) != 0)
                state.SkipWithError("zip failed");
        });

    Assimp::Exporter exporter;
    const std::string glb = folder + "/scene.glb";
    const Spent glbSpent = bestOf(3, [&] {
        if (exporter.Export(&scene, "glb2", glb) != aiReturn_SUCCESS)
            state.SkipWithError("glb export failed");
    });

    state.counters["archive_MB"] = double(std::filesystem::file_size(archive)) / 1e6;
    state.counters["save_threads"] = tbb::this_task_arena::max_concurrency();
    state.counters["x_zip9"] = zipSpent.seconds / perIteration;
    state.counters["x_zip9_cpu"] = zipSpent.cpuSeconds / cpuPerIteration;
    state.counters["x_glb"] = glbSpent.seconds / perIteration;
    state.counters["x_glb_cpu"] = glbSpent.cpuSeconds / cpuPerIteration;
    std::filesystem::remove_all(folder);
}

void asteroid(benchmark::State& state) {
    const std::string path = std::string(VEXO_MODELS_DIR) + "/asteroid-high.3ds";
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
    if (!scene) {
        state.SkipWithError("cannot read asteroid-high.3ds");
        return;
    }
    VexoHandle session = CreateSession();
    standin::describeScene(session, standin::loadScene(path));
    saveCase(state, session, *scene);
    DestroySession(session);
}

void generatedMillion(benchmark::State& state) {
    const auto nodes = bench::generateScene(100, 10000);
    const auto scene = assimpScene(nodes);
    VexoHandle session = CreateSession();
    bench::describeGeneratedScene(session, nodes);
    saveCase(state, session, *scene);
    DestroySession(session);
}

BENCHMARK(asteroid)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(generatedMillion)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv);
}
