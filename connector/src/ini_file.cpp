/*
 * Reads a single value from an INI file line by line, as UTF-8. The reader tracks whether it is
 * inside the wanted section and returns the first key in that section that matches. The lines,
 * names and values are trimmed with trimmed, and section and key names are compared with
 * equalsIgnoringCase.
 */
#include "ini_file.h"

#include "text_conversion.h"
#include "utilities.h"

#include <fstream>

namespace vexo {
namespace {

// Files larger than this are not configuration files; reading stops there.
constexpr size_t kMaxIniBytes = 1 << 20;

// '\r' counts as blank, so a CR LF line loses its CR when trimmed.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Only ASCII A to Z are folded to lower case; the bytes of multibyte UTF-8 characters must match
// exactly.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

std::u16string readIniString(const std::u16string& path, const std::u16string& section, const std::u16string& key,
                             size_t maxUnits) {
    if (!isFileReadable(path))
        return {};
    // The file is opened in binary mode so no newline translation happens; the CRs are removed by
    // trimming instead.
    std::ifstream in(nativePath(path), std::ios::binary);
    if (!in)
        return {};
    const std::string wantedSection = wideToUtf8(section);
    const std::string wantedKey = wideToUtf8(key);
    bool inSection = false;
    size_t readBytes = 0;
    std::string line;
    bool first = true;
    // The cap is checked before each line is read, so a single line longer than the cap is still
    // read whole. Only the lines after it are skipped.
    while (readBytes < kMaxIniBytes && std::getline(in, line)) {
        readBytes += line.size() + 1;
        // A byte order mark is stripped only from the first line.
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        first = false;
        const std::string text = trimmed(line);
        if (text.empty() || text[0] == ';')
            continue;
        // The section name is the text between '[' and the first ']'. A header with no ']' leaves
        // inSection false until the next header. For example, "[ Paths ]" matches a wanted section
        // of "paths".
        if (text[0] == '[') {
            const size_t close = text.find(']');
            inSection =
                close != std::string::npos && equalsIgnoringCase(trimmed(text.substr(1, close - 1)), wantedSection);
            continue;
        }
        if (!inSection)
            continue;
        const size_t equals = text.find('=');
        // The key ends at the first '=', so the value may itself contain '='. For example, "a=b=c"
        // gives key "a" and value "b=c".
        if (equals == std::string::npos || !equalsIgnoringCase(trimmed(text.substr(0, equals)), wantedKey))
            continue;
        std::u16string value = utf8ToWide(trimmed(text.substr(equals + 1)));
        if (value.size() > maxUnits)
            value.resize(maxUnits);
        // The first match wins, and later duplicates of the key are never read.
        return value;
    }
    // A missing key comes back as an empty string, the same as a key whose value is empty.
    return {};
}

} // namespace vexo
