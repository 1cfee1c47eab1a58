// The renderer's side of a model transfer on an accepted sync connection. Small values arrive on the socket; each
// block (materials, instances, one mesh array, the instance paths) is read from the start of the scene data
// mapping once its count arrives, and acknowledged with a 32-bit value.
#pragma once

#include "connection.h"
#include "event_log.h"

#include "platform/shared_memory.h"

#include <cstdint>
#include <map>
#include <string>

namespace vexo::standin {

class ModelTransfer {
public:
    // closeAfterAcks < 0: never close on purpose.
    ModelTransfer(Connection& connection, EventLog& log, int closeAfterAcks)
        : connection_(connection), log_(log), acksLeft_(closeAfterAcks) {}

    // A transfer after its first value (11): info, materials, instances, meshes, closing acknowledgement. False
    // when the connection broke or was closed on purpose.
    bool receiveModel();
    // After a transfer, the value 1: the instance paths JSON from the mapping, acknowledged once.
    bool receiveInstancePaths();

private:
    bool acknowledge();
    // Opens the mapping of the transfer in progress: the connector makes a new one for every transfer.
    void openMapping();

    Connection& connection_;
    EventLog& log_;
    int acksLeft_;
    platform::SharedMemory mapping_;
    const uint8_t* view_ = nullptr;
    size_t viewSize_ = 0;
    std::map<std::u16string, uint64_t> meshIndexCounts_;
};

} // namespace vexo::standin
