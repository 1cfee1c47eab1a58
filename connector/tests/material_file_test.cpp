// The material file: root element by version, UTF-8, CR LF line ends, and saves that fail.
#include "vexo_plugin.h"

#include "material_file.h"
#include "session.h"
#include "session_fixture.h"
#include "temp_folder.h"
#include "vexo_material.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

using namespace vexo;

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kTriangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};

class MaterialFileTest : public SessionFixture {
protected:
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
    EXPECT_EQ(readFile(path).size(), 39u);
    for (uint32_t version : {0u, 2u}) {
        VexoSetMaterialVersion(h, version);
        EXPECT_EQ(save(), "");
        EXPECT_TRUE(std::filesystem::is_regular_file(path));
    }
}

TEST_F(MaterialFileTest, VersionOneWrapsEachMaterialElement) {
    VexoSetMaterialVersion(h, 1);
    VexoAddMaterial(h, u"N\u00e9");
    EXPECT_EQ(save(), "<VexoMaterials_2>\r\n<Material_2>\r\n    <id>N\xc3\xa9</id>\r\n"
                      "    <Type>/Game/MatLib2/Base/Base/Base_9/m.m</Type>\r\n</Material_2>\r\n</VexoMaterials_2>\r\n");
}

TEST_F(MaterialFileTest, VersionZeroWritesTheTextsOneAfterAnother) {
    MaxBeginNode(h, u"A", kIdentity);
    MaxAddTriangle(h, u"M", kTriangle, nullptr, nullptr);
    MaxEndNode(h);
    const std::u16string text(defaultMaterialXml);
    EXPECT_EQ(save(), std::string(text.begin(), text.end()));
}

TEST_F(MaterialFileTest, EveryLineFeedBecomesCrLf) {
    AddMaterial(h, u"T", u"<T>\r\n<x/>\n</T>");
    EXPECT_EQ(save(), "<T>\r\r\n<x/>\r\n</T>");
}

TEST_F(MaterialFileTest, MissingFolderWritesNothing) {
    const std::string missing = folder / "no/vexomaterial.xml";
    VexoSaveMaterialToFile(h, widePath(missing).c_str());
    EXPECT_FALSE(std::filesystem::exists(folder / "no"));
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
        FileSizeLimit limit(100);
        EXPECT_FALSE(VexoSync::saveMaterialXml(context(), widePath(path)));
        VexoSaveMaterialToFile(h, widePath(path).c_str());
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot save \"" + path + "\": " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(readFile(path), earlier);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    EXPECT_TRUE(VexoSync::saveMaterialXml(context(), widePath(path)));
    EXPECT_NE(readFile(path), earlier);
}

} // namespace
