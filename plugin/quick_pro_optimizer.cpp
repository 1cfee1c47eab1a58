/*
 * Runs the Quick ProOptimizer panel. It counts the selected meshes, adds the host's ProOptimizer
 * modifier to them or removes it, and sets the modifier's parameters so that it calculates.
 * QuickOptController owns the panel and the progress window. Show builds the panel and registers
 * NodeEventCallback, whose scene events call UpdateStatistics and UpdatePanel, and closing the
 * panel unregisters it. Each button runs one operation through visitSelection, which steps the
 * progress bar once per selected node, stops on Cancel and always ends by clearing the processed
 * list and deleting the progress window. Parameter ids are looked up by name once per process from
 * a scratch modifier and kept in PluginState.
 */
#include "quick_pro_optimizer.h"

#include "host_support.h"
#include "max_linker.h"
#include "plugin_state.h"
#include "string_table.h"

#include "progress_bar.h"
#include "quick_opt.h"
#include "ui_progress_bar.h"
#include "ui_quick_opt.h"

#include <QCoreApplication>
#include <QMainWindow>

namespace maxlinker {

namespace {

// Dialog, title, customised frame with a close button; not on top.
constexpr Qt::WindowFlags kPanelFlags = Qt::WindowFlags(0x0A001003);

std::map<std::wstring, ParamID>& paramIds() {
    return PluginState::Get().proOptimizerIds;
}

// Enters the ids of the parameters the controller sets, read from a fresh ProOptimizer's block 0. A modifier that
// could not be created leaves the map empty.
void fillParamIds(Interface* ip) {
    // The map can hold at most these five names, which is why the scan below stops at five
    // entries.
    static const wchar_t* const kNames[] = {L"Calculate", L"VertexPercent", L"KeepUV", L"LockUV", L"LockMat"};
    // A scratch instance, used only to read its parameter descriptor.
    auto* modifier = static_cast<Modifier*>(ip->CreateInstance(kProOptimizerSuperClassId, kProOptimizerClassId));
    IParamBlock2* block = modifier ? modifier->GetParamBlock(0) : nullptr;
    ParamBlockDesc2* desc = block ? block->GetDesc() : nullptr;
    if (!desc)
        return;
    std::map<std::wstring, ParamID>& ids = paramIds();
    // The scan ends early once all five names have ids. A name defined twice before that keeps the
    // id of its last definition.
    for (int i = 0; i < desc->Count() && ids.size() < 5; ++i) {
        const ParamDef& definition = desc->paramdefs[static_cast<size_t>(i)];
        // Definitions without an internal name cannot match and are skipped.
        if (!definition.int_name)
            continue;
        for (const wchar_t* name : kNames)
            if (std::wstring(definition.int_name) == name)
                ids[name] = desc->IndextoID(i);
    }
}

// Sets a parameter by internal name; a name the modifier lacks sets nothing.
template <typename T> void setParam(IParamBlock2* block, const wchar_t* name, T value, TimeValue t) {
    const auto& ids = paramIds();
    const auto found = ids.find(name);
    // The value is written at time t into table index 0.
    if (found != ids.end())
        block->SetValue(found->second, t, value, 0);
}

} // namespace

const std::map<std::wstring, ParamID>& ProOptimizerParamIds() {
    return paramIds();
}

int FindProOptimizerIndex(INode* node) {
    Object* object = node ? node->GetObjectRef() : nullptr;
    // Only a derived object at the top of the node's reference holds modifiers here. A null node,
    // or a plain base object, gives -1.
    if (!object || object->SuperClassID() != GEN_DERIVOB_CLASS_ID)
        return -1;
    auto* derived = static_cast<IDerivedObject*>(object);
    // Returns the first matching index in the derived object's own order.
    for (int i = 0; i < derived->NumModifiers(); ++i) {
        Modifier* modifier = derived->GetModifier(i);
        if (modifier && modifier->ClassID() == kProOptimizerClassId)
            return i;
    }
    return -1;
}

void NodeEventCallback::Refresh() {
    // GetQuickOptController creates the controller if none exists yet.
    QuickOptController* controller = GetQuickOptController(GetCOREInterface());
    controller->UpdateStatistics();
    controller->UpdatePanel();
}

NodeEventCallback* EnsureNodeEventCallback() {
    std::unique_ptr<NodeEventCallback>& callback = PluginState::Get().nodeEventCallback;
    // The object is made once and reused across panels, so key and registered carry over from one
    // panel to the next.
    if (!callback)
        callback = std::make_unique<NodeEventCallback>();
    return callback.get();
}

QuickOptController* GetQuickOptController(Interface* ip) {
    std::unique_ptr<QuickOptController>& controller = PluginState::Get().quickOptController;
    if (!controller)
        controller = std::make_unique<QuickOptController>(ip);
    return controller.get();
}

QuickOptController* ExistingQuickOptController() {
    PluginState* state = PluginState::Existing();
    return state ? state->quickOptController.get() : nullptr;
}

QuickOptController::QuickOptController(Interface* ip) : ip_(ip) {
    // The flag is set before filling. A modifier that cannot be created therefore leaves the map
    // empty for the rest of the process rather than being retried.
    bool& filled = PluginState::Get().proOptimizerIdsFilled;
    if (!filled) {
        filled = true;
        fillParamIds(ip_);
    }
}

QuickOptController::~QuickOptController() {
    // The progress window is a child of the panel.
    delete progress_.data();
    delete panel_.data();
}

void QuickOptController::Show() {
    // The translation file is loaded only for a Chinese host. Otherwise an unloaded translator is
    // installed, and it translates nothing.
    if (HostIsChinese())
        translator_.load(QString::fromStdString(NativeTranslationPath()));
    QCoreApplication::installTranslator(&translator_);

    // The running operation's progress window is a child of the panel and is polled after every step: the panel
    // stays until the operation ends, and showing it again only brings it up to date.
    if (progress_) {
        UpdateStatistics();
        UpdatePanel();
        panel_->show();
        return;
    }

    // Deleting through a null QPointer does nothing, so the first Show needs no check.
    delete panel_.data();
    panel_ = new QuickOpt(nullptr);
    panel_->setWindowFlags(kPanelFlags);
    // The host's main window owns the panel: it stays a window of its own above the host.
    panel_->setParent(ip_->GetQmaxMainWindow(), kPanelFlags);
    const QString version = QString::fromLatin1(kPluginVersion);
    panel_->setWindowTitle(QtText(TextId::QuickProOptimizerTitle) + version);

    // A registration still held belongs to a panel that was replaced without being closed.
    NodeEventCallback* callback = EnsureNodeEventCallback();
    if (callback->registered)
        GetISceneEventManager()->UnRegisterCallback(callback->key);
    // The key is kept so that OnQuickOptClosed, or the next Show, can unregister exactly this
    // registration.
    callback->key = GetISceneEventManager()->RegisterCallback(callback, FALSE, 0, TRUE);
    callback->registered = true;

    // finished is emitted when the panel closes, not when Show deletes it.
    QObject::connect(panel_, &QDialog::finished, panel_, [this](int) { OnQuickOptClosed(); });
    QObject::connect(panel_->ui->btn_add, &QPushButton::pressed, panel_->ui->btn_add,
                     [this] { OnQuickOptAddDelete(); });
    QObject::connect(panel_->ui->btn_apply, &QPushButton::pressed, panel_->ui->btn_apply,
                     [this] { OnQuickOptApply(); });

    UpdateStatistics();
    UpdatePanel();
    panel_->show();
}

QuickOpt* QuickOptController::panel() const {
    return panel_.data();
}

ProgressBar* QuickOptController::progressWindow() const {
    return progress_.data();
}

void QuickOptController::UpdatePanel() {
    if (panel_)
        panel_->updateUI(withModifier_, candidates_, faceTotal_, vertexTotal_);
}

TriObject* QuickOptController::countedMesh(INode* node, TimeValue t) {
    // Nodes are evaluated at the host's current time. An object that cannot become a triangle
    // mesh, or a mesh with no faces, is not counted.
    Object* object = node->EvalWorldState(t).obj;
    if (!object || !object->CanConvertToType(triObjectClassID))
        return nullptr;
    auto* mesh = static_cast<TriObject*>(object->ConvertToType(t, triObjectClassID));
    if (!mesh || mesh->GetMesh().getNumFaces() == 0)
        return nullptr;
    return mesh;
}

void QuickOptController::UpdateStatistics() {
    // The counters are reset so that repeated calls recount rather than accumulate.
    withModifier_ = 0;
    candidates_ = 0;
    faceTotal_ = 0;
    vertexTotal_ = 0;
    const TimeValue t = ip_->GetTime();
    const int count = ip_->GetSelNodeCount();
    for (int i = 0; i < count; ++i) {
        INode* node = ip_->GetSelNode(i);
        if (!node)
            continue;
        TriObject* mesh = countedMesh(node, t);
        if (!mesh)
            continue;
        ++candidates_;
        // For example, three counted nodes of which one carries a ProOptimizer give candidates 3
        // and withModifier 1.
        if (FindProOptimizerIndex(node) != -1)
            ++withModifier_;
        // The totals cover counted nodes only and are summed as unsigned 32-bit values.
        faceTotal_ += static_cast<uint32_t>(mesh->GetMesh().getNumFaces());
        vertexTotal_ += static_cast<uint32_t>(mesh->GetMesh().getNumVerts());
    }
}

bool QuickOptController::MarkProcessed(INode* node) {
    // Identity is the evaluated object's pointer, searched linearly, so nodes that evaluate to the
    // same object are handled once per operation.
    Object* object = node->EvalWorldState(ip_->GetTime()).obj;
    for (Object* processed : processed_)
        if (processed == object)
            return true;
    processed_.push_back(object);
    return false;
}

void QuickOptController::openProgressWindow() {
    // The window is a modal child of the panel, so the panel's buttons are blocked while it
    // exists.
    progress_ = new ProgressBar(panel_);
    progress_->ui->progressBar->setValue(0);
    progress_->setModal(true);
    progress_->setWindowFlags(kPanelFlags);
    progress_->setWindowTitle(QtText(TextId::QuickProOptimizerProgressTitle));
    progress_->show();
}

bool QuickOptController::step(int i, int n) {
    if (progress_->cancelled)
        return false;
    // The bar shows i/n before node i is visited. With n = 4 it reads 0, 25, 50 and 75, and it
    // never reaches 100 before the window is deleted.
    progress_->ui->progressBar->setValue(static_cast<int>(static_cast<double>(i) / n * 100));
    // Pending Qt events, including a Cancel press, are handled here between nodes.
    QCoreApplication::processEvents();
    return true;
}

void QuickOptController::endOperation() {
    processed_.clear();
    delete progress_.data();
}

bool QuickOptController::visitSelection(const std::function<void(INode*, TimeValue)>& visit) {
    try {
        const TimeValue t = ip_->GetTime();
        const int count = ip_->GetSelNodeCount();
        bool completed = true;
        for (int i = 0; i < count; ++i) {
            // Cancel is checked before each node, so a cancel stops before node i and leaves the
            // earlier nodes changed.
            if (!step(i, count)) {
                completed = false;
                break;
            }
            INode* node = ip_->GetSelNode(i);
            // A node without a counted mesh still uses one progress step but is not visited.
            if (node && countedMesh(node, t))
                visit(node, t);
        }
        // The refresh and the end of the operation also run after a cancel.
        UpdateStatistics();
        UpdatePanel();
        ip_->RedrawViews(ip_->GetTime(), REDRAW_NORMAL);
        endOperation();
        return completed;
    } catch (...) {
        // A failed operation still ends: no progress window is left to keep the panel's buttons locked.
        endOperation();
        // The exception goes on to the GuardHostBoundary of the slot that started the operation.
        throw;
    }
}

bool QuickOptController::ToggleModifiers() {
    UpdateStatistics();
    UpdatePanel();
    // The mode is fixed for the run; node events during it only change the counters.
    const bool deleteMode = withModifier_ != 0;
    openProgressWindow();
    return visitSelection([this, deleteMode](INode* node, TimeValue) {
        const int index = FindProOptimizerIndex(node);
        if (deleteMode) {
            if (index != -1)
                static_cast<IDerivedObject*>(node->GetObjectRef())->DeleteModifier(index);
        } else if (index == -1 && !MarkProcessed(node)) {
            // A modifier is added only to a node that lacks one and whose evaluated object has not
            // been seen in this run. It goes in at index 0.
            auto* modifier =
                static_cast<Modifier*>(ip_->CreateInstance(kProOptimizerSuperClassId, kProOptimizerClassId));
            if (modifier)
                GetCOREInterface7()->AddModifier(*node, *modifier, 0);
        }
    });
}

bool QuickOptController::Calculate() {
    UpdateStatistics();
    UpdatePanel();
    openProgressWindow();
    // Without a panel, the run uses 100 percent with boundaries kept.
    const int percent = panel_ ? panel_->ui->slider->value() : 100;
    const bool keepBoundaries = panel_ ? panel_->ui->checkBox->isChecked() : true;
    return visitSelection([this, percent, keepBoundaries](INode* node, TimeValue t) {
        const int index = FindProOptimizerIndex(node);
        // Nodes without a modifier, or whose object was already handled in this run, are skipped.
        if (index == -1 || MarkProcessed(node))
            return;
        Modifier* modifier = static_cast<IDerivedObject*>(node->GetObjectRef())->GetModifier(index);
        IParamBlock2* block = modifier ? modifier->GetParamBlock(0) : nullptr;
        if (!block)
            return;
        // Writing 0 before 1 makes the Calculate value change on every run, even when it was
        // already 1.
        setParam(block, L"Calculate", 0, t);
        setParam(block, L"Calculate", 1, t);
        // The slider's percentage becomes a fraction: 40 gives 0.4f.
        setParam(block, L"VertexPercent", static_cast<float>(percent) / 100.0f, t);
        setParam(block, L"KeepUV", 1, t);
        // The checkbox drives only LockUV; KeepUV and LockMat are always set to 1.
        setParam(block, L"LockUV", keepBoundaries ? 1 : 0, t);
        setParam(block, L"LockMat", 1, t);
    });
}

void QuickOptController::OnQuickOptAddDelete() {
    // A failure in an operation is reported in an error box rather than reaching Qt.
    GuardHostBoundary(L"OnQuickOptAddDelete", FailureReport::Box, [this] { ToggleModifiers(); });
}

void QuickOptController::OnQuickOptApply() {
    GuardHostBoundary(L"OnQuickOptApply", FailureReport::Box, [this] { Calculate(); });
}

void QuickOptController::OnQuickOptClosed() {
    GuardHostBoundary(L"OnQuickOptClosed", FailureReport::Box, [] {
        NodeEventCallback* callback = EnsureNodeEventCallback();
        // Returning early when nothing is registered makes a repeated close harmless.
        if (!callback->registered)
            return;
        GetISceneEventManager()->UnRegisterCallback(callback->key);
        callback->registered = false;
    });
}

} // namespace maxlinker
