#include "max_linker.h"

#include "command_handlers.h"
#include "config_file.h"
#include "host_support.h"
#include "plugin_state.h"
#include "qt_slot_pool.h"
#include "text_utilities.h"
#include "update_check.h"
#include "vexo_action_table.h"

#include "notifications.h"
#include "update_checker.h"
#include "windows_api.h"

#include <QApplication>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace maxlinker {

namespace {

constexpr int kMenuNotificationA = 245;
constexpr int kMenuRemoveNotification = 240;
constexpr int kMenuNotificationB = 241;

constexpr wchar_t kMutexName[] = L"Vexo Sync for 3ds Max";

// The application object that Stop makes when the process has none. It is never deleted; its arguments live as long
// as it does, so they are not the library's (which may be unloaded before the process ends).
struct ApplicationArguments {
    int argc = 1;
    char argument[512] = {};
    char* argv[2] = {argument, nullptr};
};
QApplication* g_application = nullptr;

// Plug-in objects alive: the state goes with the last one.
std::atomic<int> g_livePlugins{0};

// The UTF-8 text cut to fit `size` - 1 bytes without splitting a character.
void copyTruncated(const std::string& text, char* buffer, size_t size) {
    size_t length = std::min(text.size(), size - 1);
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

void createApplication() {
    auto* arguments = new ApplicationArguments;
    copyTruncated(WideToUtf8(HostDirectory(APP_MAXROOT_DIR)), arguments->argument, sizeof arguments->argument);
    g_application = new QApplication(arguments->argc, arguments->argv);
}

} // namespace

std::string HostVersionText() {
    const int numbers[] = {2024, 26, 0, 0, 940};
    std::string text = std::to_string(numbers[0]) + "-";
    for (int i = 1; i < 5; ++i)
        text += (i > 1 ? "." : "") + std::to_string(numbers[i]);
    return text;
}

maxLinker::maxLinker() : GUP(), ActionCallback() {
    ip = GetCOREInterface();
    menuManager = ip->GetMenuManager();
    const std::string hostVersion = HostVersionText();
    ReportEvent("P_3dmaxtandem_launch", {{"p_version", kPluginVersion}, {"c_version", hostVersion}});
    // Marks the plug-in as running for other programs; the handle is kept until the process ends.
    CreateMutexW(nullptr, FALSE, kMutexName);
    ++g_livePlugins;
}

maxLinker::~maxLinker() {
    --g_livePlugins;
}

DWORD maxLinker::Start() {
    GuardHostBoundary(L"Start", FailureReport::Box, [this] {
        RegisterNotification(OnMenuNotification, this, kMenuNotificationA);
        RegisterNotification(OnMenuRemoveNotification, this, kMenuRemoveNotification);
        RegisterNotification(OnMenuNotification, this, kMenuNotificationB);
        InstallMenuAndToolbar();
        // Bounded by the request's own time-outs, so an unanswered service cannot hold up the host's start-up.
        CheckPluginUpdate(UpdateInfo::Instance());
        QObject::connect(UpdateChecker::Instance(), &UpdateChecker::SendUpdateInfo, EnsureQtSlotPool(),
                         &QtSlotPool::OnUpdateInfo);
        GetConfigFile(ConfigKind::Settings);
        CreateMutexW(nullptr, FALSE, kMutexName);
    });
    return GUPRESULT_KEEP;
}

void maxLinker::Stop() {
    GuardHostBoundary(L"Stop", FailureReport::Box, [this] {
        UnRegisterNotification(OnMenuNotification, this, kMenuNotificationA);
        UnRegisterNotification(OnMenuRemoveNotification, this, kMenuRemoveNotification);
        UnRegisterNotification(OnMenuNotification, this, kMenuNotificationB);
        RemoveVexoMenu();
        if (!g_application && !QCoreApplication::instance())
            createApplication();
    });
}

void maxLinker::DeleteThis() {
    delete this;
    // The host deletes its plug-in objects as it shuts down, while its application object lives: the plug-in's
    // windows, threads and registrations go with the last one.
    if (g_livePlugins.load() == 0)
        PluginState::Destroy();
}

BOOL maxLinker::ExecuteAction(int id) {
    if (id == kQuickOptimizerActionId) {
        GuardHostBoundary(L"ShowQuickOptimizer", FailureReport::Box, [this] { ShowQuickOptimizer(ip); });
        return TRUE;
    }
    if (void (*handler)() = ActionHandler(id)) {
        handler();
        return TRUE;
    }
    return FALSE;
}

void OnMenuNotification(void* param, NotifyInfo*) {
    GuardHostBoundary(L"OnMenuNotification", FailureReport::Box, [param] {
        if (param)
            static_cast<maxLinker*>(param)->InstallMenuAndToolbar();
    });
}

void OnMenuRemoveNotification(void* param, NotifyInfo*) {
    GuardHostBoundary(L"OnMenuRemoveNotification", FailureReport::Box, [param] {
        if (param)
            static_cast<maxLinker*>(param)->RemoveVexoMenu();
    });
}

} // namespace maxlinker
