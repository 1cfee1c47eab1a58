// The parallel library's worker threads end with the connector. The parallel loops and the archive pipeline start
// them on first use and the library leaves them running, parked, for the life of the process; a host that unloads
// the plug-in takes the connector and the parallel library out of the process under their feet, and the next worker
// to wake runs in unmapped code.
#include <tbb/global_control.h>

#include <unistd.h>

#include <new>

namespace {

// Holds the scheduler from the connector's load and, at its unload (dlclose, or the process's exit), ends the
// worker threads and waits until they have left. The library refuses, and returns at once, when it cannot be the
// last user: another thread still inside a parallel call or attached to the scheduler, a parallel call on this very
// thread, or another holder such as a second copy of the connector; the workers then live on as before. A child
// made by fork has none of the parent's workers and would wait for them forever: there the holder is left alone.
class WorkerThreadLifetime {
public:
    WorkerThreadLifetime() : handle_(new tbb::task_scheduler_handle(tbb::attach{})), process_(::getpid()) {}

    ~WorkerThreadLifetime() {
        if (::getpid() != process_)
            return;
        tbb::finalize(*handle_, std::nothrow);
        delete handle_;
    }

    WorkerThreadLifetime(const WorkerThreadLifetime&) = delete;
    WorkerThreadLifetime& operator=(const WorkerThreadLifetime&) = delete;

private:
    tbb::task_scheduler_handle* handle_;
    pid_t process_;
};

// Built as the library loads, before any call can start a parallel loop, and destroyed as it unloads, after the
// state that is built on first use.
const WorkerThreadLifetime workerThreads;

} // namespace
