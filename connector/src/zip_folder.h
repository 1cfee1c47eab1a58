// Packs a folder tree into a zip file.
#pragma once

#include "utilities.h"

#include <string>

namespace vexo {

// Writes every file and sub-folder below `folder` as one entry named by its path relative to the folder ("/"
// between components, a folder's name ending in "/" and preceding its contents, the folder itself not an entry),
// in the order the file system lists each folder. Files are deflated at level 9, unencrypted, flagged UTF-8; the
// entries are compressed on all cores. The file at `zipPath` is replaced as a whole (platform::replaceFileWith): a
// failure leaves an earlier file there as it was and no temporary file behind.
// False on any failure, with the file and the reason in `error` when one is given.
bool zipFolder(const std::u16string& folder, const std::u16string& zipPath, FileError* error = nullptr);

} // namespace vexo
