/*
 * MeshRef counts its holders in a Held<Mesh> record. MeshTable stores these references in
 * open-addressing slots, together with each name's hash. find, insert and grow share slotOf, which
 * compares the stored hashes before comparing names. grow reinserts every mesh using its stored
 * hash instead of hashing the name again. Erasing goes through eraseHashedSlot, so no probe run is
 * broken.
 */
#include "mesh_table.h"

#include "hashed_slots.h"
#include "held.h"
#include "model.h"

namespace vexo {

MeshRef MeshRef::make() {
    MeshRef made;
    // The holder count starts at 1, which is the reference being returned.
    made.mesh_ = &(new Held<Mesh>{Mesh(), 1})->value;
    return made;
}

void MeshRef::hold() noexcept {
    if (mesh_)
        vexo::hold(mesh_);
}

void MeshRef::release() noexcept {
    if (mesh_)
        vexo::release(mesh_);
    // The pointer is cleared so that the reference holds nothing after it lets go.
    mesh_ = nullptr;
}

std::pair<std::u16string_view, Mesh*> MeshTable::const_iterator::operator*() const {
    return {at_->mesh->name, at_->mesh.get()};
}

MeshTable::const_iterator& MeshTable::const_iterator::operator++() {
    ++at_;
    skipEmpty();
    return *this;
}

void MeshTable::const_iterator::skipEmpty() {
    while (at_ != end_ && !at_->mesh)
        ++at_;
}

size_t MeshTable::slotOf(std::u16string_view name, size_t hash) const noexcept {
    const size_t mask = slots_.size() - 1;
    // The loop has no exit condition of its own. It ends because the fill limit always leaves an
    // empty slot to stop at.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (!slot.mesh || (slot.hash == hash && slot.mesh->name == name))
            return i;
    }
}

Mesh* MeshTable::find(std::u16string_view name) const {
    if (slots_.empty())
        return nullptr;
    return slots_[slotOf(name, hashOfName(name))].mesh.get();
}

void MeshTable::grow() {
    // The first table has 16 slots, which hold 13 meshes; each later table doubles the size.
    std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    for (Slot& slot : old)
        if (slot.mesh)
            slots_[slotOf(slot.mesh->name, slot.hash)] = std::move(slot);
}

void MeshTable::insert(MeshRef mesh) {
    if (!fitsInSlots(size_ + 1, slots_.size()))
        grow();
    const size_t hash = hashOfName(mesh->name);
    // The name is assumed to be absent, so slotOf returns the empty slot that ends its probe run.
    Slot& slot = slots_[slotOf(mesh->name, hash)];
    slot.hash = hash;
    slot.mesh = std::move(mesh);
    ++size_;
}

void MeshTable::erase(std::u16string_view name) noexcept {
    if (slots_.empty())
        return;
    const size_t at = slotOf(name, hashOfName(name));
    if (slots_[at].mesh)
        eraseSlot(at);
}

void MeshTable::eraseSlot(size_t hole) noexcept {
    eraseHashedSlot(slots_, hole, [](const Slot& slot) { return slot.mesh != nullptr; });
    --size_;
}

} // namespace vexo
