// The instance ids of every node name: an open-addressing table whose entries hold the name's units, their hash and
// the ids, so a name costs no map node and a lookup reads a name only when the hashes agree.
#pragma once

#include "model.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vexo {

// The instance ids that one node name produced, in order. Most names produce one, which is kept in place.
class NodeIds {
public:
    NodeIds() = default;
    NodeIds(NodeIds&& other) noexcept;
    NodeIds& operator=(NodeIds&& other) noexcept;
    ~NodeIds();

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const InstanceId* begin() const { return capacity_ > 1 ? many_ : &one_; }
    const InstanceId* end() const { return begin() + size_; }
    // Makes room for `count` more ids, so that as many push_back calls then cannot fail.
    void reserveMore(size_t count);
    // Appends an id within room made by reserveMore.
    void push_back(InstanceId id) noexcept;
    // Keeps the first `count` ids.
    void truncate(size_t count) noexcept;

private:
    void swap(NodeIds& other) noexcept;

    uint32_t size_ = 0;
    uint32_t capacity_ = 1; // of many_ once more than one id is held
    union {
        InstanceId one_ = 0;
        InstanceId* many_;
    };
};

class NodeNames {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The ids of the name, or null. The pointer holds until the table next changes.
    NodeIds* find(std::u16string_view name);
    const NodeIds* find(std::u16string_view name) const;
    // The ids of the name, added empty when the name has none (`added` then tells so). The reference holds until the
    // table next changes.
    NodeIds& tryEmplace(std::u16string_view name, bool* added = nullptr);
    void erase(std::u16string_view name) noexcept;

private:
    // 32 bytes: the hash's low 32 bits are enough to pick a slot of any table that fits in memory.
    struct Entry {
        std::unique_ptr<char16_t[]> units; // null marks an empty slot
        uint32_t length = 0;
        uint32_t hash = 0;
        NodeIds ids;
    };

    size_t slotOf(std::u16string_view name, uint32_t hash) const noexcept; // the slot holding the name, or an empty one
    void grow();

    std::vector<Entry> slots_; // a power of two long, or empty
    size_t size_ = 0;
};

} // namespace vexo
