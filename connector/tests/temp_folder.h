// The connector tests' files: a fresh folder under the build's scratch area, removed with everything in it at the
// end, whole-file reads and writes, paths as the exports take them, and a lowered file size limit.
#pragma once

#include "text_conversion.h"

#include "test_support/files.h"
#include "test_support/scratch.h"

#include <string>

using TempFolder = vexo::test::ScratchFolder;
using vexo::test::readFile;
using vexo::test::treeContents;
using vexo::test::writeFile;

inline std::u16string widePath(const std::string& path) {
    return vexo::utf8ToWide(path);
}

#include <csignal>
#include <sys/resource.h>

// Lowers the largest file size this process may write, so that writes beyond it fail with EFBIG instead of
// raising SIGXFSZ; the old limit and signal handling come back at the end of the scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};
