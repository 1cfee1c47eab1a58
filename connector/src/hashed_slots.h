// What the model's open-addressing tables share: the name hash, the fill limit and the removal. The tables are a
// power of two long and probe linearly from a key's home slot; the tables keyed by name keep the key's full hash in
// the slot and take its low bits as the home.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace vexo {

inline size_t hashOfName(std::u16string_view name) {
    return std::hash<std::u16string_view>()(name);
}

// Filled to at most thirteen sixteenths, linear probes stay short while a table that just grew is two fifths full.
inline bool fitsInSlots(size_t count, size_t slots) {
    return count <= slots / 16 * 13;
}

// Empties the used slot `hole` by backward-shift deletion: later entries of its run whose home does not lie between
// the hole and themselves move into the hole, so no lookup ever stops early at it. `used` tells a used slot, `home`
// gives a used slot's home (its low bits count).
template <typename Slot, typename Used, typename Home>
void eraseHashedSlot(std::vector<Slot>& slots, size_t hole, Used used, Home home) {
    const size_t mask = slots.size() - 1;
    for (size_t i = (hole + 1) & mask; used(slots[i]); i = (i + 1) & mask) {
        const size_t want = home(slots[i]) & mask;
        const bool between = hole <= i ? (hole < want && want <= i) : (hole < want || want <= i);
        if (!between) {
            slots[hole] = std::move(slots[i]);
            hole = i;
        }
    }
    slots[hole] = Slot();
}

// The same for the tables keyed by name, whose slots keep their key's hash.
template <typename Slot, typename Used> void eraseHashedSlot(std::vector<Slot>& slots, size_t hole, Used used) {
    eraseHashedSlot(slots, hole, used, [](const Slot& slot) { return slot.hash; });
}

} // namespace vexo
