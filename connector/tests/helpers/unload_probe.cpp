// Loads the connector, runs one of its paths, unloads it and prints the process's thread counts before the load,
// right after the path and after the unload, as "threads <before> <during> <after>". The program links neither the
// connector nor the parallel library, so that both leave the process with the unload.
//
// Usage: vexo_unload_probe <library> <path> <folder>, where <path> is one of
//   processed-file  a merged model file: the world transforms and the merge of single-instanced meshes
//   raw-archive     a raw scene archive: the archive pipeline alone
//   reorder         a node whose triangles come in one batch in another axis order (no save)
//   processed-archive  a merged scene archive of reordered nodes: every path at once
//   fork            a merged scene archive, then a forked child that must exit within seconds
//   link-unload     links the renderer of the installation that the environment's home registers (the connector
//                   starts its launcher) and unloads the library at once, then lives on until the launcher has ended
//   link-reaped     links the same way, waits while loaded until the launcher has ended and no longer is a
//                   zombie and the threads are back to their number before the load (a minute at most), then unloads
// The link paths also print "launcher <running at the unload> <zombie children at the end>" (0 or 1, a count),
// the last counted once the launcher has ended. Exit status 0 when every step worked, 1 when one failed (said on
// standard error), 2 for a wrong command line.
#include "vexo_plugin.h"

#include "platform/command_line.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Triangles a node gives in one batch: past 2^17 triples, the count from which the reordering of a batch may
// spread over the worker threads.
constexpr uint32_t kTriangles = 50000;
constexpr int kNodes = 4;

int threadCount() {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return -1;
    int count = 0;
    while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(tasks);
    return count;
}

// A thread that the unload joined can still be listed for a moment while the kernel ends it: the count is read until
// it is down to the expected one, for a second at most.
int settledThreadCount(int expected) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    int count = threadCount();
    while (count > expected && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = threadCount();
    }
    return count;
}

std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The states of this process's children, read from /proc: live ones and zombies.
struct Children {
    int live = 0;
    int zombies = 0;
};

Children children() {
    Children found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    const std::string ownId = std::to_string(getpid());
    while (const dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const int fd = open((std::string("/proc/") + entry->d_name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char buffer[1024];
        const ssize_t n = read(fd, buffer, sizeof buffer - 1);
        close(fd);
        if (n <= 0)
            continue;
        buffer[n] = '\0';
        // "<pid> (<name>) <state> <parent> ...": the name may hold blanks and parentheses.
        const char* close = std::strrchr(buffer, ')');
        char state = 0;
        char parent[32] = {};
        if (!close || std::sscanf(close + 1, " %c %31s", &state, parent) != 2 || ownId != parent)
            continue;
        if (state == 'Z')
            ++found.zombies;
        else
            ++found.live;
    }
    closedir(proc);
    return found;
}

// Waits until the condition holds; false after a minute.
template <class Condition> bool eventually(Condition condition) {
    for (int waited = 0; waited < 6000; ++waited) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// Waits until no child of this process runs any more (the launcher has ended); false after a minute.
bool childrenEnded() {
    return eventually([] { return children().live == 0; });
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "unload_probe: %s\n", what.c_str());
    std::exit(1);
}

// The exports the paths use, looked up by name in the loaded library.
struct Connector {
    explicit Connector(void* library) : library_(library) {}

    template <typename F> F* get(const char* name) {
        void* symbol = dlsym(library_, name);
        if (!symbol)
            fail(std::string("no export ") + name);
        return reinterpret_cast<F*>(symbol);
    }

    void* library_;
};

// Builds kNodes nodes of one material, each under its own translation and scale, so that the processed paths have
// single-instanced meshes to bring into world space and merge.
void buildScene(Connector& connector, VexoHandle session, int32_t order) {
    auto beginNode = connector.get<decltype(MaxBeginNode)>("MaxBeginNode");
    auto addTriangles = connector.get<decltype(MaxAddTriangles)>("MaxAddTriangles");
    auto endNode = connector.get<decltype(MaxEndNode)>("MaxEndNode");
    std::vector<float> positions(size_t(kTriangles) * 9);
    std::vector<float> normals(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        positions[i] = float(i % 1000) * 0.01f;
        normals[i] = (i % 3 == 2) ? 1.0f : 0.0f;
    }
    for (int node = 0; node < kNodes; ++node) {
        const float scale = 1.0f + float(node);
        const float matrix[16] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, float(node) * 10.0f, 2, 3, 1};
        const std::u16string name = u"Node" + wide(std::to_string(node));
        beginNode(session, name.c_str(), matrix);
        addTriangles(session, u"Shared", kTriangles, positions.data(), normals.data(), nullptr, order);
        endNode(session);
    }
}

// A child made by fork after the parallel loops ran exits at once; the test fails if it has not gone in 30 s.
void forkAndExit() {
    const pid_t child = fork();
    if (child < 0)
        fail("fork failed");
    if (child == 0)
        std::exit(0);
    for (int waited = 0; waited < 3000; ++waited) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFSIGNALED(status))
                fail("the forked child ended by signal " + std::to_string(WTERMSIG(status)));
            if (WEXITSTATUS(status) != 0)
                fail("the forked child exited with " + std::to_string(WEXITSTATUS(status)));
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    fail("the forked child still ran after 30 s");
}

void runPath(Connector& connector, const std::string& path, const std::string& folder) {
    auto createSession = connector.get<decltype(CreateSession)>("CreateSession");
    auto destroySession = connector.get<decltype(DestroySession)>("DestroySession");
    VexoHandle session = createSession();
    if (!session)
        fail("no session");
    const std::u16string model = wide(folder + "/scene.model");
    const std::u16string archive = wide(folder + "/scene.vxp");
    if (path == "processed-file") {
        buildScene(connector, session, 0);
        connector.get<decltype(VexoSaveProcessedToFile)>("VexoSaveProcessedToFile")(session, model.c_str());
    } else if (path == "raw-archive") {
        buildScene(connector, session, 0);
        if (!connector.get<decltype(VexoSaveRawToVxp)>("VexoSaveRawToVxp")(session, archive.c_str()))
            fail("the raw archive was not written");
    } else if (path == "reorder") {
        buildScene(connector, session, 5);
    } else if (path == "processed-archive" || path == "fork") {
        buildScene(connector, session, 5);
        if (!connector.get<decltype(VexoSaveProcessedToVxp)>("VexoSaveProcessedToVxp")(session, archive.c_str()))
            fail("the processed archive was not written");
        if (path == "fork")
            forkAndExit();
    } else {
        std::fprintf(stderr, "unload_probe: unknown path %s\n", path.c_str());
        std::exit(2);
    }
    destroySession(session);
}

} // namespace

int main(int argc, char** argv) {
    vexo::platform::CommandLine commandLine(
        "vexo_unload_probe",
        "usage: vexo_unload_probe library path folder\n"
        "Loads the connector library, runs one of its paths with its files in folder, unloads the library and\n"
        "and prints \"threads <before> <during> <after>\": the process's threads before the load, right after the\n"
        "path and after the unload. path is one of processed-file, raw-archive, reorder, processed-archive, fork,\n"
        "link-unload and link-reaped; the link paths link the renderer of the installation that the home of the\n"
        "environment registers, unload the library while its launcher runs or after it ended, and also print\n"
        "\"launcher <running at the unload> <zombie children at the end>\".\n",
        {}, 3, 3);
    if (const int code = commandLine.parse(argc, argv); code >= 0)
        return code;
    const char* libraryPath = commandLine.operands()[0].c_str();
    const std::string& path = commandLine.operands()[1];
    const bool link = path == "link-unload" || path == "link-reaped";
    const int before = threadCount();
    void* library = dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        fail(std::string("dlopen: ") + dlerror());
    Connector connector(library);
    if (link) {
        const std::u16string pluginFile = wide(commandLine.operands()[2] + "/maxLinker.gup");
        const int32_t result = connector.get<decltype(StartLinkVexoRender)>("StartLinkVexoRender")(pluginFile.c_str());
        std::fflush(stdout);
        if (result != 0)
            fail("the link gave " + std::to_string(result));
        // The launcher ends, is reaped (a zombie until then), and whatever waited for it has time to leave.
        if (path == "link-reaped") {
            if (!childrenEnded())
                fail("the launcher still ran after a minute");
            eventually([] { return children().zombies == 0; });
            eventually([before] { return threadCount() == before; });
        }
    } else {
        runPath(connector, path, commandLine.operands()[2]);
    }
    const int during = threadCount();
    const bool launcherRan = children().live > 0;
    if (dlclose(library) != 0)
        fail(std::string("dlclose: ") + dlerror());
    if (dlopen(libraryPath, RTLD_NOW | RTLD_NOLOAD))
        fail("the library is still loaded after dlclose");
    if (link) {
        if (!childrenEnded())
            fail("the launcher still ran after a minute");
        // Time for whatever the launcher's end wakes to run.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const int after = settledThreadCount(before);
    std::printf("threads %d %d %d\n", before, during, after);
    if (link)
        std::printf("launcher %d %d\n", launcherRan ? 1 : 0, children().zombies);
    return 0;
}
