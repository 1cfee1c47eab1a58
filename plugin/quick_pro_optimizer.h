// Quick ProOptimizer: drives the host's ProOptimizer modifier on the selected meshes from the QuickOpt panel.
#pragma once

#include "core_interface.h"
#include "scene_nodes.h"

#include <QPointer>
#include <QTranslator>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class ProgressBar;
class QuickOpt;

namespace maxlinker {

// The ProOptimizer modifier's class.
constexpr SClass_ID kProOptimizerSuperClassId = OSM_CLASS_ID;
constexpr Class_ID kProOptimizerClassId(0x3EF24FE4, 0x5932330A);

// The parameter ids of the ProOptimizer block by internal name, filled by the first controller. A name the
// modifier lacks has no entry.
const std::map<std::wstring, ParamID>& ProOptimizerParamIds();

// Index of the first ProOptimizer modifier on the node's derived object, or -1.
int FindProOptimizerIndex(INode* node);

// Keeps the panel current while it is open: the structure, geometry, topology and selection events refresh it.
class NodeEventCallback : public INodeEventCallback {
public:
    void ModelStructured(NodeKeyTab&) override { Refresh(); }
    void GeometryChanged(NodeKeyTab&) override { Refresh(); }
    void TopologyChanged(NodeKeyTab&) override { Refresh(); }
    void SelectionChanged(NodeKeyTab&) override { Refresh(); }

    void Refresh();

    ISceneEventManager::CallbackKey key = 0; // of the latest registration
    bool registered = false;                 // whether that registration is still held
};

// The one callback object, created on first use and kept with the plug-in's state.
NodeEventCallback* EnsureNodeEventCallback();

// The panel, its counters and the two operations over the selection. One per process, kept with the plug-in's
// state; its destruction deletes its windows.
class QuickOptController {
public:
    explicit QuickOptController(Interface* ip);
    ~QuickOptController();
    QuickOptController(const QuickOptController&) = delete;
    QuickOptController& operator=(const QuickOptController&) = delete;

    // Builds a new panel (replacing the previous one), registers the node events and shows the counts.
    void Show();
    void UpdateStatistics();
    // Adds a ProOptimizer to every counted node when none carries one, else deletes the ones there are. False when
    // cancelled.
    bool ToggleModifiers();
    // Sets the modifiers' vertex percentage and options and makes them calculate. False when cancelled.
    bool Calculate();
    // True when the node's evaluated object was handled already in this operation; otherwise notes it.
    bool MarkProcessed(INode* node);

    // The panel's slots; an exception ends in the error box.
    void OnQuickOptAddDelete();
    void OnQuickOptApply();
    void OnQuickOptClosed();

    QuickOpt* panel() const;
    ProgressBar* progressWindow() const;
    int withModifier() const { return withModifier_; }
    int candidates() const { return candidates_; }
    uint32_t faceTotal() const { return faceTotal_; }
    uint32_t vertexTotal() const { return vertexTotal_; }

    // Shows the counters on the panel, when there is one.
    void UpdatePanel();

private:
    void openProgressWindow();
    // Whether to go on with step i of n: false once Cancel was pressed; otherwise advances the bar and lets the
    // host process its events.
    bool step(int i, int n);
    // Runs `visit` on every counted node of the selection, one progress step each, until Cancel; then refreshes
    // the counters, the panel and the views and ends the operation. False when cancelled.
    bool visitSelection(const std::function<void(INode*, TimeValue)>& visit);
    // Empties the processed-object list and deletes the progress window.
    void endOperation();
    // The node's converted triangle mesh when the node is a counted object, else null.
    TriObject* countedMesh(INode* node, TimeValue t);

    Interface* ip_;
    QPointer<QuickOpt> panel_;
    QPointer<ProgressBar> progress_;
    QTranslator translator_;
    std::vector<Object*> processed_;
    int withModifier_ = 0;
    int candidates_ = 0;
    uint32_t faceTotal_ = 0;
    uint32_t vertexTotal_ = 0;
};

// The one controller, created with the core interface on first use; null before that.
QuickOptController* GetQuickOptController(Interface* ip);
QuickOptController* ExistingQuickOptController();

} // namespace maxlinker
