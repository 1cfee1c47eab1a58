/*
 * Keeps the model's live instances in an open-addressing set keyed by each instance's address.
 * Lookups, inserts and erases all go through slotOf, which probes linearly from the Fibonacci home
 * slot. reserve grows the table by doubling and rebuilds it to stay under the fill limit. erase
 * fills the hole by backward shift, using home as the home function.
 */
#include "instance_index.h"

#include "hashed_slots.h"

namespace vexo {

size_t InstanceIndex::home(uintptr_t key) const noexcept {
    // Fibonacci hashing of the address without its alignment bits.
    return static_cast<size_t>((uint64_t(key) >> 4) * 0x9E3779B97F4A7C15ull >> shift_);
}

size_t InstanceIndex::slotOf(uintptr_t key) const noexcept {
    const size_t mask = slots_.size() - 1;
    size_t i = home(key);
    // The probe stops at the key or at the first empty slot. An empty slot always exists, because
    // the fill limit keeps the table below full.
    while (slots_[i] && reinterpret_cast<uintptr_t>(slots_[i]) != key)
        i = (i + 1) & mask;
    return i;
}

void InstanceIndex::rebuild(size_t slotCount) {
    std::vector<Instance*> old(slotCount, nullptr);
    old.swap(slots_);
    shift_ = 64;
    // One decrement happens per halving, so 16 slots loop 4 times and give shift_ 60.
    for (size_t n = slotCount; n > 1; n >>= 1)
        --shift_;
    for (Instance* instance : old)
        if (instance)
            slots_[slotOf(reinterpret_cast<uintptr_t>(instance))] = instance;
}

void InstanceIndex::reserve(size_t count) {
    if (fitsInSlots(count, slots_.size()))
        return;
    // reserve(1) on an empty index shows the steps: 8 slots allow 8 / 16 * 13 = 0 entries, so the
    // table doubles to 16, which allows 13.
    size_t slots = slots_.empty() ? 8 : slots_.size() * 2;
    while (!fitsInSlots(count, slots))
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
    const size_t hole = slotOf(reinterpret_cast<uintptr_t>(instance));
    // Erasing an instance that is not in the index does nothing.
    if (!slots_[hole])
        return;
    eraseHashedSlot(
        slots_, hole, [](const Instance* slot) { return slot != nullptr; },
        [this](const Instance* slot) { return home(reinterpret_cast<uintptr_t>(slot)); });
    --size_;
}

Instance* InstanceIndex::find(uint64_t id) const noexcept {
    // Id 0 is the null address, which is never stored, so it is answered without probing.
    if (slots_.empty() || id == 0)
        return nullptr;
    return slots_[slotOf(static_cast<uintptr_t>(id))];
}

} // namespace vexo
