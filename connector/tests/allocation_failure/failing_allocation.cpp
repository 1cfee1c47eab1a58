#include "failing_allocation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

// The allocation that fails: the failAt-th one counted from arming, or none while failAt is negative.
long failAt = -1;
long allocations = 0;
bool failed = false;

} // namespace

void* operator new(std::size_t size) {
    if (failAt >= 0 && allocations++ == failAt) {
        failed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// The replacements pair operator new with malloc and operator delete with free, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace allocation_failure {

void arm(long index) {
    allocations = 0;
    failAt = index;
    failed = false;
}

void disarm() {
    failAt = -1;
}

bool failureMet() {
    return failed;
}

void failEachAllocation(const SessionStep& prefix, const SessionStep& call,
                        const std::function<std::string(VexoHandle)>& state) {
    const auto stateAfter = [&](bool withCall) {
        VexoHandle h = CreateSession();
        prefix(h);
        if (withCall)
            call(h);
        const std::string result = state(h);
        DestroySession(h);
        return result;
    };
    const std::string without = stateAfter(false), with = stateAfter(true);
    for (long index = 0;; ++index) {
        VexoHandle h = CreateSession();
        prefix(h);
        arm(index);
        try {
            call(h);
        } catch (const std::bad_alloc&) {
        }
        const bool met = failureMet();
        disarm();
        const std::string result = state(h);
        DestroySession(h);
        if (!met) {
            EXPECT_TRUE(result == with) << "the call that succeeded after " << index << " failures";
            EXPECT_GT(index, 0) << "the call allocates";
            return;
        }
        // A call may also get over a failed allocation (a buffer it can do without) and succeed.
        ASSERT_TRUE(result == without || result == with)
            << "the failed call changed the session when allocation " << index << " failed";
    }
}

} // namespace allocation_failure
