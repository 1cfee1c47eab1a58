// The renderer side of the core's commands. The host scene here holds geometry only, so the scene states, lights
// and camera track that the sends carry are made up by the core: one default scene state, one sun light and a
// two-frame track of a default camera.
#include "renderer_calls.h"

#include "host.h"
#include "scene.h"

namespace vxr_core {
namespace {

// The renderer's status when it is linked to a plug-in.
constexpr uint32_t kStatusLinked = 4;

bool rendererLinked() {
    return GetVexoRenderStatus(nullptr) == kStatusLinked;
}

// A session that only carries entities for one send, destroyed with this object.
class EntitySession {
public:
    explicit EntitySession(const std::u16string& modelPath) : handle_(CreateSession()) {
        SetModelFilePath(handle_, modelPath.c_str());
    }
    ~EntitySession() { DestroySession(handle_); }
    EntitySession(const EntitySession&) = delete;
    EntitySession& operator=(const EntitySession&) = delete;

    VexoHandle handle() const { return handle_; }

private:
    VexoHandle handle_;
};

constexpr uint32_t kLight = 1;
constexpr uint32_t kScene = 2;
constexpr int32_t kCameraAnimation = 4;

} // namespace

int32_t linkRenderer(const std::u16string& pluginFile) {
    return StartLinkVexoRender(pluginFile.c_str());
}

int32_t syncConnect(VexoHandle session) {
    return VexoRawSyncConnect(session);
}

bool sendModel(VexoHandle session) {
    VexoSendRaw(session);
    return true;
}

void disconnect(VexoHandle session) {
    DisConnect(session);
}

int sendScenes(const standin::Scene&, const std::u16string& modelPath) {
    if (!rendererLinked())
        return -1;
    EntitySession session(modelPath);
    VexoAddScene(session.handle(), u"Default");
    VexoSetEntityStringProperty(session.handle(), kScene, u"Default", u"name", u"Default");
    VexoSetEntityFloatProperty(session.handle(), kScene, u"Default", u"fov", 45.0f);
    VexoSendScenes(session.handle());
    return 1;
}

int sendLights(const standin::Scene&, const std::u16string& modelPath) {
    if (!rendererLinked())
        return -1;
    EntitySession session(modelPath);
    VexoAddLight(session.handle(), u"Sun");
    VexoSetEntityStringProperty(session.handle(), kLight, u"Sun", u"name", u"Sun");
    VexoSetEntityStringProperty(session.handle(), kLight, u"Sun", u"type", u"directional");
    VexoSetEntityFloatProperty(session.handle(), kLight, u"Sun", u"intensity", 1.0f);
    const float direction[3] = {-0.5f, -0.5f, -0.70710677f};
    VexoSetEntityFloatArrayProperty(session.handle(), kLight, u"Sun", u"direction", direction, 3);
    VexoSendLights(session.handle());
    return 1;
}

int sendCameraTrack(const standin::Scene&, const std::u16string& modelPath) {
    if (!rendererLinked())
        return -1;
    EntitySession session(modelPath);
    VexoAddCameraAnims(session.handle(), u"Camera001");
    for (const double time : {0.0, 1.0}) {
        const int32_t frame = VexoAddAnimEntityFrame(session.handle(), kCameraAnimation, u"Camera001", time);
        const VexoAnimProperty fov(time == 0.0 ? 45.0 : 60.0, -0.5, 0.0, 0.5, 0.0);
        VexoSetAnimProperty(session.handle(), kCameraAnimation, u"Camera001", u"fov", frame, &fov);
    }
    VexoSendCameraAnims(session.handle());
    return 1;
}

} // namespace vxr_core
