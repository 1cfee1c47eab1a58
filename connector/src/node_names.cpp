/*
 * Keeps, for each node name, the instance ids it produced. NodeIds holds one id in place while its
 * capacity is 1, and moves to a heap array when reserveMore needs more room; callers reserve first
 * so that push_back cannot fail. NodeNames is an open-addressing table with linear probing over a
 * power-of-two slot vector. Each entry owns a zero-terminated copy of its name, the name's length
 * and the low 32 bits of its hash. Growing moves the entries, so a reference from find or
 * tryEmplace lapses once a name is added.
 */
#include "node_names.h"

#include "hashed_slots.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace vexo {

NodeIds::NodeIds(NodeIds&& other) noexcept {
    swap(other);
}

// Moves through a temporary, whose destructor then frees any array this object held before.
NodeIds& NodeIds::operator=(NodeIds&& other) noexcept {
    NodeIds taken(std::move(other));
    swap(taken);
    return *this;
}

NodeIds::~NodeIds() {
    if (capacity_ > 1)
        delete[] many_;
}

void NodeIds::swap(NodeIds& other) noexcept {
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(one_, other.one_); // the union's bytes, whichever member they hold
}

void NodeIds::reserveMore(size_t count) {
    const size_t needed = size_t(size_) + count;
    if (needed <= capacity_)
        return;
    if (needed > std::numeric_limits<uint32_t>::max())
        throw std::length_error("too many instances for one node name");
    // Doubles the capacity, capped at the 32-bit count: with 4 ids held and 1 more asked for, the
    // room becomes 8.
    const size_t capacity =
        std::min<size_t>(std::max<size_t>(needed, size_t(capacity_) * 2), std::numeric_limits<uint32_t>::max());
    // capacity_ still describes the old storage here, so begin() reads one_ or the old array
    // before many_ overwrites it; if new throws, the ids stay unchanged.
    InstanceId* grown = new InstanceId[capacity];
    std::copy(begin(), end(), grown);
    if (capacity_ > 1)
        delete[] many_;
    many_ = grown;
    capacity_ = uint32_t(capacity);
}

// Writes without a check, so size_ must be below capacity_.
void NodeIds::push_back(InstanceId id) noexcept {
    if (capacity_ > 1)
        many_[size_] = id;
    else
        one_ = id;
    ++size_;
}

void NodeIds::truncate(size_t count) noexcept {
    if (count < size_)
        size_ = uint32_t(count);
}

size_t NodeNames::slotOf(std::u16string_view name, uint32_t hash) const noexcept {
    const size_t mask = slots_.size() - 1;
    // Stops only at the name or at an empty slot, so the table must always keep one slot free; the
    // mask wraps the index because the length is a power of two.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Entry& entry = slots_[i];
        if (!entry.units || (entry.hash == hash && std::u16string_view(entry.units.get(), entry.length) == name))
            return i;
    }
}

NodeIds* NodeNames::find(std::u16string_view name) {
    return const_cast<NodeIds*>(static_cast<const NodeNames&>(*this).find(name));
}

const NodeIds* NodeNames::find(std::u16string_view name) const {
    // An empty table has no mask to take, so it answers null before probing.
    if (slots_.empty())
        return nullptr;
    const Entry& entry = slots_[slotOf(name, uint32_t(hashOfName(name)))];
    return entry.units ? &entry.ids : nullptr;
}

void NodeNames::grow() {
    std::vector<Entry> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    // Reinserts each entry with its stored hash rather than hashing the name again.
    for (Entry& entry : old)
        if (entry.units)
            slots_[slotOf(std::u16string_view(entry.units.get(), entry.length), entry.hash)] = std::move(entry);
}

NodeIds& NodeNames::tryEmplace(std::u16string_view name, bool* added) {
    if (name.size() >= std::numeric_limits<uint32_t>::max())
        throw std::length_error("node name too long");
    const uint32_t hash = uint32_t(hashOfName(name));
    if (!slots_.empty()) {
        Entry& found = slots_[slotOf(name, hash)];
        if (found.units) {
            if (added)
                *added = false;
            return found.ids;
        }
    }
    // The units first, then the room: a failure of either leaves the table as it was.
    std::unique_ptr<char16_t[]> units(new char16_t[name.size() + 1]);
    std::copy(name.begin(), name.end(), units.get());
    units[name.size()] = 0;
    if (!fitsInSlots(size_ + 1, slots_.size()))
        grow();
    // Looks the slot up again because grow may have moved every entry.
    Entry& entry = slots_[slotOf(name, hash)];
    entry.units = std::move(units);
    entry.length = uint32_t(name.size());
    entry.hash = hash;
    ++size_;
    if (added)
        *added = true;
    return entry.ids;
}

void NodeNames::erase(std::u16string_view name) noexcept {
    if (slots_.empty())
        return;
    const size_t hole = slotOf(name, uint32_t(hashOfName(name)));
    if (!slots_[hole].units)
        return;
    eraseHashedSlot(slots_, hole, [](const Entry& entry) { return entry.units != nullptr; });
    --size_;
}

} // namespace vexo
