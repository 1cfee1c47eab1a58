/*
 * Tests the host's versions of the SDK entry points: notification registration and broadcast, the
 * menu manager and menu bar contexts, per-module string tables and action tables, export dispatch
 * by file extension or class ID, the Windows call replacements (named mutexes, file attributes,
 * message boxes), and the host's text conversions. The helpers in the anonymous namespace write
 * into the shared g_calls vector or provide one exporter class, which the export test registers
 * with the host through addClassDesc. The notification test unregisters everything it registered,
 * so its last count check sees zero.
 */
#include "max_sdk.h"

#include "host.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace {

// Each entry is param * 1000 + intcode, so 1900 means param 1 with code 900 and 2901 means param 2
// with code 901.
std::vector<int> g_calls;

void first(void* param, NotifyInfo* info) {
    g_calls.push_back(static_cast<int>(reinterpret_cast<intptr_t>(param)) * 1000 + info->intcode);
}

// Records like first, then removes the (first, 2, same code) registration while the broadcast is
// still running. The test uses this to check that a registration removed during a broadcast is not
// called later in it.
void removesSecond(void* param, NotifyInfo* info) {
    first(param, info);
    UnRegisterNotification(first, reinterpret_cast<void*>(2), info->intcode);
}

// An exporter class whose exporter takes ".abc" and answers 7.
class AbcExport : public SceneExport {
public:
    int ExtCount() override { return 1; }
    const MCHAR* Ext(int) override { return L"Abc"; }
    const MCHAR* LongDesc() override { return L""; }
    const MCHAR* ShortDesc() override { return L""; }
    const MCHAR* AuthorName() override { return L""; }
    const MCHAR* CopyrightMessage() override { return L""; }
    const MCHAR* OtherMessage1() override { return L""; }
    const MCHAR* OtherMessage2() override { return L""; }
    unsigned int Version() override { return 1; }
    void ShowAbout(HWND) override {}
    // Records the file name, whether a scene with a non-null theScene was passed, and whether the
    // interface passed is the core interface. It returns 7 so the test can tell a real export from
    // the host's 0.
    int DoExport(const MCHAR* name, ExpInterface* ei, Interface* i, BOOL, DWORD) override {
        lastName = name;
        sawScene = ei && ei->theScene;
        sawCore = i == GetCOREInterface();
        return 7;
    }
    // Static, so the test can read them without the instance that the host creates through Create.
    static inline std::wstring lastName;
    static inline bool sawScene = false;
    static inline bool sawCore = false;
};

class AbcExportDesc : public ClassDesc {
public:
    int IsPublic() override { return 1; }
    // The cast to the SceneExport base happens before the conversion to void*, so a later cast
    // from void* back to SceneExport* gets the right address.
    void* Create(BOOL) override { return static_cast<SceneExport*>(new AbcExport); }
    const MCHAR* ClassName() override { return L"Abc"; }
    const MCHAR* NonLocalizedClassName() override { return L"Abc"; }
    SClass_ID SuperClassID() override { return SCENE_EXPORT_SUPER_CLASS_ID; }
    // Class_ID(1, 2) is the ID that the export test passes to pick this exporter whatever the
    // extension.
    Class_ID ClassID() override { return Class_ID(1, 2); }
    const MCHAR* Category() override { return L""; }
};

} // namespace

TEST(HostNotifications, OneRegistrationPerTripleAndRemovalDuringABroadcast) {
    void* one = reinterpret_cast<void*>(1);
    void* two = reinterpret_cast<void*>(2);
    // Registrations are keyed on (callback, param, code): the same triple again returns 0, while
    // another code or another callback counts as new and returns 1.
    EXPECT_EQ(RegisterNotification(removesSecond, one, 900), 1);
    EXPECT_EQ(RegisterNotification(removesSecond, one, 900), 0);
    EXPECT_EQ(RegisterNotification(first, two, 900), 1);
    EXPECT_EQ(RegisterNotification(first, two, 901), 1);
    // Code 900 has two registrations, removesSecond with 1 and first with 2; the one for 901 is
    // not counted.
    EXPECT_EQ(maxhost::registeredNotifications(900), 2);
    g_calls.clear();
    // removesSecond is registered first and runs first: it records 1900 and removes (first, 2,
    // 900), so first is never called for 900.
    BroadcastNotification(900);
    // The second registration was removed by the first handler before its turn.
    EXPECT_EQ(g_calls, std::vector<int>{1900});
    BroadcastNotification(901);
    EXPECT_EQ(g_calls, (std::vector<int>{1900, 2901}));
    // Returns 0 because the handler already removed this triple during the broadcast.
    EXPECT_EQ(UnRegisterNotification(first, two, 900), 0);
    EXPECT_EQ(UnRegisterNotification(first, two, 901), 1);
    EXPECT_EQ(UnRegisterNotification(removesSecond, one, 900), 1);
    EXPECT_EQ(maxhost::registeredNotifications(900), 0);
}

// Registering a menu twice fails, and context IDs are unique. UnRegisterMenu also takes off the
// bar item whose submenu is that menu and clears any bar context that points at it.
TEST(HostMenus, UnregisteringAMenuTakesItOffTheBar) {
    IMenuManager* manager = GetCOREInterface()->GetMenuManager();
    IMenu* bar = maxhost::mainMenuBar();
    const int before = bar->NumItems();
    IMenu* menu = GetIMenu();
    menu->SetTitle(L"Tools");
    EXPECT_TRUE(manager->RegisterMenu(menu));
    EXPECT_FALSE(manager->RegisterMenu(menu));
    IMenuItem* item = GetIMenuItem();
    item->SetSubMenu(menu);
    bar->AddItem(item);
    EXPECT_EQ(manager->FindMenu(L"Tools"), menu);
    EXPECT_TRUE(manager->RegisterMenuBarContext(77, L"Tools"));
    // A second registration under context ID 77 fails even with another name.
    EXPECT_FALSE(manager->RegisterMenuBarContext(77, L"Again"));
    static_cast<IMenuBarContext*>(manager->GetContext(77))->SetMenu(menu);

    EXPECT_TRUE(manager->UnRegisterMenu(menu));
    EXPECT_FALSE(manager->UnRegisterMenu(menu));
    EXPECT_EQ(manager->FindMenu(L"Tools"), nullptr);
    // The bar item that held the menu as its submenu is gone, so the count is back to its value
    // before the test added the item.
    EXPECT_EQ(bar->NumItems(), before);
    EXPECT_EQ(static_cast<IMenuBarContext*>(manager->GetContext(77))->GetMenu(), nullptr);
    // An ID that was never registered gives null.
    EXPECT_EQ(manager->GetContext(78), nullptr);
}

// AddItem with -1 appends, a position past the end (5 with one item) also appends, and 0 inserts
// at the front. Trace: [a], then [a, b], then [c, a, b].
TEST(HostMenus, ItemsGoWhereTheyAreAdded) {
    IMenu* menu = GetIMenu();
    IMenuItem* a = GetIMenuItem();
    IMenuItem* b = GetIMenuItem();
    IMenuItem* c = GetIMenuItem();
    menu->AddItem(a, -1);
    menu->AddItem(b, 5);
    menu->AddItem(c, 0);
    ASSERT_EQ(menu->NumItems(), 3);
    EXPECT_EQ(menu->GetItem(0), c);
    EXPECT_EQ(menu->GetItem(2), b);
    // Index 3 is out of range with three items and is ignored. Removing index 0 leaves [a, b], so
    // index 2 is then null.
    menu->RemoveItem(3);
    menu->RemoveItem(0);
    EXPECT_EQ(menu->GetItem(0), a);
    EXPECT_EQ(menu->GetItem(2), nullptr);
}

// String tables are registered per module handle. LoadStringW copies at most the buffer size minus
// one units, adds a NUL, and returns the number of units copied.
TEST(HostStrings, ModulesHandTheirTablesOver) {
    static const StringResource table[] = {{5, L"Five"}, {6, L"连接"}};
    HINSTANCE module = reinterpret_cast<HINSTANCE>(0x1000);
    RegisterStringResources(module, table, 2);
    wchar_t buffer[8];
    EXPECT_EQ(LoadStringW(module, 5, buffer, 8), 4);
    EXPECT_STREQ(buffer, L"Five");
    // With a buffer size of 3, two units and the terminator fit: "Fi", return 2.
    EXPECT_EQ(LoadStringW(module, 5, buffer, 3), 2);
    EXPECT_STREQ(buffer, L"Fi");
    // The result counts UTF-16 units, not bytes, so the two-character string gives 2.
    EXPECT_EQ(LoadStringW(module, 6, buffer, 8), 2);
    EXPECT_STREQ(buffer, L"连接");
    // A missing ID returns 0 and leaves an empty string in the buffer; a module with no registered
    // table also returns 0.
    EXPECT_EQ(LoadStringW(module, 7, buffer, 8), 0);
    EXPECT_STREQ(buffer, L"");
    EXPECT_EQ(LoadStringW(reinterpret_cast<HINSTANCE>(0x2000), 5, buffer, 8), 0);

    // The expectations show that this row's description text comes from string 5 and its menu text
    // from string 6, both looked up through the module passed to the table.
    const ActionDescription rows[] = {{40, 5, 6, 5}};
    ActionTable actions(9, 10, L"T", nullptr, 1, rows, module);
    ASSERT_NE(actions.GetAction(40), nullptr);
    EXPECT_EQ(actions.GetAction(40)->GetMenuText(), L"连接");
    EXPECT_EQ(actions.GetAction(40)->GetDescriptionText(), L"Five");
    EXPECT_EQ(actions.GetAction(40)->ExecuteAction(), FALSE);
}

// The exporter is chosen by comparing its Ext with the file's extension without regard to case,
// after either separator. The result is 0 when no exporter matches.
TEST(HostExports, TheExtensionPicksTheExporterWhateverItsCase) {
    static AbcExportDesc descriptor;
    maxhost::addClassDesc(&descriptor);
    // GetCOREInterface with CORE_INTERFACE_ID returns the same object as the form with no
    // argument; an unknown interface ID gives null.
    Interface* core = static_cast<Interface*>(GetCOREInterface(CORE_INTERFACE_ID));
    ASSERT_EQ(core, GetCOREInterface());
    EXPECT_EQ(GetCOREInterface(Interface_ID(1, 1)), nullptr);
    const struct {
        const wchar_t* name;
        int result;
    } cases[] = {{L"a.abc", 7}, {L"C:\\x\\b.ABC", 7}, {L"/x/c.aBc", 7}, {L"d.abcd", 0},
                 {L"abc", 0},   {L"dir.abc/file", 0}, {L"e.", 0}};
    // "d.abcd" has a longer extension, "abc" has no dot, "dir.abc/file" has its dot in a folder
    // name, and "e." has an empty extension. All of these give 0 and leave lastName empty, while
    // backslash paths, slash paths and mixed case all match.
    for (const auto& c : cases) {
        // Cleared on each pass, so a case that must not reach the exporter is seen to leave it
        // empty.
        AbcExport::lastName.clear();
        EXPECT_EQ(core->ExportToFile(c.name), c.result) << maxhost::toUtf8(c.name);
        EXPECT_EQ(AbcExport::lastName, c.result ? c.name : L"") << maxhost::toUtf8(c.name);
    }
    EXPECT_TRUE(AbcExport::sawScene);
    EXPECT_TRUE(AbcExport::sawCore);
    const Class_ID other(3, 4);
    // A class ID argument overrides the extension: the unknown ID (3, 4) gives 0 even for ".abc",
    // and ID (1, 2) reaches the exporter for ".other".
    EXPECT_EQ(core->ExportToFile(L"f.abc", FALSE, 0, &other), 0);
    const Class_ID abc(1, 2);
    EXPECT_EQ(core->ExportToFile(L"g.other", FALSE, 0, &abc), 7);
}

TEST(HostWindowsCalls, MutexesAttributesAndAnsweredBoxes) {
    HANDLE a = CreateMutexW(nullptr, FALSE, L"name");
    EXPECT_NE(a, nullptr);
    // A second CreateMutexW with the same name returns the same handle; another name gets another
    // handle.
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, L"name"), a);
    EXPECT_NE(CreateMutexW(nullptr, FALSE, L"other"), a);

    const std::string file = std::string(VEXO_TEST_SCRATCH) + "/max-sdk-attributes.txt";
    std::filesystem::create_directories(VEXO_TEST_SCRATCH);
    // The file is created with the standard library, so its attributes start as NORMAL. After
    // SetFileAttributesW, HIDDEN reads back; once the file is removed, Get returns
    // INVALID_FILE_ATTRIBUTES and Set fails.
    std::ofstream(file) << "x";
    const std::wstring windowsPath = maxhost::toWide(file);
    EXPECT_EQ(GetFileAttributesW(windowsPath.c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(SetFileAttributesW(windowsPath.c_str(), FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesW(windowsPath.c_str()), FILE_ATTRIBUTE_HIDDEN);
    std::filesystem::remove(file);
    EXPECT_EQ(GetFileAttributesW(windowsPath.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(SetFileAttributesW(windowsPath.c_str(), FILE_ATTRIBUTE_NORMAL));

    std::vector<nlohmann::json> log;
    std::mutex mutex;
    maxhost::setLogSink([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(nlohmann::json::parse(line));
    });
    // No application object: the box cannot be shown and is answered.
    EXPECT_EQ(MessageBoxW(nullptr, L"Text \u4e2d", L"Caption", MB_ICONERROR), IDOK);
    // The sink is reset before the checks, so the host stops writing into this local vector before
    // it goes out of scope.
    maxhost::setLogSink(nullptr);
    // Exactly one record: the text converted to UTF-8, the type as the number 16 (the value of
    // MB_ICONERROR), owner "none" for a null window, shown false, and the calling thread's ID.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["text"], "Text \xE4\xB8\xAD");
    EXPECT_EQ(log[0]["caption"], "Caption");
    EXPECT_EQ(log[0]["type"], 16);
    EXPECT_EQ(log[0]["owner"], "none");
    EXPECT_EQ(log[0]["shown"], false);
    EXPECT_EQ(log[0]["thread"], maxhost::threadId());
}

// The project's text codec, whose own cases are in the platform's tests; here the host's end at the first NUL.
TEST(HostText, ConversionsReplaceWhatIsNotUnicodeAndStopAtNul) {
    // Each byte of an ill-formed UTF-8 sequence becomes U+FFFD: E0 cannot be followed by 80, so
    // both bytes are replaced and 'A' survives. An embedded NUL ends the conversion, so "a\0b"
    // gives "a".
    const struct {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"abc", L"abc"},
        {"\xE4\xB8\xAD", L"\u4e2d"},
        {"\xE0\x80\x41", L"\uFFFD\uFFFDA"},
        {std::string("a\0b", 3), L"a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maxhost::toWide(c.utf8), c.wide) << testing::PrintToString(c.utf8);
    // A lone high surrogate 0xD800 becomes the UTF-8 replacement character EF BF BD. The next
    // check shows that conversion to UTF-8 also stops at a NUL.
    EXPECT_EQ(maxhost::toUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(maxhost::toUtf8(std::wstring(L"\u4e2d\0b", 3)), "\xE4\xB8\xAD");
}
