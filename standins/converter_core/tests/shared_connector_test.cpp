// Links the walker against the shared connector, as the plug-in does: only its exported functions are reachable.
#include "scene_walker.h"

#include <gtest/gtest.h>

using namespace standin;

TEST(SharedConnector, WalkerDescribesASceneThroughTheExportsAlone) {
    const std::vector<float> triangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const auto mesh = std::make_shared<SceneMesh>(SceneMesh{{TriangleGroup{u"M", triangle, {}, {}}}});
    Scene scene;
    scene.nodes = {SceneNode{u"A", identityMatrix(), mesh}, SceneNode{u"B", identityMatrix(), mesh}};

    VexoHandle session = CreateSession();
    const WalkSummary sent = describeScene(session, scene);
    EXPECT_EQ(sent.duplicates, 1u);
    EXPECT_EQ(VexoInstanceCount(session), 2u);
    DestroySession(session);
}
