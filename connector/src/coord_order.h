// Axis reordering of xyz triples between the host's convention and the renderer's.
#pragma once

#include <cstdint>
#include <cstring>

namespace vexo {

// Which source component lands in each destination slot: 1 xzy, 2 yxz, 3 yzx, 4 zxy, 5 zyx.
// 0 and every other value leave the destination untouched.
enum class CoordOrder : int32_t {};

// Moves triples begin to end - 1 from `src` to `dst`, slot k of each destination triple taking source component
// (A, B, C)[k], as 32-bit words: no value passes through float arithmetic.
template <int A, int B, int C> inline void moveTriples(const float* src, float* dst, uint64_t begin, uint64_t end) {
    static_assert(A != B && B != C && A != C && A + B + C == 3, "a permutation of 0, 1, 2");
    for (uint64_t i = begin; i < end; ++i) {
        const float* s = src + 3 * i;
        float* d = dst + 3 * i;
        uint32_t a, b, c;
        std::memcpy(&a, s + A, 4);
        std::memcpy(&b, s + B, 4);
        std::memcpy(&c, s + C, 4);
        std::memcpy(d, &a, 4);
        std::memcpy(d + 1, &b, 4);
        std::memcpy(d + 2, &c, 4);
    }
}

struct MaxAdapter {
    // Writes the reordered triples of `src` into `dst`; both hold at least 3 x `count` floats and do not overlap.
    // Values move as raw 32-bit words, so NaN payloads and negative zeros survive. Large inputs are spread over
    // the worker threads; the call returns when every triple is written.
    static void exchangeCoord(const float* src, float* dst, uint64_t count, CoordOrder order) {
        if (count <= kFewTriples)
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

    template <int Order> static void moveFew(const float* src, float* dst, uint64_t count) {
        moveTriples<slots[Order][0], slots[Order][1], slots[Order][2]>(src, dst, 0, count);
    }
    static void exchangeFew(const float* src, float* dst, uint64_t count, CoordOrder order) {
        switch (static_cast<int32_t>(order)) {
        case 1:
            return moveFew<1>(src, dst, count);
        case 2:
            return moveFew<2>(src, dst, count);
        case 3:
            return moveFew<3>(src, dst, count);
        case 4:
            return moveFew<4>(src, dst, count);
        case 5:
            return moveFew<5>(src, dst, count);
        default:
            return;
        }
    }
    static void exchangeMany(const float* src, float* dst, uint64_t count, CoordOrder order);
};

} // namespace vexo
