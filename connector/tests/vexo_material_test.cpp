// Materials through the exported interface: names, kinds, properties and the XML a property-based material writes.
#include "vexo_plugin.h"

#include "session.h"
#include "session_fixture.h"
#include "text_conversion.h"
#include "vexo_material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace vexo;

namespace {

class MaterialTest : public SessionFixture {
protected:
    VexoMaterial* vexoMaterial(const std::u16string& name) {
        // This gives null for a material added with XML content, which the tests use to tell the
        // two kinds of material apart.
        return dynamic_cast<VexoMaterial*>(model().findMaterial(name));
    }
    std::u16string xmlOf(const std::u16string& name) { return model().findMaterial(name)->content(); }
    // The element line of a single property of material "P", without its indentation.
    std::u16string propertyLine() {
        const std::u16string xml = xmlOf(u"P");
        // In "    <Type>…</Type>\n    <V>-3</V>\n", adding 8, the length of "</Type>\n", points at
        // the next line's four spaces. Skipping them gives "<V>-3</V>". Only the first property
        // line is read.
        const size_t typeEnd = xml.find(u"</Type>\n") + 8;
        const size_t lineEnd = xml.find(u'\n', typeEnd);
        return xml.substr(typeEnd + 4, lineEnd - typeEnd - 4);
    }
};

// The text is split at each '\n' with no empty tail kept, so a text without its final line break
// loses its last line, and the expectation reports it.
std::vector<std::u16string> lines(const std::u16string& text) {
    std::vector<std::u16string> result;
    size_t start = 0;
    for (size_t end; (end = text.find(u'\n', start)) != std::u16string::npos; start = end + 1)
        result.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "text must end with a line break";
    return result;
}

TEST_F(MaterialTest, NewMaterialWritesIdAndBaseType) {
    VexoAddMaterial(h, u"N");
    EXPECT_EQ(xmlOf(u"N"),
              u"<Material_2>\n    <id>N</id>\n    <Type>/Game/MatLib2/Base/Base/Base_9/m.m</Type>\n</Material_2>\n");
}

TEST_F(MaterialTest, WritesOnePropertyElementPerRecord) {
    VexoAddMaterial(h, u"Oak");
    VexoSetMaterialType(h, u"Oak", 2);
    VexoSetMaterialFloatProperty(h, u"Oak", u"Base Roughness", 0.5f);
    VexoSetMaterialStringProperty(h, u"Oak", u"Diffuse Map", u"oak.png");
    const double curve[5] = {1, 2, 3, 4, 5};
    vexoMaterial(u"Oak")->setDoubleArrayProperty(u"Curve", curve, 5);

    const auto text = lines(xmlOf(u"Oak"));
    ASSERT_EQ(text.size(), 7u);
    EXPECT_EQ(text[0], u"<Material_2>");
    EXPECT_EQ(text[1], u"    <id>Oak</id>");
    EXPECT_EQ(text[2], u"    <Type>/Game/MatLib2/Base/Base/Base_5/m.m</Type>");
    std::vector<std::u16string> properties(text.begin() + 3, text.begin() + 6);
    std::sort(properties.begin(), properties.end());
    EXPECT_EQ(properties, (std::vector<std::u16string>{u"    <Base--Roughness>0.5</Base--Roughness>", u"    <Curve/>",
                                                       u"    <Diffuse--Map>oak.png</Diffuse--Map>"}));
    EXPECT_EQ(text[6], u"</Material_2>");
}

TEST_F(MaterialTest, PropertyValuesAndNames) {
    VexoAddMaterial(h, u"P");
    struct Case {
        void (*set)(VexoHandle);
        const char16_t* line;
    };
    // Numbers follow printf's %g, with six significant digits and an exponent below 1e-4 or from
    // 1e6 up: 0.00001 gives 1e-05 and 1234567 gives 1.23457e+06. Values escape &, < and >. Each
    // blank in a name becomes "--", so two blanks give four dashes.
    const Case cases[] = {
        {[](VexoHandle h) { VexoSetMaterialIntProperty(h, u"P", u"V", -3); }, u"<V>-3</V>"},
        {[](VexoHandle h) { VexoSetMaterialFloatProperty(h, u"P", u"V", 0.5f); }, u"<V>0.5</V>"},
        {[](VexoHandle h) { VexoSetMaterialFloatProperty(h, u"P", u"V", 0.0001f); }, u"<V>0.0001</V>"},
        {[](VexoHandle h) { VexoSetMaterialFloatProperty(h, u"P", u"V", 0.00001f); }, u"<V>1e-05</V>"},
        {[](VexoHandle h) { VexoSetMaterialFloatProperty(h, u"P", u"V", 1234567.0f); }, u"<V>1.23457e+06</V>"},
        {[](VexoHandle h) { VexoSetMaterialStringProperty(h, u"P", u"V", u"A&B <c>"); }, u"<V>A&amp;B &lt;c&gt;</V>"},
        {[](VexoHandle h) { VexoSetMaterialStringProperty(h, u"P", u"V", u""); }, u"<V></V>"},
        {[](VexoHandle h) { VexoSetMaterialStringProperty(h, u"P", u"Base Color", u"x"); },
         u"<Base--Color>x</Base--Color>"},
        {[](VexoHandle h) { VexoSetMaterialIntProperty(h, u"P", u"a  b", 1); }, u"<a----b>1</a----b>"},
        {[](VexoHandle h) { VexoSetMaterialIntProperty(h, u"P", u"x&<y", 1); },
         u"<x_x0026__x003C_y>1</x_x0026__x003C_y>"},
        {[](VexoHandle h) { VexoSetMaterialStringProperty(h, u"P", u"\u00c9t\u00e9", u"\u6728"); },
         u"<\u00c9t\u00e9>\u6728</\u00c9t\u00e9>"},
    };
    for (const auto& c : cases) {
        // A reset before each case leaves the new property as the only line.
        VexoResetMaterial(h, u"P");
        c.set(h);
        EXPECT_EQ(propertyLine(), c.line);
    }
}

// A name that is already an XML name keeps its bytes; in any other, each character that may not stand at its place
// becomes "_x" HEX "_", so the element stays well-formed.
TEST_F(MaterialTest, PropertyNamesThatAreNoXmlNamesAreEncoded) {
    VexoAddMaterial(h, u"P");
    struct Case {
        std::u16string property;
        std::u16string element;
    };
    // Worked example: " lead" first becomes "--lead"; a leading '-' may not start a name, so it is
    // written _x002D_ and the second '-' is kept. A leading '3' or middle dot is encoded the same
    // way, though both may follow the first character. A surrogate pair is one code point,
    // _xF0000_, lone surrogates are encoded unit by unit, and the empty name becomes "_".
    const Case cases[] = {
        {u"a:b_c-d.e9", u"a:b_c-d.e9"},
        {u"\u00c9toile\u00b7\u0301", u"\u00c9toile\u00b7\u0301"},
        {u"\U0001F600x", u"\U0001F600x"},
        {u"3D Map", u"_x0033_D--Map"},
        {u" lead", u"_x002D_-lead"},
        {u"\u00b7a", u"_x00B7_a"},
        {u"p<&\">'", u"p_x003C__x0026__x0022__x003E__x0027_"},
        {u"a\u0001b\tc", u"a_x0001_b_x0009_c"},
        {u"x\ufffe\U000F0000", u"x_xFFFE__xF0000_"},
        {u"s" + std::u16string(1, char16_t(0xD800)) + u"t" + std::u16string(1, char16_t(0xDC00)), u"s_xD800_t_xDC00_"},
        {u"", u"_"},
    };
    for (const auto& c : cases) {
        VexoResetMaterial(h, u"P");
        VexoSetMaterialIntProperty(h, u"P", c.property.c_str(), 1);
        EXPECT_EQ(propertyLine(), u"<" + c.element + u">1</" + c.element + u">") << wideToUtf8(c.property);
        // The stored record keeps the name as given; only the written element is encoded.
        EXPECT_EQ(vexoMaterial(u"P")->properties.begin()->second.name, c.property);
    }
}

TEST_F(MaterialTest, ArraysListEachValueWithAComma) {
    VexoAddMaterial(h, u"P");
    VexoMaterial& material = *vexoMaterial(u"P");
    const float floats[] = {1.0f, 2.5f, -0.125f};
    material.setFloatArrayProperty(u"F", floats, 3);
    // Every value, the last one too, is followed by a comma, and an empty array gives an empty
    // element.
    EXPECT_EQ(propertyLine(), u"<F>1,2.5,-0.125,</F>");
    material.setFloatArrayProperty(u"F", nullptr, 0);
    EXPECT_EQ(propertyLine(), u"<F></F>");
    // No setter stores integer arrays; the writer still lists them.
    const int32_t ints[] = {-1, 7};
    // This is an Int record holding two int32 values as raw bytes, stored under propertyKey of its
    // name.
    PropertyValue record;
    record.type = PropertyType::Int;
    record.name = u"I";
    record.data.resize(sizeof ints);
    std::memcpy(record.data.data(), ints, sizeof ints);
    material.resetProperties();
    material.properties[propertyKey(record.name)] = record;
    EXPECT_EQ(propertyLine(), u"<I>-1,7,</I>");
}

TEST_F(MaterialTest, StringValueEndsAtItsFirstNul) {
    VexoAddMaterial(h, u"P");
    const char16_t text[] = u"ab\0cd";
    vexoMaterial(u"P")->setStringProperty(u"S", text, 5); // no terminator counted, a NUL inside
    // Everything from the first NUL on is dropped, whatever length is given.
    EXPECT_EQ(propertyLine(), u"<S>ab</S>");
    vexoMaterial(u"P")->setStringProperty(u"S", text, 2); // neither
    EXPECT_EQ(propertyLine(), u"<S>ab</S>");
}

TEST_F(MaterialTest, LaterSetterOfOneNameReplacesTheRecord) {
    VexoAddMaterial(h, u"P");
    VexoSetMaterialIntProperty(h, u"P", u"V", 4);
    VexoSetMaterialStringProperty(h, u"P", u"V", u"s");
    // Five lines: open, id, Type, one property and close. The string record replaced the int
    // record of the same name.
    EXPECT_EQ(lines(xmlOf(u"P")).size(), 5u);
    EXPECT_EQ(propertyLine(), u"<V>s</V>");
}

TEST_F(MaterialTest, TypeOutsideTheListNamesNoAsset) {
    VexoAddMaterial(h, u"P");
    for (uint32_t type : {10u, 0xFFFFFFFFu}) {
        VexoSetMaterialType(h, u"P", type);
        // The number is stored as given even outside the list; only the written Type is empty.
        EXPECT_EQ(vexoMaterial(u"P")->type, type);
        EXPECT_EQ(lines(xmlOf(u"P"))[2], u"    <Type></Type>");
    }
    VexoSetMaterialType(h, u"P", 9);
    EXPECT_EQ(lines(xmlOf(u"P"))[2], u"    <Type>/Game/MatLib2/Base/Base/Base_18/m.m</Type>");
}

TEST_F(MaterialTest, SlashesInNamesAreStoredAsAt) {
    VexoAddMaterial(h, u"Wood/Oak");
    // The '/' is stored as '@', and lookups map it too, so both spellings reach the one material.
    ASSERT_NE(vexoMaterial(u"Wood@Oak"), nullptr);
    EXPECT_EQ(model().materials.size(), 1u);
    VexoSetMaterialType(h, u"Wood/Oak", 3);
    EXPECT_EQ(vexoMaterial(u"Wood@Oak")->type, 3u);
    VexoSetMaterialType(h, u"Wood@Oak", 4);
    EXPECT_EQ(vexoMaterial(u"Wood@Oak")->type, 4u);
    VexoSetMaterialType(h, u"Wood/Oak", 3);
    EXPECT_NE(xmlOf(u"Wood@Oak").find(u"<id>Wood@Oak</id>"), std::u16string::npos);
    EXPECT_NE(xmlOf(u"Wood@Oak").find(u"<Type>/Game/MatLib2/Base/Base/Base_11/m.m</Type>"), std::u16string::npos);
    VexoRemoveMaterialProperty(h, u"Wood/Oak", u"none");
    // AddMaterial with XML content maps the name the same way.
    AddMaterial(h, u"a/b", u"<X/>");
    EXPECT_EQ(xmlOf(u"a@b"), u"<X/>");
}

TEST_F(MaterialTest, AddingAnExistingNameKeepsTheMaterial) {
    VexoAddMaterial(h, u"V");
    VexoSetMaterialType(h, u"V", 5);
    VexoSetMaterialIntProperty(h, u"V", u"K", 1);
    // Adding V again, by either call, keeps the property-based material with its type and
    // property.
    VexoAddMaterial(h, u"V");
    AddMaterial(h, u"V", u"<Other/>");
    ASSERT_NE(vexoMaterial(u"V"), nullptr);
    EXPECT_EQ(vexoMaterial(u"V")->type, 5u);
    EXPECT_EQ(vexoMaterial(u"V")->properties.size(), 1u);

    AddMaterial(h, u"T", u"<A/>");
    EXPECT_EQ(xmlOf(u"T"), u"<A/>");
    // A later AddMaterial replaces an XML material's content, but VexoAddMaterial does not turn it
    // into a property-based one.
    AddMaterial(h, u"T", u"<B/>");
    EXPECT_EQ(xmlOf(u"T"), u"<B/>");
    VexoAddMaterial(h, u"T");
    EXPECT_EQ(vexoMaterial(u"T"), nullptr);
    EXPECT_EQ(xmlOf(u"T"), u"<B/>");
    EXPECT_EQ(model().materials.size(), 2u);
}

TEST_F(MaterialTest, PropertyExportsIgnoreTextMaterialsAndUnknownNames) {
    AddMaterial(h, u"T", u"<A/>");
    // For a text material, an unknown name and the empty name, every property call and reset does
    // nothing. No material is created and T's XML is unchanged.
    for (const char16_t* name : {u"T", u"Missing", u""}) {
        VexoSetMaterialType(h, name, 3);
        VexoSetMaterialIntProperty(h, name, u"I", 1);
        VexoSetMaterialFloatProperty(h, name, u"F", 1);
        VexoSetMaterialStringProperty(h, name, u"S", u"s");
        VexoRemoveMaterialProperty(h, name, u"I");
        VexoResetMaterial(h, name);
    }
    EXPECT_EQ(model().materials.size(), 1u);
    EXPECT_EQ(xmlOf(u"T"), u"<A/>");
}

TEST_F(MaterialTest, ResetEmptiesTheBagAndKeepsTheType) {
    VexoAddMaterial(h, u"R");
    VexoSetMaterialType(h, u"R", 1);
    VexoSetMaterialIntProperty(h, u"R", u"A", 1);
    VexoSetMaterialFloatProperty(h, u"R", u"B", 1);
    VexoRemoveMaterialProperty(h, u"R", u"A");
    EXPECT_EQ(vexoMaterial(u"R")->properties.size(), 1u);
    // Reset drops the remaining property B, while type 1 still shows in the Type path.
    VexoResetMaterial(h, u"R");
    EXPECT_EQ(xmlOf(u"R"),
              u"<Material_2>\n    <id>R</id>\n    <Type>/Game/MatLib2/Base/Base/Base_2/m.m</Type>\n</Material_2>\n");
}

TEST_F(MaterialTest, IdTextIsEscaped) {
    VexoAddMaterial(h, u"A&B");
    // The id text escapes & the same way property values do.
    EXPECT_NE(xmlOf(u"A&B").find(u"<id>A&amp;B</id>"), std::u16string::npos);
}

} // namespace
