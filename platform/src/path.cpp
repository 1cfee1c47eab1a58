/*
 * Converts a path to native form by turning every backslash into a forward slash.
 */
#include "platform/path.h"

namespace vexo::platform {

std::string nativePath(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\')
            c = '/';
    }
    return out;
}

} // namespace vexo::platform
