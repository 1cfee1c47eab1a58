/*
 * Checks MaxAdapter::exchangeCoord, which reads count xyz triples from src and writes each into
 * dst with its three components permuted as CoordOrder 1 to 5 selects; other orders and a zero
 * count write nothing. Every test goes through a destination prefilled with -7 (or compares
 * words), so any stray write or any float changed on the way shows. The cases run from the
 * single-triple tables through bit-exact NaN and -0 moves and every count up to 21, to a large
 * input compared against the same work done one triple at a time.
 */
#include "coord_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace vexo;

namespace {

// dst has the size of src, not 3 x count, so slots past the converted triples keep `fill` and show
// that nothing was written there.
std::vector<float> convert(const std::vector<float>& src, uint64_t count, int order, float fill = -7.0f) {
    std::vector<float> dst(src.size(), fill);
    MaxAdapter::exchangeCoord(src.data(), dst.data(), count, CoordOrder{order});
    return dst;
}

TEST(ExchangeCoord, EveryOrderPermutesTheTriple) {
    const std::vector<float> src = {1, 2, 3};
    // Row order - 1 holds the result of {1, 2, 3}; order 1 keeps x and swaps y and z, giving {1,
    // 3, 2}.
    const std::vector<std::vector<float>> expected = {
        {1, 3, 2}, // 1 xzy
        {2, 1, 3}, // 2 yxz
        {2, 3, 1}, // 3 yzx
        {3, 1, 2}, // 4 zxy
        {3, 2, 1}, // 5 zyx
    };
    for (int order = 1; order <= 5; ++order)
        EXPECT_EQ(convert(src, 1, order), expected[order - 1]) << "order " << order;
}

TEST(ExchangeCoord, OtherOrdersAndEmptyInputsWriteNothing) {
    const std::vector<float> src = {1, 2, 3, 4, 5, 6};
    const std::vector<float> untouched(6, -7.0f);
    // Orders outside 1 to 5, negatives and the int32 minimum included, leave all six slots at -7.
    for (int order : {0, 6, 255, -1, std::numeric_limits<int32_t>::min()})
        EXPECT_EQ(convert(src, 2, order), untouched) << "order " << order;
    // A count of 0 writes nothing even for the valid orders 1 to 5.
    for (int order = 0; order <= 5; ++order)
        EXPECT_EQ(convert(src, 0, order), untouched) << "order " << order;
}

TEST(ExchangeCoord, OnlyTheGivenTriplesAreWritten) {
    const std::vector<float> src = {1, 2, 3, 4, 5, 6};
    // Order 5 reverses only the first triple; the second, though present in src, stays -7 because
    // count is 1.
    EXPECT_EQ(convert(src, 1, 5), (std::vector<float>{3, 2, 1, -7, -7, -7}));
}

TEST(ExchangeCoord, NanPayloadsAndNegativeZeroMoveBitForBit) {
    // Floats holding NaN never compare equal, so the words go in and come out through memcpy and
    // are compared as integers.
    const uint32_t bits[3] = {0x7fc01234u, 0x80000000u /* -0 */, 0xff800001u /* signalling NaN */};
    float src[3];
    std::memcpy(src, bits, sizeof src);
    for (int order = 1; order <= 5; ++order) {
        float dst[3] = {};
        MaxAdapter::exchangeCoord(src, dst, 1, CoordOrder{order});
        uint32_t out[3];
        std::memcpy(out, dst, sizeof out);
        // Sorting both word lists checks that each order moves the three words unchanged, only
        // rearranged.
        std::vector<uint32_t> sorted(out, out + 3), original(bits, bits + 3);
        std::sort(sorted.begin(), sorted.end());
        std::sort(original.begin(), original.end());
        EXPECT_EQ(sorted, original) << "order " << order;
    }
    float dst[3];
    MaxAdapter::exchangeCoord(src, dst, 1, CoordOrder{3}); // yzx
    uint32_t out[3];
    std::memcpy(out, dst, sizeof out);
    // Order 3 (yzx) puts source y first, z second and x last.
    EXPECT_EQ(out[0], bits[1]);
    EXPECT_EQ(out[1], bits[2]);
    EXPECT_EQ(out[2], bits[0]);
}

// Every count around the few-triple path and the four-triple steps: each triple moves bit for bit (NaN payloads and -0
// included, so the words are compared, not the floats), and nothing past 3 x count is written.
TEST(ExchangeCoord, EveryCountMovesEachTripleAndStopsAtItsEnd) {
    const uint32_t specials[] = {0x7fc01234u, 0x80000000u, 0xff800001u};
    std::vector<uint32_t> words(24 * 3);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = i % 5 == 4 ? specials[i % 3] : 0x3f800000u + uint32_t(i);
    std::vector<float> src(words.size());
    std::memcpy(src.data(), words.data(), words.size() * 4);
    // slots[order - 1][k] is the source component written to output component k; row 0, {0, 2, 1},
    // matches order 1 in the table above.
    const int slots[5][3] = {{0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int order = 1; order <= 5; ++order) {
        // Counts 0 to 21 of the 24 triples, so the last three triples must always stay at the fill
        // value.
        for (uint64_t count = 0; count <= 21; ++count) {
            const std::vector<float> dst = convert(src, count, order);
            std::vector<uint32_t> got(dst.size()), expected(dst.size());
            std::memcpy(got.data(), dst.data(), dst.size() * 4);
            const float fill = -7.0f;
            // The fill is copied as its bit pattern so expected can be compared word for word with
            // got.
            for (size_t i = 0; i < expected.size(); ++i)
                std::memcpy(&expected[i], &fill, 4);
            for (uint64_t t = 0; t < count; ++t)
                for (int k = 0; k < 3; ++k)
                    expected[3 * t + k] = words[3 * t + slots[order - 1][k]];
            EXPECT_EQ(got, expected) << "order " << order << ", count " << count;
        }
    }
}

// Large inputs run on the worker threads; the result must not show how the ranges were split.
TEST(ExchangeCoord, ParallelResultEqualsTripleByTriple) {
    const uint64_t count = 300000;
    std::vector<float> src(count * 3);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<float>(i);
    for (int order = 1; order <= 5; ++order) {
        const auto whole = convert(src, count, order);
        std::vector<float> single(src.size(), -7.0f);
        for (uint64_t i = 0; i < count; ++i)
            MaxAdapter::exchangeCoord(src.data() + 3 * i, single.data() + 3 * i, 1, CoordOrder{order});
        EXPECT_EQ(whole, single) << "order " << order;
    }
}

} // namespace
