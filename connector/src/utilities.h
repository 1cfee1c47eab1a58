// The connector's file, path, process and text helpers. They hold no state and never throw on their own account:
// a failure is a false or empty result. Paths are wide and may use "\" or "/" between components; they are made
// native only where they reach the operating system.
#pragma once

#include "text_conversion.h"

#include "platform/files.h"

#include <cstddef>
#include <functional>
#include <string>

namespace vexo {

// Why a file operation failed: the native path it concerned and the system's error number.
using FileError = platform::FileError;

// A failure on the path, which is shown as the operating system sees it ("/" between components, U+FFFD for what
// has no native form).
FileError fileError(const std::u16string& path, int code);

// Tells on standard error that a step failed: the step's own line when it has one, then the path and the system's
// reason on a line of their own.
void reportFileFailure(const char* line, const FileError& error);

// Tells on standard error that a file was not saved, with the path and the system's reason.
void reportUnsaved(const FileError& error);

// The longest path, counted in UTF-16 units with its terminating NUL, that the folder helpers accept.
constexpr size_t kMaxPathUnits = 260;

// True when the path names a regular file that opens for reading (a folder or a missing file gives false).
bool isFileReadable(const std::u16string& path);

// Creates every missing folder along the path. A prefix that exists as a file counts as done, and the next level
// then fails. False when a folder cannot be created or a prefix is 260 characters or longer; `error`, when given,
// then tells which folder and why.
bool createDirectories(const std::u16string& path, FileError* error = nullptr);

// True when a running process has exactly this executable file name (case-sensitive, whole name).
bool isProcessRunning(const std::string& exeName);

// Starts the program without waiting for it: argv is the file and, when not empty, the parameters as one argument;
// the working folder is used when not empty. False when the program could not be started.
bool launchProgram(const std::u16string& file, const std::u16string& parameters, const std::u16string& workingFolder);

// The user's local application-data folder without a trailing separator, or empty when there is none.
std::u16string localAppDataDir();

// The folder part of a path: one trailing separator is dropped, then the text before the last separator is the
// result; a path without separator is returned whole.
std::u16string parentDirectory(const std::u16string& path);

// Copies the source byte for byte into the target, which is created or truncated. False when the source is not a
// readable file, the target cannot be written, or the copy fails on the way; `error`, when given, then tells which
// file and why.
bool copyFile(const std::u16string& source, const std::u16string& target, FileError* error = nullptr);

// Copies the source into an existing folder under the source's own file name, replacing a file of that name.
bool copyFileToFolder(const std::u16string& source, const std::u16string& folder, FileError* error = nullptr);

// Replaces the file at the path as a whole (platform::replaceFile): `fill` writes the new content, which reaches the
// path only when all of it was written and closed; a failure leaves an earlier file as it was.
bool replaceFile(const std::u16string& path, const std::function<void(platform::StreamWriter&)>& fill,
                 FileError* error = nullptr, size_t bufferSize = 0);

// Deletes a folder with everything in it, for good, however long the paths in it. False when there is nothing at
// the path or something could not be deleted; the root, "." and ".." are never deleted.
bool deleteFolder(const std::u16string& path);

// A new GUID as 32 upper-case hexadecimal digits, or empty when none could be made.
std::string newGuidHex();

// The path as the operating system takes it: UTF-8 with "/" between components. Text after an embedded NUL is not
// part of the path. A path holding an unpaired surrogate names no file here and gives "".
std::string nativePath(const std::u16string& path);

} // namespace vexo
