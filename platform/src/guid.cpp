/*
 * Fills a Guid with 16 bytes from getrandom, spread in order over its four fields; on failure the
 * caller's Guid is left as it was.
 */
#include "platform/guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace vexo::platform {

bool newGuid(Guid& guid) {
    unsigned char bytes[16];
    size_t filled = 0;
    // A short read is continued from where it stopped, and one interrupted by a signal is retried.
    while (filled < sizeof bytes) {
        const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += static_cast<size_t>(n);
    }
    Guid result;
    std::memcpy(&result.data1, bytes, 4);
    std::memcpy(&result.data2, bytes + 4, 2);
    std::memcpy(&result.data3, bytes + 6, 2);
    std::memcpy(result.data4, bytes + 8, 8);
    guid = result;
    return true;
}

} // namespace vexo::platform
