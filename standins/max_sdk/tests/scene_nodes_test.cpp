// The host's scene graph: instancing through derived objects, the ProOptimizer class and the callback keys.
#include "core_interface.h"
#include "host.h"
#include "host_scene.h"
#include "scene_nodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test starts with an empty scene and collects every host log line, parsed as JSON, into log.
// TearDown removes the sink so the lambda's captured this does not outlive the fixture.
class SceneNodes : public ::testing::Test {
protected:
    void SetUp() override {
        maxhost::clearSceneNodes();
        maxhost::setLogSink([this](const std::string& line) { log.push_back(nlohmann::json::parse(line)); });
    }
    void TearDown() override { maxhost::setLogSink(nullptr); }

    // Counts the log records whose "event" field equals the given name.
    size_t count(const std::string& event) const {
        size_t n = 0;
        for (const nlohmann::json& record : log)
            n += record["event"] == event ? 1 : 0;
        return n;
    }

    std::vector<nlohmann::json> log;
};

// Two nodes share one mesh. Adding a modifier to one of them replaces the shared object reference
// with a single derived object, so both nodes see it, while the node with its own mesh keeps a
// plain geometry object. Evaluating either shared node still yields the base mesh.
TEST_F(SceneNodes, FirstModifierMakesOneDerivedObjectForAllInstances) {
    Object* mesh = maxhost::createMeshObject(12, 8);
    INode* a = maxhost::createNode(L"A", mesh);
    INode* b = maxhost::createNode(L"B", mesh);
    INode* other = maxhost::createNode(L"C", maxhost::createMeshObject(2, 4));
    auto* modifier =
        static_cast<Modifier*>(GetCOREInterface()->CreateInstance(OSM_CLASS_ID, maxhost::PRO_OPTIMIZER_CLASS_ID));
    ASSERT_NE(modifier, nullptr);

    GetCOREInterface7()->AddModifier(*a, *modifier, 0);
    ASSERT_EQ(a->GetObjectRef()->SuperClassID(), GEN_DERIVOB_CLASS_ID);
    EXPECT_EQ(a->GetObjectRef(), b->GetObjectRef());
    EXPECT_EQ(other->GetObjectRef()->SuperClassID(), GEOMOBJECT_CLASS_ID);
    EXPECT_EQ(a->EvalWorldState(0).obj, mesh);
    EXPECT_EQ(b->EvalWorldState(0).obj, mesh);
    EXPECT_EQ(maxhost::modifiersOf(b), std::vector<Modifier*>{modifier});

    // Deleting the modifier through b's derived object also empties a's list, because both nodes
    // reference that object. Each operation logs exactly one event.
    auto* derived = static_cast<IDerivedObject*>(b->GetObjectRef());
    derived->DeleteModifier(0);
    EXPECT_EQ(derived->NumModifiers(), 0);
    EXPECT_TRUE(maxhost::modifiersOf(a).empty());
    EXPECT_EQ(count("AddModifier"), 1u);
    EXPECT_EQ(count("DeleteModifier"), 1u);
}

// CreateInstance returns null for an unknown class ID, and also for the ProOptimizer ID while
// createFails is set. The flag is reset before the real creation because the options are
// host-wide.
TEST_F(SceneNodes, CreatesOnlyKnownClassesAndBlocksRecordEveryValue) {
    EXPECT_EQ(GetCOREInterface()->CreateInstance(OSM_CLASS_ID, Class_ID(1, 2)), nullptr);
    maxhost::proOptimizerOptions().createFails = true;
    EXPECT_EQ(GetCOREInterface()->CreateInstance(OSM_CLASS_ID, maxhost::PRO_OPTIMIZER_CLASS_ID), nullptr);
    maxhost::proOptimizerOptions().createFails = false;

    auto* modifier =
        static_cast<Modifier*>(GetCOREInterface()->CreateInstance(OSM_CLASS_ID, maxhost::PRO_OPTIMIZER_CLASS_ID));
    IParamBlock2* block = modifier->GetParamBlock(0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(modifier->GetParamBlock(1), nullptr);
    // paramSets records every SetValue call, including failed ones: the unknown parameter 99
    // returns false but is still recorded with its time, 5.
    EXPECT_TRUE(block->SetValue(1, 5, 0.25f));
    EXPECT_FALSE(block->SetValue(99, 5, 1));
    ASSERT_EQ(maxhost::paramSets().size(), 2u);
    EXPECT_TRUE(maxhost::paramSets()[0].isFloat);
    EXPECT_EQ(maxhost::paramSets()[0].floatValue, 0.25f);
    EXPECT_EQ(maxhost::paramSets()[1].id, 99);
    EXPECT_EQ(maxhost::paramSets()[1].time, 5);
}

TEST_F(SceneNodes, SelectionAndCallbackKeys) {
    INode* node = maxhost::createNode(L"A", maxhost::createShapeObject());
    // A null entry counts as part of the selection: the count is 2, index 1 is the node, and index
    // 2, past the end, gives null.
    maxhost::setSelection({nullptr, node});
    EXPECT_EQ(GetCOREInterface()->GetSelNodeCount(), 2);
    EXPECT_EQ(GetCOREInterface()->GetSelNode(1), node);
    EXPECT_EQ(GetCOREInterface()->GetSelNode(2), nullptr);
    EXPECT_FALSE(node->EvalWorldState(0).obj->CanConvertToType(triObjectClassID));

    INodeEventCallback callback;
    // Keys are never 0. Unregistering the same key a second time fails and logs an "unknown key"
    // error.
    const ISceneEventManager::CallbackKey key = GetISceneEventManager()->RegisterCallback(&callback);
    EXPECT_NE(key, 0u);
    EXPECT_EQ(maxhost::registeredNodeEventCallbacks(), 1);
    EXPECT_TRUE(GetISceneEventManager()->UnRegisterCallback(key));
    EXPECT_FALSE(GetISceneEventManager()->UnRegisterCallback(key));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back()["error"], "unknown key");
    // Cleared so the selection does not outlive this test.
    maxhost::setSelection({});
}

} // namespace
