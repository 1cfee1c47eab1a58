#include "mesh_table.h"

#include "model.h"

#include <functional>

namespace vexo {
namespace {

size_t hashOf(std::u16string_view name) {
    return std::hash<std::u16string_view>()(name);
}

// Filled to at most thirteen sixteenths, so that probes stay short.
bool fits(size_t count, size_t slots) {
    return count <= slots / 16 * 13;
}

} // namespace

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
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (!slot.mesh || (slot.hash == hash && slot.mesh->name == name))
            return i;
    }
}

Mesh* MeshTable::find(std::u16string_view name) const {
    if (slots_.empty())
        return nullptr;
    return slots_[slotOf(name, hashOf(name))].mesh.get();
}

void MeshTable::grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    for (Slot& slot : old)
        if (slot.mesh)
            slots_[slotOf(slot.mesh->name, slot.hash)] = std::move(slot);
}

void MeshTable::insert(std::shared_ptr<Mesh> mesh) {
    if (!fits(size_ + 1, slots_.size()))
        grow();
    const size_t hash = hashOf(mesh->name);
    Slot& slot = slots_[slotOf(mesh->name, hash)];
    slot.hash = hash;
    slot.mesh = std::move(mesh);
    ++size_;
}

void MeshTable::erase(std::u16string_view name) noexcept {
    if (slots_.empty())
        return;
    const size_t at = slotOf(name, hashOf(name));
    if (slots_[at].mesh)
        eraseSlot(at);
}

void MeshTable::eraseSlot(size_t hole) noexcept {
    // Backward-shift deletion: later entries of the run whose home does not lie between the hole and themselves
    // move into the hole, so no lookup ever stops early at it.
    const size_t mask = slots_.size() - 1;
    for (size_t i = (hole + 1) & mask; slots_[i].mesh; i = (i + 1) & mask) {
        const size_t want = slots_[i].hash & mask;
        const bool between = hole <= i ? (hole < want && want <= i) : (hole < want || want <= i);
        if (!between) {
            slots_[hole] = std::move(slots_[i]);
            hole = i;
        }
    }
    slots_[hole].mesh.reset();
    --size_;
}

} // namespace vexo
