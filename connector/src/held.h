// A record that lives while something holds it: the record with its holder count in one allocation, reached from a
// pointer to the record itself.
#pragma once

#include <cstddef>
#include <type_traits>

namespace vexo {

template <typename T> struct Held {
    T value;
    size_t holders = 0;
};

// The holder record of `value`, which must have been made as a Held<T>.
template <typename T> Held<T>* heldOf(T* value) {
    static_assert(std::is_standard_layout_v<Held<T>>, "the record is the first member of its holder record");
    return reinterpret_cast<Held<T>*>(value);
}

template <typename T> void hold(T* value) noexcept {
    ++heldOf(value)->holders;
}

// Lets a holder go; the record dies with its last holder.
template <typename T> void release(T* value) noexcept {
    Held<T>* held = heldOf(value);
    if (--held->holders == 0)
        delete held;
}

} // namespace vexo
