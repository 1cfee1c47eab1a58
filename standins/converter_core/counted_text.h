// Numbers as the demo programs print them: thousands separated by commas, and a count beside the noun that fits it
// ("1 node", "7,172 triangles").
#pragma once

#include <cstddef>
#include <string>

namespace standin {

inline std::string withSeparators(size_t value) {
    std::string digits = std::to_string(value);
    for (size_t i = digits.size(); i > 3; i -= 3)
        digits.insert(i - 3, ",");
    return digits;
}

inline std::string counted(size_t value, const char* one, const char* many) {
    return withSeparators(value) + " " + (value == 1 ? one : many);
}

} // namespace standin
