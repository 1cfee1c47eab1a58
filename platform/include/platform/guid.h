// Globally unique identifiers with the usual field layout, so that callers format them field by field.
#pragma once

#include <cstdint>

namespace vexo::platform {

struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
};

// Fills the GUID with 128 random bits from the kernel's generator. False (and the GUID untouched) when no random
// bytes could be had.
bool newGuid(Guid& guid);

} // namespace vexo::platform
