/*
 * Parses dotted version strings into numbered parts and compares them. parseVersion splits at each
 * dot, and readPart reads each piece leniently: it skips leading blanks, takes an optional sign
 * and then digits, and stops at the first other character. compareParts compares numbers only.
 * isVersionAtLeast looks only at the parts both versions have, while compareVersions counts a
 * missing part as 0.
 */
#include "platform/version.h"

#include <algorithm>
#include <limits>

namespace vexo::platform {
namespace {

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

VersionPart readPart(std::u16string_view part) {
    size_t i = 0;
    while (i < part.size() && isBlank(part[i]))
        ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == u'+' || part[i] == u'-'))
        negative = part[i++] == u'-';
    // For a negative part the limit is 2147483648, otherwise 2147483647, so the clamped value
    // still fits int32_t after negation.
    const int64_t limit =
        negative ? -int64_t(std::numeric_limits<int32_t>::min()) : std::numeric_limits<int32_t>::max();
    VersionPart result;
    int64_t value = 0;
    bool inRange = true;
    // "3beta" gives 3 and isNumber true, while "beta", "" or "+" give 0 and isNumber false.
    for (; i < part.size() && part[i] >= u'0' && part[i] <= u'9'; ++i) {
        result.isNumber = true;
        value = value * 10 + (part[i] - u'0');
        if (value > limit) {
            value = limit;
            inRange = false;
        }
    }
    // A part that overflows keeps its clamped number but is no longer a number: "99999999999"
    // gives 2147483647 with isNumber false.
    result.isNumber = result.isNumber && inRange;
    result.number = static_cast<int32_t>(negative ? -value : value);
    return result;
}

// -1, 0 or 1 as the first `count` parts of a are below, equal to or above those of b, a missing part counting as 0.
int compareParts(const std::vector<VersionPart>& a, const std::vector<VersionPart>& b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const int32_t x = i < a.size() ? a[i].number : 0;
        const int32_t y = i < b.size() ? b[i].number : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace

std::vector<VersionPart> parseVersion(std::u16string_view version) {
    std::vector<VersionPart> parts;
    size_t start = 0;
    // The loop ends when start reaches the end. So "1." yields one part, "" yields none, and
    // "1..2" yields an empty middle part that reads as 0.
    while (start < version.size()) {
        const size_t dot = version.find(u'.', start);
        if (dot == std::u16string_view::npos) {
            parts.push_back(readPart(version.substr(start)));
            break;
        }
        parts.push_back(readPart(version.substr(start, dot - start)));
        start = dot + 1;
    }
    return parts;
}

bool isVersionAtLeast(std::u16string_view a, std::u16string_view b) {
    const auto partsA = parseVersion(a);
    const auto partsB = parseVersion(b);
    // isVersionAtLeast("1.2.3", "1.2") compares two parts, finds them equal and returns true.
    // compareVersions on the same pair returns 1, because the missing third part of "1.2" counts
    // as 0.
    return compareParts(partsA, partsB, std::min(partsA.size(), partsB.size())) >= 0;
}

int compareVersions(std::u16string_view a, std::u16string_view b) {
    const auto partsA = parseVersion(a);
    const auto partsB = parseVersion(b);
    return compareParts(partsA, partsB, std::max(partsA.size(), partsB.size()));
}

} // namespace vexo::platform
