// The meshes of a model by name: an open-addressing table of shared meshes keyed by each mesh's own name, so a name
// is held once, and each entry keeps its name's hash, so a probe reads a mesh only when the hashes agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace vexo {

struct Mesh;

// A counted reference to a mesh, one pointer wide: the mesh lives while a reference to it does. The count sits next
// to the mesh in the mesh's own allocation.
class MeshRef {
public:
    MeshRef() = default;
    MeshRef(std::nullptr_t) {}
    MeshRef(const MeshRef& other) noexcept : mesh_(other.mesh_) { hold(); }
    MeshRef(MeshRef&& other) noexcept : mesh_(other.mesh_) { other.mesh_ = nullptr; }
    MeshRef& operator=(MeshRef other) noexcept {
        std::swap(mesh_, other.mesh_);
        return *this;
    }
    ~MeshRef() { release(); }

    // A new empty mesh.
    static MeshRef make();

    Mesh* get() const { return mesh_; }
    Mesh& operator*() const { return *mesh_; }
    Mesh* operator->() const { return mesh_; }
    explicit operator bool() const { return mesh_ != nullptr; }
    bool operator!=(std::nullptr_t) const { return mesh_ != nullptr; }

private:
    void hold() noexcept;
    void release() noexcept;

    Mesh* mesh_ = nullptr;
};

class MeshTable {
    struct Slot {
        MeshRef mesh; // null marks an empty slot
        size_t hash = 0;
    };

public:
    // Walks the meshes in the table's order, as (name, mesh) pairs.
    class const_iterator {
    public:
        std::pair<std::u16string_view, Mesh*> operator*() const;
        const_iterator& operator++();
        bool operator!=(const const_iterator& other) const { return at_ != other.at_; }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        friend class MeshTable;
        const_iterator(const Slot* at, const Slot* end) : at_(at), end_(end) { skipEmpty(); }
        void skipEmpty();
        const Slot* at_;
        const Slot* end_;
    };

    const_iterator begin() const { return {slots_.data(), slots_.data() + slots_.size()}; }
    const_iterator end() const { return {slots_.data() + slots_.size(), slots_.data() + slots_.size()}; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t count(std::u16string_view name) const { return find(name) ? 1 : 0; }

    // The mesh of the name, or null.
    Mesh* find(std::u16string_view name) const;
    // Adds a mesh whose name the table does not hold. The mesh's name must not change while the table holds it.
    void insert(MeshRef mesh);
    // Removes the mesh of the name, when there is one.
    void erase(std::u16string_view name) noexcept;
    // Removes every mesh for which `drop` returns true.
    template <typename Drop> void eraseIf(Drop drop) noexcept;

private:
    size_t slotOf(std::u16string_view name, size_t hash) const noexcept; // the slot holding the name, or an empty one
    void eraseSlot(size_t hole) noexcept;
    void grow();

    std::vector<Slot> slots_; // a power of two long, or empty
    size_t size_ = 0;
};

template <typename Drop> void MeshTable::eraseIf(Drop drop) noexcept {
    // An erase pulls later entries of the run back into the hole, never before it: the slot is looked at again.
    for (size_t i = 0; i < slots_.size();) {
        if (slots_[i].mesh && drop(*slots_[i].mesh))
            eraseSlot(i);
        else
            ++i;
    }
}

} // namespace vexo
