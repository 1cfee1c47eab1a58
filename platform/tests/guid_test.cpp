#include "platform/guid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(Guid, FieldLayoutIsSixteenBytes) {
    static_assert(sizeof(vexo::platform::Guid) == 16);
    static_assert(offsetof(vexo::platform::Guid, data4) == 8);
}

TEST(Guid, EveryCallGivesNewRandomBits) {
    std::set<std::string> seen;
    unsigned orBits[16] = {};
    for (int i = 0; i < 64; ++i) {
        vexo::platform::Guid guid;
        ASSERT_TRUE(vexo::platform::newGuid(guid));
        unsigned char bytes[16];
        std::memcpy(bytes, &guid, 16);
        seen.insert(std::string(reinterpret_cast<const char*>(bytes), 16));
        for (int b = 0; b < 16; ++b)
            orBits[b] |= bytes[b];
    }
    EXPECT_EQ(seen.size(), 64u);
    // Every byte position, the version and variant positions included, takes random values.
    for (int b = 0; b < 16; ++b)
        EXPECT_EQ(orBits[b], 0xFFu) << "byte " << b;
}

} // namespace
