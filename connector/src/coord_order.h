// Axis reordering of xyz triples between the host's convention and the renderer's.
#pragma once

#include <cstdint>
#include <cstring>

namespace vexo {

// Which source component lands in each destination slot: 1 xzy, 2 yxz, 3 yzx, 4 zxy, 5 zyx.
// 0 and every other value leave the destination untouched.
enum class CoordOrder : int32_t {};

struct MaxAdapter {
    // Writes the reordered triples of `src` into `dst`; both hold at least 3 x `count` floats and do not overlap.
    // Values move as raw 32-bit words, so NaN payloads and negative zeros survive. Large inputs are spread over
    // the worker threads; the call returns when every triple is written.
    static void exchangeCoord(const float* src, float* dst, uint64_t count, CoordOrder order) {
        if (count <= kFewTriples && reorders(order))
            exchangeFew(src, dst, count, order);
        else
            exchangeMany(src, dst, count, order);
    }

    // True for the orders that move components (1 to 5).
    static bool reorders(CoordOrder order) {
        const auto value = static_cast<int32_t>(order);
        return value >= 1 && value <= 5;
    }

    // For each order, the source component (0 x, 1 y, 2 z) of each destination slot; row 0 is no reordering.
    static constexpr int8_t slots[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

private:
    // A handful of triples, as single triangles bring them, are reordered in place of the call: the dispatch to the
    // loops of exchangeMany would cost more than the moves.
    static constexpr uint64_t kFewTriples = 8;

    static void exchangeFew(const float* src, float* dst, uint64_t count, CoordOrder order) {
        const int8_t* slot = slots[static_cast<int32_t>(order)];
        for (uint64_t i = 0; i < count; ++i) {
            uint32_t a, b, c;
            std::memcpy(&a, src + 3 * i + slot[0], 4);
            std::memcpy(&b, src + 3 * i + slot[1], 4);
            std::memcpy(&c, src + 3 * i + slot[2], 4);
            std::memcpy(dst + 3 * i, &a, 4);
            std::memcpy(dst + 3 * i + 1, &b, 4);
            std::memcpy(dst + 3 * i + 2, &c, 4);
        }
    }
    static void exchangeMany(const float* src, float* dst, uint64_t count, CoordOrder order);
};

} // namespace vexo
