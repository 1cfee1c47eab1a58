// Test support: the allocation-failure program runs in a user and mount namespace of its own with a tmpfs of its own
// on /dev/shm, entered at the start of main, so that the sends of its tests make their scene data mapping where no
// other program's renderer or transfer sees it. Where the system refuses, the tests that send skip with the reason.
// Its parallel loops run on the calling thread alone.
#pragma once

#include <string>

// Why the program has no /dev/shm of its own, or empty.
const std::string& privateSharedMemoryRefusal();
