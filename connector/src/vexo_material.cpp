#include "vexo_material.h"

#include "utilities.h"
#include "xml_printer.h"

#include <cstring>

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

// A property name as an element name: each blank becomes "--"; nothing else changes.
std::u16string elementName(const std::u16string& name) {
    std::u16string result;
    result.reserve(name.size());
    for (char16_t c : name) {
        if (c == u' ')
            result += u"--";
        else
            result += c;
    }
    return result;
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
