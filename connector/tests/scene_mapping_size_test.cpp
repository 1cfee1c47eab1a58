// The size of the scene data mapping: the largest block a pass writes into it.
#include "scene_transfer.h"
#include "session.h"

#include <gtest/gtest.h>

using namespace vexo;

namespace {

constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Material "M" with the XML "X", mesh "m" of one triangle, one identity instance with the id text "n1".
Model oneTriangle() {
    Model model;
    model.addMaterial(u"M", u"X");
    model.addMesh(u"m", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 0, 1, 0, 0, 1}, {}, {0, 1, 2});
    model.addInstanceOf(u"m", u"M", kIdentity, u"n1");
    return model;
}

TEST(SceneMappingSize, ThePartsOfOneTriangle) {
    const Model model = oneTriangle();
    EXPECT_EQ(TransferTexts::of(model).materialBytes(), 12u);
    EXPECT_EQ(VexoSync::instanceBytes(model), 76u);
    EXPECT_EQ(VexoSync::largestArrayBytes(model), 36u);
    EXPECT_EQ(VexoSync::instancePathsJson(model), u"{\"instance_paths\":[\"n1/M\"]}");
    EXPECT_EQ(VexoSync::instancePathsBytes(model), 58u);
    EXPECT_EQ(VexoSync::sceneMappingSize(model), 76u);
}

TEST(SceneMappingSize, EveryMeshCountsUsedOrNotAndFaceBytesAtOneByteEach) {
    Model model = oneTriangle();
    model.addMesh(u"faces", {}, {}, {}, std::vector<uint8_t>(1000, 1), {});
    EXPECT_EQ(VexoSync::sceneMappingSize(model), 1000u);
    model.addMesh(u"indices", {}, {}, {}, {}, std::vector<int32_t>(300, 0));
    EXPECT_EQ(VexoSync::sceneMappingSize(model), 1200u);
}

TEST(SceneMappingSize, LongTextsMakeTheirBlockTheLargest) {
    Model model = oneTriangle();
    model.addMaterial(u"Long", std::u16string(500, u'x'));
    EXPECT_EQ(VexoSync::sceneMappingSize(model), 12u + 8 + 2 * (4 + 500));
    Model paths = oneTriangle();
    paths.instances()[0]->idText = std::u16string(600, u'i');
    EXPECT_EQ(VexoSync::sceneMappingSize(paths), VexoSync::instancePathsBytes(paths));
    EXPECT_EQ(VexoSync::instancePathsBytes(paths), 4u + 2 * (27 - 2 + 600));
}

} // namespace
