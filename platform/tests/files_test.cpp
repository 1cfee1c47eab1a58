// Whole-file replacement and tree removal.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace vexo::platform;

namespace {

// Each test gets a fresh folder made by mkdtemp under the temporary directory, and the folder with
// its whole tree is removed afterwards.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so it needs a writable buffer.
        std::string pattern = (fs::temp_directory_path() / "vexo-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload keeps TearDown from throwing when something cannot be removed.
        fs::remove_all(root, ignored);
    }
    std::string path(const std::string& name) const { return root + "/" + name; }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        // Reads the whole file as binary; a file that cannot be opened yields an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void write(const std::string& file, const std::string& bytes) {
        // The temporary stream is flushed and closed at the end of this statement, before any
        // check reads the file.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // Lists only the top-level names, so a temporary file left beside the target shows up as an
    // extra entry.
    std::set<std::string> contents() const {
        std::set<std::string> names;
        for (const auto& item : fs::directory_iterator(root))
            names.insert(item.path().filename().string());
        return names;
    }
    // Wraps text in the stream callback that replaceFile takes; the lambda holds its own copy of
    // the text.
    static std::function<void(StreamWriter&)> bytes(const std::string& text) {
        return [text](StreamWriter& writer) { writer.write(text.data(), text.size()); };
    }

    std::string root;
};

TEST_F(FilesTest, ReplaceFileWritesANewFileOrReplacesAnOldOne) {
    ASSERT_TRUE(replaceFile(path("a"), bytes("first")));
    EXPECT_EQ(read(path("a")), "first");
    // The umask can only be read by setting it, so it is set to 0 and then put back at once. With
    // a mask of 022, a new file is expected to get 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(fs::status(path("a")).permissions(), fs::perms(0666 & ~mask));

    ASSERT_EQ(::chmod(path("a").c_str(), 0604), 0);
    // The file that is replaced had 0604, and the test expects that mode to carry over to the new
    // content, with no other entry left.
    ASSERT_TRUE(replaceFile(path("a"), bytes("second"), nullptr, 3));
    EXPECT_EQ(read(path("a")), "second");
    EXPECT_EQ(fs::status(path("a")).permissions(), fs::perms(0604));
    EXPECT_EQ(contents(), std::set<std::string>{"a"});
}

TEST_F(FilesTest, FailedWritesKeepTheOldFile) {
    write(path("a"), "old");
    // With a soft limit of 10 bytes, a larger write raises SIGXFSZ, which would kill the process.
    // Ignoring the signal turns it into a write failing with EFBIG.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    limit.rlim_cur = 10;
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    FileError error;
    const bool replaced = replaceFile(path("a"), bytes(std::string(100, 'x')), &error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, handler);
    EXPECT_FALSE(replaced);
    // The path in the error is the target as the caller gave it.
    EXPECT_EQ(error.path, path("a"));
    EXPECT_EQ(error.code, EFBIG);
    // text() is expected to give the quoted path, a colon and the system's message for the code.
    EXPECT_EQ(error.text(), "\"" + path("a") + "\": " + std::strerror(EFBIG));
    EXPECT_EQ(read(path("a")), "old");

    // An exception from the writer passes on; the temporary file goes.
    EXPECT_THROW(replaceFile(path("a"), [](StreamWriter&) { throw std::runtime_error("stop"); }), std::runtime_error);
    EXPECT_EQ(read(path("a")), "old");
    // Only "a" remains, so the temporary file went even though the writer threw.
    EXPECT_EQ(contents(), std::set<std::string>{"a"});
}

TEST_F(FilesTest, TargetsThatCannotBeReplaced) {
    fs::create_directories(path("folder"));
    struct Case {
        std::string target;
        int code;
    };
    // An empty target gives ENOENT, a missing folder gives ENOENT and a folder gives EISDIR. In
    // each case the error names the target exactly as given.
    const Case cases[] = {{path("missing/a"), ENOENT}, {path("folder"), EISDIR}, {"", ENOENT}};
    for (const auto& c : cases) {
        FileError error;
        EXPECT_FALSE(replaceFile(c.target, bytes("x"), &error)) << c.target;
        EXPECT_EQ(error.path, c.target);
        EXPECT_EQ(error.code, c.code) << c.target;
    }
    // Only the folder made by the test remains: a failure creates nothing.
    EXPECT_EQ(contents(), std::set<std::string>{"folder"});
}

TEST_F(FilesTest, LinksAreFollowedAndDevicesWrittenInPlace) {
    write(path("real"), "old");
    fs::create_symlink("real", path("link"));
    // A dangling link gives a new file where the link points ("nowhere"), and the link itself
    // stays.
    fs::create_symlink("nowhere", path("dangling"));
    ASSERT_TRUE(replaceFile(path("link"), bytes("new")));
    ASSERT_TRUE(replaceFile(path("dangling"), bytes("made")));
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_EQ(read(path("real")), "new");
    EXPECT_EQ(read(path("nowhere")), "made");

    // A device is written in place: /dev/null still is a character device afterwards. Writing
    // /dev/full always fails with ENOSPC.
    EXPECT_TRUE(replaceFile("/dev/null", bytes("gone")));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    FileError error;
    EXPECT_FALSE(replaceFile("/dev/full", bytes("no room"), &error));
    EXPECT_EQ(error.code, ENOSPC);
}

// A chain of links is followed to its end, each relative link from the folder that holds it, and the file at the
// end is made or replaced there while the links stay. A chain that does not end, or whose end has no folder, fails.
TEST_F(FilesTest, LinkChainsAreFollowedToTheirEnd) {
    fs::create_directories(path("sub/deeper"));
    // "first" leads to sub/middle, which resolves "deeper/end" from sub, so the chain ends at
    // sub/deeper/end.
    fs::create_symlink("sub/middle", path("first"));
    fs::create_symlink("deeper/end", path("sub/middle"));
    fs::create_symlink(path("sub/deeper/file"), path("absolute"));
    // "loop" points to itself, so it is expected to fail with ELOOP; "nowhere" ends in a folder
    // that does not exist, so it is expected to fail with ENOENT.
    fs::create_symlink("loop", path("loop"));
    fs::create_symlink("missing/file", path("nowhere"));
    struct Case {
        const char* target;
        int code; // 0: written
        const char* written;
    };
    // The first row makes the end of the chain, and the repeated row replaces the file that the
    // first row made.
    const Case cases[] = {
        {"first", 0, "sub/deeper/end"},     {"first", 0, "sub/deeper/end"}, // now a link chain to an existing file
        {"absolute", 0, "sub/deeper/file"}, {"loop", ELOOP, nullptr},       {"nowhere", ENOENT, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // The case's index makes each content unique, so the repeated row is seen to overwrite the
        // earlier write.
        const std::string content = std::string("through ") + c.target + std::to_string(&c - cases);
        FileError error;
        EXPECT_EQ(replaceFile(path(c.target), bytes(content), &error), c.code == 0);
        if (c.code != 0) {
            EXPECT_EQ(error.path, path(c.target));
            EXPECT_EQ(error.code, c.code);
        } else {
            EXPECT_EQ(read(path(c.written)), content);
        }
    }
    EXPECT_EQ(fs::read_symlink(path("first")), "sub/middle");
    EXPECT_EQ(fs::read_symlink(path("sub/middle")), "deeper/end");
    // No temporary entry is left at the top level, and no link was turned into a file.
    EXPECT_EQ(contents(), (std::set<std::string>{"first", "absolute", "loop", "nowhere", "sub"}));
    std::set<std::string> deeper;
    for (const auto& item : fs::directory_iterator(path("sub/deeper")))
        deeper.insert(item.path().filename().string());
    EXPECT_EQ(deeper, (std::set<std::string>{"end", "file"}));
}

TEST_F(FilesTest, WritableFileInAClosedFolderIsWrittenInPlace) {
    // The superuser is not bound by folder permissions, so the closed folder would not close
    // anything.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    fs::create_directories(path("closed"));
    write(path("closed/a"), "old");
    // With 0555 no new entry can be made in the folder. An existing writable file must then be
    // written in place, while a new file "b" fails with EACCES.
    ASSERT_EQ(::chmod(path("closed").c_str(), 0555), 0);
    EXPECT_TRUE(replaceFile(path("closed/a"), bytes("new")));
    FileError error;
    EXPECT_FALSE(replaceFile(path("closed/b"), bytes("new"), &error));
    EXPECT_EQ(error.code, EACCES);
    // The old file cannot be moved to a backup there, so it is not written either.
    EXPECT_FALSE(replaceFile(path("closed/a"), bytes("newer"), &error, 0, path("closed/a.bak")));
    EXPECT_EQ(error.code, EACCES);
    ::chmod(path("closed").c_str(), 0755);
    EXPECT_EQ(read(path("closed/a")), "new");
    // No backup was made.
    EXPECT_FALSE(fs::exists(path("closed/a.bak")));
}

// A FIFO that no one reads and a socket fail at once, whichever way the content comes; a FIFO with a reader takes
// the content.
TEST_F(FilesTest, NonRegularTargetsAreNeverWaitedFor) {
    // Opening a FIFO that has no reader for a non-blocking write fails with ENXIO, as does opening
    // a socket file; the test expects the save to report that code rather than wait.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path("socket").c_str());
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Opens the target by its name as an outside tool would, writes nothing, and reports errno
    // itself.
    const FileWriter byName = [](const std::string& file, FileError& failure) {
        std::FILE* stream = std::fopen(file.c_str(), "wb");
        failure.code = stream ? 0 : errno;
        return stream && std::fclose(stream) == 0;
    };
    for (const char* name : {"fifo", "socket"}) {
        for (const bool stream : {true, false}) {
            SCOPED_TRACE(std::string(name) + (stream ? ", stream" : ", by name"));
            FileError error;
            EXPECT_FALSE(stream ? replaceFile(path(name), bytes("x"), &error)
                                : replaceFileWith(path(name), byName, &error));
            EXPECT_EQ(error.code, ENXIO);
            EXPECT_EQ(error.path, path(name));
        }
    }
    ::close(socket);
    // The reader is opened without blocking, so the open does not wait for a writer. The 7 bytes
    // fit in the pipe's buffer, so one read after the save gets them all.
    const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(replaceFile(path("fifo"), bytes("through")));
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 7);
    EXPECT_STREQ(got, "through");
    ::close(reader);
    // The FIFO and the socket are still themselves, and no temporary file is left.
    EXPECT_EQ(contents(), (std::set<std::string>{"fifo", "socket"}));
}

// A reader that reads all the FIFO holds, as "cat fifo > file" does, gets the whole content however it is written;
// the content is far larger than a pipe holds, so the writes wait for the reader again and again.
TEST_F(FilesTest, AFifoReaderThatKeepsReadingGetsEverything) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    // One mebibyte is far more than a pipe holds at once, so the writer must block and resume many
    // times.
    std::string content(1 << 20, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7919 >> 8);
    const FileWriter byName = [&](const std::string& file, FileError& failure) {
        std::FILE* stream = std::fopen(file.c_str(), "wb");
        const bool written = stream && std::fwrite(content.data(), 1, content.size(), stream) == content.size();
        failure.code = written ? 0 : errno;
        return stream && std::fclose(stream) == 0 && written;
    };
    for (const bool stream : {true, false}) {
        SCOPED_TRACE(stream ? "stream" : "by name");
        // The reader is open before the save starts; without it the save would fail with ENXIO, as
        // in the test above.
        const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        std::string got;
        got.reserve(content.size());
        std::thread thread([&] {
            char buffer[16384];
            for (;;) {
                pollfd item{reader, POLLIN, 0};
                ::poll(&item, 1, 5000);
                const ssize_t n = ::read(reader, buffer, sizeof buffer);
                if (n == 0 || (n < 0 && errno != EAGAIN))
                    break;
                if (n > 0)
                    got.append(buffer, static_cast<size_t>(n));
            }
        });
        FileError error;
        EXPECT_TRUE(stream ? replaceFile(path("fifo"), bytes(content), &error)
                           : replaceFileWith(path("fifo"), byName, &error))
            << error.text();
        // The thread is joined before the descriptor it reads is closed.
        thread.join();
        ::close(reader);
        // The comparison is wrapped in EXPECT_TRUE so that a failure prints two sizes and not a
        // megabyte of content.
        EXPECT_TRUE(got == content) << got.size() << " bytes of " << content.size();
    }
    EXPECT_EQ(contents(), std::set<std::string>{"fifo"});
}

// A reader that leaves after 1,000 bytes fails the save with EPIPE, whichever way the content comes. SIGPIPE, which
// kills a process that keeps its default action, is never delivered; the thread's signal mask ends as it was, and a
// SIGPIPE that was pending before the save stays pending.
TEST_F(FilesTest, AFifoReaderThatLeavesFailsTheSaveWithoutSigpipe) {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    // With the default action, a SIGPIPE delivered during the save would kill the test, so
    // surviving shows that none was delivered. The old action is restored at the end.
    const auto oldAction = std::signal(SIGPIPE, SIG_DFL);
    const std::string content(1 << 20, 'x');
    const FileWriter byName = [&](const std::string& file, FileError& failure) {
        std::FILE* stream = std::fopen(file.c_str(), "wb");
        const bool written = stream && std::fwrite(content.data(), 1, content.size(), stream) == content.size();
        failure.code = written ? 0 : errno;
        return stream && std::fclose(stream) == 0 && written;
    };
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // In the second round, SIGPIPE is blocked and raised before the save, so the save starts with
    // one pending, and that one must survive it.
    for (const bool pendingBefore : {false, true}) {
        for (const bool stream : {true, false}) {
            SCOPED_TRACE(std::string(stream ? "stream" : "by name") +
                         (pendingBefore ? ", SIGPIPE pending before" : ""));
            sigset_t maskBefore;
            ::pthread_sigmask(SIG_BLOCK, pendingBefore ? &pipe : nullptr, &maskBefore);
            if (pendingBefore)
                ::pthread_kill(::pthread_self(), SIGPIPE);
            sigset_t maskInside;
            ::pthread_sigmask(SIG_BLOCK, nullptr, &maskInside);
            const int reader = ::open(path("fifo").c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            ASSERT_GE(reader, 0);
            std::thread thread([&] {
                char buffer[1000];
                size_t taken = 0;
                // The reader takes at most 1000 bytes, then closes its end, so the writer's next
                // write to the pipe fails with EPIPE.
                while (taken < sizeof buffer) {
                    pollfd item{reader, POLLIN, 0};
                    ::poll(&item, 1, 5000);
                    const ssize_t n = ::read(reader, buffer, sizeof buffer - taken);
                    if (n == 0 || (n < 0 && errno != EAGAIN))
                        break;
                    taken += n > 0 ? static_cast<size_t>(n) : 0;
                }
                ::close(reader);
            });
            FileError error;
            EXPECT_FALSE(stream ? replaceFile(path("fifo"), bytes(content), &error)
                                : replaceFileWith(path("fifo"), byName, &error));
            thread.join();
            EXPECT_EQ(error.code, EPIPE);
            EXPECT_EQ(error.path, path("fifo"));
            sigset_t maskAfter, pending;
            ::pthread_sigmask(SIG_BLOCK, nullptr, &maskAfter);
            ::sigpending(&pending);
            // The save leaves the SIGPIPE bit of the mask as it found it.
            EXPECT_EQ(sigismember(&maskAfter, SIGPIPE), sigismember(&maskInside, SIGPIPE));
            // SIGPIPE is pending afterwards only when it was raised before: the save leaves none
            // of its own behind.
            EXPECT_EQ(sigismember(&pending, SIGPIPE), pendingBefore ? 1 : 0);
            if (pendingBefore) {
                const timespec now{0, 0};
                // A zero timeout takes the pending signal at once. Without this, restoring the old
                // mask would deliver it under the default action and kill the process.
                EXPECT_EQ(::sigtimedwait(&pipe, nullptr, &now), SIGPIPE);
            }
            ::pthread_sigmask(SIG_SETMASK, &maskBefore, nullptr);
        }
    }
    std::signal(SIGPIPE, oldAction);
    EXPECT_EQ(contents(), std::set<std::string>{"fifo"});
}

// The content as a stream that the replacement fills, or as a file that the caller writes by its path.
enum class Writer { Stream, Path };

// Replaces `target` with `content` through one of the two entry points while files may grow to `sizeLimit` bytes
// at most (0: no limit), so that a write beyond it fails as on a full disk.
bool replaceBy(Writer writer, const std::string& target, const std::string& content, size_t sizeLimit,
               const std::string& backup, FileError* error) {
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // SIGXFSZ is ignored even without a limit, so each call restores the same two settings.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    if (sizeLimit > 0) {
        rlimit limit = old;
        // Only the soft limit changes, so the old limit can be set back afterwards without
        // privileges.
        limit.rlim_cur = sizeLimit;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    bool replaced = false;
    if (writer == Writer::Stream) {
        replaced = replaceFile(
            target, [&](StreamWriter& file) { file.write(content.data(), content.size()); }, error, 0, backup);
    } else {
        replaced = replaceFileWith(
            target,
            [&](const std::string& path, FileError& failure) {
                std::FILE* file = std::fopen(path.c_str(), "wb");
                if (!file) {
                    failure.code = errno;
                    return false;
                }
                // With a 10-byte limit, fwrite may only buffer the data and succeed, leaving EFBIG
                // to appear at fclose. That is why fclose is checked too; its error is kept only
                // when the write itself had succeeded, so the first failure wins.
                const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
                failure.code = written ? 0 : errno;
                if (std::fclose(file) != 0 && written)
                    failure.code = errno;
                return failure.code == 0;
            },
            error, backup);
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, handler);
    return replaced;
}

class ReplaceFileTest : public FilesTest, public ::testing::WithParamInterface<Writer> {
protected:
    // Every entry of the folder: a file as its content, a link as "-> " and where it points.
    std::map<std::string, std::string> snapshot() const {
        // A map makes the comparison independent of directory order. Links are read and not
        // followed, so a dangling link shows as "-> a".
        std::map<std::string, std::string> entries;
        for (const auto& item : fs::directory_iterator(root)) {
            const std::string name = item.path().filename().string();
            entries[name] = item.is_symlink() ? "-> " + fs::read_symlink(item.path()).string() : read(item.path());
        }
        return entries;
    }
    mode_t modeOf(const std::string& name) const {
        struct stat info {};
        ::lstat(path(name).c_str(), &info);
        // The mask drops the file-type bits and keeps the permission bits.
        return info.st_mode & 07777;
    }
};

TEST_P(ReplaceFileTest, EndsAsAnInPlaceWriteWouldOrNotAtAll) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A file the save creates is expected to get newMode, while a replaced file keeps its old
    // mode, 0640 or 0600.
    const mode_t newMode = 0666 & ~mask;
    // What is at the target before: nothing, the old file (mode 0640), a link "link" to the old file (mode 0600), or
    // a link "link" to "a", which is not there.
    enum Start { Nothing, OldFile, LinkedOldFile, DanglingLink };
    struct Case {
        Start start;
        std::string target;
        std::string backup;
        bool tooBig; // the write fails as on a full disk
        bool replaced;
        std::map<std::string, std::string> after;
        mode_t mode; // of "a" afterwards
    };
    const std::map<std::string, std::string> none;
    // Each row gives the start, the target, the backup name, whether the write fails, the outcome,
    // the whole folder afterwards and the mode of "a". A backup holds the old content and appears
    // only when there was an old file and the save succeeded; a failed save leaves the folder as
    // it was.
    const Case cases[] = {
        {Nothing, "a", "", false, true, {{"a", "new"}}, newMode},
        {OldFile, "a", "", false, true, {{"a", "new"}}, 0640},
        {LinkedOldFile, "link", "", false, true, {{"a", "new"}, {"link", "-> a"}}, 0600},
        {OldFile, "a", "", true, false, {{"a", "old"}}, 0640},
        {Nothing, "a", "", true, false, none, 0},
        {OldFile, "a", "a.bak", false, true, {{"a", "new"}, {"a.bak", "old"}}, 0640},
        {Nothing, "a", "a.bak", false, true, {{"a", "new"}}, newMode},
        {LinkedOldFile, "link", "link.bak", false, true, {{"a", "new"}, {"link", "-> a"}, {"link.bak", "old"}}, 0600},
        {OldFile, "a", "a.bak", true, false, {{"a", "old"}}, 0640},
        {DanglingLink, "link", "", false, true, {{"a", "new"}, {"link", "-> a"}}, newMode},
        {DanglingLink, "link", "", true, false, {{"link", "-> a"}}, 0},
        {DanglingLink, "link", "link.bak", false, true, {{"a", "new"}, {"link", "-> a"}}, newMode},
        {LinkedOldFile, "link", "", true, false, {{"a", "old"}, {"link", "-> a"}}, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        // Each case starts from an empty folder.
        fs::remove_all(root);
        fs::create_directories(root);
        if (c.start == OldFile || c.start == LinkedOldFile) {
            write(path("a"), "old");
            ::chmod(path("a").c_str(), c.start == OldFile ? 0640 : 0600);
        }
        if (c.start == LinkedOldFile || c.start == DanglingLink)
            fs::create_symlink("a", path("link"));
        // 100 bytes against the 10-byte limit make the write fail with EFBIG.
        const std::string content = c.tooBig ? std::string(100, 'x') : "new";
        FileError error;
        EXPECT_EQ(replaceBy(GetParam(), path(c.target), content, c.tooBig ? 10 : 0,
                            c.backup.empty() ? "" : path(c.backup), &error),
                  c.replaced);
        EXPECT_EQ(snapshot(), c.after);
        if (c.after.count("a")) {
            EXPECT_EQ(modeOf("a"), c.mode);
        }
        // A failure names the target as given, so for "link" the error shows the link and not "a".
        if (!c.replaced) {
            EXPECT_EQ(error.path, path(c.target));
            EXPECT_EQ(error.code, EFBIG);
        }
    }
}

// The generator names the instances Stream and Path.
INSTANTIATE_TEST_SUITE_P(Writers, ReplaceFileTest, ::testing::Values(Writer::Stream, Writer::Path),
                         [](const auto& info) { return info.param == Writer::Stream ? "Stream" : "Path"; });

// A writer that reports its own failure names the file it concerns; one without a path speaks of the target.
TEST_F(FilesTest, ReplaceFileWithKeepsTheWritersReason) {
    write(path("a"), "old");
    const struct {
        std::string path;
        int code;
        std::string reported;
    } cases[] = {{"", ENOSPC, path("a")}, {path("source"), EIO, path("source")}};
    for (const auto& c : cases) {
        FileError error;
        EXPECT_FALSE(replaceFileWith(
            path("a"),
            [&](const std::string&, FileError& failure) {
                // The writer sets the whole FileError, path and code.
                failure = FileError{c.path, c.code};
                return false;
            },
            &error));
        EXPECT_EQ(error.path, c.reported);
        EXPECT_EQ(error.code, c.code);
    }
    // A writer's failure leaves the old file and no temporary entry.
    EXPECT_EQ(read(path("a")), "old");
    EXPECT_EQ(contents(), std::set<std::string>{"a"});
}

// The replacement is written after the file was made, so a mode without write permission, such as a strict mask
// gives a new file, applies only to the finished file.
TEST_F(FilesTest, ModeWithoutWritePermissionIsGivenToTheFinishedFile) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    // A mask of 0277 gives a new file 0666 & ~0277 = 0400, which even its owner cannot write, yet
    // the save is expected to succeed and the finished file to end with 0400.
    const mode_t mask = ::umask(0277);
    const bool made = replaceFile(path("a"), bytes("new"));
    ::umask(mask);
    ASSERT_TRUE(made);
    EXPECT_EQ(read(path("a")), "new");
    EXPECT_EQ(fs::status(path("a")).permissions(), fs::perms(0400));
    EXPECT_EQ(contents(), std::set<std::string>{"a"});
}

TEST_F(FilesTest, RemoveTreeTakesEverythingWhateverTheLengthOfItsPaths) {
    // Nested deeper than the longest path the system takes in one piece.
    int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::mkdirat(folder, "deep", 0777), 0);
    int level = ::openat(folder, "deep", O_RDONLY | O_DIRECTORY);
    ::close(folder);
    const std::string name(200, 'd');
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(::mkdirat(level, name.c_str(), 0777), 0);
        const int file = ::openat(level, "f", O_WRONLY | O_CREAT, 0666);
        ::close(file);
        // The next level is opened before the current one is closed, because its name is resolved
        // from that folder.
        const int next = ::openat(level, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(level);
        level = next;
    }
    ::close(level);
    fs::create_directories(path("kept"));
    write(path("kept/f"), "f");
    ::symlink(path("kept").c_str(), path("deep/to-kept").c_str());

    EXPECT_TRUE(removeTree(path("deep")));
    EXPECT_EQ(contents(), std::set<std::string>{"kept"});
    EXPECT_EQ(read(path("kept/f")), "f");

    FileError error;
    // Removing it a second time reports ENOENT, and a plain file is removed as well.
    EXPECT_FALSE(removeTree(path("deep"), &error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_TRUE(removeTree(path("kept/f")));
}

// What saves that were killed leave behind: the next save into the folder removes its temporary files and work
// folders, but never those of a save still running (which holds their lock) nor anything of another name or kind.
using SaveLeftoversTest = FilesTest;

// Holds an exclusive lock on an entry, as a running save does.
class HeldLock {
public:
    // Opening read-only works for folders as well as files, so both kinds can be locked this way.
    // The lock lasts until the destructor closes the descriptor.
    explicit HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0) << path;
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << path;
    }
    ~HeldLock() { ::close(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

TEST_F(SaveLeftoversTest, OnlyUnlockedEntriesOfTheSavesOwnNamingAreSwept) {
    fs::create_directories(path("kept"));
    write(path("kept/f"), "kept");
    // These stale entries are expected to be swept: a save file with 16 upper-case hexadecimal
    // digits, and an export folder with six letters or digits whose link into "kept" must not be
    // followed.
    const std::string staleFile = "__vexo_save_temp.0123456789ABCDEF";
    const std::string staleFolder = "__vexo_export_temp.aB3xY9";
    write(path(staleFile), std::string(1000, 's'));
    fs::create_directories(path(staleFolder + "/textures"));
    write(path(staleFolder + "/textures/t.png"), "t");
    ::symlink(path("kept").c_str(), path(staleFolder + "/to-kept").c_str());

    const std::string heldFile = "__vexo_save_temp.FEDCBA9876543210";
    const std::string heldFolder = "__vexo_export_temp.Held01";
    write(path(heldFile), "running");
    fs::create_directories(path(heldFolder + "/textures"));
    enum Kind { File, Folder, FileLink, FolderLink, Fifo };
    const struct {
        const char* name;
        Kind kind;
    } lookAlikes[] = {
        {"__vexo_save_temp.0123456789ABCDE", File},
        {"__vexo_save_temp.0123456789ABCDEF0", File},
        {"__vexo_save_temp.0123456789abcdef", File},
        {"__vexo_save_temp.0123456789ABCDEG", File},
        {"__vexo_save_temp_0123456789ABCDEF", File},
        {"x__vexo_save_temp.0123456789ABCDEF", File},
        {"__vexo_save_temp.AAAAAAAAAAAAAAAA", Folder},
        {"__vexo_save_temp.BBBBBBBBBBBBBBBB", FileLink},
        {"__vexo_save_temp.CCCCCCCCCCCCCCCC", Fifo},
        {"__vexo_export_temp.File01", File},
        {"__vexo_export_temp.Linked", FolderLink},
        {"__vexo_export_temp.abcde", Folder},
        {"__vexo_export_temp.abcdefg", Folder},
        {"__vexo_export_temp.ab-def", Folder},
        {"__vexo_export_temp", Folder},
    };
    // The stale entries are left out of this set, and everything else is expected to remain.
    std::set<std::string> expected = {"kept", "target", heldFile, heldFolder};
    for (const auto& entry : lookAlikes) {
        const std::string at = path(entry.name);
        if (entry.kind == File)
            write(at, "mine");
        else if (entry.kind == Folder)
            fs::create_directories(at + "/inside");
        else if (entry.kind == Fifo)
            ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
        else
            ASSERT_EQ(::symlink(path(entry.kind == FileLink ? "kept/f" : "kept").c_str(), at.c_str()), 0);
        expected.insert(entry.name);
    }

    {
        // The locks are held only within this block, as a running save would hold them.
        const HeldLock fileLock(path(heldFile));
        const HeldLock folderLock(path(heldFolder));
        ASSERT_TRUE(replaceFile(path("target"), bytes("new")));
        EXPECT_EQ(contents(), expected);
        EXPECT_EQ(read(path(heldFile)), "running");
        EXPECT_TRUE(fs::is_directory(path(heldFolder + "/textures")));
    }
    EXPECT_EQ(read(path("target")), "new");
    EXPECT_EQ(read(path("kept/f")), "kept");
    // A look-alike folder keeps what is inside it.
    EXPECT_TRUE(fs::is_directory(path("__vexo_export_temp.abcde/inside")));

    // Once their saves have ended, the next save takes the held ones too.
    ASSERT_TRUE(replaceFileWith(path("other"), [&](const std::string& file, FileError&) {
        write(file, "other");
        return true;
    }));
    expected.erase(heldFile);
    expected.erase(heldFolder);
    expected.insert("other");
    EXPECT_EQ(contents(), expected);
}

// A sweep that removed a new entry before its creator locked it: the creator learns that the name is no longer its
// own, and makes another.
TEST_F(SaveLeftoversTest, ClaimHoldsOnlyWhileTheNameLeadsToTheEntry) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> meanwhile;
        bool claimed;
    } cases[] = {
        {"untouched", [](const std::string&) {}, true},
        {"removed", [](const std::string& at) { ::unlink(at.c_str()); }, false},
        {"removed and made again",
         [](const std::string& at) {
             ::unlink(at.c_str());
             write(at, "another");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string temporary;
        // The meanwhile step stands in for a sweep that runs between creating the temporary file
        // and claiming it.
        const int fd = createTemporaryBeside(path("target"), "__vexo_save_temp.", temporary);
        ASSERT_GE(fd, 0);
        c.meanwhile(temporary);
        // The claim holds only while the name still leads to the file that fd has open. Once the
        // file is removed, or another file takes the name, it fails.
        EXPECT_EQ(claimTemporary(fd, temporary), c.claimed);
        ::close(fd);
        ::unlink(temporary.c_str());
    }
    // No case leaves anything in the folder.
    EXPECT_TRUE(contents().empty());
}

} // namespace
