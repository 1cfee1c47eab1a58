// The host's scene graph as plug-ins see it: nodes and the objects they reference, triangle meshes, modifier
// stacks held by derived objects, parameter blocks, and the scene event manager's node-event callbacks.
#pragma once

#include "max_heap.h"
#include "max_types.h"

#include <cstdint>
#include <vector>

class INode;
class Interface;

// Animation time in ticks.
typedef int TimeValue;
// The 16-bit id of a parameter in its block.
typedef short ParamID;

// Super classes of the scene's objects.
constexpr SClass_ID GEOMOBJECT_CLASS_ID = 0x10;
constexpr SClass_ID GEN_DERIVOB_CLASS_ID = 0x2;
constexpr SClass_ID OSM_CLASS_ID = 0x810;

// The class of triangle mesh objects, the common type that geometry converts to.
constexpr Class_ID triObjectClassID(0x0009, 0);

// A scene object, a modifier or anything else the host creates by class.
class MAXSDK_API Animatable : public MaxHeapOperators {
public:
    virtual ~Animatable();
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
};

class MAXSDK_API Object : public Animatable {
public:
    virtual int CanConvertToType(Class_ID type);
    // The object as the given type: the object itself when it already is one, else null here.
    virtual Object* ConvertToType(TimeValue t, Class_ID type);
};

// A triangle mesh: its face and vertex counts.
class MAXSDK_API Mesh {
public:
    int getNumFaces() const { return numFaces; }
    int getNumVerts() const { return numVerts; }

    int numFaces = 0;
    int numVerts = 0;
};

class MAXSDK_API TriObject : public Object {
public:
    Mesh& GetMesh() { return mesh; }

    Mesh mesh;
};

// One parameter's definition in a block's descriptor.
struct ParamDef {
    ParamID ID;
    const MCHAR* int_name;
};

// The definitions of a parameter block, by index.
class MAXSDK_API ParamBlockDesc2 {
public:
    int Count() const { return static_cast<int>(paramdefs.size()); }
    ParamID IndextoID(int index) const { return paramdefs.at(static_cast<size_t>(index)).ID; }

    std::vector<ParamDef> paramdefs;
};

class MAXSDK_API IParamBlock2 {
public:
    virtual ~IParamBlock2();
    virtual ParamBlockDesc2* GetDesc() = 0;
    // FALSE when the block has no parameter of that id.
    virtual BOOL SetValue(ParamID id, TimeValue t, int value, int tabIndex = 0) = 0;
    virtual BOOL SetValue(ParamID id, TimeValue t, float value, int tabIndex = 0) = 0;
};

class MAXSDK_API Modifier : public Animatable {
public:
    // Null for a block index the modifier does not have.
    virtual IParamBlock2* GetParamBlock(int index) = 0;
};

// A base object with a stack of modifiers, index 0 at the top. Nodes that share the base object share it.
class MAXSDK_API IDerivedObject : public Object {
public:
    virtual int NumModifiers() = 0;
    virtual Modifier* GetModifier(int index) = 0;
    virtual void DeleteModifier(int index = 0) = 0;
};

// What a node's pipeline yields at a time.
struct ObjectState {
    Object* obj = nullptr;
};

class MAXSDK_API INode {
public:
    virtual ~INode();
    virtual const MCHAR* GetName() = 0;
    // The object the node references: its base object, or the derived object once it has modifiers.
    virtual Object* GetObjectRef() = 0;
    virtual const ObjectState& EvalWorldState(TimeValue time, BOOL evalHidden = TRUE) = 0;
};

// The core interface's modifier operations.
class MAXSDK_API Interface7 {
public:
    virtual ~Interface7();
    virtual void AddModifier(INode& node, Modifier& modifier, int modStackIndex = 0) = 0;
};

MAXSDK_API Interface7* GetCOREInterface7();

// The handles of the nodes that an event concerns.
typedef uint64_t NodeKey;
typedef std::vector<NodeKey> NodeKeyTab;

// Receives node events; every event does nothing unless overridden.
class MAXSDK_API INodeEventCallback : public MaxHeapOperators {
public:
    virtual ~INodeEventCallback();
    virtual void Added(NodeKeyTab& nodes);
    virtual void Deleted(NodeKeyTab& nodes);
    virtual void ModelStructured(NodeKeyTab& nodes);
    virtual void GeometryChanged(NodeKeyTab& nodes);
    virtual void TopologyChanged(NodeKeyTab& nodes);
    virtual void SelectionChanged(NodeKeyTab& nodes);
    virtual void NameChanged(NodeKeyTab& nodes);
};

class MAXSDK_API ISceneEventManager {
public:
    typedef uint32_t CallbackKey;

    virtual ~ISceneEventManager();
    // Registers the callback and returns a key that is never 0.
    virtual CallbackKey RegisterCallback(INodeEventCallback* callback, BOOL polling = FALSE,
                                         DWORD delayMilliseconds = 0, BOOL allowDelay = FALSE) = 0;
    // FALSE for a key that is not registered.
    virtual BOOL UnRegisterCallback(CallbackKey key) = 0;
};

MAXSDK_API ISceneEventManager* GetISceneEventManager();

// Flag of RedrawViews: redraw everything.
constexpr DWORD REDRAW_NORMAL = 2;
