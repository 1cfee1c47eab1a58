// Replacing a file as a whole.
#pragma once

#include <string>

namespace maxlinker {

// Writes `content` to a new file in the folder of `path` and renames it over `path`; when `backupPath` is given,
// the old file is first renamed there. False when any step failed; the new file is then removed and `path` is as
// it was (or, when only the last step failed, moved to `backupPath`).
bool ReplaceFile(const std::string& path, const std::string& content, const std::string& backupPath = {});

} // namespace maxlinker
