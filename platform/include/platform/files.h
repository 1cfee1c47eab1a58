// Files written as a whole and folders removed as a whole, each failure kept with its path and the system's reason
// so that the caller can say what went wrong.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace vexo::platform {

// Why a file operation failed: the path it concerned and the operating system's error number.
struct FileError {
    std::string path;
    int code = 0;

    // The path in double quotation marks, a colon, a blank and the system's text for the error.
    std::string text() const;
};

// Writes to an open stream and remembers the first failure; writes after it are skipped. Without a stream it only
// counts the bytes.
class StreamWriter {
public:
    explicit StreamWriter(std::FILE* file) : file_(file) {}

    void write(const void* data, size_t size);
    // 0, or the error number of the first write that failed.
    int error() const { return error_; }
    // The bytes written (or counted) so far.
    size_t size() const { return size_; }

private:
    std::FILE* file_;
    int error_ = 0;
    size_t size_ = 0;
};

// The names of what a running save keeps in the target's folder, which sweepLeftovers recognises when a killed save
// left it there: a save's temporary file is kSaveTemporaryPrefix and 16 upper-case hexadecimal digits (made by
// createTemporaryBeside), an archive's work folder is kWorkFolderPrefix and the 6 characters mkdtemp puts in place
// of its "XXXXXX". The writers make the names from these, so the sweep always knows what they leave.
inline constexpr char kSaveTemporaryPrefix[] = "__vexo_save_temp.";
inline constexpr char kWorkFolderPrefix[] = "__vexo_export_temp.";

// Content written as a stream.
using StreamFill = std::function<void(StreamWriter&)>;

// Writes the whole new content into the file at `path`, which it opens, truncates and closes itself. True when all
// of it was written; otherwise false with the reason in `error` (a reason without a path is taken to concern the
// target).
using FileWriter = std::function<bool(const std::string& path, FileError& error)>;

// Replaces the file at `target` as a whole, so that it ends up as an in-place rewrite would leave it but never half
// written. `write` fills a new temporary file in the target's folder, which is renamed over the target only when the
// write succeeded; otherwise the temporary file is removed and an earlier file at the target stays as it was (a full
// disk never leaves a short file). The temporary file stays locked until then, and its making first sweeps the
// folder of what killed saves left (sweepLeftovers). A new file gets the mode a newly created file gets; a replaced
// one keeps the permission bits of the file it replaces. A symbolic link at the target is followed to the end of its
// chain (each relative link from the folder that holds it; ELOOP after 40 links): the temporary file is made in the
// folder of the file at the end and renamed there, whether that file exists or not, so the links stay and a failed
// save through a link to nothing leaves nothing (a chain that ends in a missing folder fails with ENOENT). An
// existing target that is not a regular file (a device, a FIFO) is written in place, opened without waiting: a FIFO
// that no one reads, or a socket, fails at once (ENXIO). Its writes never wait longer than half a second for a reader
// that takes no byte (then ETIMEDOUT; a reader that keeps reading gets everything) and never raise SIGPIPE on the
// process: a reader that leaves fails the save with EPIPE. A FileWriter, which opens its file by name and would
// block on it, writes a file without a name instead, which is then copied to such a target. A writable file in a
// folder where no new file may be made is written in place by replaceFile only, which reserves the new content's
// size first (so a full disk leaves the old file as it was); here it is refused (EACCES). A folder is refused.
// When `backup` is given, an existing file is moved there just before the new one takes its place (an earlier file
// at `backup` is replaced); a target that could only be written in place is then replaced all the same, or not
// written at all when its folder takes no new file, so the old content is never lost without its copy.
// False, with the reason in `error` when one is given, on any failure. An exception from `write` removes the
// temporary file and passes on.
bool replaceFileWith(const std::string& target, const FileWriter& write, FileError* error = nullptr,
                     const std::string& backup = {});

// replaceFileWith for content written as a stream: `fill` writes it and the replacement is made only when every
// write, the flush and the close succeeded. `bufferSize` > 0 gives the stream a buffer of that size. A writable file
// in a folder that takes no new files is written in place: `fill` first runs once into a counting writer, the
// counted size is reserved in the file (posix_fallocate) before any old byte changes, and a reservation that fails
// fails the save with the file as it was; so `fill` must write the same bytes each time it runs.
bool replaceFile(const std::string& target, const StreamFill& fill, FileError* error = nullptr, size_t bufferSize = 0,
                 const std::string& backup = {});

// Creates a new empty file in the folder of `path` (a path whose folder part is used), named `prefix` followed by
// 16 hexadecimal digits, with the mode a new file gets, after sweeping the folder's leftovers (sweepLeftovers). Its
// open descriptor, which holds the file's lock (claimTemporary) until it is closed: keep it open until the file has
// been renamed or removed. -1 with errno set on failure.
int createTemporaryBeside(const std::string& path, const char* prefix, std::string& temporary);

// Removes from `folder` ("" for the current one) what saves that were killed left there: temporary files named
// kSaveTemporaryPrefix with 16 upper-case hexadecimal digits (regular files) and archive work folders named
// kWorkFolderPrefix with the 6 characters mkdtemp puts in (folders, with everything in them). Only those whose
// save no longer runs go: a running save holds an exclusive lock on its entry, and an entry is removed only when the
// sweep gets that lock without waiting. Links are never followed and other names never touched; the folder's
// entries are read once and filtered by name first. Failures are ignored: the leftovers stay for a later sweep.
void sweepLeftovers(const std::string& folder);

// Marks the file or folder just created at `path` and open at `fd` as a running save's: takes the exclusive lock
// that sweeps test, waiting for a sweep that holds it. False when `path` no longer names the entry open at `fd` (a
// sweep in another save removed it before the lock was taken): the caller makes a new one.
bool claimTemporary(int fd, const std::string& path);

// Removes a file, or a folder with everything in it, for good. Symbolic links are removed, never followed. Paths
// below the given one are reached relative to their folder, so their length does not matter. False, with the
// first reason in `error` when one is given, when nothing is at the path or something could not be removed (the
// rest is removed all the same).
bool removeTree(const std::string& path, FileError* error = nullptr);

} // namespace vexo::platform
