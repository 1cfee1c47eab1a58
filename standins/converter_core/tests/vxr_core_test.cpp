/*
 * Exercises the converter core's exported entry points in one process without a renderer. A begin
 * copies an ExportRequest and the next InternalDoExport takes it, so each test begins a command
 * before it exports. The core reports events through the callback registered in SetUp, which
 * records key, value and the calling thread. The vxr_core_switches choose whether events come from
 * a worker and whether the next build is cancelled, and SetUp resets both before each test.
 */
#include "vxr_core.h"
#include "vxr_core_switches.h"

#include "host.h"
#include "scene.h"
#include "scene_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

// thread holds the caller's id, so the cancel test can tell events raised on a worker from those
// on the test thread.
struct Event {
    std::string key;
    std::string value;
    long thread;
};

std::mutex eventsMutex;
std::vector<Event> events;

// Appends under the mutex, since with events sent from a worker this runs on a thread other than
// the test's.
void recordEvent(std::string key, std::string value) {
    std::lock_guard<std::mutex> lock(eventsMutex);
    events.push_back({std::move(key), std::move(value), maxhost::threadId()});
}

// One triangle under one material.
std::shared_ptr<standin::Scene> oneTriangleScene() {
    // The positions hold one triangle, so the scene carries a single node, Plane, under material
    // Red.
    auto mesh = std::make_shared<standin::SceneMesh>();
    standin::TriangleGroup group;
    group.material = u"Red";
    group.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    mesh->groups.push_back(group);
    auto scene = std::make_shared<standin::Scene>();
    scene->nodes.push_back({u"Plane", standin::identityMatrix(), mesh});
    scene->materials.push_back({u"Red"});
    return scene;
}

class TestScene : public IScene {
public:
    // Does not own the scene: the fixture's shared_ptr keeps it alive for as long as this view is
    // in use.
    explicit TestScene(const standin::Scene* scene) : scene_(scene) {}
    const standin::Scene* Contents() override { return scene_; }

private:
    const standin::Scene* scene_;
};

// Sets only the command, path and imageSize; the other fields stay zero from value-initialisation,
// so exportKind is 0 unless a test sets it.
ExportRequest requestFor(const char* command, char* path) {
    ExportRequest request{};
    request.outputPath = path;
    request.commandName = command;
    request.imageSize = 1;
    return request;
}

class CoreCalls : public ::testing::Test {
protected:
    // The cancel test calls this again between its passes, so it resets every piece of state: the
    // events, both switches, and a fresh scene and view.
    void SetUp() override {
        {
            std::lock_guard<std::mutex> lock(eventsMutex);
            events.clear();
        }
        RegisterCallBack(recordEvent);
        vxr_core_switches::SetEventsFromWorker(false);
        vxr_core_switches::CancelNextBuild(false);
        scene = oneTriangleScene();
        sceneView = std::make_unique<TestScene>(scene.get());
        exp.theScene = sceneView.get();
    }

    // Uses the same arguments every time; only the command begun before it decides what the export
    // does.
    int doExport() { return InternalDoExport(L"_1.vxp", &exp, nullptr, FALSE, 0); }

    std::vector<std::pair<std::string, std::string>> eventPairs() {
        std::lock_guard<std::mutex> lock(eventsMutex);
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const auto& e : events)
            pairs.emplace_back(e.key, e.value);
        return pairs;
    }

    std::shared_ptr<standin::Scene> scene;
    std::unique_ptr<TestScene> sceneView;
    ExpInterface exp;
};

} // namespace

// Split keeps empty pieces, so n separators give n + 1 pieces: ".x." with two separators gives "",
// "x" and "", and the empty text gives one empty piece.
TEST(StringUtilitySplit, KeepsEveryPieceBetweenSeparators) {
    const struct {
        std::wstring text;
        std::vector<std::wstring> pieces;
    } cases[] = {
        {L"2.5.10", {L"2", L"5", L"10"}}, {L"2.6", {L"2", L"6"}},     {L"", {L""}},
        {L"a..b", {L"a", L"", L"b"}},     {L".x.", {L"", L"x", L""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringUtility::Split(c.text, L'.'), c.pieces) << maxhost::toUtf8(c.text);
}

// With no command begun, the export returns 0 and raises no event.
TEST_F(CoreCalls, DoExportWithoutABegunCommandFails) {
    EXPECT_EQ(doExport(), 0);
    EXPECT_TRUE(eventPairs().empty());
}

TEST_F(CoreCalls, BeginCopiesTheRequestAndOneExportTakesIt) {
    char command[] = "VexoViewOn";
    char path[512] = {};
    ExportRequest request = requestFor(command, path);
    // Begin returns 1 for a request; below, a null request returns 0.
    EXPECT_EQ(InternalBeginExport(&request), 1);
    // The caller's texts may change after the begin: the core holds its own copy.
    command[0] = 'X';
    EXPECT_EQ(doExport(), 1);
    // The command was taken: a second (or nested) export finds none.
    EXPECT_EQ(doExport(), 0);
    EXPECT_EQ(InternalBeginExport(nullptr), 0);
}

// The begin logs, for a sync command, whether its path buffer is the 512 zero bytes the plug-in hands over; an
// export's path is a text and gets no such entry.
TEST_F(CoreCalls, BeginLogsWhetherASyncCommandsPathBufferIsZeroed) {
    // dirtyEnd differs from zeroed only in its last byte, so the check must cover all 512 bytes; a
    // null path is logged as not zeroed.
    char zeroed[512] = {};
    char dirtyEnd[512] = {};
    dirtyEnd[511] = 'x';
    char target[] = "/nonexistent/scene.vxp";
    const struct {
        const char* command;
        char* path;
        nlohmann::json logged;
    } cases[] = {
        {"ExpVxp", target, nullptr},
        {"VexoBuildModel", zeroed, true},
        {"VexoSendScenes", nullptr, false},
        {"VexoViewOn", dirtyEnd, false},
    };
    for (const auto& c : cases) {
        std::vector<nlohmann::json> records;
        // The sink is set only around the begin, so records holds exactly the entries the begin
        // writes, each parsed as one JSON line.
        maxhost::setLogSink([&](const std::string& line) { records.push_back(nlohmann::json::parse(line)); });
        ExportRequest request = requestFor(c.command, c.path);
        InternalBeginExport(&request);
        maxhost::setLogSink(nullptr);
        ASSERT_EQ(records.size(), 1u) << c.command;
        // value() yields JSON null when the key is absent, which is what the archive command
        // expects.
        EXPECT_EQ(records[0].value("zeroedPathBuffer", nlohmann::json()), c.logged) << c.command;
    }
    // Takes the last begun command, the harmless view switch, so that no command is left pending.
    EXPECT_EQ(doExport(), 1);
}

TEST_F(CoreCalls, ArchiveExportWritesTheFile) {
    // Any earlier file is removed first, so the check sees only what this export writes.
    const std::filesystem::path dir = std::filesystem::path(VEXO_TEST_SCRATCH) / "vxr_core_archive";
    std::filesystem::create_directories(dir);
    std::string target = (dir / "scene.vxp").string();
    std::filesystem::remove(target);
    ExportRequest request = requestFor("ExpVxp", target.data());
    // With exportKind set to 1, the export must leave a zip archive, and zip files begin with the
    // bytes PK.
    request.exportKind = 1;
    InternalBeginExport(&request);
    EXPECT_EQ(doExport(), 1);
    std::ifstream archive(target, std::ios::binary);
    char magic[2] = {};
    archive.read(magic, 2);
    EXPECT_EQ(std::string(magic, 2), "PK");
    std::filesystem::remove_all(dir);
}

// The target is never written: the command returns 0 and reports NOT_SUPPORTED under its own name
// as the key.
TEST_F(CoreCalls, SketchUpExportFailsWithAnEvent) {
    char path[] = "/tmp/never.skp";
    ExportRequest request = requestFor("ExpSkp", path);
    InternalBeginExport(&request);
    EXPECT_EQ(doExport(), 0);
    EXPECT_EQ(eventPairs(), (std::vector<std::pair<std::string, std::string>>{{"ExpSkp", "NOT_SUPPORTED"}}));
}

// Runs once with events on the calling thread and once from the worker; SetUp clears the events
// and switches between the passes.
TEST_F(CoreCalls, CancelledBuildReturnsTwoFromTheChosenThread) {
    for (const bool fromWorker : {false, true}) {
        SetUp();
        vxr_core_switches::SetEventsFromWorker(fromWorker);
        vxr_core_switches::CancelNextBuild(true);
        char path[512] = {};
        ExportRequest request = requestFor("VexoBuildModel", path);
        InternalBeginExport(&request);
        // A cancelled build returns 2 after reporting SYNC_START and then USER_CANCEL.
        EXPECT_EQ(doExport(), 2);
        // The lock is held to the end of the pass while events are inspected; all of them had
        // already arrived when InternalDoExport returned.
        std::lock_guard<std::mutex> lock(eventsMutex);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].value, "SYNC_START");
        EXPECT_EQ(events[1].value, "USER_CANCEL");
        // Every event arrived before InternalDoExport returned, on the worker when switched so.
        for (const auto& e : events)
            EXPECT_EQ(e.thread != maxhost::threadId(), fromWorker);
    }
}
