// Processes: starting programs, waiting for and ending the ones we started, and looking processes up by id or by
// executable file name through /proc.
//
// Children are reaped by waiting on their own ids only, never through a process-wide SIGCHLD setting, so the
// children of other code in the same process (a process library, a test) are left alone. A child started detached
// is reaped the moment it ends by a thread that runs only while such a child runs (where the kernel gives no process
// file descriptor or no thread can be made, at the next call into this module instead). The library that holds this
// code ends that thread when it is unloaded: a detached child still running then runs on, and is waited for by
// nothing of ours any more. A zombie of ours is treated as gone by every lookup here.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::platform {

// Starts the program at path `file` (no search of PATH; a relative path is taken from the working folder) with argv =
// {file, arguments...}, in `workingFolder` when that is not empty, with default signal handling and an empty signal
// mask. The program inherits no descriptor: its standard input, output and error are /dev/null. Returns the child's id,
// or -1 with the reason in *error (an errno value) when the program could not be started: a missing or non-executable
// file, a file the kernel cannot run, or a missing working folder. A detached child's exit status is dropped; any other
// child's is kept for `waitProcess`.
pid_t startProcess(const std::string& file, const std::vector<std::string>& arguments, const std::string& workingFolder,
                   bool detached, int* error = nullptr);

// Waits for a child started by `startProcess` and returns its exit status (the exit code, or 128 + the signal
// number when a signal ended it). A negative timeout waits without limit. Nothing when the process is not our
// child or did not end in time.
std::optional<int> waitProcess(pid_t pid, int timeoutMs = -1);

// Ends a process at once (SIGKILL). A child of ours is reaped before returning. False when the signal could not be
// sent (no such process, or not allowed).
bool killProcess(pid_t pid);

// True when a live process has this id. Zombies count as gone. Id 0 always counts as present, as the idle process
// is always listed on the connector's home system.
bool isProcessAlive(pid_t pid);

// isProcessAlive for a caller that may run while the process is inside exit() or in a signal handler: it reads
// /proc with plain system calls only, taking no lock and touching no library state, and so reaps none of our ended
// children first (a zombie counts as gone all the same).
bool isProcessAliveSignalSafe(pid_t pid);

// True when a live process runs an executable whose file name is exactly `exeName` (byte for byte, case-sensitive,
// whole name). Processes whose executable cannot be read (zombies, kernel threads, other users' processes) are
// skipped. A process whose executable file was deleted or replaced still counts under its file name.
bool isProcessRunning(std::string_view exeName);

// Reaps every child started by `startProcess` that has ended, without blocking.
void reapFinishedChildren();

// Ends the waiting for detached children, joining its thread, and frees what the module keeps of its children, as the
// library that holds this module does when it is unloaded (there it runs by itself). Children still running run on;
// later calls work but track no child: nothing is waited for or reaped any more. Calling it again does nothing.
void releaseChildren();

pid_t currentProcessId();

} // namespace vexo::platform
