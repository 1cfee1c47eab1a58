// The few calls of the host's operating system that plug-ins make, answered by the host here: named mutexes,
// message boxes, the active window, file attributes and string resources.
#pragma once

#include "max_types.h"

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;

constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

extern "C" {

// A named mutex lives in the process until the process ends; creating an existing name returns the same handle.
MAXSDK_API HANDLE CreateMutexW(void* attributes, BOOL initialOwner, const wchar_t* name);
MAXSDK_API BOOL DisableThreadLibraryCalls(HMODULE module);

// Shows the box (or, when the host answers boxes itself, records it) and returns the button pressed.
MAXSDK_API int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
MAXSDK_API HWND GetActiveWindow(void);

// This file system has no attribute bits: the host keeps them per path for the life of the process. Setting fails
// for a path that names nothing; getting gives INVALID_FILE_ATTRIBUTES then.
MAXSDK_API BOOL SetFileAttributesW(const wchar_t* path, DWORD attributes);
MAXSDK_API DWORD GetFileAttributesW(const wchar_t* path);

// Copies the module's string `id` (cut to size - 1 characters) and its terminator; returns the characters copied,
// 0 when the module has no such string.
MAXSDK_API int LoadStringW(HINSTANCE module, UINT id, wchar_t* buffer, int size);

} // extern "C"

// One entry of a module's string table.
struct StringResource {
    UINT id;
    const wchar_t* text;
};

// Stands in for the resource section of a module: a module hands its string table over when it is loaded, and
// LoadStringW looks strings up by module handle. The table must live as long as the module.
extern "C" MAXSDK_API void RegisterStringResources(HINSTANCE module, const StringResource* table, size_t count);
