// The host's own side of its scene graph: what the host program (or a test standing in for it) builds before a
// plug-in looks at the scene, and what it records of the plug-in's changes. Plug-ins never use this header.
#pragma once

#include "scene_nodes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace standin {
struct Scene;
struct SceneMesh;
} // namespace standin

namespace maxhost {

// The ProOptimizer modifier's class.
constexpr Class_ID PRO_OPTIMIZER_CLASS_ID(0x3EF24FE4, 0x5932330A);

// How the host's ProOptimizer class behaves: whether creating one fails and whether its block has "LockMat".
struct ProOptimizerOptions {
    bool createFails = false;
    bool hasLockMat = true;
};

MAXSDK_API ProOptimizerOptions& proOptimizerOptions();

// A geometry object holding the mesh's triangles (faces) and distinct corner positions (vertices); an empty mesh
// gives an object with no faces. Owned by the host's scene.
MAXSDK_API Object* createMeshObject(const standin::SceneMesh& mesh);
// A mesh object with the given counts.
MAXSDK_API Object* createMeshObject(int faces, int vertices);
// An object that does not convert to a triangle mesh (as a light or a helper).
MAXSDK_API Object* createShapeObject();
// A node referencing the object; nodes of one object are instances of each other. Owned by the host's scene.
MAXSDK_API INode* createNode(const std::wstring& name, Object* object);
// One node per node of the scene; nodes that share a mesh share one object.
MAXSDK_API std::vector<INode*> createNodes(const standin::Scene& scene);
// Drops every node and object (the nodes' pointers become invalid) and empties the selection and the records.
MAXSDK_API void clearSceneNodes();

// Sets the selection (null entries are kept as they are) and posts a SelectionChanged event.
MAXSDK_API void setSelection(const std::vector<INode*>& nodes);
MAXSDK_API void setTime(TimeValue t);

// One value set on a parameter block.
struct ParamSet {
    IParamBlock2* block;
    ParamID id;
    bool isFloat;
    int intValue;
    float floatValue;
    TimeValue time;
};

// Every value set on any block since the scene was cleared, in order.
MAXSDK_API const std::vector<ParamSet>& paramSets();

// The modifier stack of a node, top first (empty for a node without modifiers).
MAXSDK_API std::vector<Modifier*> modifiersOf(INode* node);

// Called after every AddModifier, DeleteModifier and SetValue with the event's name, so that a test can act in the
// middle of a plug-in's operation. Empty to remove.
MAXSDK_API void setChangeHook(std::function<void(const std::string& event)> hook);

// How many node-event callbacks are registered.
MAXSDK_API int registeredNodeEventCallbacks();

} // namespace maxhost
