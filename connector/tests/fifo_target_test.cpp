// Saves onto a FIFO that no one reads: each save fails at once with the reason, without waiting for a reader, and
// leaves nothing behind but the FIFO.
#include "vexo_plugin.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Opens the FIFO for reading after a delay and reads it to its end, so that a save that waits for a reader is freed
// and the test fails instead of hanging. Does nothing when cancelled before.
class FifoRescue {
public:
    explicit FifoRescue(std::string path)
        : thread_([this, path = std::move(path)] {
              const auto end = Clock::now() + std::chrono::seconds(3);
              while (!done_ && Clock::now() < end)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              if (done_)
                  return;
              const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
              char buffer[4096];
              while (fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0) {
              }
              if (fd >= 0)
                  ::close(fd);
          }) {}
    ~FifoRescue() {
        done_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST(FifoTarget, SavesFailAtOnceAndLeaveNothing) {
    TempFolder folder;
    const std::string fifo = folder / "target";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    VexoHandle h = CreateSession();
    AddMaterial(h, u"M", u"<M/>");
    const std::u16string target = widePath(fifo);
    const std::string reason = "\"" + fifo + "\": " + std::strerror(ENXIO) + "\n";
    struct Case {
        const char* what;
        std::function<bool()> save; // the archive's result; the file saves have none and say it on standard error
        std::string message;
    };
    const Case cases[] = {
        {"model file",
         [&] {
             VexoSaveRawToFile(h, target.c_str());
             return false;
         },
         "cannot save " + reason},
        {"material file",
         [&] {
             VexoSaveMaterialToFile(h, target.c_str());
             return false;
         },
         "cannot save " + reason},
        {"raw archive", [&] { return VexoSaveRawToVxp(h, target.c_str()); }, "compress file fail!\n" + reason},
        {"processed archive", [&] { return VexoSaveProcessedToVxp(h, target.c_str()); },
         "compress file fail!\n" + reason},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        const auto start = Clock::now();
        bool result = false;
        {
            FifoRescue rescue(fifo);
            result = c.save();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("[  FIGURE  ] a %s save onto a FIFO without a reader: %.3f s\n", c.what, seconds);
        EXPECT_LT(seconds, 1.0);
        EXPECT_FALSE(result);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(treeContents(folder.path()), std::set<std::string>{"target"});
    }
    DestroySession(h);
}

} // namespace
