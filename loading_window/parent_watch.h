#pragma once

// Watching the process that started the loading window, so the window never outlives the host.

// Reads a process id the way the C library's decimal conversion does: leading blanks, an optional sign, the digits
// up to the first other character; text without digits reads as 0. Values beyond the range of int are clamped
// instead of overflowing, so an absurd id names no process rather than an arbitrary one.
int parseProcessId(const char* text);

// Body of the watcher thread: polls every 10 ms, checking at once, and ends the whole process with exit code 0
// as soon as the parent is gone (platform::isProcessAliveSignalSafe: id 0 always counts as alive, a zombie as
// gone). It runs no cleanup, so it never races the GUI thread's teardown.
[[noreturn]] void watchParentProcess(int pid);
