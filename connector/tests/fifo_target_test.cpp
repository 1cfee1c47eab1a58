// Saves onto a FIFO: one that no one reads fails at once with the reason, without waiting for a reader, and leaves
// nothing behind but the FIFO; one whose reader stops taking the bytes, or leaves, fails within a second and never
// kills the process.
#include "vexo_plugin.h"

#include "noise.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

// A reader that opens the FIFO at once, takes `take` bytes (none: it never reads) and then leaves; it leaves after
// twenty seconds at most, or when the object ends.
class FifoReader {
public:
    FifoReader(const std::string& path, size_t take) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        thread_ = std::thread([this, take] {
            const auto end = Clock::now() + std::chrono::seconds(20);
            size_t taken = 0;
            char buffer[4096];
            while (!done_ && Clock::now() < end && (take == 0 || taken < take)) {
                pollfd item{fd_, POLLIN, 0};
                if (take == 0 || ::poll(&item, 1, 10) <= 0) {
                    if (take == 0)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    continue;
                }
                const ssize_t got = ::read(fd_, buffer, std::min(sizeof buffer, take - taken));
                if (got > 0)
                    taken += static_cast<size_t>(got);
            }
            ::close(fd_);
        });
    }
    ~FifoReader() {
        done_ = true;
        thread_.join();
    }
    bool opened() const { return fd_ >= 0; }

private:
    int fd_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Whether SIGPIPE is blocked on this thread, or waits to be delivered.
bool brokenPipeHeld() {
    sigset_t blocked, pending;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    sigpending(&pending);
    return sigismember(&blocked, SIGPIPE) == 1 || sigismember(&pending, SIGPIPE) == 1;
}

// Every save of a scene far larger than a pipe holds, onto a FIFO whose reader holds it open without reading, or
// leaves after 1,000 bytes: the save gives up at once (the product waits half a second for a stalled reader),
// fails with its line, and SIGPIPE, which kills a process that keeps its default action, is neither delivered nor
// left behind. The bound is the same save onto a regular file, twice for a busy machine, and a second more; a save
// that waited for the reader would take its twenty seconds.
TEST(FifoTarget, ReadersThatStallOrLeaveNeitherHoldNorKillTheSave) {
    const auto oldAction = std::signal(SIGPIPE, SIG_DFL);
    TempFolder folder;
    const std::string fifo = folder / "target";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    VexoHandle h = CreateSession();
    const size_t vertices = 60000;
    const std::vector<float> positions = noise(vertices * 3, 1), uvs = noise(vertices * 2, 2);
    AddMesh(h, u"noise", positions.data(), int(positions.size()), nullptr, 0, uvs.data(), int(uvs.size()), nullptr, 0,
            nullptr, 0);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    MaxBeginNode(h, u"N", identity);
    const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    MaxAddTriangle(h, u"M", triangle, nullptr, nullptr);
    MaxEndNode(h);
    AddMaterial(h, u"Big", widePath("<Big>" + std::string(1 << 20, 'x') + "</Big>").c_str());
    struct Case {
        const char* what;
        std::function<bool(const std::u16string&)> save; // the archive's result; the file saves have none
        const char* line;
    };
    const Case cases[] = {
        {"model file",
         [&](const std::u16string& target) {
             VexoSaveRawToFile(h, target.c_str());
             return false;
         },
         "cannot save "},
        {"material file",
         [&](const std::u16string& target) {
             VexoSaveMaterialToFile(h, target.c_str());
             return false;
         },
         "cannot save "},
        {"raw archive", [&](const std::u16string& target) { return VexoSaveRawToVxp(h, target.c_str()); },
         "compress file fail!\n"},
        {"processed archive", [&](const std::u16string& target) { return VexoSaveProcessedToVxp(h, target.c_str()); },
         "compress file fail!\n"},
    };
    struct Reader {
        const char* what;
        size_t take;
        int code;
    };
    const Reader readers[] = {{"a reader that never reads", 0, ETIMEDOUT},
                              {"a reader gone after 1,000 bytes", 1000, EPIPE}};
    for (const auto& c : cases) {
        // The same save onto a regular file, for the time the save itself takes.
        auto start = Clock::now();
        c.save(widePath(folder / "regular"));
        const double baseline = std::chrono::duration<double>(Clock::now() - start).count();
        ASSERT_GT(readFile(folder / "regular").size(), 1u << 20) << c.what;
        for (const auto& r : readers) {
            SCOPED_TRACE(std::string(c.what) + ", " + r.what);
            testing::internal::CaptureStderr();
            bool result = true;
            start = Clock::now();
            {
                FifoReader reader(fifo, r.take);
                ASSERT_TRUE(reader.opened());
                result = c.save(widePath(fifo));
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            std::printf("[  FIGURE  ] a %s save onto a FIFO with %s: %.3f s (onto a regular file: %.3f s)\n", c.what,
                        r.what, seconds, baseline);
            EXPECT_LT(seconds, 2 * baseline + 1.0);
            EXPECT_FALSE(result);
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                      c.line + ("\"" + fifo + "\": ") + std::strerror(r.code) + "\n");
            EXPECT_FALSE(brokenPipeHeld());
        }
        std::remove((folder / "regular").c_str());
    }
    EXPECT_EQ(treeContents(folder.path()), std::set<std::string>{"target"});
    DestroySession(h);
    std::signal(SIGPIPE, oldAction);
}

} // namespace
