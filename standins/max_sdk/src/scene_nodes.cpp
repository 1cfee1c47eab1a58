// The host's scene graph: nodes, mesh objects, derived objects with modifier stacks, the ProOptimizer modifier class,
// the selection, and the scene event manager whose node events arrive through the Qt event queue.
#include "host_scene.h"

#include "core_interface.h"
#include "host.h"
#include "scene.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace maxhost {
namespace {

// Reports triObjectClassID, so the inherited Object conversion accepts the triangle-object class
// and returns the object itself.
class HostMeshObject : public TriObject {
public:
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return triObjectClassID; }
};

// Refuses every conversion, so a node holding it never yields a mesh.
class HostShapeObject : public Object {
public:
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x1011, 0); }
    int CanConvertToType(Class_ID) override { return 0; }
    Object* ConvertToType(TimeValue, Class_ID) override { return nullptr; }
};

// A parameter block that records every value set on it.
class RecordingParamBlock : public IParamBlock2 {
public:
    ParamBlockDesc2* GetDesc() override { return &desc; }
    // Both overloads go through record; the last argument is ignored.
    BOOL SetValue(ParamID id, TimeValue t, int value, int) override { return record(id, t, false, value, 0.0f); }
    BOOL SetValue(ParamID id, TimeValue t, float value, int) override { return record(id, t, true, 0, value); }

    ParamBlockDesc2 desc;

private:
    BOOL record(ParamID id, TimeValue t, bool isFloat, int intValue, float floatValue);
};

// The ProOptimizer modifier: one parameter block whose id 0 belongs to a parameter that the plug-in does not set.
class ProOptimizerModifier : public Modifier {
public:
    // Ids 3 and 8 are never defined, and 9 only when hasLockMat is set, so setting one of them is
    // recorded but reported as unknown.
    explicit ProOptimizerModifier(bool hasLockMat) {
        block_.desc.paramdefs = {
            {0, L"OptimizationMode"}, {1, L"VertexPercent"}, {2, L"VertexCount"}, {4, L"Calculate"},
            {5, L"KeepNormals"},      {6, L"KeepUV"},        {7, L"LockUV"}};
        if (hasLockMat)
            block_.desc.paramdefs.push_back({9, L"LockMat"});
        block_.desc.paramdefs.push_back({10, L"Symmetry"});
    }
    SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
    Class_ID ClassID() override { return PRO_OPTIMIZER_CLASS_ID; }
    // Only index 0 has a block.
    IParamBlock2* GetParamBlock(int index) override { return index == 0 ? &block_ : nullptr; }

private:
    RecordingParamBlock block_;
};

// Does not own its base or its modifiers. Conversion goes to the base, so a mesh under a modifier
// stack still converts as a mesh.
class HostDerivedObject : public IDerivedObject {
public:
    explicit HostDerivedObject(Object* base) : base_(base) {}
    SClass_ID SuperClassID() override { return GEN_DERIVOB_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x0FE0, 0); }
    int CanConvertToType(Class_ID type) override { return base_->CanConvertToType(type); }
    Object* ConvertToType(TimeValue t, Class_ID type) override { return base_->ConvertToType(t, type); }
    int NumModifiers() override { return static_cast<int>(modifiers_.size()); }
    Modifier* GetModifier(int index) override {
        return index >= 0 && index < NumModifiers() ? modifiers_[static_cast<size_t>(index)] : nullptr;
    }
    void DeleteModifier(int index) override;

    // The index is clamped, so with 2 modifiers both -3 and 5 are accepted: -3 becomes 0 and
    // inserts at the front, 5 becomes 2 and appends.
    void insert(Modifier* modifier, int index) {
        index = std::clamp(index, 0, NumModifiers());
        modifiers_.insert(modifiers_.begin() + index, modifier);
    }
    Object* base() const { return base_; }
    const std::vector<Modifier*>& modifiers() const { return modifiers_; }

private:
    Object* base_;
    std::vector<Modifier*> modifiers_;
};

// A node; its pipeline yields the base object, so instances evaluate to one object.
class HostNode : public INode {
public:
    HostNode(std::wstring name, Object* object) : name_(std::move(name)), object_(object) {}
    const MCHAR* GetName() override { return name_.c_str(); }
    Object* GetObjectRef() override { return object_; }
    // Modifiers are not applied: a derived object yields its base. state_ belongs to the node, so
    // the returned reference is overwritten by the node's next call.
    const ObjectState& EvalWorldState(TimeValue, BOOL) override {
        auto* derived = object_ && object_->SuperClassID() == GEN_DERIVOB_CLASS_ID
                            ? static_cast<HostDerivedObject*>(object_)
                            : nullptr;
        state_.obj = derived ? derived->base() : object_;
        return state_;
    }
    void setObjectRef(Object* object) { object_ = object; }

private:
    std::wstring name_;
    Object* object_;
    ObjectState state_;
};

struct AnimatableDeleter {
    void operator()(Animatable* object) const { delete object; }
};
struct NodeDeleter {
    void operator()(HostNode* node) const { delete node; }
};

// Everything of the scene graph; never destroyed, as plug-ins may hold its pointers until the process ends.
struct SceneGraph {
    std::vector<std::unique_ptr<HostNode, NodeDeleter>> nodes;
    std::vector<std::unique_ptr<Animatable, AnimatableDeleter>> objects;
    std::vector<INode*> selection;
    // Every SetValue in call order, cleared by clearSceneNodes.
    std::vector<ParamSet> paramSets;
    TimeValue time = 0;
    ProOptimizerOptions proOptimizer;
    std::function<void(const std::string&)> changeHook;
    // Keyed by RegisterCallback's key; the map is not locked, so it is touched from the thread
    // running the event queue.
    std::map<ISceneEventManager::CallbackKey, INodeEventCallback*> callbacks;
    // Only incremented, so keys are never reused and the first one is 1.
    ISceneEventManager::CallbackKey lastKey = 0;
};

SceneGraph& graph() {
    static SceneGraph* instance = new SceneGraph;
    return *instance;
}

// The graph owns the object from here on, until clearSceneNodes frees it.
template <typename T> T* own(T* object) {
    graph().objects.emplace_back(object);
    return object;
}

void changed(const std::string& event) {
    // Copied: the hook may replace itself.
    const auto hook = graph().changeHook;
    if (hook)
        hook(event);
}

// Delivers the event to the callbacks registered when it is handled, from the application's event queue.
void postNodeEvent(void (INodeEventCallback::*event)(NodeKeyTab&), const char* name) {
    // With no application object the event is dropped.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    const std::string eventName = name;
    QMetaObject::invokeMethod(
        application,
        [event, eventName] {
            // A snapshot, so callbacks may register or unregister while delivery runs.
            std::vector<INodeEventCallback*> receivers;
            for (const auto& entry : graph().callbacks)
                receivers.push_back(entry.second);
            writeLog({{"event", "NodeEvent"}, {"name", eventName}, {"receivers", receivers.size()}});
            for (INodeEventCallback* receiver : receivers) {
                // Each receiver gets an empty NodeKeyTab; the node keys are not filled in.
                NodeKeyTab nodes;
                (receiver->*event)(nodes);
            }
        },
        Qt::QueuedConnection);
}

// Unknown ids are still stored, logged and announced; only the return value tells them apart.
BOOL RecordingParamBlock::record(ParamID id, TimeValue t, bool isFloat, int intValue, float floatValue) {
    const bool known = std::any_of(desc.paramdefs.begin(), desc.paramdefs.end(),
                                   [id](const ParamDef& definition) { return definition.ID == id; });
    // The block's own address is kept, so each ParamSet shows which modifier was set.
    graph().paramSets.push_back({this, id, isFloat, intValue, floatValue, t});
    nlohmann::json record = {{"event", "SetValue"}, {"id", id}, {"time", t}, {"known", known}};
    if (isFloat) {
        record["type"] = "float";
        record["value"] = floatValue;
    } else {
        record["type"] = "int";
        record["value"] = intValue;
    }
    writeLog(record);
    changed("SetValue");
    return known ? TRUE : FALSE;
}

// An out-of-range index is logged with deleted false, and no event is posted. A removed modifier
// stays owned by the graph, and the derived object stays in place even with no modifiers left.
void HostDerivedObject::DeleteModifier(int index) {
    const bool exists = index >= 0 && index < NumModifiers();
    writeLog({{"event", "DeleteModifier"}, {"index", index}, {"deleted", exists}});
    if (!exists)
        return;
    modifiers_.erase(modifiers_.begin() + index);
    postNodeEvent(&INodeEventCallback::ModelStructured, "ModelStructured");
    changed("DeleteModifier");
}

class HostInterface7 : public Interface7 {
public:
    // The first modifier of an object puts a derived object between it and every node that references it.
    void AddModifier(INode& node, Modifier& modifier, int modStackIndex) override {
        // Assumes every INode passed in is a HostNode.
        auto& target = static_cast<HostNode&>(node);
        writeLog({{"event", "AddModifier"}, {"node", toUtf8(target.GetName())}, {"index", modStackIndex}});
        Object* object = target.GetObjectRef();
        HostDerivedObject* derived = nullptr;
        // A node that already has a derived object gets the modifier inserted into its existing
        // stack.
        if (object && object->SuperClassID() == GEN_DERIVOB_CLASS_ID) {
            derived = static_cast<HostDerivedObject*>(object);
        } else {
            // The new derived object wraps the node's current object, and every node sharing that
            // object is moved onto it, so instances share one stack.
            derived = own(new HostDerivedObject(object));
            for (const auto& other : graph().nodes)
                if (other->GetObjectRef() == object)
                    other->setObjectRef(derived);
            // Also covers a target that is not in graph().nodes.
            target.setObjectRef(derived);
        }
        derived->insert(&modifier, modStackIndex);
        postNodeEvent(&INodeEventCallback::ModelStructured, "ModelStructured");
        changed("AddModifier");
    }
};

class HostSceneEventManager : public ISceneEventManager {
public:
    // polling, delay and allowDelay are only logged; delivery always goes through the Qt event
    // queue.
    CallbackKey RegisterCallback(INodeEventCallback* callback, BOOL polling, DWORD delayMilliseconds,
                                 BOOL allowDelay) override {
        SceneGraph& g = graph();
        const CallbackKey key = ++g.lastKey;
        g.callbacks[key] = callback;
        writeLog({{"event", "RegisterCallback"},
                  {"key", key},
                  {"polling", polling != 0},
                  {"delay", delayMilliseconds},
                  {"allowDelay", allowDelay != 0}});
        return key;
    }

    BOOL UnRegisterCallback(CallbackKey key) override {
        // erase returns the count removed, so an unknown or repeated key gives FALSE.
        const bool known = graph().callbacks.erase(key) != 0;
        nlohmann::json record = {{"event", "UnRegisterCallback"}, {"key", key}};
        if (!known)
            record["error"] = "unknown key";
        writeLog(record);
        return known ? TRUE : FALSE;
    }
};

// Reads flat x,y,z triples in every group and ignores a trailing partial triple. Points are
// compared exactly, so 36 corner triples over 8 distinct points count 8. Points shared between
// groups count once.
int distinctPositions(const standin::SceneMesh& mesh) {
    std::set<std::array<float, 3>> positions;
    for (const standin::TriangleGroup& group : mesh.groups)
        for (size_t i = 0; i + 2 < group.positions.size(); i += 3)
            positions.insert({group.positions[i], group.positions[i + 1], group.positions[i + 2]});
    return static_cast<int>(positions.size());
}

} // namespace

ProOptimizerOptions& proOptimizerOptions() {
    return graph().proOptimizer;
}

Object* createMeshObject(int faces, int vertices) {
    auto* object = own(new HostMeshObject);
    object->mesh.numFaces = faces;
    object->mesh.numVerts = vertices;
    return object;
}

// The face count adds every group's triangles, and the vertex count is the number of distinct
// positions.
Object* createMeshObject(const standin::SceneMesh& mesh) {
    size_t faces = 0;
    for (const standin::TriangleGroup& group : mesh.groups)
        faces += group.triangleCount();
    return createMeshObject(static_cast<int>(faces), distinctPositions(mesh));
}

Object* createShapeObject() {
    return own(new HostShapeObject);
}

INode* createNode(const std::wstring& name, Object* object) {
    graph().nodes.emplace_back(new HostNode(name, object));
    return graph().nodes.back().get();
}

// Nodes with the same SceneMesh pointer share one object, so they act as instances; all nodes with
// no mesh share one empty mesh, keyed by nullptr.
std::vector<INode*> createNodes(const standin::Scene& scene) {
    std::map<const standin::SceneMesh*, Object*> objects;
    std::vector<INode*> nodes;
    for (const standin::SceneNode& node : scene.nodes) {
        Object*& object = objects[node.mesh.get()];
        if (!object)
            object = node.mesh ? createMeshObject(*node.mesh) : createMeshObject(0, 0);
        std::wstring name;
        // Each UTF-16 unit is widened to a wchar_t on its own.
        for (char16_t c : node.name)
            name.push_back(static_cast<wchar_t>(c));
        nodes.push_back(createNode(name, object));
    }
    return nodes;
}

// The selection is cleared before the nodes it points to are freed. Callbacks, time, ProOptimizer
// options and the change hook are kept. Objects from createMeshObject and CreateInstance are freed
// as well.
void clearSceneNodes() {
    SceneGraph& g = graph();
    g.selection.clear();
    g.nodes.clear();
    g.objects.clear();
    g.paramSets.clear();
}

void setSelection(const std::vector<INode*>& nodes) {
    graph().selection = nodes;
    // The event is queued, so receivers run later, from the event loop.
    postNodeEvent(&INodeEventCallback::SelectionChanged, "SelectionChanged");
}

void setTime(TimeValue t) {
    graph().time = t;
}

const std::vector<ParamSet>& paramSets() {
    return graph().paramSets;
}

// Returns a copy; a null node or one without a derived object gives an empty list.
std::vector<Modifier*> modifiersOf(INode* node) {
    Object* object = node ? node->GetObjectRef() : nullptr;
    if (!object || object->SuperClassID() != GEN_DERIVOB_CLASS_ID)
        return {};
    return static_cast<HostDerivedObject*>(object)->modifiers();
}

void setChangeHook(std::function<void(const std::string&)> hook) {
    graph().changeHook = std::move(hook);
}

int registeredNodeEventCallbacks() {
    return static_cast<int>(graph().callbacks.size());
}

} // namespace maxhost

Animatable::~Animatable() = default;

// An object converts only to its own class id, by default.
int Object::CanConvertToType(Class_ID type) {
    return ClassID() == type ? 1 : 0;
}

Object* Object::ConvertToType(TimeValue, Class_ID type) {
    return ClassID() == type ? this : nullptr;
}

IParamBlock2::~IParamBlock2() = default;
INode::~INode() = default;
Interface7::~Interface7() = default;
ISceneEventManager::~ISceneEventManager() = default;

INodeEventCallback::~INodeEventCallback() = default;
void INodeEventCallback::Added(NodeKeyTab&) {}
void INodeEventCallback::Deleted(NodeKeyTab&) {}
void INodeEventCallback::ModelStructured(NodeKeyTab&) {}
void INodeEventCallback::GeometryChanged(NodeKeyTab&) {}
void INodeEventCallback::TopologyChanged(NodeKeyTab&) {}
void INodeEventCallback::SelectionChanged(NodeKeyTab&) {}
void INodeEventCallback::NameChanged(NodeKeyTab&) {}

// Created once and never deleted, as the other singletons here are.
Interface7* GetCOREInterface7() {
    static maxhost::HostInterface7* instance = new maxhost::HostInterface7;
    return instance;
}

ISceneEventManager* GetISceneEventManager() {
    static maxhost::HostSceneEventManager* instance = new maxhost::HostSceneEventManager;
    return instance;
}

TimeValue Interface::GetTime() {
    return maxhost::graph().time;
}

int Interface::GetSelNodeCount() {
    return static_cast<int>(maxhost::graph().selection.size());
}

INode* Interface::GetSelNode(int index) {
    const auto& selection = maxhost::graph().selection;
    return index >= 0 && index < static_cast<int>(selection.size()) ? selection[static_cast<size_t>(index)] : nullptr;
}

// Only the ProOptimizer modifier class is built, and createFails forces nullptr; every request is
// logged, whether it succeeds or not.
void* Interface::CreateInstance(SClass_ID superID, Class_ID classID) {
    const maxhost::ProOptimizerOptions& options = maxhost::graph().proOptimizer;
    Animatable* created = nullptr;
    if (superID == OSM_CLASS_ID && classID == maxhost::PRO_OPTIMIZER_CLASS_ID && !options.createFails)
        created = maxhost::own(new maxhost::ProOptimizerModifier(options.hasLockMat));
    maxhost::writeLog({{"event", "CreateInstance"},
                       {"superClass", superID},
                       {"classA", classID.PartA()},
                       {"classB", classID.PartB()},
                       {"created", created != nullptr}});
    return created;
}

// Only logs the request; nothing is drawn.
void Interface::RedrawViews(TimeValue t, DWORD vpFlags, void*) {
    maxhost::writeLog({{"event", "RedrawViews"}, {"time", t}, {"flags", vpFlags}});
}
