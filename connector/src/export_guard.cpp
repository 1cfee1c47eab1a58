#include "export_guard.h"

#include <cstdio>
#include <exception>

namespace vexo {

void reportExportException(const char* function) noexcept {
    // Nothing here may allocate: the exception may well be the allocation failure.
    const char* what = "unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "%s failed: %s\n", function, what);
    std::fflush(stderr);
}

} // namespace vexo
