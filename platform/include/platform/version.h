// Dotted version texts such as "2.5.10", read part by part as numbers, and compared.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vexo::platform {

// One part of a dotted version read as a decimal number: leading blanks (space, tab, line feed, vertical tab, form
// feed, carriage return), an optional sign and the digits up to the first other character.
struct VersionPart {
    // The number, 0 for a part without digits and held at the 32-bit limits beyond them, so no comparison can fail.
    int32_t number = 0;
    // False for a part without digits or one beyond the 32-bit range: a reader that wants every part to be a number
    // refuses such a version.
    bool isNumber = false;
};

// The parts of a dotted version: each "." ends a part, a last part counts only when not empty ("2.4." has two
// parts, "" none).
std::vector<VersionPart> parseVersion(std::u16string_view version);

// a >= b over the parts that both have (so "2" is at least "2.4", and an empty version is at least any).
bool isVersionAtLeast(std::u16string_view a, std::u16string_view b);

// -1, 0 or 1 as a is below, equal to or above b, part by part as numbers, a missing part counting as 0.
int compareVersions(std::u16string_view a, std::u16string_view b);

} // namespace vexo::platform
