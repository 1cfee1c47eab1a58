// The maker's utility library as the plug-in uses it: usage events and timers.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#define SIDEKIT_API __attribute__((visibility("default")))

// Starts the analytics of a product; events reported before it are still recorded, marked as such.
SIDEKIT_API void InitGAWithoutClientID(int mode, const wchar_t* product);
// Records one named event with its parameters; returns 0.
SIDEKIT_API int ReportGA(std::string event, std::unordered_map<std::string, std::string> params, bool flag);
SIDEKIT_API void DestroyGA();

// Starts (or restarts) timer `number`.
SIDEKIT_API void StartTimer(int number);
// Milliseconds since the StartTimer of that number; -1 for a timer never started.
SIDEKIT_API int64_t GetTimerAtNum(uint64_t& number);
