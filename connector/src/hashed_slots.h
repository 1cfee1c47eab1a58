// What the open-addressing tables keyed by name share: the name hash, the fill limit and the removal. A slot holds
// its key's full hash in `hash`; the tables probe linearly from the slot the hash's low bits name.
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
// the hole and themselves move into the hole, so no lookup ever stops early at it. `used` tells a used slot.
template <typename Slot, typename Used> void eraseHashedSlot(std::vector<Slot>& slots, size_t hole, Used used) {
    const size_t mask = slots.size() - 1;
    for (size_t i = (hole + 1) & mask; used(slots[i]); i = (i + 1) & mask) {
        const size_t want = slots[i].hash & mask;
        const bool between = hole <= i ? (hole < want && want <= i) : (hole < want || want <= i);
        if (!between) {
            slots[hole] = std::move(slots[i]);
            hole = i;
        }
    }
    slots[hole] = Slot();
}

} // namespace vexo
