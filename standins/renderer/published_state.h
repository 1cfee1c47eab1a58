// The renderer's two published mappings: the status mapping (status word, flag word) and the port mapping (the
// port word). The renderer creates them, changes them while it runs and removes their names when it ends.
#pragma once

#include "platform/shared_memory.h"

#include <cstdint>
#include <string>

namespace vexo::standin {

constexpr const char* statusMappingName = "E35404FC215ED0F65A4EC1CCBB898CC8";
constexpr const char* portMappingName = "BD7A725E37C60EEFD473703CF7EC26DD";
constexpr const char* sceneMappingName = "84FB12B2EBCB82AB1DEDE669D1309DB6";

class PublishedState {
public:
    // Creates the status mapping with status 0 and the flag. False with a reason when the name is taken (another
    // renderer runs) or cannot be made. The names of a renderer that was killed die with it.
    bool createStatus(uint16_t flag, std::string& error);
    // Creates the port mapping holding the port.
    bool publishPort(uint16_t port, std::string& error);

    // Words are stored atomically: the connector reads them and clears the flag while we run.
    void setStatus(uint16_t status);
    void setFlag(uint16_t flag);
    uint16_t status() const;
    uint16_t flag() const;

private:
    platform::SharedMemory statusMapping_;
    platform::SharedMemory portMapping_;
    uint16_t* statusWords_ = nullptr;
};

} // namespace vexo::standin
