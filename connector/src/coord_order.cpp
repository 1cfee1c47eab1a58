#include "coord_order.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstring>

namespace vexo {
namespace {

// Below this many triples a worker hand-off costs more than the copy itself.
constexpr uint64_t kInlineTriples = uint64_t(1) << 17;

// Floats are moved as 32-bit words (memcpy compiles to plain moves): no value passes through float arithmetic.
// Three scalars rather than a small array keep the body in registers.
template <int A, int B, int C>
void permute(const float* src, float* dst, uint64_t begin, uint64_t end) {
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

using PermuteFn = void (*)(const float*, float*, uint64_t, uint64_t);

PermuteFn permutationFor(CoordOrder order) {
    switch (static_cast<int32_t>(order)) {
    case 1:
        return permute<0, 2, 1>;
    case 2:
        return permute<1, 0, 2>;
    case 3:
        return permute<1, 2, 0>;
    case 4:
        return permute<2, 0, 1>;
    case 5:
        return permute<2, 1, 0>;
    default:
        return nullptr;
    }
}

} // namespace

void MaxAdapter::exchangeCoord(const float* src, float* dst, uint64_t count, CoordOrder order) {
    const PermuteFn body = permutationFor(order);
    if (!body || count == 0)
        return;
    if (count < kInlineTriples) {
        body(src, dst, 0, count);
        return;
    }
    tbb::parallel_for(tbb::blocked_range<uint64_t>(0, count),
                      [&](const tbb::blocked_range<uint64_t>& r) { body(src, dst, r.begin(), r.end()); });
}

} // namespace vexo
