// The rule of every export that hands out text: the text and its NUL are copied only into a buffer that holds
// both, and the size needed is returned either way.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace vexo {

template <typename Char> uint32_t copyTextResult(const std::basic_string<Char>& text, Char* buffer, uint32_t size) {
    const size_t needed = std::min<size_t>(text.size(), std::numeric_limits<uint32_t>::max() - 1) + 1;
    if (buffer && size >= needed) {
        std::copy(text.begin(), text.begin() + (needed - 1), buffer);
        buffer[needed - 1] = Char(0);
    }
    return static_cast<uint32_t>(needed);
}

} // namespace vexo
