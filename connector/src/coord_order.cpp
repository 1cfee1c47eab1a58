#include "coord_order.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstring>

namespace vexo {
namespace {

// Below this many triples a worker hand-off costs more than the copy itself.
constexpr uint64_t kInlineTriples = 16384;

// Floats are moved as 32-bit words (memcpy compiles to plain moves): no value passes through float arithmetic.
template <int A, int B, int C>
void permute(const float* src, float* dst, uint64_t begin, uint64_t end) {
    for (uint64_t i = begin; i < end; ++i) {
        uint32_t in[3];
        std::memcpy(in, src + 3 * i, sizeof in);
        const uint32_t out[3] = {in[A], in[B], in[C]};
        std::memcpy(dst + 3 * i, out, sizeof out);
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
