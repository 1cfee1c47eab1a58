// Reading one value of an INI file the way the renderer's installer writes and Windows' profile functions read it.
#pragma once

#include <cstddef>
#include <string>

namespace vexo {

// The value of `key` in `section` of the INI file at `path`, or empty when the file, the section or the key is
// missing. Section and key names compare without regard to ASCII letter case; blanks around names and values and
// a line's carriage return are dropped; lines starting with ";" are comments. The file is UTF-8 (a byte order mark
// is skipped), and the value is cut to `maxUnits` UTF-16 units, as a fixed buffer would cut it.
std::u16string readIniString(const std::u16string& path, const std::u16string& section, const std::u16string& key,
                             size_t maxUnits);

} // namespace vexo
