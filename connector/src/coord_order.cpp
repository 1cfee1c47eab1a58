#include "coord_order.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VEXO_HAS_SSE2 1
#endif

namespace vexo {
namespace {

// Below this many triples a worker hand-off costs more than the copy itself.
constexpr uint64_t kInlineTriples = uint64_t(1) << 17;

// Four triples a step with 16-byte moves where the instruction set has them, the rest with moveTriples.
template <int A, int B, int C> void permute(const float* src, float* dst, uint64_t begin, uint64_t end) {
    uint64_t i = begin;
#ifdef VEXO_HAS_SSE2
    // Each triple with one 16-byte load, shuffle of integer lanes and store. A store's fourth lane lands on the first
    // float of the next triple, which that triple's own store then writes; so the range's last triple, whose load
    // and store would reach past the range, is left to moveTriples, and nothing outside the range is touched.
    constexpr int lanes = _MM_SHUFFLE(3, C, B, A);
    for (; i + 5 <= end; i += 4) {
        const float* s = src + 3 * i;
        float* d = dst + 3 * i;
        const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3));
        const __m128i t2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 6));
        const __m128i t3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 9));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi32(t0, lanes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3), _mm_shuffle_epi32(t1, lanes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 6), _mm_shuffle_epi32(t2, lanes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 9), _mm_shuffle_epi32(t3, lanes));
    }
#endif
    moveTriples<A, B, C>(src, dst, i, end);
}

using PermuteFn = void (*)(const float*, float*, uint64_t, uint64_t);

template <int Order> constexpr PermuteFn permutationOf() {
    constexpr const int8_t* slot = MaxAdapter::slots[Order];
    return permute<slot[0], slot[1], slot[2]>;
}

PermuteFn permutationFor(CoordOrder order) {
    switch (static_cast<int32_t>(order)) {
    case 1:
        return permutationOf<1>();
    case 2:
        return permutationOf<2>();
    case 3:
        return permutationOf<3>();
    case 4:
        return permutationOf<4>();
    case 5:
        return permutationOf<5>();
    default:
        return nullptr;
    }
}

} // namespace

void MaxAdapter::exchangeMany(const float* src, float* dst, uint64_t count, CoordOrder order) {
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
