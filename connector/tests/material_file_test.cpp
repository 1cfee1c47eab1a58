// The material file: root element by version, UTF-8, CR LF line ends, well-formed XML whatever the names and values
// hold, and saves that fail.
#include "vexo_plugin.h"

#include "material_file.h"
#include "session.h"
#include "session_fixture.h"
#include "temp_folder.h"
#include "vexo_material.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>

using namespace vexo;

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kTriangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};

std::u16string fromQt(const QString& text) {
    // Copies the QString's UTF-16 code units one for one into the std::u16string type that the
    // plugin API and the expected values use.
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

// The texts of the elements two levels below the root of a material file at version 1 (a material's id, type and
// properties), by element name, as an XML 1.0 reader gives them back. `error` is the reader's complaint, or empty.
std::map<std::u16string, std::u16string> readMaterialElements(const std::string& bytes, std::string& error) {
    std::map<std::u16string, std::u16string> texts;
    QXmlStreamReader reader(QByteArray(bytes.data(), int(bytes.size())));
    // Depth counts the open elements: the root is 1, each material element is 2, and the id, Type
    // and property elements below it are 3.
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && ++depth == 3) {
            const std::u16string name = fromQt(reader.name().toString());
            // Texts are keyed by element name, so a repeated name keeps only the last text; the
            // test relies on every case mapping to a distinct element.
            texts[name] = fromQt(reader.readElementText());
            // readElementText reads through the element's end tag, so the loop never sees that end
            // element and the depth is lowered here instead.
            --depth;
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    // Cleared before the check, so whatever the caller passed in comes back empty unless the
    // reader reported an error.
    error.clear();
    if (reader.hasError())
        error = reader.errorString().toStdString() + " at line " + std::to_string(reader.lineNumber()) + ", column " +
                std::to_string(reader.columnNumber());
    return texts;
}

class MaterialFileTest : public SessionFixture {
protected:
    // The save's outcome is not checked; the tests compare the file's contents afterwards, so a
    // save that writes nothing leaves the earlier contents in place.
    std::string save() {
        VexoSaveMaterialToFile(h, widePath(path).c_str());
        return readFile(path);
    }

    TempFolder folder;
    std::string path = folder / "vexomaterial.xml";
};

TEST_F(MaterialFileTest, EmptyModelHasARootOnlyAtVersionOne) {
    VexoSetMaterialVersion(h, 1);
    EXPECT_EQ(save(), "<VexoMaterials_2>\r\n</VexoMaterials_2>\r\n");
    // 19 bytes for the opening line plus 20 for the closing one, each counting its CR LF.
    EXPECT_EQ(readFile(path).size(), 39u);
    // With no materials, versions 0 and 2 give an empty file, yet a file is still created.
    for (uint32_t version : {0u, 2u}) {
        VexoSetMaterialVersion(h, version);
        EXPECT_EQ(save(), "");
        EXPECT_TRUE(std::filesystem::is_regular_file(path));
    }
}

TEST_F(MaterialFileTest, VersionOneWrapsEachMaterialElement) {
    VexoSetMaterialVersion(h, 1);
    VexoAddMaterial(h, u"N\u00e9");
    // The name's U+00E9 is written as its two UTF-8 bytes, and each child line is indented four
    // spaces.
    EXPECT_EQ(save(), "<VexoMaterials_2>\r\n<Material_2>\r\n    <id>N\xc3\xa9</id>\r\n"
                      "    <Type>/Game/MatLib2/Base/Base/Base_9/m.m</Type>\r\n</Material_2>\r\n</VexoMaterials_2>\r\n");
}

TEST_F(MaterialFileTest, VersionZeroWritesTheTextsOneAfterAnother) {
    MaxBeginNode(h, u"A", kIdentity);
    MaxAddTriangle(h, u"M", kTriangle, nullptr, nullptr);
    MaxEndNode(h);
    const std::u16string text(defaultMaterialXml);
    // Narrowing each UTF-16 unit to a char matches the UTF-8 output only while the default
    // material text is ASCII.
    EXPECT_EQ(save(), std::string(text.begin(), text.end()));
}

TEST_F(MaterialFileTest, EveryLineFeedBecomesCrLf) {
    AddMaterial(h, u"T", u"<T>\r\n<x/>\n</T>");
    // A line feed gains a carriage return even when one already precedes it, so CR LF in the text
    // becomes CR CR LF.
    EXPECT_EQ(save(), "<T>\r\r\n<x/>\r\n</T>");
}

// Characters that XML cannot hold come back as U+FFFD, a carriage return comes back as itself, markup as written, and
// a property name that is no XML name gets an element name that is one.
TEST_F(MaterialFileTest, ParsesAsXmlAndGivesTheNamesAndValuesBack) {
    const std::u16string lone[] = {{char16_t(0xD800)}, {char16_t(0xDC00)}, {char16_t(0xDBFF)}};
    struct Case {
        std::u16string property;
        std::u16string value;
        std::u16string element;
        std::u16string readBack;
    };
    // Property names that are not XML names are mapped: a space becomes two hyphens, while a
    // leading digit and each character a name cannot hold becomes _x, its four hex digits and _.
    // An empty name becomes a single underscore.
    const Case cases[] = {
        {u"Controls", u"a\u0001b\u0008c\u001f\u000b\u000c\u007f", u"Controls",
         u"a\ufffdb\ufffdc\ufffd\ufffd\ufffd\u007f"},
        {u"Line Ends", u"1\r\n2\r3\n4\r", u"Line--Ends", u"1\r\n2\r3\n4\r"},
        {u"Tab", u"\ta\tb", u"Tab", u"\ta\tb"},
        {u"Markup", u"<a href=\"x\">&amp;</a> ]]> 'q'", u"Markup", u"<a href=\"x\">&amp;</a> ]]> 'q'"},
        {u"NonCharacters", u"\ufffe|\uffff|\ufffd", u"NonCharacters", u"\ufffd|\ufffd|\ufffd"},
        {u"Surrogates", lone[0] + u"|" + lone[1] + u"|\U0001F600|" + lone[2], u"Surrogates",
         u"\ufffd|\ufffd|\U0001F600|\ufffd"},
        {u"p<&\">", u"v", u"p_x003C__x0026__x0022__x003E_", u"v"},
        {u"3D Map", u"m", u"_x0033_D--Map", u"m"},
        {u"\u0001", u"c", u"_x0001_", u"c"},
        {u"", u"e", u"_", u"e"},
    };
    const std::u16string name = u"M\u0001 <&>\"' ]]> \r\n\t\ufffe";
    VexoSetMaterialVersion(h, 1);
    VexoAddMaterial(h, name.c_str());
    for (const auto& c : cases)
        VexoSetMaterialStringProperty(h, name.c_str(), c.property.c_str(), c.value.c_str());

    std::string error;
    const auto texts = readMaterialElements(save(), error);
    ASSERT_EQ(error, "");
    // The two extra elements are id and Type.
    EXPECT_EQ(texts.size(), std::size(cases) + 2);
    EXPECT_EQ(texts.at(u"id"), u"M\ufffd <&>\"' ]]> \r\n\t\ufffd");
    EXPECT_EQ(texts.at(u"Type"), u"/Game/MatLib2/Base/Base/Base_9/m.m");
    for (const auto& c : cases) {
        const auto found = texts.find(c.element);
        ASSERT_NE(found, texts.end()) << wideToUtf8(c.element);
        EXPECT_EQ(found->second, c.readBack) << wideToUtf8(c.element);
    }
}

TEST_F(MaterialFileTest, MissingFolderWritesNothing) {
    const std::string missing = folder / "no/vexomaterial.xml";
    VexoSaveMaterialToFile(h, widePath(missing).c_str());
    EXPECT_FALSE(std::filesystem::exists(folder / "no"));
    // Neither the exported entry point nor the direct call creates the missing folder, and the
    // direct call reports the failure as false.
    EXPECT_FALSE(VexoSync::saveMaterialXml(context(), widePath(missing)));
}

TEST_F(MaterialFileTest, ShortWriteFailsTheSave) {
    VexoSetMaterialVersion(h, 1);
    for (int i = 0; i < 20; ++i)
        VexoAddMaterial(h, (u"M" + std::u16string(1, char16_t(u'a' + i))).c_str());
    const std::string earlier = save();
    VexoAddMaterial(h, u"More");
    testing::internal::CaptureStderr();
    {
        // The limit lasts only for this block; at 100 bytes it is too small for twenty-one
        // materials, so both saves fail with EFBIG.
        FileSizeLimit limit(100);
        EXPECT_FALSE(VexoSync::saveMaterialXml(context(), widePath(path)));
        VexoSaveMaterialToFile(h, widePath(path).c_str());
    }
    // Between them, the two failed saves print exactly one line naming the path.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot save \"" + path + "\": " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(readFile(path), earlier);
    // The folder holds one entry, the earlier file, so a failed save leaves no temporary file
    // beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    EXPECT_TRUE(VexoSync::saveMaterialXml(context(), widePath(path)));
    EXPECT_NE(readFile(path), earlier);
}

} // namespace
