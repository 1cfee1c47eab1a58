// What the running renderer publishes about itself: its status word and flag in the status mapping, its TCP port
// in the port mapping. The connector only reads both and clears the flag; the renderer creates and removes them.
#pragma once

#include <cstdint>

namespace vexo {

// The status word at offset 0 of the status mapping. The renderer may publish other values; the connector tests
// only these.
enum class RendererStatus : uint16_t {
    Unknown = 0, // also taken when the status mapping is absent
    Ready = 1,
    Refuses = 2,
    Linked = 4,
};

constexpr const char* statusMappingName = "E35404FC215ED0F65A4EC1CCBB898CC8";
constexpr const char* portMappingName = "BD7A725E37C60EEFD473703CF7EC26DD";
// The port mapping's value when the renderer offers no port.
constexpr uint16_t noRendererPort = 65535;

// The readers below keep what they read in the process-wide state (connector_state.h): `rendererPort`,
// `lastStatus` and `lastFlag`.

// Reads status and flag into lastStatus and lastFlag; with clearFlag the flag is taken and zeroed in one atomic
// exchange, so a flag the renderer raises at the same moment is never lost. An absent or unreadable mapping sets
// lastStatus to 0, keeps lastFlag and gives false.
bool readStatusMemory(bool clearFlag);

// Reads the port into rendererPort. An absent mapping prints "Port share mem error!", keeps the port and gives
// false; a mapping too small to hold a port gives port 0.
bool readPortMemory();

// True when the status mapping exists, that is when a renderer runs.
bool statusMappingExists();

// The status after a fresh read. With a flag pointer the flag is read and cleared, and its low byte is stored
// there (the last flag read when the mapping is absent).
uint32_t currentRendererStatus(uint8_t* flag);

// True when the flag word counts as raised: its low byte is not 0.
constexpr bool isFlagRaised(uint16_t flag) {
    return (flag & 0xFF) != 0;
}

} // namespace vexo
