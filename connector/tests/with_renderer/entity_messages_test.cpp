// The entity and camera animation messages against the stand-in renderer: what it receives, and the gate that
// holds them back.
#include "renderer_fixture.h"

#include "export_guard.h"
#include "session.h"
#include "vexo_plugin.h"

namespace vexo::testing {
namespace {

constexpr int32_t kAnimation = 4;

class EntityMessagesTest : public RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        h = CreateSession();
    }
    void TearDown() override {
        DisConnect(h);
        DestroySession(h);
        RendererFixture::TearDown();
    }
    void startAndFind(const std::vector<std::string>& scenario = {}) {
        startRenderer(scenario);
        ASSERT_TRUE(readPortMemory());
    }
    void addAnimation() {
        VexoAddCameraAnims(h, u"cam");
        VexoAddAnimEntityFrame(h, kAnimation, u"cam", 0);
        const VexoAnimProperty p(1, 0, 1, 2, 1);
        VexoSetAnimProperty(h, kAnimation, u"cam", u"p", 0, &p);
    }
    // The renderer handles one connection at a time, so a message that was sent is in its log once a later
    // message's line is.
    std::vector<std::string> receivedBefore(const std::string& prefix) {
        const size_t before = logged("metadata ").size();
        VexoSendMetaData(h);
        EXPECT_TRUE(eventually([&] { return logged("metadata ").size() > before; }));
        return logged(prefix);
    }
    SceneContext& context() { return *sessionOf(h)->context; }
    VexoHandle h = nullptr;
};

TEST_F(EntityMessagesTest, EachMessageArrivesWithItsText) {
    startAndFind();
    SetModelFilePath(h, u"C:\\m.max");
    VexoSetEntityFloatProperty(h, 0, u"", u"Fov", 45.0f);
    VexoAddScene(h, u"s");
    VexoSetEntityStringProperty(h, 2, u"s", u"Name", u"day");
    VexoAddLight(h, u"l");
    VexoSetEntityIntProperty(h, 1, u"l", u"t", 1);
    VexoSetPathElementName(h, u"g", u"n");
    VexoSetEntityIntProperty(h, 3, u"", u"version", 2);
    addAnimation();

    VexoSendCamera(h);
    VexoSendScenes(h);
    VexoSendLights(h);
    VexoSendCameraAnims(h);
    VexoSendMetaData(h);
    ASSERT_TRUE(waitForLog("metadata"));
    EXPECT_EQ(logged("camera "), std::vector<std::string>{R"(camera {"Fov":45.0,"model_file_path":"C:\\m.max"})"});
    EXPECT_EQ(logged("scenes "),
              std::vector<std::string>{R"(scenes {"model_file_path":"C:\\m.max","scenes":[{"Name":"day"}]})"});
    EXPECT_EQ(logged("lights "),
              std::vector<std::string>{
                  R"(lights {"groups":[{"id":"g","name":"n"}],"lights":[{"t":1}],"model_file_path":"C:\\m.max"})"});
    EXPECT_EQ(
        logged("camera-animations "),
        std::vector<std::string>{R"(camera-animations {"CameraAnimations":[{"FrameData":[{"T":0.0,"p":[{"LT":0.0,)"
                                 R"("LV":1.0,"RT":2.0,"RV":1.0,"V":1.0}]}],"Name":"cam"}]})"});
    EXPECT_EQ(logged("metadata "), std::vector<std::string>{R"(metadata {"model_file_path":"C:\\m.max","version":2})"});
    EXPECT_TRUE(context().cameraAnimations().empty()) << "sent animations are forgotten";

    VexoSendCameraAnims(h);
    EXPECT_EQ(receivedBefore("camera-animations ").back(), R"(camera-animations {"CameraAnimations":[]})");
    EXPECT_TRUE(logged("closed-mid-message").empty());
}

// Each way the gate closes holds all five messages back, leaves a sync connection alone, and keeps the animations
// for the next call.
TEST_F(EntityMessagesTest, TheGateHoldsEveryMessageBack) {
    struct Case {
        const char* name;
        std::vector<std::string> scenario;
        bool syncConnection;
    };
    const Case cases[] = {
        {"the renderer shows status 0", {"status 0"}, false},
        {"a sync connection is open", {}, true},
        {"the renderer cannot be reached", {"port dead"}, false},
    };
    install("inst", "2.5.10");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startAndFind(c.scenario);
        addAnimation();
        if (c.syncConnection) {
            ASSERT_EQ(VexoRawSyncConnect(h), ConnectAccepted);
        }
        VexoSendCamera(h);
        VexoSendScenes(h);
        VexoSendLights(h);
        VexoSendMetaData(h);
        VexoSendCameraAnims(h);
        EXPECT_EQ(SocketClient::instance().isOpen(), c.syncConnection) << "a sync connection is left alone";
        // Nothing can follow to prove the silence, so give a wrongly sent message time to show up.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (const char* kind : {"camera", "scenes", "lights", "metadata", "unexpected"})
            EXPECT_TRUE(logged(kind).empty()) << kind;
        ASSERT_EQ(context().cameraAnimations().size(), 1u) << "the animations wait for the next call";
        EXPECT_EQ(context().cameraAnimations().find(u"cam")->keyFrames.size(), 1u);

        DisConnect(h);
        if (c.syncConnection) {
            // Once it is closed, messages go again; the ones held back never follow.
            EXPECT_EQ(receivedBefore("metadata ").size(), 1u);
            for (const char* kind : {"camera", "scenes", "lights", "unexpected"})
                EXPECT_TRUE(logged(kind).empty()) << kind;
        }
        DestroySession(h);
        h = CreateSession();
        stopRenderer();
        removeMappingNames();
        std::filesystem::remove(logPath);
    }
}

} // namespace
} // namespace vexo::testing
