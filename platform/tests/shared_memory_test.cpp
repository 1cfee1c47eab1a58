#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

using namespace vexo::platform;

// A name no other test process uses.
std::string uniqueName(const char* tag) {
    return std::string("vexo_test_") + tag + "_" + std::to_string(getpid());
}

TEST(SharedMemory, CreatorAndReaderShareBytes) {
    const std::string name = uniqueName("share");
    SharedMemory creator;
    ASSERT_EQ(creator.create(name, 4), SharedMemoryStatus::Ok);
    auto* words = static_cast<uint16_t*>(creator.map(SharedMemoryAccess::ReadWrite));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(creator.size(), 4u);
    EXPECT_EQ(words[0], 0); // zero-filled
    words[0] = 4;
    words[1] = 1;

    SharedMemory reader;
    ASSERT_EQ(reader.open(name, SharedMemoryAccess::ReadWrite), SharedMemoryStatus::Ok);
    auto* seen = static_cast<uint16_t*>(reader.map(SharedMemoryAccess::ReadWrite, 4));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen[0], 4);
    EXPECT_EQ(seen[1], 1);
    seen[1] = 0; // a reader clearing a flag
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
        EXPECT_EQ(second.create(name, 16), SharedMemoryStatus::AlreadyExists);
        EXPECT_FALSE(second.isOpen());
        EXPECT_TRUE(SharedMemory::exists(name)); // the failed create left the first one alone

        SharedMemory reader;
        ASSERT_EQ(reader.open(name, SharedMemoryAccess::ReadOnly), SharedMemoryStatus::Ok);
        reader.close(); // a reader's close does not remove the name
        EXPECT_TRUE(SharedMemory::exists(name));
    }
    EXPECT_FALSE(SharedMemory::exists(name));
    SharedMemory reader;
    EXPECT_EQ(reader.open(name, SharedMemoryAccess::ReadOnly), SharedMemoryStatus::NotFound);
}

TEST(SharedMemory, StaleObjectCanBeUnlinkedAndCreatedAgain) {
    const std::string name = uniqueName("stale");
    const std::string object = "/" + name;
    const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    SharedMemory memory;
    EXPECT_EQ(memory.create(name, 8), SharedMemoryStatus::AlreadyExists);
    EXPECT_TRUE(SharedMemory::unlink(name));
    EXPECT_FALSE(SharedMemory::unlink(name));
    EXPECT_EQ(memory.create(name, 8), SharedMemoryStatus::Ok);
}

TEST(SharedMemory, ReaderChecksTheSizeBeforeMapping) {
    const std::string name = uniqueName("size");
    const std::string object = "/" + name;
    const int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    SharedMemory reader;
    ASSERT_EQ(reader.open(name, SharedMemoryAccess::ReadWrite), SharedMemoryStatus::Ok);
    EXPECT_EQ(reader.map(SharedMemoryAccess::ReadWrite), nullptr); // empty object
    ASSERT_EQ(ftruncate(fd, 2), 0);
    EXPECT_EQ(reader.map(SharedMemoryAccess::ReadWrite, 4), nullptr); // smaller than asked
    auto* bytes = static_cast<unsigned char*>(reader.map(SharedMemoryAccess::ReadWrite, 2));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(reader.size(), 2u);
    reader.unmap();
    EXPECT_EQ(reader.data(), nullptr);
    EXPECT_EQ(reader.size(), 0u);
    close(fd);
    shm_unlink(object.c_str());
}

TEST(SharedMemory, ReadOnlyStaysReadOnly) {
    const std::string name = uniqueName("readonly");
    SharedMemory creator;
    ASSERT_EQ(creator.create(name, 2), SharedMemoryStatus::Ok);
    static_cast<uint16_t*>(creator.map(SharedMemoryAccess::ReadWrite))[0] = 65535;
    SharedMemory reader;
    ASSERT_EQ(reader.open(name, SharedMemoryAccess::ReadOnly), SharedMemoryStatus::Ok);
    EXPECT_EQ(reader.map(SharedMemoryAccess::ReadWrite), nullptr);
    const auto* port = static_cast<const uint16_t*>(reader.map(SharedMemoryAccess::ReadOnly, 2));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(*port, 65535);
}

TEST(SharedMemory, BadNamesAndSizes) {
    SharedMemory memory;
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                    std::string("a\0b", 3), std::string(300, 'x')}) {
        EXPECT_EQ(memory.create(name, 8), SharedMemoryStatus::InvalidName) << name;
        EXPECT_EQ(memory.open(name, SharedMemoryAccess::ReadOnly), SharedMemoryStatus::InvalidName) << name;
        EXPECT_FALSE(SharedMemory::exists(name)) << name;
    }
    EXPECT_EQ(memory.create(uniqueName("zero"), 0), SharedMemoryStatus::Failed);
    EXPECT_FALSE(SharedMemory::exists(uniqueName("zero")));
    EXPECT_EQ(memory.map(SharedMemoryAccess::ReadOnly), nullptr); // nothing open
}

TEST(SharedMemory, MoveHandsOverOwnership) {
    const std::string name = uniqueName("move");
    SharedMemory first;
    ASSERT_EQ(first.create(name, 8), SharedMemoryStatus::Ok);
    void* view = first.map(SharedMemoryAccess::ReadWrite);
    SharedMemory second(std::move(first));
    EXPECT_FALSE(first.isOpen());
    EXPECT_EQ(second.data(), view);
    first.close(); // the moved-from object no longer owns the name
    EXPECT_TRUE(SharedMemory::exists(name));
    SharedMemory third;
    third = std::move(second);
    EXPECT_TRUE(SharedMemory::exists(name));
    third.close();
    EXPECT_FALSE(SharedMemory::exists(name));
}

} // namespace
