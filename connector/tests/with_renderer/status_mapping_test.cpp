// Reading the renderer's status and port mappings: the status query, the flag that it clears, mappings that are
// absent or too small, and a flag raised while it is being cleared.
#include "renderer_fixture.h"

#include "vexo_plugin.h"

#include "test_support/joining_thread.h"

#include <atomic>

namespace vexo::testing {
namespace {

using StatusMappingTest = RendererFixture;

TEST_F(StatusMappingTest, StatusQueryReadsAndClearsTheFlag) {
    uint8_t flag = 0xEE;
    EXPECT_EQ(GetVexoRenderStatus(nullptr), 0u); // no renderer
    EXPECT_EQ(GetVexoRenderStatus(&flag), 0u);
    EXPECT_EQ(flag, 0);

    startRenderer({"status 1", "flag 5"});
    EXPECT_EQ(GetVexoRenderStatus(nullptr), 1u); // without a pointer the flag stays
    EXPECT_EQ(GetVexoRenderStatus(&flag), 1u);
    EXPECT_EQ(flag, 5);
    EXPECT_EQ(GetVexoRenderStatus(&flag), 1u);
    EXPECT_EQ(flag, 0); // cleared by the call before

    // Once the renderer is gone the status is 0 and the flag stored is the last one read.
    connectorState().lastFlag = 5;
    stopRenderer();
    flag = 0xEE;
    EXPECT_EQ(GetVexoRenderStatus(&flag), 0u);
    EXPECT_EQ(flag, 5);
}

TEST_F(StatusMappingTest, OnlyTheLowByteRaisesTheFlag) {
    startRenderer({"flag 256"});
    uint8_t flag = 0xEE;
    EXPECT_EQ(GetVexoRenderStatus(&flag), 1u);
    EXPECT_EQ(flag, 0);
    EXPECT_FALSE(isFlagRaised(connectorState().lastFlag));
    EXPECT_EQ(connectorState().lastFlag, 256);
}

TEST_F(StatusMappingTest, MappingsTooSmallOrAbsent) {
    ::testing::internal::CaptureStdout();
    connectorState().rendererPort = 1234;
    EXPECT_FALSE(readPortMemory());
    EXPECT_EQ(connectorState().rendererPort, 1234);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Port share mem error!\n");

    platform::SharedMemory status;
    platform::SharedMemory port;
    ASSERT_EQ(status.create(statusMappingName, 2), platform::SharedMemoryStatus::Ok);
    ASSERT_EQ(port.create(portMappingName, 1), platform::SharedMemoryStatus::Ok);
    connectorState().lastStatus = 4;
    EXPECT_FALSE(readStatusMemory(false)); // no room for the flag: taken as absent
    EXPECT_EQ(connectorState().lastStatus, 0);
    EXPECT_TRUE(readPortMemory());
    EXPECT_EQ(connectorState().rendererPort, 0);
}

// The renderer raises the flag whenever it likes, also between our read and our clear: every value it writes
// must either be taken by a read or replaced by the renderer's next value, never wiped unseen. The window is a few
// instructions wide, so the renderer writes as fast as it can, in rounds of distinct values for a second and a half.
TEST_F(StatusMappingTest, FlagRaisedWhileClearingIsNeverLost) {
    platform::SharedMemory mapping;
    ASSERT_EQ(mapping.create(statusMappingName, 4), platform::SharedMemoryStatus::Ok);
    auto* words = static_cast<uint16_t*>(mapping.map(platform::SharedMemoryAccess::ReadWrite));
    ASSERT_NE(words, nullptr);
    __atomic_store_n(&words[0], uint16_t(1), __ATOMIC_SEQ_CST);

    constexpr uint32_t kRaises = 65535;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int round = 0; round < 3 || std::chrono::steady_clock::now() < end; ++round) {
        std::vector<uint16_t> overwritten; // values the renderer replaced before anyone read them
        std::atomic<bool> done{false};
        test::JoiningThread renderer([&] {
            for (uint32_t value = 1; value <= kRaises; ++value) {
                const uint16_t old = __atomic_exchange_n(&words[1], uint16_t(value), __ATOMIC_SEQ_CST);
                if (old)
                    overwritten.push_back(old);
            }
            done = true;
        });
        std::vector<uint16_t> seen;
        while (!done) {
            ASSERT_TRUE(readStatusMemory(true));
            if (connectorState().lastFlag)
                seen.push_back(connectorState().lastFlag);
        }
        renderer.join();
        const uint16_t left = __atomic_exchange_n(&words[1], uint16_t(0), __ATOMIC_SEQ_CST);

        std::vector<int> count(kRaises + 1, 0);
        for (uint16_t value : seen)
            ++count[value];
        for (uint16_t value : overwritten)
            ++count[value];
        ++count[left];
        for (uint32_t value = 1; value <= kRaises; ++value)
            ASSERT_EQ(count[value], 1) << "round " << round << ", flag value " << value;
    }
}

} // namespace
} // namespace vexo::testing
