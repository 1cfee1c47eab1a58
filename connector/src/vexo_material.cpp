#include "vexo_material.h"

#include "utilities.h"
#include "xml_printer.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace vexo {

const char16_t* const materialPathList[10] = {
    u"/Game/MatLib2/Base/Base/Base_9/m.m",  u"/Game/MatLib2/Base/Base/Base_2/m.m",
    u"/Game/MatLib2/Base/Base/Base_5/m.m",  u"/Game/MatLib2/Base/Base/Base_11/m.m",
    u"/Game/MatLib2/Base/Base/Base_6/m.m",  u"/Game/MatLib2/Base/Base/Base_12/m.m",
    u"/Game/MatLib2/Base/Base/Base_13/m.m", u"/Game/MatLib2/Base/Base/Base_15/m.m",
    u"/Game/MatLib2/Base/Base/Base_17/m.m", u"/Game/MatLib2/Base/Base/Base_18/m.m",
};

const char16_t* const noMaterialName = u"No Material";

namespace {

// XML 1.0's name characters: those that may start a name, and those that may follow.
bool isNameStart(char32_t c) {
    return c == u':' || (c >= u'A' && c <= u'Z') || c == u'_' || (c >= u'a' && c <= u'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}
bool isNameChar(char32_t c) {
    return isNameStart(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The code point at `i` and the number of units it takes; a lone surrogate stands for itself.
std::pair<char32_t, size_t> codePointAt(const std::u16string& text, size_t i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        return {0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00), 2};
    return {c, 1};
}

bool isXmlName(const std::u16string& name) {
    for (size_t i = 0; i < name.size();) {
        const auto [c, length] = codePointAt(name, i);
        if (!(i == 0 ? isNameStart(c) : isNameChar(c)))
            return false;
        i += length;
    }
    return !name.empty();
}

// A property name as an element name: each blank becomes "--". When the result is no XML name, every character that
// may not stand at its place is written as "_x" with its code point in (at least four) upper-case hex digits and
// "_", and an empty name becomes "_", so that the material's XML stays well-formed; a valid name is kept as it is.
std::u16string elementName(const std::u16string& name) {
    std::u16string result;
    result.reserve(name.size());
    for (char16_t c : name) {
        if (c == u' ')
            result += u"--";
        else
            result += c;
    }
    if (isXmlName(result))
        return result;
    if (result.empty())
        return u"_";
    std::u16string encoded;
    for (size_t i = 0; i < result.size();) {
        const auto [c, length] = codePointAt(result, i);
        if (i == 0 ? isNameStart(c) : isNameChar(c)) {
            encoded.append(result, i, length);
        } else {
            char hex[16];
            std::snprintf(hex, sizeof hex, "_x%04X_", unsigned(c));
            encoded.append(hex, hex + std::strlen(hex));
        }
        i += length;
    }
    return encoded;
}

template <typename T> T elementAt(const std::vector<uint8_t>& data, size_t index) {
    T value;
    std::memcpy(&value, data.data() + index * sizeof(T), sizeof(T));
    return value;
}

// The element text of a number record: one value bare, any other count as a list with a comma after each value.
template <typename T, typename Format> std::u16string numberText(const PropertyValue& record, Format format) {
    const size_t count = propertyElementCount(record);
    if (count == 1)
        return format(elementAt<T>(record.data, 0));
    std::u16string text;
    for (size_t i = 0; i < count; ++i) {
        text += format(elementAt<T>(record.data, i));
        text += u',';
    }
    return text;
}

} // namespace

std::u16string propertyText(const PropertyValue& record) {
    const size_t count = propertyElementCount(record);
    std::u16string text(count, u'\0');
    if (count)
        std::memcpy(text.data(), record.data.data(), count * sizeof(char16_t));
    const size_t end = text.find(u'\0');
    if (end != std::u16string::npos)
        text.resize(end);
    return text;
}

std::u16string VexoMaterial::toXml() const {
    XMLPrinter printer(nullptr, false, 0);
    printer.OpenElement(u"Material_2");
    printer.OpenElement(u"id");
    printer.PushText(materialName);
    printer.CloseElement();
    printer.OpenElement(u"Type");
    // A type outside the list names no asset: the element stays empty rather than reading past the list.
    printer.PushText(type < 10 ? materialPathList[type] : u"");
    printer.CloseElement();
    for (const auto& [key, record] : properties) {
        (void)key;
        printer.OpenElement(elementName(record.name));
        switch (record.type) {
        case PropertyType::Int:
            printer.PushText(numberText<int32_t>(record, formatDecimal));
            break;
        case PropertyType::Float:
            printer.PushText(numberText<float>(record, [](float v) { return formatGeneral(double(v)); }));
            break;
        case PropertyType::String:
            printer.PushText(propertyText(record));
            break;
        default:
            break;
        }
        printer.CloseElement();
    }
    printer.CloseElement();
    return printer.CStr();
}

std::unordered_set<std::u16string> VexoMaterial::collectTexturePaths() const {
    std::unordered_set<std::u16string> paths;
    for (const auto& entry : properties) {
        if (entry.second.type != PropertyType::String)
            continue;
        std::u16string path = propertyText(entry.second);
        if (isFileReadable(path))
            paths.insert(std::move(path));
    }
    return paths;
}

} // namespace vexo
