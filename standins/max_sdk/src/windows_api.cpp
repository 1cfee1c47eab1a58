// The operating-system calls of plug-ins, answered by the host.
#include "windows_api.h"

#include "host_state.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QThread>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

// A single process-wide mutex guards the named mutexes, the string tables and the file attributes;
// it is never destroyed, so calls during exit still find it.
std::mutex& apiMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

// Named mutexes by name; each handle is a distinct heap object that lives until the process ends.
std::map<std::wstring, std::unique_ptr<int>>& namedMutexes() {
    static auto* mutexes = new std::map<std::wstring, std::unique_ptr<int>>;
    return *mutexes;
}

// Keeps the caller's pointer and count, so each table must stay alive while LoadStringW may read
// it.
std::map<HINSTANCE, std::pair<const StringResource*, size_t>>& stringTables() {
    static auto* tables = new std::map<HINSTANCE, std::pair<const StringResource*, size_t>>;
    return *tables;
}

// Attributes are remembered only in this map, per native path; the file itself is not changed.
std::map<std::string, DWORD>& fileAttributes() {
    static auto* attributes = new std::map<std::string, DWORD>;
    return *attributes;
}

// The path as this file system takes it.
std::string nativePath(const wchar_t* path) {
    std::string native = maxhost::toUtf8(path ? path : L"");
    for (char& c : native)
        if (c == '\\')
            c = '/';
    return native;
}

const char* ownerName(HWND owner) {
    if (!owner)
        return "none";
    // The handle is compared as a QMainWindow pointer with the host's main window.
    return reinterpret_cast<QMainWindow*>(owner) == maxhost::hostState().mainWindow ? "main window" : "window";
}

QMessageBox::Icon iconOf(UINT type) {
    switch (type & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

// The handle is the address of an int, not a lock. The same name always returns the same handle,
// and a null name shares the empty-name slot.
HANDLE CreateMutexW(void*, BOOL, const wchar_t* name) {
    std::lock_guard<std::mutex> lock(apiMutex());
    const std::wstring key = name ? name : L"";
    auto& slot = namedMutexes()[key];
    const bool existed = slot != nullptr;
    if (!slot)
        slot = std::make_unique<int>(0);
    maxhost::writeLog({{"event", "CreateMutexW"}, {"name", maxhost::toUtf8(key)}, {"existed", existed}});
    return slot.get();
}

BOOL DisableThreadLibraryCalls(HMODULE) {
    return TRUE;
}

// Returns IDOK in every case. Without a QApplication, or off its thread, or with answering
// switched on, nothing is shown.
int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    const std::string textUtf8 = maxhost::toUtf8(text ? text : L"");
    const std::string captionUtf8 = maxhost::toUtf8(caption ? caption : L"");
    QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const bool onGuiThread = app && QThread::currentThread() == app->thread();
    const bool answered = maxhost::answersMessageBoxes() || !onGuiThread;
    maxhost::writeLog({{"event", "MessageBoxW"},
                       {"owner", ownerName(owner)},
                       {"caption", captionUtf8},
                       {"text", textUtf8},
                       {"type", type},
                       {"shown", !answered}});
    if (answered)
        return IDOK;
    // A box is parented to the main window only when that window is its owner.
    QWidget* parent = reinterpret_cast<QMainWindow*>(owner) == maxhost::hostState().mainWindow
                          ? maxhost::hostState().mainWindow
                          : nullptr;
    // The box has only an OK button and exec blocks until it is closed.
    QMessageBox box(iconOf(type), QString::fromStdString(captionUtf8), QString::fromStdString(textUtf8),
                    QMessageBox::Ok, parent);
    box.exec();
    return IDOK;
}

HWND GetActiveWindow(void) {
    QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Without a QApplication, for example under a bare QCoreApplication, the result is null;
    // otherwise the active widget's address is the handle.
    return app ? reinterpret_cast<HWND>(QApplication::activeWindow()) : nullptr;
}

BOOL SetFileAttributesW(const wchar_t* path, DWORD attributes) {
    const std::string native = nativePath(path);
    struct stat info {};
    // Only existing paths are accepted, and the file is checked before the lock is taken.
    const bool exists = !native.empty() && ::stat(native.c_str(), &info) == 0;
    maxhost::writeLog(
        {{"event", "SetFileAttributesW"}, {"path", native}, {"attributes", attributes}, {"done", exists}});
    if (!exists)
        return FALSE;
    std::lock_guard<std::mutex> lock(apiMutex());
    fileAttributes()[native] = attributes;
    return TRUE;
}

DWORD GetFileAttributesW(const wchar_t* path) {
    const std::string native = nativePath(path);
    struct stat info {};
    // A missing path gives INVALID_FILE_ATTRIBUTES; an existing path never set gives
    // FILE_ATTRIBUTE_NORMAL.
    if (native.empty() || ::stat(native.c_str(), &info) != 0)
        return INVALID_FILE_ATTRIBUTES;
    std::lock_guard<std::mutex> lock(apiMutex());
    const auto found = fileAttributes().find(native);
    return found == fileAttributes().end() ? FILE_ATTRIBUTE_NORMAL : found->second;
}

int LoadStringW(HINSTANCE module, UINT id, wchar_t* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // Cleared first, so every later failure leaves an empty string.
    buffer[0] = L'\0';
    std::lock_guard<std::mutex> lock(apiMutex());
    const auto table = stringTables().find(module);
    if (table == stringTables().end())
        return 0;
    const auto [entries, count] = table->second;
    // The first entry with a matching id wins, and a null text counts as empty.
    for (size_t i = 0; i < count; ++i) {
        if (entries[i].id != id)
            continue;
        const std::wstring text = entries[i].text ? entries[i].text : L"";
        // At most size - 1 characters are copied and the result always ends in NUL, so size 4 with
        // "Hello" gives "Hel" and returns 3.
        const size_t copied = std::min(text.size(), static_cast<size_t>(size - 1));
        text.copy(buffer, copied);
        buffer[copied] = L'\0';
        return static_cast<int>(copied);
    }
    return 0;
}

void RegisterStringResources(HINSTANCE module, const StringResource* table, size_t count) {
    std::lock_guard<std::mutex> lock(apiMutex());
    // Replaces any table registered earlier for the same module.
    stringTables()[module] = {table, count};
}

namespace maxhost {

// When set, MessageBoxW returns IDOK without a box even on the GUI thread.
void setAnswerMessageBoxes(bool answer) {
    hostState().answerMessageBoxes = answer;
}

bool answersMessageBoxes() {
    return hostState().answerMessageBoxes;
}

} // namespace maxhost
