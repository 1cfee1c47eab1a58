// The live instances of a model by id. An id is the instance's own address, so the index is a set of addresses:
// an open-addressing table of pointers, where a lookup is one short run of probes and an entry costs about two
// pointers of room rather than a map node of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexo {

struct Instance;

class InstanceIndex {
public:
    // Makes room for `count` entries in all: inserting up to that many then allocates nothing and cannot throw.
    void reserve(size_t count);
    // Adds an instance that is not in the index.
    void insert(Instance* instance);
    void erase(const Instance* instance) noexcept;
    // The instance whose address is `id`, or null.
    Instance* find(uint64_t id) const noexcept;
    size_t size() const noexcept { return size_; }

private:
    size_t home(uintptr_t key) const noexcept;
    size_t slotOf(uintptr_t key) const noexcept; // the slot holding the key, or an empty slot
    void rebuild(size_t slotCount);

    std::vector<Instance*> slots_; // a power of two long, or empty; null marks an empty slot
    size_t size_ = 0;
    unsigned shift_ = 64; // 64 minus log2 of the slot count
};

} // namespace vexo
