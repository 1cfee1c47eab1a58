// The scene transfer on a real loopback connection and real shared memory: the exact exchange against a peer in
// this process, and the stand-in renderer for broken connections and stale mapping names.
#include "renderer_fixture.h"
#include "transcript_peer.h"

#include "connector_state.h"
#include "export_guard.h"
#include "scene_transfer.h"
#include "session.h"
#include "text_conversion.h"
#include "vexo_plugin.h"

#include <nlohmann/json.hpp>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vexo::testing {
namespace {

using Pass = TranscriptPeer::Pass;

// The identity matrix as sixteen floats; its 64 bytes appear in every expected instance block, and
// tests copy it and change one entry to get a transformed instance.
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

using vexo::testing::hexOf;
// Hex of a vector's raw bytes, element size times count: kVertices gives 9 × 4 = 36 bytes.
template <typename T> std::string hexOf(const std::vector<T>& values) {
    return hexOf(values.data(), values.size() * sizeof(T));
}
// Two bytes per UTF-16 unit, so u"M" gives 2 bytes.
std::string hexOf(const std::u16string& text) {
    return hexOf(text.data(), text.size() * 2);
}
// Four bytes in host order; an int literal such as hexOf(1) or hexOf(27) resolves to this
// overload.
std::string hexOf(uint32_t value) {
    return hexOf(&value, 4);
}

// One triangle: three vertices and three normals of three floats each, three UV pairs and three
// indices.
const std::vector<float> kVertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
const std::vector<float> kNormals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
const std::vector<float> kUvs = {0, 0, 1, 0, 0, 1};
const std::vector<int32_t> kIndices = {0, 1, 2};

// A material that fails when asked for its name: a stand-in for anything that throws in the middle of a send.
struct FailingMaterial : IVexoMaterial {
    // Throwing here makes any step of a send that asks for the material's name end with an
    // exception.
    std::u16string name() const override { throw std::runtime_error("no name"); }
    std::u16string content() const override { return u""; }
};

class SceneTransferTest : public RendererFixture {
protected:
    // Each test gets a session of its own, and the empty plugin info matches the
    // "dccPluginInfo":"" expected in the records.
    void SetUp() override {
        RendererFixture::SetUp();
        h = CreateSession();
        VexoSetDccPluginInfo(u"");
    }
    void TearDown() override {
        DisConnect(h);
        DestroySession(h);
        RendererFixture::TearDown();
    }
    SceneContext& context() { return *sessionOf(h)->context; }
    Model& model() { return context().model(); }

    // Material "M" with the XML "X", mesh "m" of one triangle, one instance of it with the id text "n1".
    void oneTriangleScene(const Matrix& m = kIdentity) {
        AddMaterial(h, u"M", u"X");
        addMesh(u"m");
        ASSERT_NE(context().addInstance(u"m", u"M", m.data(), u"n1"), 0u);
    }
    void addMesh(const std::u16string& name) {
        AddMesh(h, name.c_str(), kVertices.data(), 9, kNormals.data(), 9, kUvs.data(), 6, nullptr, 0, kIndices.data(),
                3);
    }
    // Sync-connects to the peer, runs the send, disconnects and waits for the peer.
    void sendTo(TranscriptPeer& peer, void (*send)(VexoHandle)) {
        // Points the connector at the in-process peer's port, so the sync connect and the passes
        // reach the peer and not a renderer.
        connectorState().rendererPort = peer.port();
        ASSERT_EQ(VexoRawSyncConnect(h), ConnectAccepted);
        send(h);
        DisConnect(h);
        // The checks below read the peer's records, so they must come after finish.
        peer.finish();
        ASSERT_TRUE(peer.complete) << "the peer did not see every pass through";
        EXPECT_EQ(peer.trailing, "") << "bytes after the last pass";
    }

    VexoHandle h = nullptr;
};

TEST_F(SceneTransferTest, RawSendToANewerRendererGoesThroughBothProtocols) {
    install("inst", "2.5.10");
    oneTriangleScene();
    TranscriptPeer peer({Pass::Newer, Pass::Older});
    sendTo(peer, VexoSendRaw);
    ASSERT_EQ(peer.records.size(), 2u);

    // The blocks shared by both passes. The older pass's 200 bytes add up as 8 for the two leading
    // words, 154 after them and 38 in these blocks; the newer pass's extra word makes 204, and its
    // extra ack makes 9 acks against 8.
    const std::string blocks = "01000000 [ack] 01000000 [ack] 01000000 01000000 6D00 09000000 [ack] 09000000 [ack] "
                               "06000000 [ack] 00000000 [ack] 03000000 [ack]";
    const auto& newer = peer.records[0];
    EXPECT_EQ(newer.wire, "0B000000 4D000000+154B " + blocks + " 01000000 [ack] [ack]");
    EXPECT_EQ(newer.bytes, 204u);
    EXPECT_EQ(newer.acks, 9);
    const auto& older = peer.records[1];
    EXPECT_EQ(older.wire, "0B000000 4D000000+154B " + blocks + " [ack]");
    EXPECT_EQ(older.bytes, 200u);
    EXPECT_EQ(older.acks, 8);

    // 77 UTF-16 units, which is the 154 bytes after the leading words in both passes.
    const std::u16string info =
        u"{\"dccPluginInfo\":\"\",\"materialVersion\":1,\"textureFolder\":\"\",\"triangleCount\":1}";
    const std::u16string paths = u"{\"instance_paths\":[\"n1/M\"]}";
    // The seven blocks in order; the sixth is empty because the mesh was added with nullptr and 0
    // for that input.
    const std::vector<std::string> views = {
        hexOf(1) + hexOf(u"M") + hexOf(1) + hexOf(u"X"),
        hexOf(1) + hexOf(u"m") + hexOf(1) + hexOf(u"M") + hexOf(kIdentity.data(), 64),
        hexOf(kVertices),
        hexOf(kNormals),
        hexOf(kUvs),
        "",
        hexOf(kIndices),
    };
    for (const auto* record : {&newer, &older}) {
        // 76 is the instance block, the largest of the scene: 4 + 2 + 4 + 2 + 64 bytes.
        EXPECT_EQ(record->mappingSize, 76u);
        EXPECT_EQ(record->info, info);
        ASSERT_GE(record->blocks.size(), views.size());
        EXPECT_EQ(std::vector<std::string>(record->blocks.begin(), record->blocks.begin() + 7), views);
    }
    ASSERT_EQ(newer.blocks.size(), 8u);
    // Only the newer pass has an eighth block: the instance-path text after its length, 27 units.
    EXPECT_EQ(newer.blocks[7], hexOf(27) + hexOf(paths));
    EXPECT_EQ(newer.instancePaths, paths);
    EXPECT_EQ(older.blocks.size(), 7u);
    EXPECT_FALSE(platform::SharedMemory::exists(sceneMappingName)) << "every pass removes its mapping";
}

TEST_F(SceneTransferTest, ProcessedSendUsesTheOlderProtocolWhateverTheVersion) {
    install("inst", "2.5.10");
    oneTriangleScene();
    TranscriptPeer peer({Pass::Older});
    sendTo(peer, VexoSendProcessed);
    ASSERT_EQ(peer.records.size(), 1u);
    EXPECT_EQ(peer.records[0].wire, "0B000000 4D000000+154B 01000000 [ack] 01000000 [ack] 01000000 01000000 6D00 "
                                    "09000000 [ack] 09000000 [ack] 06000000 [ack] 00000000 [ack] 03000000 [ack] [ack]");
    EXPECT_EQ(peer.records[0].bytes, 200u);
    EXPECT_EQ(peer.records[0].mappingSize, 76u);
}

TEST_F(SceneTransferTest, TheInstalledVersionChoosesTheProtocols) {
    struct Case {
        const char* version; // null: nothing installed
        bool newer;
    };
    // A null version installs nothing; after the earlier cases it still picks the newer protocols.
    const Case cases[] = {{"2.5.10", true}, {"2.4", true},  {"2", true},
                          {nullptr, true},  {"2.3", false}, {"2.3.9", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "none");
        // Removes the value the previous case's installer wrote, so the nothing-installed case
        // finds no earlier installation; each install writes it again.
        platform::deleteRegistryValue(platform::RegistryHive::CurrentUser, rendererUninstallKey, "DisplayIcon");
        if (c.version)
            install("inst" + std::to_string(n++), c.version);
        // The new session is made before the old one is destroyed, and it gets its own
        // one-triangle scene.
        VexoHandle previous = h;
        h = CreateSession();
        DestroySession(previous);
        oneTriangleScene();
        TranscriptPeer peer(c.newer ? std::vector<Pass>{Pass::Newer, Pass::Older} : std::vector<Pass>{Pass::Older});
        sendTo(peer, VexoSendRaw);
        // The expected first command differs between the two protocol choices.
        EXPECT_EQ(peer.connectCommand, c.newer ? 11u : 7u);
    }
}

TEST_F(SceneTransferTest, AnUnusedMeshCountsForTheFirstMappingOnly) {
    install("inst", "2.5.10");
    oneTriangleScene();
    // 300 floats are 1200 bytes, the largest block of the first pass; the mesh has no instance.
    const std::vector<float> big(300, 1.0f);
    const std::vector<float> bigUvs(200, 0.5f);
    AddMesh(h, u"unused", big.data(), 300, nullptr, 0, bigUvs.data(), 200, nullptr, 0, nullptr, 0);
    TranscriptPeer peer({Pass::Newer, Pass::Older});
    sendTo(peer, VexoSendRaw);
    ASSERT_EQ(peer.records.size(), 2u);
    EXPECT_EQ(peer.records[0].mappingSize, 1200u);
    // The first pass removed the unused mesh from the model, so the second pass's largest block is
    // again the 76-byte instance block.
    EXPECT_EQ(peer.records[1].mappingSize, 76u) << "the first pass dropped the unused mesh";
    EXPECT_FALSE(model().hasMesh(u"unused"));
}

TEST_F(SceneTransferTest, SharedMeshesGoOnceAndFaceBytesStayHome) {
    install("inst", "2.3");
    AddMaterial(h, u"M", u"X");
    // Forty face bytes; the mesh also has no normals, hence the zero count after its vertex count
    // in the expected wire.
    const std::vector<uint8_t> faces(40, 9);
    AddMesh(h, u"m", kVertices.data(), 9, nullptr, 0, kUvs.data(), 6, faces.data(), 40, kIndices.data(), 3);
    for (int i = 0; i < 3; ++i)
        context().addInstance(u"m", u"M", kIdentity.data(), u"i");
    TranscriptPeer peer({Pass::Older});
    sendTo(peer, VexoSendRaw);
    const auto& wire = peer.records[0].wire;
    EXPECT_NE(wire.find("03000000 [ack] 01000000 01000000 6D00 09000000 [ack] 00000000 [ack] 06000000 [ack] "
                        "00000000 [ack] 03000000 [ack] [ack]"),
              std::string::npos)
        << wire;
    // Three instances of 76 bytes make 228, more than the mesh's blocks with its face bytes.
    EXPECT_EQ(peer.records[0].mappingSize, 3u * 76u) << "instances are the largest block; face bytes count too";
    EXPECT_NE(peer.records[0].info.find(u"\"triangleCount\":3"), std::u16string::npos);
}

TEST_F(SceneTransferTest, GeneratedMaterialInstancesTravelAndLeaveAgain) {
    install("inst", "2.5.10");
    oneTriangleScene();
    AddMaterial(h, u"N", u"Y");
    SetGenMatInstances(h, 1);
    TranscriptPeer peer({Pass::Newer, Pass::Older});
    sendTo(peer, VexoSendRaw);
    ASSERT_EQ(peer.records.size(), 2u);
    for (const auto& record : peer.records) {
        // Three triangles: the instance n1 and one generated instance for each of the materials M
        // and N.
        EXPECT_NE(record.info.find(u"\"triangleCount\":3"), std::u16string::npos);
        EXPECT_EQ(record.wire.rfind("0B000000 4D000000+154B 02000000 [ack] 03000000 [ack]", 0), 0u) << record.wire;
    }
    auto paths = nlohmann::json::parse(wideToUtf8(peer.records[0].instancePaths)).at("instance_paths");
    std::vector<std::string> list = paths.get<std::vector<std::string>>();
    EXPECT_EQ(list[0], "n1/M");
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::string>{"@vexo@gen@/M", "@vexo@gen@/N", "n1/M"}));

    // After the send the generated instances and their mesh are gone and only the one real
    // instance is left.
    EXPECT_EQ(VexoInstanceCount(h), 1u);
    EXPECT_FALSE(model().hasMesh(u"@g@m@vexo_"));
    EXPECT_TRUE(context().generatedInstances().empty());
}

TEST_F(SceneTransferTest, ProcessedSendMergesACopyAndRestoresSharedBakedInstances) {
    install("inst", "2.5.10");
    AddMaterial(h, u"M", u"X");
    addMesh(u"a");
    addMesh(u"b");
    addMesh(u"shared");
    Matrix far = kIdentity;
    far[12] = 5;
    Matrix huge = kIdentity;
    huge[0] = 1000;
    context().addInstance(u"a", u"M", kIdentity.data(), u"a");
    context().addInstance(u"b", u"M", far.data(), u"b");
    // Kept as a pointer from before the send, so the checks after it can tell whether this very
    // instance got its mesh and matrix back.
    Instance* baked = model().findInstance(context().addInstance(u"shared", u"M", huge.data(), u"s1"));
    context().addInstance(u"shared", u"M", kIdentity.data(), u"s2");
    Mesh* sharedMesh = model().findMesh(u"shared");

    TranscriptPeer peer({Pass::Older});
    sendTo(peer, VexoSendProcessed);
    ASSERT_EQ(peer.records.size(), 1u);
    const auto& wire = peer.records[0].wire;
    EXPECT_EQ(wire.rfind("0B000000 4D000000+154B 01000000 [ack] 03000000 [ack] 03000000", 0), 0u) << wire;
    // Four instances of one triangle each.
    EXPECT_NE(peer.records[0].info.find(u"\"triangleCount\":4"), std::u16string::npos);
    // The merged mesh, the baked copy of the shared mesh and the shared mesh itself are all named
    // in the second block.
    for (const char16_t* name : {u"M_vexo_merged", u"@vexofix@0shared", u"shared"}) {
        const std::u16string text = name;
        EXPECT_NE(peer.records[0].blocks[1].find(hexOf(text)), std::string::npos) << wideToUtf8(text);
    }

    EXPECT_EQ(VexoInstanceCount(h), 4u);
    EXPECT_EQ(baked->mesh, sharedMesh);
    EXPECT_EQ(baked->matrix, huge);
    EXPECT_TRUE(context().instanceBackups().empty());
    // Only the meshes a, b and shared remain; the merged copy left the model.
    EXPECT_EQ(model().meshes().size(), 3u);
    EXPECT_FALSE(model().hasMesh(u"M_vexo_merged"));
}

TEST_F(SceneTransferTest, WithoutASyncConnectionOnlyThePreparationRuns) {
    install("inst", "2.5.10");
    oneTriangleScene();
    addMesh(u"spare");
    // A second instance marked for deletion; the send's preparation removes it even without a
    // connection.
    const InstanceId second = context().addInstance(u"m", u"M", kIdentity.data(), u"n2");
    context().markForDeletion(second);
    VexoSendRaw(h);
    VexoSendProcessed(h);
    EXPECT_EQ(VexoInstanceCount(h), 1u);
    EXPECT_FALSE(model().hasMesh(u"spare"));
    EXPECT_FALSE(platform::SharedMemory::exists(sceneMappingName));

    // With every instance marked, the send removes them all but keeps the mesh m.
    context().markForDeletion(instanceIdOf(model().instances()[0]));
    VexoSendRaw(h);
    EXPECT_EQ(VexoInstanceCount(h), 0u);
    EXPECT_TRUE(model().hasMesh(u"m")) << "a model without instances is left as it is";
}

// An exception after the bake (here from a material's name, asked for by the carriers) leaves the session's model
// as it was: baked instances restored, carriers gone.
TEST_F(SceneTransferTest, AnErrorAfterTheBakeUndoesThePreparation) {
    install("inst", "2.3");
    Matrix huge = kIdentity;
    huge[5] = 1000;
    oneTriangleScene(huge);
    AddMaterial(h, u"A", u"a");
    // Put into the model's material table directly, so only the send's own steps ask for its name.
    model().materials.emplace(u"failing", std::make_shared<FailingMaterial>());
    SetGenMatInstances(h, 1);
    Instance* instance = model().instances()[0];
    Mesh* mesh = instance->mesh;
    // Both sends run on the same model; each must leave it exactly as it was, and report the
    // exception on standard error.
    for (auto send : {VexoSendRaw, VexoSendProcessed}) {
        ::testing::internal::CaptureStderr();
        send(h);
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(" failed: no name\n"), std::string::npos);
        EXPECT_EQ(VexoInstanceCount(h), 1u);
        EXPECT_EQ(instance->mesh, mesh);
        EXPECT_EQ(instance->matrix, huge);
        EXPECT_TRUE(context().instanceBackups().empty());
        EXPECT_TRUE(context().generatedInstances().empty());
    }
}

TEST_F(SceneTransferTest, ARendererClosingMidPassEndsTheSendQuietly) {
    install("inst", "2.5.10");
    Matrix huge = kIdentity;
    huge[10] = 1000;
    oneTriangleScene(huge);
    SetGenMatInstances(h, 1);
    // The renderer closes after 0, 1, 4 and 8 acknowledgements, so the connection ends at
    // different points of the pass.
    for (int acks : {0, 1, 4, 8}) {
        SCOPED_TRACE(acks);
        stopRenderer();
        removeMappingNames();
        // Removing the log makes the waitForLog below match only this round's line.
        std::filesystem::remove(root + "/direct-renderer.log");
        startRenderer({"transfer-close-after " + std::to_string(acks)});
        ASSERT_TRUE(readPortMemory());
        ASSERT_EQ(VexoRawSyncConnect(h), ConnectAccepted);
        VexoSendRaw(h); // a SIGPIPE here would end the test program
        EXPECT_FALSE(SocketClient::instance().isOpen());
        EXPECT_EQ(VexoInstanceCount(h), 1u);
        EXPECT_EQ(model().instances()[0]->matrix, huge);
        EXPECT_FALSE(platform::SharedMemory::exists(sceneMappingName));
        DisConnect(h);
        EXPECT_TRUE(waitForLog("transfer-closed on purpose"));
    }
}

// A mapping name that another holds (a process that still runs, or one that died mid-pass) does not block the next
// transfer, and a dead creator's mapping is gone with the transfer.
TEST_F(SceneTransferTest, AStaleMappingNameIsReplaced) {
    install("inst", "2.3");
    startRenderer();
    ASSERT_TRUE(readPortMemory());
    oneTriangleScene();
    // The file behind the scene mapping name on this platform, checked for size and removal.
    const std::string object = std::string("/dev/shm/") + sceneMappingName;
    size_t transfers = 0;
    for (const bool creatorKilled : {false, true}) {
        SCOPED_TRACE(creatorKilled ? "its creator died" : "held in this process");
        // In the held-here case this object keeps the name open in this process for the whole
        // send.
        platform::SharedMemory held;
        if (creatorKilled) {
            // A host that died in the middle of a pass: a large mapping, its owner file no longer locked.
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // Allocated on the heap and left by _exit, so no destructor removes the mapping:
                // it outlives its creator.
                platform::SharedMemory* mapping = new platform::SharedMemory();
                ::_exit(mapping->create(sceneMappingName, 1 << 20) == platform::SharedMemoryStatus::Ok ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_EQ(WEXITSTATUS(status), 0);
            // The child's 1 MiB mapping is still there after the child has exited.
            ASSERT_EQ(std::filesystem::file_size(object), 1u << 20);
        } else {
            ASSERT_EQ(held.create(sceneMappingName, 8), platform::SharedMemoryStatus::Ok);
        }
        ASSERT_EQ(VexoRawSyncConnect(h), ConnectAccepted);
        VexoSendRaw(h);
        DisConnect(h);
        ++transfers;
        // Transfers are counted across both cases because the renderer's log keeps growing.
        ASSERT_TRUE(eventually([&] { return logged("transfer-end").size() == transfers; }));
        EXPECT_EQ(logged("transfer-end").back(), "transfer-end materials=1 instances=1 meshes=1 triangles=1");
        EXPECT_TRUE(logged("transfer-error").empty());
        if (creatorKilled) {
            // The transfer removed the dead creator's mapping and its owner file.
            EXPECT_FALSE(std::filesystem::exists(object));
            EXPECT_FALSE(std::filesystem::exists(object + ".owner"));
        }
    }
}

// Run only by the test below, inside a private user and mount namespace: there it puts a 64 KiB /dev/shm in place,
// far too small for this scene's mapping.
TEST_F(SceneTransferTest, DISABLED_InATinySharedMemoryFolder) {
    // Only permitted inside the private namespace set up by the test below.
    ASSERT_EQ(::mount("tmpfs", "/dev/shm", "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
    install("inst", "2.5.10");
    AddMaterial(h, u"M", u"X");
    const std::vector<float> vertices(300000, 0.5f); // 1200000 bytes: the largest block of the scene
    const std::vector<int32_t> indices = {0, 1, 2};
    // One buffer serves vertices, normals and UVs; the UVs read 200000 floats, 800000 bytes.
    AddMesh(h, u"m", vertices.data(), 300000, vertices.data(), 300000, vertices.data(), 200000, nullptr, 0,
            indices.data(), 3);
    ASSERT_NE(context().addInstance(u"m", u"M", kIdentity.data(), u"n1"), 0u);
    TranscriptPeer peer({Pass::Newer, Pass::Older});
    connectorState().rendererPort = peer.port();
    ASSERT_EQ(VexoRawSyncConnect(h), ConnectAccepted);
    ::testing::internal::CaptureStderr();
    VexoSendRaw(h);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // The size in the message is the largest block, the 1200000 bytes of vertices.
    EXPECT_NE(errors.find("Scene data mapping of 1200000 bytes could not be made: No space left on device\n"),
              std::string::npos)
        << errors;
    EXPECT_FALSE(SocketClient::instance().isOpen()) << "the renderer would wait for the model";
    EXPECT_TRUE(HasConnected(h));
    DisConnect(h);
    peer.finish();
    // The peer accepted the connection, but its one record holds no bytes of a pass.
    EXPECT_TRUE(peer.accepted);
    ASSERT_EQ(peer.records.size(), 1u);
    EXPECT_EQ(peer.records[0].bytes, 0u) << "nothing of a pass was sent";
    EXPECT_EQ(VexoInstanceCount(h), 1u);
    // A failed mapping leaves nothing in /dev/shm.
    EXPECT_TRUE(std::filesystem::is_empty("/dev/shm")) << "a failed mapping leaves nothing behind";
}

// A scene data mapping that cannot be made fails the send visibly: a line on standard error with the size and the
// reason, and the sync connection ends, so the renderer does not wait for a model that never comes. The test above
// runs in a namespace of its own, where a small /dev/shm cannot disturb anyone else.
TEST(SceneTransferWithoutRoom, AMappingThatCannotBeMadeEndsTheConnection) {
    // Probes whether unshare may make a private user and mount namespace; without one the test is
    // skipped.
    if (std::system("unshare -rm true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no private user and mount namespace here (unshare -rm refused): cannot shrink /dev/shm";
    char self[PATH_MAX];
    // readlink does not write a terminator, hence the size less one and the explicit '\0'.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    std::filesystem::create_directories(VEXO_TEST_SCRATCH);
    // Made unique by mkstemp: the process id repeats in every run's own process list.
    std::string output = std::string(VEXO_TEST_SCRATCH) + "/tiny-shm-XXXXXX";
    // mkstemp replaces the XXXXXX in the string itself and creates the file; only its name is
    // needed.
    const int outputFd = ::mkstemp(output.data());
    ASSERT_GE(outputFd, 0);
    ::close(outputFd);
    // Runs this same program inside the namespace with only the disabled test, with all its output
    // in the file.
    const std::string command = "unshare -rm '" + std::string(self) +
                                "' --gtest_also_run_disabled_tests "
                                "--gtest_filter=SceneTransferTest.DISABLED_InATinySharedMemoryFolder >'" +
                                output + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(output);
    const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(output);
    // The child must exit normally with status 0 and report its one test passed; the report is
    // printed otherwise.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
    EXPECT_NE(report.find("[  PASSED  ] 1 test"), std::string::npos) << report;
}

} // namespace
} // namespace vexo::testing
