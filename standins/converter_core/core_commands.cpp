/*
 * Runs a pending command by its name: it builds the model and sends it to the renderer, saves a
 * VXP archive, sends scenes, lights or camera tracks, or logs a view switch. Progress and failures
 * go out through CoreState::emit, mostly under the key "status". Each command returns 1 on success
 * and 0 on failure, and a cancelled build returns 2. SceneSession ties a connector session to a
 * scope, so every return path destroys it.
 */
#include "core_commands.h"

#include "core_text.h"
#include "renderer_calls.h"
#include "scene_walker.h"
#include "vxr_core_switches.h"

#include "host.h"
#include "scene.h"
#include "vexo_plugin.h"

#include <string>

namespace vxr_core {
namespace {

// Key of the events whose value is a status word.
constexpr const char* kStatusKey = "status";

// The status word for a refused or failed sync connect.
const char* connectFailureWord(int32_t connectResult) {
    // Results 2, 4 and 6 have their own words; any other nonzero result becomes Connect_error (4
    // gives NOT_OPEN).
    switch (connectResult) {
    case 2:
        return "WAIT";
    case 4:
        return "NOT_OPEN";
    case 6:
        return "RENDERING";
    default:
        return "Connect_error";
    }
}

// A connector session that holds the host scene, destroyed with this object.
class SceneSession {
public:
    // The session is created before the null check, so a null scene still gets an empty session
    // that the destructor destroys.
    explicit SceneSession(const standin::Scene* scene) : handle_(CreateSession()) {
        if (!scene)
            return;
        // Materials are added before the scene is described.
        for (const auto& material : scene->materials)
            VexoAddMaterial(handle_, material.name.c_str());
        standin::describeScene(handle_, *scene);
    }
    ~SceneSession() { DestroySession(handle_); }
    // Copying is deleted so that the handle is destroyed exactly once.
    SceneSession(const SceneSession&) = delete;
    SceneSession& operator=(const SceneSession&) = delete;

    VexoHandle handle() const { return handle_; }

private:
    VexoHandle handle_;
};

int buildModel(const standin::Scene* scene, const std::u16string& modelPath) {
    CoreState& core = CoreState::instance();
    // SYNC_START goes out before the cancel check, so a cancelled build reports SYNC_START and
    // then USER_CANCEL.
    core.emit(kStatusKey, "SYNC_START");
    // The cancel check comes before the scene check, so a cancel returns 2 even with no scene.
    if (vxr_core_switches::TakeCancelNextBuild()) {
        core.emit(kStatusKey, "USER_CANCEL");
        return 2;
    }
    if (!scene) {
        core.emit(kStatusKey, "MODEL_INVALID");
        return 0;
    }
    SceneSession session(scene);
    SetModelFilePath(session.handle(), modelPath.c_str());
    const int32_t connected = syncConnect(session.handle());
    if (connected != 0) {
        core.emit(kStatusKey, connectFailureWord(connected));
        return 0;
    }
    const bool sent = sendModel(session.handle());
    // Disconnects whether or not the send succeeded.
    disconnect(session.handle());
    if (!sent) {
        core.emit(kStatusKey, "Connect_error");
        return 0;
    }
    // A successful build reports three words in this order.
    core.emit(kStatusKey, "VEXO_READY");
    core.emit(kStatusKey, "SYNC_END");
    core.emit(kStatusKey, "LIVE_ON");
    return 1;
}

int exportArchive(const PendingCommand& command, const standin::Scene* scene) {
    // An empty output path or a null scene returns 0 with no session and no log entry.
    if (command.outputPath.empty() || !scene)
        return 0;
    SceneSession session(scene);
    const bool saved = VexoSaveProcessedToVxp(session.handle(), utf16FromUtf8(command.outputPath).c_str());
    // The outcome is logged whether or not the save succeeded.
    maxhost::writeLog({{"event", "vxr_core.ExpVxp"}, {"path", command.outputPath}, {"saved", saved}});
    return saved ? 1 : 0;
}

// Runs one of the sends; `dataKey` names the event that reports the amount sent (none for lights).
int send(int (*step)(const standin::Scene&, const std::u16string&), const char* dataKey, const standin::Scene* scene,
         const std::u16string& modelPath) {
    CoreState& core = CoreState::instance();
    // A null scene counts as a failed step (-1). A step returning 3 for scenes emits ("SendScene",
    // "3") and returns 1.
    const int amount = scene ? step(*scene, modelPath) : -1;
    if (amount < 0) {
        core.emit(kStatusKey, "Connect_error");
        return 0;
    }
    // Lights pass no key, so only the status on failure and the return value report them.
    if (dataKey)
        core.emit(dataKey, std::to_string(amount));
    return 1;
}

} // namespace

int runCommand(const PendingCommand& command, const standin::Scene* scene, const std::u16string& modelPath) {
    const std::string& name = command.commandName;
    // Names are compared exactly, case included, and the first match decides.
    if (name == "VexoBuildModel")
        return buildModel(scene, modelPath);
    if (name == "ExpVxp")
        return exportArchive(command, scene);
    if (name == "ExpSkp") {
        // Writing SketchUp files is not part of this core.
        CoreState::instance().emit("ExpSkp", "NOT_SUPPORTED");
        return 0;
    }
    if (name == "VexoSendScenes")
        return send(sendScenes, "SendScene", scene, modelPath);
    if (name == "VexoSendLights")
        return send(sendLights, nullptr, scene, modelPath);
    if (name == "VexoSendCameraTracker")
        return send(sendCameraTrack, "CameraAnimations", scene, modelPath);
    // View commands are only logged and return 1; they do not use the scene, which may be null.
    if (name == "VexoViewOn" || name == "VexoViewOff") {
        maxhost::writeLog(
            {{"event", "vxr_core.view"}, {"on", name == "VexoViewOn"}, {"coordinateXY", command.request.coordinateXY}});
        return 1;
    }
    // An unknown name is logged and returns 0.
    maxhost::writeLog({{"event", "vxr_core.unknownCommand"}, {"command", name}});
    return 0;
}

} // namespace vxr_core
