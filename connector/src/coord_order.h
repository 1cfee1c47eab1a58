// Axis reordering of xyz triples between the host's convention and the renderer's.
#pragma once

#include <cstdint>

namespace vexo {

// Which source component lands in each destination slot: 1 xzy, 2 yxz, 3 yzx, 4 zxy, 5 zyx.
// 0 and every other value leave the destination untouched.
enum class CoordOrder : int32_t {};

struct MaxAdapter {
    // Writes the reordered triples of `src` into `dst`; both hold at least 3 x `count` floats and do not overlap.
    // Values move as raw 32-bit words, so NaN payloads and negative zeros survive. Large inputs are spread over
    // the worker threads; the call returns when every triple is written.
    static void exchangeCoord(const float* src, float* dst, uint64_t count, CoordOrder order);

    // True for the orders that move components (1 to 5).
    static bool reorders(CoordOrder order) {
        const auto value = static_cast<int32_t>(order);
        return value >= 1 && value <= 5;
    }
};

} // namespace vexo
