#include "platform/guid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// Callers format a GUID field by field: each call gives a new GUID, and every bit of every field is random, the
// version and variant positions included.
TEST(Guid, EveryCallGivesNewRandomBitsInEveryField) {
    std::set<std::string> seen;
    uint32_t data1 = 0;
    unsigned data2 = 0, data3 = 0, data4[8] = {};
    for (int i = 0; i < 64; ++i) {
        vexo::platform::Guid guid;
        ASSERT_TRUE(vexo::platform::newGuid(guid));
        char text[33];
        std::snprintf(text, sizeof text, "%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X", guid.data1, guid.data2,
                      guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4],
                      guid.data4[5], guid.data4[6], guid.data4[7]);
        seen.insert(text);
        data1 |= guid.data1;
        data2 |= guid.data2;
        data3 |= guid.data3;
        for (int b = 0; b < 8; ++b)
            data4[b] |= guid.data4[b];
    }
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(data1, 0xFFFFFFFFu);
    EXPECT_EQ(data2, 0xFFFFu);
    EXPECT_EQ(data3, 0xFFFFu);
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ(data4[b], 0xFFu) << "data4[" << b << "]";
}

} // namespace
