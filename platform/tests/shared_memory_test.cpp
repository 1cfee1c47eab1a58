/*
 * Tests SharedMemory, a wrapper over named POSIX shared memory with create, open, map, unmap and
 * close, plus static exists and unlink. Create is exclusive and yields a zero-filled object, and
 * the creator also holds a locked ".owner" file beside the object in /dev/shm. Only the creator
 * removes the name: when it closes, when it is destroyed, or, after it dies, when the next caller
 * notices. Some tests plant objects directly with shm_open, and some fork children to act as other
 * processes.
 */
#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace vexo::platform;

// A name no other test process uses.
std::string uniqueName(const char* tag) {
    // The process id keeps names apart from other test processes, and the tag keeps the tests
    // within one run apart.
    return std::string("vexo_test_") + tag + "_" + std::to_string(getpid());
}

TEST(SharedMemory, CreatorAndReaderShareBytes) {
    const std::string name = uniqueName("share");
    SharedMemory creator;
    ASSERT_EQ(creator.create(name, 4), SharedMemoryStatus::Ok);
    // map with no size maps the whole object, here the 4 bytes given to create, which are two
    // uint16_t words.
    auto* words = static_cast<uint16_t*>(creator.map(SharedMemoryAccess::ReadWrite));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(creator.size(), 4u);
    EXPECT_EQ(words[0], 0); // zero-filled
    words[0] = 4;
    words[1] = 1;

    SharedMemory reader;
    ASSERT_EQ(reader.open(name, SharedMemoryAccess::ReadWrite), SharedMemoryStatus::Ok);
    // A reader states how many bytes it needs, and map checks that the object is at least that
    // large.
    auto* seen = static_cast<uint16_t*>(reader.map(SharedMemoryAccess::ReadWrite, 4));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen[0], 4);
    EXPECT_EQ(seen[1], 1);
    seen[1] = 0; // a reader clearing a flag
    // Both views map the same object, so the reader's write shows through the creator's pointer.
    EXPECT_EQ(words[1], 0);
    EXPECT_EQ(reader.map(SharedMemoryAccess::ReadWrite), seen); // mapping again keeps the view
}

TEST(SharedMemory, CreateIsExclusiveAndTheCreatorUnlinks) {
    const std::string name = uniqueName("exclusive");
    {
        SharedMemory first;
        ASSERT_EQ(first.create(name, 16), SharedMemoryStatus::Ok);
        EXPECT_TRUE(SharedMemory::exists(name));
        SharedMemory second;
        // The refused create leaves second closed and must not unlink the object that first
        // created.
        EXPECT_EQ(second.create(name, 16), SharedMemoryStatus::AlreadyExists);
        EXPECT_FALSE(second.isOpen());
        EXPECT_TRUE(SharedMemory::exists(name)); // the failed create left the first one alone

        SharedMemory reader;
        ASSERT_EQ(reader.open(name, SharedMemoryAccess::ReadOnly), SharedMemoryStatus::Ok);
        reader.close(); // a reader's close does not remove the name
        EXPECT_TRUE(SharedMemory::exists(name));
    }
    // Leaving the scope destroys first, the creator, and that removes the name, so a later open
    // reports NotFound.
    EXPECT_FALSE(SharedMemory::exists(name));
    SharedMemory reader;
    EXPECT_EQ(reader.open(name, SharedMemoryAccess::ReadOnly), SharedMemoryStatus::NotFound);
}

TEST(SharedMemory, StaleObjectCanBeUnlinkedAndCreatedAgain) {
    const std::string name = uniqueName("stale");
    const std::string object = "/" + name;
    // This plants an object that has no owner file; create still refuses the name until unlink
    // removes it.
    const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    SharedMemory memory;
    EXPECT_EQ(memory.create(name, 8), SharedMemoryStatus::AlreadyExists);
    EXPECT_TRUE(SharedMemory::unlink(name));
    // The second unlink returns false because nothing is left to remove.
    EXPECT_FALSE(SharedMemory::unlink(name));
    EXPECT_EQ(memory.create(name, 8), SharedMemoryStatus::Ok);
}

TEST(SharedMemory, ReaderChecksTheSizeBeforeMapping) {
    const std::string name = uniqueName("size");
    const std::string object = "/" + name;
    // The object starts at size 0, and fd is kept so the test can grow it later with ftruncate.
    const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    SharedMemory reader;
    ASSERT_EQ(reader.open(name, SharedMemoryAccess::ReadWrite), SharedMemoryStatus::Ok);
    // Mapping a 0-byte object whole gives nullptr.
    EXPECT_EQ(reader.map(SharedMemoryAccess::ReadWrite), nullptr); // empty object
    ASSERT_EQ(ftruncate(fd, 2), 0);
    // The object is now 2 bytes, so asking for 4 fails, while asking for exactly 2 succeeds and
    // size() reports the mapped length.
    EXPECT_EQ(reader.map(SharedMemoryAccess::ReadWrite, 4), nullptr); // smaller than asked
    auto* bytes = static_cast<unsigned char*>(reader.map(SharedMemoryAccess::ReadWrite, 2));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(reader.size(), 2u);
    // unmap resets both data() and size().
    reader.unmap();
    EXPECT_EQ(reader.data(), nullptr);
    EXPECT_EQ(reader.size(), 0u);
    close(fd);
    // The object was planted directly, so the test removes it itself.
    shm_unlink(object.c_str());
}

TEST(SharedMemory, ReadOnlyStaysReadOnly) {
    const std::string name = uniqueName("readonly");
    SharedMemory creator;
    ASSERT_EQ(creator.create(name, 2), SharedMemoryStatus::Ok);
    // The creator writes 65535, all bits set in a uint16_t, for the reader to find.
    static_cast<uint16_t*>(creator.map(SharedMemoryAccess::ReadWrite))[0] = 65535;
    SharedMemory reader;
    ASSERT_EQ(reader.open(name, SharedMemoryAccess::ReadOnly), SharedMemoryStatus::Ok);
    // A handle opened ReadOnly cannot be mapped ReadWrite, and map returns nullptr.
    EXPECT_EQ(reader.map(SharedMemoryAccess::ReadWrite), nullptr);
    const auto* port = static_cast<const uint16_t*>(reader.map(SharedMemoryAccess::ReadOnly, 2));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(*port, 65535);
}

TEST(SharedMemory, BadNamesAndSizes) {
    SharedMemory memory;
    // Empty, ".", "..", a slash, an embedded NUL and a 300-character name are each InvalidName for
    // both create and open.
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                    std::string("a\0b", 3), std::string(300, 'x')}) {
        EXPECT_EQ(memory.create(name, 8), SharedMemoryStatus::InvalidName) << name;
        EXPECT_EQ(memory.open(name, SharedMemoryAccess::ReadOnly), SharedMemoryStatus::InvalidName) << name;
        EXPECT_FALSE(SharedMemory::exists(name)) << name;
    }
    // Size 0 fails and leaves no object behind.
    EXPECT_EQ(memory.create(uniqueName("zero"), 0), SharedMemoryStatus::Failed);
    EXPECT_FALSE(SharedMemory::exists(uniqueName("zero")));
    // memory never opened anything, so there is nothing to map.
    EXPECT_EQ(memory.map(SharedMemoryAccess::ReadOnly), nullptr); // nothing open
}

TEST(SharedMemory, MoveHandsOverOwnership) {
    const std::string name = uniqueName("move");
    SharedMemory first;
    ASSERT_EQ(first.create(name, 8), SharedMemoryStatus::Ok);
    void* view = first.map(SharedMemoryAccess::ReadWrite);
    // The move hands over the mapping and ownership of the name, and first reports closed.
    SharedMemory second(std::move(first));
    EXPECT_FALSE(first.isOpen());
    EXPECT_EQ(second.data(), view);
    first.close(); // the moved-from object no longer owns the name
    EXPECT_TRUE(SharedMemory::exists(name));
    SharedMemory third;
    // Move assignment passes ownership on again, so the name lives until third closes.
    third = std::move(second);
    EXPECT_TRUE(SharedMemory::exists(name));
    third.close();
    EXPECT_FALSE(SharedMemory::exists(name));
}

bool isFile(const std::string& path) {
    // access with F_OK only tests whether the path exists.
    return access(path.c_str(), F_OK) == 0;
}

// A process of its own that creates the mapping, fills it with 7 and is killed (SIGKILL) or ends by returning from
// main without closing anything, as a crashed creator would.
void createInAChildThatDies(const std::string& name, bool killed) {
    // The pipe lets the child report whether create succeeded before the parent kills it or waits
    // for it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ready[0]);
        // The object is heap-allocated and never freed so that its destructor cannot run; _exit
        // also skips static destructors and atexit handlers.
        auto* memory = new SharedMemory(); // never destroyed: the child does not clean up
        char made = 0;
        if (memory->create(name, 64) == SharedMemoryStatus::Ok) {
            std::memset(memory->map(SharedMemoryAccess::ReadWrite), 7, 64);
            made = 1;
        }
        (void)!write(ready[1], &made, 1);
        // In the "ended" case the child exits at once, and in the "killed" case it waits in
        // pause() until SIGKILL arrives.
        if (!killed)
            _exit(0);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char made = 0;
    // This blocks until the child has written its byte.
    ASSERT_EQ(read(ready[0], &made, 1), 1);
    close(ready[0]);
    ASSERT_EQ(made, 1);
    if (killed)
        kill(pid, SIGKILL);
    // Reaping the child makes sure it is fully gone before the look that follows.
    ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
}

// The name of a mapping lives only as long as its creator, as a named mapping does on the connector's home system:
// whoever looks next after the creator died finds it absent and removes the object and its owner file.
TEST(SharedMemory, NameDiesWithItsCreator) {
    const std::string name = uniqueName("creator");
    // These are the paths where the object and its owner file appear, and the test checks them
    // directly rather than through SharedMemory.
    const std::string object = "/dev/shm/" + name;
    const std::string owner = object + ".owner";
    struct Case {
        const char* how;
        bool killed;
        std::function<void()> look;
    };
    // These are three ways the next caller can come upon a dead creator: open, exists and create.
    const Case cases[] = {
        {"killed, then opened", true,
         [&] {
             SharedMemory reader;
             EXPECT_EQ(reader.open(name, SharedMemoryAccess::ReadOnly), SharedMemoryStatus::NotFound);
         }},
        {"ended, then asked whether it exists", false, [&] { EXPECT_FALSE(SharedMemory::exists(name)); }},
        {"killed, then created anew", true,
         [&] {
             SharedMemory again;
             ASSERT_EQ(again.create(name, 16), SharedMemoryStatus::Ok);
             const auto* bytes = static_cast<const uint8_t*>(again.map(SharedMemoryAccess::ReadOnly));
             ASSERT_NE(bytes, nullptr);
             EXPECT_EQ(again.size(), 16u); // a fresh object, not the dead creator's
             EXPECT_EQ(bytes[0], 0);
             again.close();
         }},
    };
    // Each case ends with both files gone, so the next case's child can create the same name
    // again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        createInAChildThatDies(name, c.killed);
        // The child's death alone removes neither file; only the later look removes them.
        ASSERT_TRUE(isFile(object));
        ASSERT_TRUE(isFile(owner));
        c.look();
        EXPECT_FALSE(isFile(object));
        EXPECT_FALSE(isFile(owner));
    }
}

TEST(SharedMemory, LiveCreatorHoldsTheNameAgainstOthers) {
    const std::string name = uniqueName("holder");
    const std::string owner = "/dev/shm/" + name + ".owner";
    SharedMemory creator;
    ASSERT_EQ(creator.create(name, 8), SharedMemoryStatus::Ok);
    ASSERT_TRUE(isFile(owner));
    // Another process sees the owner file locked.
    const int fd = ::open(owner.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        _exit(flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::close(fd);

    SharedMemory reader;
    // While the creator lives, readers open normally and exists reports true.
    EXPECT_EQ(reader.open(name, SharedMemoryAccess::ReadOnly), SharedMemoryStatus::Ok);
    EXPECT_TRUE(SharedMemory::exists(name));
    creator.close();
    // The creator's close removes both the owner file and the name.
    EXPECT_FALSE(isFile(owner));
    EXPECT_FALSE(SharedMemory::exists(name));
}

// A creator whose name was taken from it (removed and made again by another) leaves the new one alone when it ends.
TEST(SharedMemory, CreatorRemovesOnlyItsOwnName) {
    const std::string name = uniqueName("taken");
    SharedMemory first;
    ASSERT_EQ(first.create(name, 8), SharedMemoryStatus::Ok);
    // An outside unlink also removes the owner file, which frees the name for a new creator.
    EXPECT_TRUE(SharedMemory::unlink(name));
    EXPECT_FALSE(isFile("/dev/shm/" + name + ".owner"));
    SharedMemory second;
    ASSERT_EQ(second.create(name, 8), SharedMemoryStatus::Ok);
    // first's close must see that the name no longer belongs to it and leave second's object
    // alone.
    first.close();
    EXPECT_TRUE(SharedMemory::exists(name));
    SharedMemory reader;
    EXPECT_EQ(reader.open(name, SharedMemoryAccess::ReadOnly), SharedMemoryStatus::Ok);
}

} // namespace
