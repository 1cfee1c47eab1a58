/*
 * Splits wide text at each separator, keeping empty pieces. With ',' as separator, L"a,,b" gives
 * "a", "", "b", and empty text gives one empty piece.
 */
#include "vxr_core.h"

std::vector<std::wstring> StringUtility::Split(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        if (end == std::wstring::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}
