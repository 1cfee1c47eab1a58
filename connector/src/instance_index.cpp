#include "instance_index.h"

namespace vexo {
namespace {

// Filled to at most thirteen sixteenths, linear probes stay short (about three for a hit, a dozen for a miss, and
// lookups are mostly hits) while a table that just grew is still two fifths full.
bool fits(size_t count, size_t slots) {
    return count <= slots / 16 * 13;
}

} // namespace

size_t InstanceIndex::home(uintptr_t key) const noexcept {
    // Fibonacci hashing of the address without its alignment bits.
    return static_cast<size_t>((uint64_t(key) >> 4) * 0x9E3779B97F4A7C15ull >> shift_);
}

size_t InstanceIndex::slotOf(uintptr_t key) const noexcept {
    const size_t mask = slots_.size() - 1;
    size_t i = home(key);
    while (slots_[i] && reinterpret_cast<uintptr_t>(slots_[i]) != key)
        i = (i + 1) & mask;
    return i;
}

void InstanceIndex::rebuild(size_t slotCount) {
    std::vector<Instance*> old(slotCount, nullptr);
    old.swap(slots_);
    shift_ = 64;
    for (size_t n = slotCount; n > 1; n >>= 1)
        --shift_;
    for (Instance* instance : old)
        if (instance)
            slots_[slotOf(reinterpret_cast<uintptr_t>(instance))] = instance;
}

void InstanceIndex::reserve(size_t count) {
    if (fits(count, slots_.size()))
        return;
    size_t slots = slots_.empty() ? 8 : slots_.size() * 2;
    while (!fits(count, slots))
        slots *= 2;
    rebuild(slots);
}

void InstanceIndex::insert(Instance* instance) {
    reserve(size_ + 1);
    slots_[slotOf(reinterpret_cast<uintptr_t>(instance))] = instance;
    ++size_;
}

void InstanceIndex::erase(const Instance* instance) noexcept {
    if (slots_.empty())
        return;
    const size_t mask = slots_.size() - 1;
    size_t hole = slotOf(reinterpret_cast<uintptr_t>(instance));
    if (!slots_[hole])
        return;
    // Backward-shift deletion: later entries of the run whose home does not lie between the hole and themselves
    // move into the hole, so no lookup ever stops early at it.
    for (size_t i = (hole + 1) & mask; slots_[i]; i = (i + 1) & mask) {
        const size_t want = home(reinterpret_cast<uintptr_t>(slots_[i]));
        const bool between = hole <= i ? (hole < want && want <= i) : (hole < want || want <= i);
        if (!between) {
            slots_[hole] = slots_[i];
            hole = i;
        }
    }
    slots_[hole] = nullptr;
    --size_;
}

Instance* InstanceIndex::find(uint64_t id) const noexcept {
    if (slots_.empty() || id == 0)
        return nullptr;
    return slots_[slotOf(static_cast<uintptr_t>(id))];
}

} // namespace vexo
