/*
 * Stores an entity's typed properties as raw bytes in a map keyed by a 64-bit hash of the property
 * name. Each typed setter checks its byte count and passes the bytes to set, which overwrites the
 * type and bytes in place.
 */
#include "property_bag.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace vexo {

uint64_t propertyKey(const char16_t* name, size_t length) {
    // Hashes each code unit as two bytes, low byte first, applying xor and then a multiply for
    // each byte.
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < length; ++i) {
        const auto unit = static_cast<uint16_t>(name[i]);
        h = (h ^ (unit & 0xFFu)) * 0x100000001b3ull;
        h = (h ^ (unit >> 8)) * 0x100000001b3ull;
    }
    return h;
}

size_t propertyElementCount(const PropertyValue& value) {
    // Bytes left over are dropped, so 10 bytes of Float count as 2; a type outside these cases
    // counts as 0.
    switch (value.type) {
    case PropertyType::Int:
    case PropertyType::Float:
        return value.data.size() / 4;
    case PropertyType::Double:
        return value.data.size() / 8;
    case PropertyType::String:
        return value.data.size() / 2;
    }
    return 0;
}

void VexoEntity::set(const std::u16string& name, PropertyType type, const void* bytes, uint64_t byteCount) {
    if (byteCount > std::numeric_limits<size_t>::max() / 2)
        throw std::length_error("property too large");
    // The record is keyed by the hash alone: it keeps the name it was first set with, and a later
    // set replaces its type and bytes.
    auto [it, inserted] = properties.try_emplace(propertyKey(name));
    PropertyValue& record = it->second;
    if (inserted)
        record.name = name;
    record.type = type;
    record.data.resize(static_cast<size_t>(byteCount));
    // The copy is skipped when there are no bytes, so `bytes` is not read in that case.
    if (byteCount != 0)
        std::memcpy(record.data.data(), bytes, static_cast<size_t>(byteCount));
}

void VexoEntity::setIntProperty(const std::u16string& name, int32_t value) {
    set(name, PropertyType::Int, &value, sizeof value);
}

void VexoEntity::setFloatProperty(const std::u16string& name, float value) {
    set(name, PropertyType::Float, &value, sizeof value);
}

void VexoEntity::setFloatArrayProperty(const std::u16string& name, const float* values, uint64_t count) {
    // Checked before the multiply, so the byte count cannot wrap.
    if (count > std::numeric_limits<uint64_t>::max() / sizeof(float))
        throw std::length_error("property too large");
    set(name, PropertyType::Float, values, count * sizeof(float));
}

void VexoEntity::setDoubleArrayProperty(const std::u16string& name, const double* values, uint64_t count) {
    if (count > std::numeric_limits<uint64_t>::max() / sizeof(double))
        throw std::length_error("property too large");
    set(name, PropertyType::Double, values, count * sizeof(double));
}

void VexoEntity::setStringProperty(const std::u16string& name, const char16_t* units, uint64_t count) {
    if (count > std::numeric_limits<uint64_t>::max() / sizeof(char16_t))
        throw std::length_error("property too large");
    set(name, PropertyType::String, units, count * sizeof(char16_t));
}

void VexoEntity::removeProperty(const std::u16string& name) {
    properties.erase(propertyKey(name));
}

void VexoEntity::resetProperties() {
    // Swapping with an empty map releases the buckets too, which clear() may keep.
    std::unordered_map<uint64_t, PropertyValue>().swap(properties);
}

} // namespace vexo
