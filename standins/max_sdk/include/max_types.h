// Basic types of the host SDK and of the host's operating system as plug-ins see them. Windows integer types keep
// their Windows widths (DWORD is 32 bits although unsigned long is 64 here); MCHAR is the host's wide character.
#pragma once

#include <cstddef>
#include <cstdint>

// Everything the SDK library defines is visible to the host program and to plug-ins: classes keep default
// visibility so that their vtables and type information are shared across the shared objects.
#define MAXSDK_API __attribute__((visibility("default")))

typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef uint16_t WORD;
typedef int BOOL;
typedef uintptr_t DWORD_PTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef wchar_t MCHAR;
#define _M(text) L##text

// Opaque handles: a module, a window, a kernel object, an accelerator table.
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
struct HWND__;
typedef HWND__* HWND;
typedef void* HANDLE;
struct HACCEL__;
typedef HACCEL__* HACCEL;

// The super class of a plug-in class: what kind of object its descriptor creates.
typedef DWORD SClass_ID;
constexpr SClass_ID GUP_SUPER_CLASS_ID = 0x10E0;
constexpr SClass_ID SCENE_EXPORT_SUPER_CLASS_ID = 0xA20;

// The 64-bit identity of a plug-in class.
class MAXSDK_API Class_ID {
public:
    constexpr Class_ID() = default;
    constexpr Class_ID(DWORD a, DWORD b) : a_(a), b_(b) {}
    constexpr DWORD PartA() const { return a_; }
    constexpr DWORD PartB() const { return b_; }
    constexpr bool operator==(const Class_ID& other) const { return a_ == other.a_ && b_ == other.b_; }
    constexpr bool operator!=(const Class_ID& other) const { return !(*this == other); }

private:
    DWORD a_ = 0xFFFFFFFF;
    DWORD b_ = 0xFFFFFFFF;
};

// The 64-bit identity of a host interface.
class MAXSDK_API Interface_ID {
public:
    constexpr Interface_ID() = default;
    constexpr Interface_ID(DWORD a, DWORD b) : a_(a), b_(b) {}
    constexpr DWORD PartA() const { return a_; }
    constexpr DWORD PartB() const { return b_; }
    constexpr bool operator==(const Interface_ID& other) const { return a_ == other.a_ && b_ == other.b_; }
    constexpr bool operator!=(const Interface_ID& other) const { return !(*this == other); }

private:
    DWORD a_ = 0;
    DWORD b_ = 0;
};
