// The Quick ProOptimizer controller driven through the host's scene graph: counting, adding and deleting the
// modifier, applying its parameters, cancelling, the node events and the panel's state.
#include "quick_pro_optimizer.h"

#include "plugin_test_support.h"

#include "host.h"
#include "host_scene.h"
#include "progress_bar.h"
#include "quick_opt.h"
#include "scene_loader.h"
#include "ui_progress_bar.h"
#include "ui_quick_opt.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace maxlinker;

namespace {

using plugin_test::LogRecorder;

// Delivers queued host notifications, such as the selection event, before the test looks at the
// controller.
void processEvents() {
    QCoreApplication::processEvents();
}

class QuickProOptimizerTest : public ::testing::Test {
protected:
    // Each test starts from an empty scene at time 0 with no change hook, which an earlier test
    // may have left cancelling or throwing.
    void SetUp() override {
        maxhost::clearSceneNodes();
        maxhost::setChangeHook({});
        maxhost::setTime(0);
        processEvents();
    }

    void TearDown() override {
        maxhost::setChangeHook({});
        // ExistingQuickOptController does not create a controller; the panel may already be gone
        // with its window.
        if (QuickOptController* controller = ExistingQuickOptController())
            if (controller->panel())
                controller->panel()->close();
        maxhost::setSelection({});
        processEvents();
    }

    // n mesh nodes, node i with 10(i+1) faces and 6(i+1) vertices, each with its own object.
    static std::vector<INode*> meshNodes(int n) {
        std::vector<INode*> nodes;
        // meshNodes(3) gives faces 10, 20, 30 and vertices 6, 12, 18.
        for (int i = 0; i < n; ++i)
            nodes.push_back(maxhost::createNode(L"Mesh" + std::to_wstring(i),
                                                maxhost::createMeshObject(10 * (i + 1), 6 * (i + 1))));
        return nodes;
    }

    // Shows the panel on the given selection, with the selection's event already delivered.
    static QuickOptController* showOn(const std::vector<INode*>& selection) {
        maxhost::setSelection(selection);
        // The selection event must be delivered before Show, or the panel counts the previous
        // selection.
        processEvents();
        QuickOptController* controller = GetQuickOptController(GetCOREInterface());
        controller->Show();
        return controller;
    }

    static int proOptimizers(INode* node) {
        int count = 0;
        for (Modifier* modifier : maxhost::modifiersOf(node))
            count += modifier->ClassID() == kProOptimizerClassId ? 1 : 0;
        return count;
    }

    static void clickCancel(QuickOptController* controller) {
        // The progress bar exists only while an operation runs; calling this from a change hook
        // cancels mid-run.
        auto* progress = controller->panel()->findChild<ProgressBar*>();
        ASSERT_NE(progress, nullptr);
        progress->ui->buttonBox->button(QDialogButtonBox::Cancel)->click();
    }
};

TEST_F(QuickProOptimizerTest, CountsSelectedMeshesAndSkipsTheRest) {
    std::vector<INode*> nodes = meshNodes(3);
    // The shape, the empty mesh and the null node are skipped; the instance of Mesh0 counts again,
    // giving 4 candidates, 10+20+30+10 = 70 faces and 6+12+18+6 = 42 vertices.
    nodes.push_back(maxhost::createNode(L"Light", maxhost::createShapeObject()));
    nodes.push_back(maxhost::createNode(L"Empty", maxhost::createMeshObject(0, 0)));
    nodes.push_back(nullptr);
    // An instance of the first mesh counts once more.
    nodes.push_back(maxhost::createNode(L"Mesh0 copy", nodes[0]->GetObjectRef()));
    QuickOptController* controller = showOn(nodes);

    EXPECT_EQ(controller->candidates(), 4);
    EXPECT_EQ(controller->withModifier(), 0);
    EXPECT_EQ(controller->faceTotal(), 10u + 20u + 30u + 10u);
    EXPECT_EQ(controller->vertexTotal(), 6u + 12u + 18u + 6u);
    Ui_QuickOpt* ui = controller->panel()->ui.get();
    EXPECT_EQ(ui->label_obj_num->text(), "4");
    EXPECT_EQ(ui->label_face_num->text(), "70");
    EXPECT_EQ(ui->label_vert_num->text(), "42");
    // With no modifiers the count is shown as a plain number and disabled, and apply and its
    // checkbox stay off.
    EXPECT_FALSE(ui->label_obj_num->isEnabled());
    EXPECT_TRUE(ui->btn_add->isEnabled());
    EXPECT_EQ(ui->btn_add->text(), "Add ProOptimizer Modifier");
    EXPECT_FALSE(ui->btn_apply->isEnabled());
    EXPECT_FALSE(ui->checkBox->isEnabled());
}

TEST_F(QuickProOptimizerTest, CountsTheTrianglesAndVerticesOfARealModel) {
    // Builds host nodes from a real model file instead of synthetic meshes.
    const standin::Scene scene = standin::loadScene(std::string(VEXO_MODELS_DIR) + "/horse.3ds");
    const std::vector<INode*> nodes = maxhost::createNodes(scene);
    ASSERT_FALSE(nodes.empty());
    QuickOptController* controller = showOn(nodes);

    EXPECT_EQ(controller->candidates(), static_cast<int>(nodes.size()));
    EXPECT_EQ(controller->faceTotal(), scene.triangleCount());
    EXPECT_GT(controller->vertexTotal(), 0u);
    // A triangle adds at most three vertices; sharing only lowers the total.
    EXPECT_LE(controller->vertexTotal(), 3 * scene.triangleCount());
}

TEST_F(QuickProOptimizerTest, PanelTitleFollowsTheHostLanguage) {
    struct Case {
        int language;
        const char* title;
    };
    // Each case sets the host language id and expects that language's title with the same version
    // suffix.
    for (const Case& c :
         {Case{1033, "Quick ProOptimizer - 1.0.1.0070"},
          Case{2052, "\xE5\xBF\xAB\xE9\x80\x9F\xE4\xB8\x93\xE4\xB8\x9A\xE4\xBC\x98\xE5\x8C\x96 - 1.0.1.0070"}}) {
        maxhost::settings().languageId = c.language;
        QuickOptController* controller = showOn(meshNodes(1));
        EXPECT_EQ(controller->panel()->windowTitle(), QString::fromUtf8(c.title));
        // Qt adds the system menu hint of a window with a close button itself.
        const Qt::WindowFlags flags = controller->panel()->windowFlags();
        // Every bit of the mask must be set; other flags are allowed.
        EXPECT_EQ(flags & Qt::WindowFlags(0x0A001003), Qt::WindowFlags(0x0A001003));
        EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(controller->panel()->isVisible());
    }
    // Restores the first case's language for later tests.
    maxhost::settings().languageId = 1033;
}

TEST_F(QuickProOptimizerTest, EmptySelectionRunsBothOperationsAtOnce) {
    // With nothing selected the add button is disabled, yet both operations run at once: they add
    // nothing, set nothing, open no progress window and only redraw the views, once each.
    QuickOptController* controller = showOn({});
    Ui_QuickOpt* ui = controller->panel()->ui.get();
    EXPECT_EQ(ui->label_obj_num->text(), "0");
    EXPECT_FALSE(ui->btn_add->isEnabled());

    // Started after showOn, so only the operations' events are counted.
    LogRecorder log;
    EXPECT_TRUE(controller->ToggleModifiers());
    EXPECT_TRUE(controller->Calculate());
    EXPECT_EQ(log.count("AddModifier"), 0u);
    EXPECT_EQ(log.count("SetValue"), 0u);
    EXPECT_EQ(log.count("RedrawViews"), 2u);
    EXPECT_EQ(controller->progressWindow(), nullptr);
    EXPECT_EQ(controller->panel()->findChild<ProgressBar*>(), nullptr);
}

TEST_F(QuickProOptimizerTest, AddsOneModifierPerObjectAndInstancesShareIt) {
    std::vector<INode*> nodes = meshNodes(2);
    Object* shared = maxhost::createMeshObject(12, 8);
    // Three nodes share one object: five nodes but three objects, hence three AddModifier events,
    // while the label counts nodes, "5/5".
    for (int i = 0; i < 3; ++i)
        nodes.push_back(maxhost::createNode(L"Instance" + std::to_wstring(i), shared));
    QuickOptController* controller = showOn(nodes);

    LogRecorder log;
    EXPECT_TRUE(controller->ToggleModifiers());
    EXPECT_EQ(log.count("AddModifier"), 3u);
    for (const nlohmann::json& event : log.events("AddModifier"))
        EXPECT_EQ(event["index"], 0);
    for (INode* node : nodes) {
        EXPECT_EQ(proOptimizers(node), 1) << maxhost::toUtf8(node->GetName());
        EXPECT_EQ(FindProOptimizerIndex(node), 0);
    }
    EXPECT_EQ(nodes[2]->GetObjectRef(), nodes[4]->GetObjectRef());
    EXPECT_EQ(log.events("RedrawViews").at(0)["flags"], 2);

    Ui_QuickOpt* ui = controller->panel()->ui.get();
    EXPECT_EQ(ui->label_obj_num->text(), "5/5");
    EXPECT_TRUE(ui->label_obj_num->isEnabled());
    EXPECT_EQ(ui->btn_add->text(), "Delete ProOptimizer Modifier");
    EXPECT_TRUE(ui->btn_apply->isEnabled());
    EXPECT_TRUE(ui->checkBox->isEnabled());
    EXPECT_EQ(controller->progressWindow(), nullptr);
}

TEST_F(QuickProOptimizerTest, PartialSelectionWithModifiersOnlyDeletes) {
    const std::vector<INode*> nodes = meshNodes(4);
    QuickOptController* controller = GetQuickOptController(GetCOREInterface());
    // Nodes 1 and 3 get the modifier straight from the host, so the panel opens at "2/4".
    for (int i : {1, 3})
        GetCOREInterface7()->AddModifier(*nodes[i], *static_cast<Modifier*>(GetCOREInterface()->CreateInstance(
                                                        kProOptimizerSuperClassId, kProOptimizerClassId)));
    showOn(nodes);
    EXPECT_EQ(controller->panel()->ui->label_obj_num->text(), "2/4");

    LogRecorder log;
    // Through the button, as the user does.
    controller->panel()->ui->btn_add->pressed();
    EXPECT_EQ(log.count("AddModifier"), 0u);
    EXPECT_EQ(log.count("DeleteModifier"), 2u);
    for (INode* node : nodes)
        EXPECT_EQ(proOptimizers(node), 0);
    EXPECT_EQ(controller->withModifier(), 0);
    EXPECT_EQ(controller->panel()->ui->btn_add->text(), "Add ProOptimizer Modifier");
    EXPECT_EQ(controller->panel()->ui->label_obj_num->text(), "4");
}

TEST_F(QuickProOptimizerTest, ApplySetsTheParametersInOrderOncePerObject) {
    std::vector<INode*> nodes = meshNodes(2);
    // The copy shares Mesh1's object, giving two objects among three nodes.
    nodes.push_back(maxhost::createNode(L"Mesh1 copy", nodes[1]->GetObjectRef()));
    QuickOptController* controller = showOn(nodes);
    controller->ToggleModifiers();
    controller->panel()->ui->slider->setValue(37);
    controller->panel()->ui->checkBox->setChecked(false);
    EXPECT_EQ(controller->panel()->ui->label_percentage->text(), "37%");
    maxhost::setTime(160);

    // paramSets is a running list; slicing from `before` keeps only this apply's sets.
    const size_t before = maxhost::paramSets().size();
    controller->panel()->ui->btn_apply->pressed();
    const std::vector<maxhost::ParamSet> sets(maxhost::paramSets().begin() + before, maxhost::paramSets().end());

    const std::map<std::wstring, ParamID>& ids = ProOptimizerParamIds();
    ASSERT_EQ(ids.size(), 5u);
    struct Expected {
        const wchar_t* name;
        bool isFloat;
        int intValue;
        float floatValue;
    };
    // Six sets per object in this order; Calculate appears twice, hence five ids. 37 on the slider
    // gives 0.37.
    const Expected expected[] = {{L"Calculate", false, 0, 0},        {L"Calculate", false, 1, 0},
                                 {L"VertexPercent", true, 0, 0.37f}, {L"KeepUV", false, 1, 0},
                                 {L"LockUV", false, 0, 0},           {L"LockMat", false, 1, 0}};
    // Two objects: the instance shares the second one's modifier.
    ASSERT_EQ(sets.size(), 2 * std::size(expected));
    // Sets 0 and 6 belong to different objects' parameter blocks.
    EXPECT_NE(sets[0].block, sets[6].block);
    for (size_t i = 0; i < sets.size(); ++i) {
        // i % 6 gives a set's place in its object's sequence: set 7 is the second Calculate.
        const Expected& e = expected[i % std::size(expected)];
        SCOPED_TRACE(i);
        EXPECT_EQ(sets[i].id, ids.at(e.name));
        EXPECT_NE(sets[i].id, 0);
        EXPECT_EQ(sets[i].isFloat, e.isFloat);
        if (e.isFloat)
            EXPECT_EQ(sets[i].floatValue, e.floatValue);
        else
            EXPECT_EQ(sets[i].intValue, e.intValue);
        // Every value is set at the host time of 160 set above.
        EXPECT_EQ(sets[i].time, 160);
    }
}

TEST_F(QuickProOptimizerTest, CancelStopsBeforeTheNextNodeAndRefreshes) {
    const std::vector<INode*> nodes = meshNodes(5);
    QuickOptController* controller = showOn(nodes);
    int added = 0;
    // Cancelling at the second AddModifier leaves nodes 0 and 1 with modifiers, nodes 2-4 without,
    // a false result and a refreshed "2/5".
    maxhost::setChangeHook([&](const std::string& event) {
        if (event == "AddModifier" && ++added == 2)
            clickCancel(controller);
    });

    EXPECT_FALSE(controller->ToggleModifiers());
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(proOptimizers(nodes[i]), i < 2 ? 1 : 0) << i;
    EXPECT_EQ(controller->progressWindow(), nullptr);
    EXPECT_EQ(controller->panel()->findChild<ProgressBar*>(), nullptr);
    EXPECT_EQ(controller->withModifier(), 2);
    EXPECT_EQ(controller->panel()->ui->label_obj_num->text(), "2/5");

    // Apply cancelled after the first object's six values.
    int values = 0;
    // The sixth SetValue ends the first object, so the second object's values are never set.
    maxhost::setChangeHook([&](const std::string& event) {
        if (event == "SetValue" && ++values == 6)
            clickCancel(controller);
    });
    EXPECT_FALSE(controller->Calculate());
    EXPECT_EQ(values, 6);
    EXPECT_EQ(controller->progressWindow(), nullptr);
}

TEST_F(QuickProOptimizerTest, AFailingOperationEndsInTheBoxAndLeavesThePanelUsable) {
    // Each case names a button, the host step made to throw, and the message box text expected.
    const struct {
        const char* button;
        const char* failingStep;
        const char* box;
    } cases[] = {
        {"btn_add", "AddModifier", "Exception catched in OnQuickOptAddDelete\nthe host refused"},
        {"btn_apply", "SetValue", "Exception catched in OnQuickOptApply\nthe host refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        const std::vector<INode*> nodes = meshNodes(3);
        QuickOptController* controller = showOn(nodes);
        // Apply needs modifiers, so they are added before the failing hook is installed.
        if (std::string(c.button) == "btn_apply")
            controller->ToggleModifiers();
        auto* button = controller->panel()->findChild<QPushButton*>(c.button);
        ASSERT_NE(button, nullptr);
        const std::string failingStep = c.failingStep;
        maxhost::setChangeHook([failingStep](const std::string& event) {
            if (event == failingStep)
                throw std::runtime_error("the host refused");
        });
        LogRecorder log;
        button->pressed();
        // The hook is cleared first, so the second press runs without failure and the box count
        // stays 1.
        maxhost::setChangeHook({});
        const auto boxes = log.events("MessageBoxW");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]["text"], c.box);
        // The operation ended: no progress window keeps the panel locked, and the next press runs whole.
        EXPECT_EQ(controller->progressWindow(), nullptr);
        EXPECT_EQ(controller->panel()->findChild<ProgressBar*>(), nullptr);
        button->pressed();
        EXPECT_EQ(log.count("MessageBoxW"), 1u);
        EXPECT_EQ(controller->progressWindow(), nullptr);
        // The next case's meshNodes must start from an empty scene and selection.
        maxhost::clearSceneNodes();
        maxhost::setSelection({});
        processEvents();
    }
}

// The host's main window owns the panel: a panel that went with its window is not the controller's to delete.
TEST_F(QuickProOptimizerTest, APanelDeletedWithTheHostWindowIsReplacedCleanly) {
    // The host's own window is kept to restore afterwards.
    QMainWindow* host = GetCOREInterface()->GetQmaxMainWindow();
    auto* window = new QMainWindow;
    maxhost::setMainWindow(window);
    QuickOptController* controller = showOn(meshNodes(2));
    ASSERT_EQ(controller->panel()->parentWidget(), window);
    // Deleting the window deletes the panel with it; panel() then reads null rather than a
    // dangling pointer.
    delete window;
    maxhost::setMainWindow(host);
    EXPECT_EQ(controller->panel(), nullptr);
    // Show builds a new panel on the restored host window, counting the current selection of two.
    controller->Show();
    ASSERT_NE(controller->panel(), nullptr);
    EXPECT_EQ(controller->panel()->parentWidget(), host);
    EXPECT_EQ(controller->panel()->ui->label_obj_num->text(), "2");
}

TEST_F(QuickProOptimizerTest, NodeEventsDuringAnOperationKeepItsMode) {
    const std::vector<INode*> nodes = meshNodes(4);
    QuickOptController* controller = showOn(nodes);
    // Every AddModifier posts a structure event that refreshes the counters inside the operation's event processing;
    // the run stays in add mode nevertheless.
    LogRecorder log;
    // Four adds and no deletes show the run kept add mode despite the node events.
    EXPECT_TRUE(controller->ToggleModifiers());
    EXPECT_EQ(log.count("AddModifier"), 4u);
    EXPECT_EQ(log.count("DeleteModifier"), 0u);
    EXPECT_GE(log.count("NodeEvent"), 3u);
}

TEST_F(QuickProOptimizerTest, ShowDuringAnOperationKeepsThePanel) {
    const std::vector<INode*> nodes = meshNodes(3);
    QuickOptController* controller = showOn(nodes);
    QuickOpt* panel = controller->panel();
    // Show inside every add must neither replace the panel nor disturb the run.
    maxhost::setChangeHook([&](const std::string& event) {
        if (event == "AddModifier")
            controller->Show();
    });
    EXPECT_TRUE(controller->ToggleModifiers());
    EXPECT_EQ(controller->panel(), panel);
    for (INode* node : nodes)
        EXPECT_EQ(proOptimizers(node), 1);
    EXPECT_EQ(controller->panel()->ui->label_obj_num->text(), "3/3");
}

TEST_F(QuickProOptimizerTest, NodeEventsRefreshTheOpenPanelOnly) {
    const std::vector<INode*> nodes = meshNodes(3);
    // Started before showOn, so the callback registrations are logged.
    LogRecorder log;
    QuickOptController* controller = showOn({nodes[0]});
    controller->Show();
    // A second Show leaves a single node-event callback registered, though two registrations
    // appear in the log.
    EXPECT_EQ(maxhost::registeredNodeEventCallbacks(), 1);
    const std::vector<nlohmann::json> registrations = log.events("RegisterCallback");
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(registrations[0]["allowDelay"], true);
    EXPECT_EQ(registrations[0]["polling"], false);
    EXPECT_EQ(registrations[0]["delay"], 0);

    maxhost::setSelection(nodes);
    processEvents();
    EXPECT_EQ(controller->panel()->ui->label_obj_num->text(), "3");

    // Closing the panel unregisters the callback, so the later selection change leaves the label
    // and candidates at 3.
    controller->panel()->close();
    EXPECT_EQ(maxhost::registeredNodeEventCallbacks(), 0);
    maxhost::setSelection({nodes[0]});
    processEvents();
    EXPECT_EQ(controller->panel()->ui->label_obj_num->text(), "3");
    EXPECT_EQ(controller->candidates(), 3);

    // Neither unregistration reports an error.
    for (const nlohmann::json& event : log.events("UnRegisterCallback"))
        EXPECT_FALSE(event.contains("error")) << event.dump();
    EXPECT_EQ(log.count("UnRegisterCallback"), 2u);
}

// The parameter map is filled by the first controller of the process: these tests need to come first.
TEST_F(QuickProOptimizerTest, MissingParameterIsNotSet) {
    // The parameter map is built by the first controller, so these tests skip once one exists.
    if (ExistingQuickOptController())
        GTEST_SKIP() << "needs a process without a controller";
    maxhost::proOptimizerOptions().hasLockMat = false;
    QuickOptController* controller = showOn(meshNodes(1));
    // Restored right after showOn, since the map was already built without LockMat.
    maxhost::proOptimizerOptions().hasLockMat = true;
    EXPECT_EQ(ProOptimizerParamIds().count(L"LockMat"), 0u);
    EXPECT_EQ(ProOptimizerParamIds().size(), 4u);

    controller->ToggleModifiers();
    const size_t before = maxhost::paramSets().size();
    controller->Calculate();
    // Five sets instead of six: the missing LockMat is skipped, and no set uses id 0.
    ASSERT_EQ(maxhost::paramSets().size(), before + 5);
    for (size_t i = before; i < maxhost::paramSets().size(); ++i)
        EXPECT_NE(maxhost::paramSets()[i].id, 0);
}

TEST_F(QuickProOptimizerTest, ModifierThatCannotBeCreatedIsNotUsed) {
    if (ExistingQuickOptController())
        GTEST_SKIP() << "needs a process without a controller";
    // With creation failing, the map stays empty and ToggleModifiers still succeeds, adding
    // nothing after three CreateInstance attempts.
    maxhost::proOptimizerOptions().createFails = true;
    LogRecorder log;
    const std::vector<INode*> nodes = meshNodes(2);
    QuickOptController* controller = showOn(nodes);
    EXPECT_TRUE(ProOptimizerParamIds().empty());
    EXPECT_TRUE(controller->ToggleModifiers());
    maxhost::proOptimizerOptions().createFails = false;
    EXPECT_EQ(log.count("CreateInstance"), 3u);
    EXPECT_EQ(log.count("AddModifier"), 0u);
    for (INode* node : nodes)
        EXPECT_TRUE(maxhost::modifiersOf(node).empty());
}

TEST_F(QuickProOptimizerTest, PanelShowsInsideTheHostWindow) {
    // The host window is shown at a fixed size, and the panel is placed 250 by 100 from its
    // top-left.
    auto* host = static_cast<QMainWindow*>(GetCOREInterface()->GetQmaxMainWindow());
    host->resize(800, 500);
    host->show();
    QuickOptController* controller = showOn(meshNodes(3));
    controller->ToggleModifiers();
    QuickOpt* panel = controller->panel();
    panel->move(host->geometry().topLeft() + QPoint(250, 100));
    processEvents();

    // The panel is a window of its own: it is painted onto the host's picture where it stands.
    QPixmap picture = host->grab();
    {
        QPainter painter(&picture);
        painter.drawPixmap(panel->geometry().topLeft() - host->geometry().topLeft(), panel->grab());
    }
    ASSERT_FALSE(picture.isNull());
    // mkpath creates the screenshot folder if it is missing.
    QDir().mkpath(SCREENSHOT_DIR);
    EXPECT_TRUE(picture.save(QString(SCREENSHOT_DIR) + "/quick_pro_optimizer.png"));
    EXPECT_EQ(panel->parentWidget(), host);
    EXPECT_TRUE(panel->isWindow());
    EXPECT_EQ(panel->ui->btn_add->text(), "Delete ProOptimizer Modifier");
    // Hidden again so later tests start without a visible host window.
    host->hide();
}

} // namespace
