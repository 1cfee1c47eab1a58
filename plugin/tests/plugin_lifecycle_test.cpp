/*
 * Tests the plug-in library against the maxhost test host: its exported entry points and class
 * descriptors, the action table and its texts in two languages, the mapping from actions to
 * command handlers, and a plug-in object's life from construction through Start and Stop. Host
 * state such as the language, scene, main window and log sink lives in maxhost::settings() and its
 * setters and is shared across tests, so tests that change it put it back before they end.
 * LogRecorder and setLogSink capture the host log's events, which is how message boxes, mutex
 * creation and launch reports are observed.
 */
#include "class_descriptors.h"
#include "command_handlers.h"
#include "config_file.h"
#include "max_linker.h"
#include "plugin_entry.h"
#include "plugin_test_support.h"
#include "scene_notifications.h"
#include "string_table.h"
#include "tandem_control.h"
#include "toolbar_entries.h"
#include "vexo_action_table.h"

#include "host.h"
#include "menu_manager.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QToolBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace maxlinker;
using namespace plugin_test;

namespace {

QMainWindow* hostWindow() {
    return GetCOREInterface()->GetQmaxMainWindow();
}

// Found by object name, so a duplicate toolbar shows up as a count above one.
QList<QToolBar*> vexoToolbars() {
    return hostWindow()->findChildren<QToolBar*>(QStringLiteral("Vexo_Converter"));
}

// The menus on the main menu bar titled "Vexo".
std::vector<IMenu*> vexoMenus() {
    std::vector<IMenu*> menus;
    // Walks only the top level of the bar and skips items without a submenu.
    IMenu* bar = maxhost::mainMenuBar();
    for (int i = 0; i < bar->NumItems(); ++i)
        if (IMenu* sub = bar->GetItem(i)->GetSubMenu(); sub && std::wstring(sub->GetTitle()) == L"Vexo")
            menus.push_back(sub);
    return menus;
}

// A plug-in object made the way the host makes it, deleted the way the host deletes it.
class PluginObject : public ::testing::Test {
protected:
    void SetUp() override {
        plugin = static_cast<maxLinker*>(static_cast<GUP*>(LibClassDesc(0)->Create(FALSE)));
        ASSERT_NE(plugin, nullptr);
    }
    // Stop runs even after tests that never called Start, so Stop must cope with a plug-in that
    // was not started. removeConfigFiles clears what a test wrote to the configuration folder.
    void TearDown() override {
        plugin->Stop();
        plugin->DeleteThis();
        removeConfigFiles();
    }

    maxLinker* plugin = nullptr;
};

} // namespace

TEST(PluginLibrary, EntryPointsAndDescriptors) {
    EXPECT_STREQ(LibDescription(), L"A Vexo Sync for 3ds max");
    EXPECT_EQ(LibNumberClasses(), 2);
    EXPECT_EQ(LibVersion(), 0x65904000u);
    EXPECT_EQ(CanAutoDefer(), 1u);
    // Indices outside 0 and 1 give null, and repeated calls return the same descriptor pointer.
    EXPECT_EQ(LibClassDesc(2), nullptr);
    EXPECT_EQ(LibClassDesc(-1), nullptr);
    ClassDesc* plugin = LibClassDesc(0);
    ClassDesc* exporter = LibClassDesc(1);
    EXPECT_EQ(LibClassDesc(0), plugin);
    EXPECT_EQ(LibClassDesc(1), exporter);

    const struct {
        ClassDesc* descriptor;
        const wchar_t* name;
        SClass_ID superClass;
        Class_ID id;
        const wchar_t* category;
        int actionTables;
    } cases[] = {
        {plugin, L"maxLinker", 0x10E0, Class_ID(0x5FA54BCD, 0x912A04AB), L"Vexo_Converter", 1},
        {exporter, L"_VEXO_CONVERTER", 0xA20, Class_ID(0x4F151866, 0x32B573F7), L"_Scene Export", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.descriptor->IsPublic(), 1);
        EXPECT_STREQ(c.descriptor->ClassName(), c.name);
        EXPECT_STREQ(c.descriptor->NonLocalizedClassName(), c.name);
        EXPECT_EQ(c.descriptor->SuperClassID(), c.superClass);
        EXPECT_TRUE(c.descriptor->ClassID() == c.id);
        EXPECT_STREQ(c.descriptor->Category(), c.category);
        EXPECT_EQ(c.descriptor->NumActionTables(), c.actionTables);
    }
    EXPECT_STREQ(plugin->InternalName(), L"maxLinker");
    EXPECT_NE(plugin->HInstance(), nullptr);
    // Any index gives the same table, even 5, which is past NumActionTables.
    EXPECT_EQ(plugin->GetActionTable(0), plugin->GetActionTable(5));
}

TEST(PluginLibrary, ActionTableRowsCarryTheLanguagesTexts) {
    ActionTable* table = LibClassDesc(0)->GetActionTable(0);
    EXPECT_EQ(table->GetId(), 0x34D01FD7u);
    EXPECT_EQ(table->GetContextId(), 0x753D198Fu);
    EXPECT_EQ(table->GetName(), L"Vexo");
    // The stop action has no row. The ten rows below skip it, and 15 as well.
    EXPECT_EQ(table->GetAction(kStopActionId), nullptr);
    // The descriptions are English in both languages; the short names follow the host's language.
    const struct {
        int id;
        const wchar_t* description;
        const wchar_t* english;
        const wchar_t* chinese;
    } rows[] = {
        {11, L"Start Vexo", L"Connect to Vexo Render", L"连接到Vexo渲染器"},
        {13, L"Sync", L"Tandem / Pause", L"实时更新 / 暂停"},
        {14, L"View Switch", L"View Switch", L"开启/关闭视角同步"},
        {16, L"Send Scenes", L"Send Scenes", L"同步场景"},
        {17, L"Send current camera motion track", L"Send current camera motion track", L"发送当前相机运动轨迹"},
        {18, L"Send Lights", L"Send Lights", L"同步灯光"},
        {19, L"Export Vexo Render File", L"Export Vexo Render File", L"导出 .vxp文件"},
        {20, L"Export SketchUp File", L"Export SketchUp File", L"导出 .skp文件"},
        {21, L"Settings", L"Settings", L"设置"},
        {22, L"Quick ProOptimize", L"Quick ProOptimize", L"快速专业优化"},
    };
    // Rows are compared by index, so the table's order has to match this list and not only its set
    // of ids.
    const auto expectRows = [&rows](ActionTable* t, bool chinese) {
        ASSERT_EQ(t->Count(), 10);
        for (int i = 0; i < t->Count(); ++i) {
            ActionItem* item = t->GetActionByIndex(i);
            EXPECT_EQ(item->GetId(), rows[i].id);
            EXPECT_EQ(item->GetDescriptionText(), rows[i].description);
            EXPECT_EQ(item->GetMenuText(), chinese ? rows[i].chinese : rows[i].english);
            EXPECT_EQ(item->GetCategoryText(), L"Vexo Action Table");
        }
    };
    // The descriptor's table was built in the host's language of this process.
    expectRows(table, false);
    maxhost::settings().languageId = 2052;
    const std::unique_ptr<ActionTable> chinese(BuildVexoActionTable(PluginModuleHandle()));
    // The language goes back to 1033 before the check. An assertion that stops the lambda then
    // leaves no later test in Chinese.
    maxhost::settings().languageId = 1033;
    expectRows(chinese.get(), true);
}

// Other parts find the toolbar's actions by their text in either language, whatever the host's language.
TEST(PluginLibrary, ToolbarActionsAreFoundByTheirTextInEitherLanguage) {
    // The real main window is kept and set back at the end. In between, the search runs on a
    // window of its own whose toolbar carries texts in both languages.
    QMainWindow* host = GetCOREInterface()->GetQmaxMainWindow();
    QMainWindow window;
    maxhost::setMainWindow(&window);
    QToolBar* bar = window.addToolBar(QStringLiteral("Vexo_Converter"));
    bar->setObjectName(QStringLiteral("Vexo_Converter"));
    for (const char* text :
         {"View Switch", "视角同步", "开启/关闭视角同步", "Settings", "设置", "Send Scenes", "同步场景", "Send Lights"})
        bar->addAction(QString::fromUtf8(text));
    const auto found = [](auto forEach) {
        QStringList texts;
        forEach([&](QAction* action) { texts << action->text(); });
        return texts.join(QLatin1Char('|')).toStdString();
    };
    for (const int language : {1033, 2052}) {
        SCOPED_TRACE(language);
        maxhost::settings().languageId = language;
        // Only texts in each action's set match. The action table's Chinese short name for View
        // Switch is on the bar too, but it is not found.
        EXPECT_EQ(found([](auto step) { ForEachTandemAction(TandemAction::View, step); }), "View Switch|视角同步");
        EXPECT_EQ(found([](auto step) { ForEachTandemAction(TandemAction::Scenes, step); }), "Send Scenes|同步场景");
        // Connect finds nothing because no entry on the bar carries its text.
        EXPECT_EQ(found([](auto step) { ForEachTandemAction(TandemAction::Connect, step); }), "");
        EXPECT_EQ(found([](auto step) { ForEachToolbarAction(TextId::Settings, step); }), "Settings|设置");
    }
    maxhost::settings().languageId = 1033;
    // Without the toolbar nothing is found.
    bar->setObjectName(QStringLiteral("Other"));
    EXPECT_EQ(found([](auto step) { ForEachTandemAction(TandemAction::Lights, step); }), "");
    maxhost::setMainWindow(host);
}

TEST(PluginLibrary, SceneNotificationsStayRegistered) {
    EXPECT_EQ(maxhost::registeredNotifications(kStopSyncNotification), 1);
    EXPECT_EQ(maxhost::registeredNotifications(kReloadSceneNotification), 1);
    // A second registration keeps the count at 1, so registering does not stack handlers.
    RegisterSceneNotifications();
    EXPECT_EQ(maxhost::registeredNotifications(kStopSyncNotification), 1);
}

TEST(PluginLibrary, ActionsRunTheirCommands) {
    const struct {
        int id;
        void (*handler)();
    } cases[] = {{11, VexoStart},      {12, VexoStop},       {13, VexoSyncNow},
                 {14, VexoViewSwitch}, {16, VexoSendScenes}, {17, VexoSendCameraTracker},
                 {18, VexoSendLights}, {19, VexoExportVXP},  {20, VexoExportSKP},
                 {21, VexoSetting},    {15, nullptr},        {22, nullptr},
                 {23, nullptr},        {0, nullptr}};
    // Ids without a command, 15, 22, 23 and 0, give a null handler. ExecuteAction still answers
    // TRUE for 22, so it handles that id outside ActionHandler.
    for (const auto& c : cases)
        EXPECT_EQ(ActionHandler(c.id), c.handler) << c.id;
}

TEST_F(PluginObject, ConstructionReportsTheLaunchAndCreatesTheMutex) {
    LogRecorder log;
    // A second object is made so the log holds its construction alone. It is deleted here, while
    // the fixture's object is cleaned up in TearDown.
    maxLinker* second = static_cast<maxLinker*>(static_cast<GUP*>(LibClassDesc(0)->Create(FALSE)));
    EXPECT_EQ(second->menuContextId, 0u);
    EXPECT_EQ(second->ip, GetCOREInterface());
    EXPECT_EQ(second->menuManager, GetCOREInterface()->GetMenuManager());
    const auto launches = log.events("sidekit.ReportGA");
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0]["name"], "P_3dmaxtandem_launch");
    EXPECT_EQ(launches[0]["params"], (nlohmann::json{{"c_version", "2024-26.0.0.940"}, {"p_version", "1.0.1.0070"}}));
    const auto mutexes = log.events("CreateMutexW");
    ASSERT_EQ(mutexes.size(), 1u);
    EXPECT_EQ(mutexes[0]["name"], "Vexo Sync for 3ds Max");
    second->DeleteThis();
}

TEST_F(PluginObject, StartAndStopRegisterAndRemoveTheMenuNotifications) {
    LogRecorder log;
    EXPECT_EQ(plugin->Start(), 0u);
    for (const int code : {245, 240, 241})
        EXPECT_EQ(maxhost::registeredNotifications(code), 1) << code;
    EXPECT_EQ(vexoMenus().size(), 1u);
    EXPECT_EQ(log.count("CreateMutexW"), 1u);
    EXPECT_EQ(log.count("MessageBoxW"), 0u);

    // Taken before Stop, so the check at the end shows Stop made no application object of its own.
    QCoreApplication* application = QCoreApplication::instance();
    // Stop twice: the second must be harmless and leave the counts at zero. Notifications 189 and
    // 14 stay registered, so Stop removes only the three menu notifications.
    plugin->Stop();
    plugin->Stop();
    for (const int code : {245, 240, 241})
        EXPECT_EQ(maxhost::registeredNotifications(code), 0) << code;
    EXPECT_EQ(maxhost::registeredNotifications(189), 1);
    EXPECT_EQ(maxhost::registeredNotifications(14), 1);
    EXPECT_TRUE(vexoMenus().empty());
    // The host's application object stays the only one.
    EXPECT_EQ(QCoreApplication::instance(), application);
}

TEST_F(PluginObject, MenuNotificationsKeepOneMenuAndOneToolbar) {
    plugin->Start();
    const struct {
        int code;
        size_t menus;
    } steps[] = {{241, 1}, {245, 1}, {240, 0}, {240, 0}, {241, 1}, {241, 1}, {240, 0}, {245, 1}};
    // The steps repeat codes to show that a repeat never adds a second menu or toolbar. 240
    // removes the menu until a 241 or 245 brings it back, and the toolbar count stays at one
    // throughout.
    for (const auto& step : steps) {
        BroadcastNotification(step.code);
        EXPECT_EQ(vexoMenus().size(), step.menus) << step.code;
        EXPECT_EQ(vexoToolbars().size(), 1) << step.code;
    }
    IMenu* menu = vexoMenus().front();
    ASSERT_EQ(menu->NumItems(), 10);
    // The menu's items follow kVexoActionIds in order.
    for (int i = 0; i < menu->NumItems(); ++i)
        EXPECT_EQ(menu->GetItem(i)->GetActionItem()->GetId(), kVexoActionIds[i]);
}

TEST_F(PluginObject, ToolbarEntriesInKeyOrder) {
    plugin->Start();
    ASSERT_EQ(vexoToolbars().size(), 1);
    QToolBar* bar = vexoToolbars().front();
    EXPECT_EQ(bar->windowTitle(), "Vexo_Converter");
    EXPECT_EQ(bar->iconSize(), QSize(32, 32));
    const struct {
        const char* text;
        bool enabled, checkable;
    } entries[] = {
        {"Connect to Vexo Render", true, false},
        {"Tandem / Pause", false, true},
        {"View Switch", false, true},
        {"Send Scenes", false, false},
        {"Send current camera motion track", false, false},
        {"Send Lights", false, false},
        {"Export .Vxp", true, false},
        {"Export .Skp", true, false},
        {"Settings", true, false},
    };
    const QList<QAction*> actions = bar->actions();
    ASSERT_EQ(actions.size(), 9);
    // Only connect, the two exports and settings start enabled. The two checkable entries start
    // unchecked.
    for (int i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i]->text(), QString::fromUtf8(entries[i].text));
        EXPECT_EQ(actions[i]->isEnabled(), entries[i].enabled) << entries[i].text;
        EXPECT_EQ(actions[i]->isCheckable(), entries[i].checkable) << entries[i].text;
        EXPECT_FALSE(actions[i]->isChecked()) << entries[i].text;
        // A missing file still gives a non-null icon: only a loaded one has sizes.
        EXPECT_FALSE(actions[i]->icon().availableSizes().isEmpty()) << entries[i].text;
    }
}

TEST_F(PluginObject, ExecuteActionAnswersForItsIds) {
    // Every id from 11 to 22 except 15 answers TRUE. 15 and ids outside that range answer FALSE.
    for (const int id : {11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22})
        EXPECT_EQ(plugin->ExecuteAction(id), TRUE) << id;
    for (const int id : {0, 10, 15, 23, 100})
        EXPECT_EQ(plugin->ExecuteAction(id), FALSE) << id;
}

TEST_F(PluginObject, SceneNotificationErrorsEndInTheErrorBox) {
    const std::string unreadable = unreadableFile();
    if (unreadable.empty())
        GTEST_SKIP() << "no unreadable file on this system";
    // The settings path is a link to the unreadable file, so opening it fails. The expected text
    // joins the folder and file name with a backslash.
    std::filesystem::create_symlink(unreadable, configFolder() + "/MaxToSettings.toml");
    LogRecorder log;
    BroadcastNotification(kStopSyncNotification);
    const auto boxes = log.events("MessageBoxW");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["caption"], "VXR Core");
    EXPECT_EQ(boxes[0]["type"], 16);
    EXPECT_EQ(boxes[0]["owner"], "main window");
    EXPECT_EQ(boxes[0]["text"], "Exception catched in StopSyncAndReloadSceneConfig\nCan not open file: " +
                                    configFolder() + "\\MaxToSettings.toml");
}

TEST_F(PluginObject, SceneNotificationsReloadTheSceneConfiguration) {
    // Unlike the unreadable file above, this one opens but doesn't parse, and that gives no box.
    writeFile(configFolder() + "/MaxToSettings.toml", "image_size = = broken");
    const std::string scenes = newFolder("scene-notifications");
    LogRecorder log;
    for (const int code : {kStopSyncNotification, kReloadSceneNotification}) {
        const std::string scene = scenes + "/scene" + std::to_string(code) + ".max";
        maxhost::settings().scenePath = maxhost::toWide(scene);
        maxhost::settings().sceneName = maxhost::toWide("scene" + std::to_string(code) + ".max");
        BroadcastNotification(code);
        // The config path follows the scene set just before each broadcast: same folder, scene
        // name plus the suffix shown.
        EXPECT_EQ(GetSceneConfig(false)->path,
                  maxhost::toWide(scenes + "/scene" + std::to_string(code) + "_VexoConfig_2.6.txt"));
    }
    // A damaged settings file reads as the defaults: nothing to report.
    EXPECT_EQ(log.count("MessageBoxW"), 0u);
    // The scene is cleared before its folder is removed.
    openScene("");
    std::filesystem::remove_all(scenes);
}

TEST_F(PluginObject, QuickProOptimizerErrorsEndInTheErrorBox) {
    std::vector<nlohmann::json> boxes;
    // The sink throws on the CreateInstance event, so that call fails inside the action while the
    // message box is still recorded. The sink is cleared before any assertion, so a failing one
    // doesn't leave it set for later tests.
    maxhost::setLogSink([&](const std::string& line) {
        const nlohmann::json record = nlohmann::json::parse(line);
        if (record["event"] == "CreateInstance")
            throw std::runtime_error("no ProOptimizer class");
        if (record["event"] == "MessageBoxW")
            boxes.push_back(record);
    });
    EXPECT_EQ(plugin->ExecuteAction(kQuickOptimizerActionId), TRUE);
    maxhost::setLogSink(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]["text"], "Exception catched in ShowQuickOptimizer\nno ProOptimizer class");
    EXPECT_EQ(boxes[0]["caption"], "VXR Core");
    EXPECT_EQ(boxes[0]["type"], 16);
}
