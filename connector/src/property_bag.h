// A bag of typed, named properties shared by entities, animations and property-based materials.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexo {

enum class PropertyType : uint32_t { Int = 1, Float = 2, Double = 3, String = 4 };

struct PropertyValue {
    PropertyType type = PropertyType::Int;
    std::u16string name; // the name the record was created with
    std::vector<uint8_t> data;
};

// 64-bit FNV-1a over the name's UTF-16 code units, low byte first, without a terminator.
uint64_t propertyKey(const char16_t* name, size_t length);
inline uint64_t propertyKey(const std::u16string& name) {
    return propertyKey(name.data(), name.size());
}

// Number of elements of a record's data: 4-byte Int and Float, 8-byte Double, 2-byte String units.
size_t propertyElementCount(const PropertyValue& value);

// Properties are found by the hash of their name alone; two names with equal hashes are one property.
class VexoEntity {
public:
    void setIntProperty(const std::u16string& name, int32_t value);
    void setFloatProperty(const std::u16string& name, float value);
    void setFloatArrayProperty(const std::u16string& name, const float* values, uint64_t count);
    void setDoubleArrayProperty(const std::u16string& name, const double* values, uint64_t count);
    // `count` code units; callers include the terminating NUL.
    void setStringProperty(const std::u16string& name, const char16_t* units, uint64_t count);
    void removeProperty(const std::u16string& name);
    void resetProperties();

    std::unordered_map<uint64_t, PropertyValue> properties;

private:
    void set(const std::u16string& name, PropertyType type, const void* bytes, uint64_t byteCount);
};

} // namespace vexo
