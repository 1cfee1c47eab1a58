/*
 * Creates and maps the renderer's two shared-memory mappings and reads and writes their 16-bit
 * words. createWords makes a named mapping, refusing a name that already exists, and maps it
 * read-write. The status mapping keeps its word pointer for later status and flag changes, while
 * the port word is written once. Every access is a sequentially consistent atomic, because the
 * connector reads these words from another process.
 */
#include "published_state.h"

namespace vexo::standin {
namespace {

using platform::SharedMemoryAccess;
using platform::SharedMemoryStatus;

bool createWords(platform::SharedMemory& mapping, const char* name, uint64_t size, uint16_t*& words,
                 std::string& error) {
    const SharedMemoryStatus status = mapping.create(name, size);
    // AlreadyExists is reported separately from other failures, as the sign that another renderer
    // holds the name.
    if (status == SharedMemoryStatus::AlreadyExists) {
        error = std::string("mapping ") + name + " exists: another renderer runs";
        return false;
    }
    if (status != SharedMemoryStatus::Ok) {
        error = std::string("cannot create mapping ") + name;
        return false;
    }
    words = static_cast<uint16_t*>(mapping.map(SharedMemoryAccess::ReadWrite, size));
    // When mapping fails, the created mapping is closed rather than kept.
    if (!words) {
        mapping.close();
        error = std::string("cannot map ") + name;
        return false;
    }
    return true;
}

} // namespace

bool PublishedState::createStatus(uint16_t flag, std::string& error) {
    if (!createWords(statusMapping_, statusMappingName, 2 * sizeof(uint16_t), statusWords_, error))
        return false;
    // Only the flag is written here; the status word keeps its initial value until setStatus is
    // called.
    setFlag(flag);
    return true;
}

bool PublishedState::publishPort(uint16_t port, std::string& error) {
    uint16_t* word = nullptr;
    if (!createWords(portMapping_, portMappingName, sizeof(uint16_t), word, error))
        return false;
    __atomic_store_n(word, port, __ATOMIC_SEQ_CST);
    return true;
}

void PublishedState::setStatus(uint16_t status) {
    __atomic_store_n(&statusWords_[0], status, __ATOMIC_SEQ_CST);
}

void PublishedState::setFlag(uint16_t flag) {
    __atomic_store_n(&statusWords_[1], flag, __ATOMIC_SEQ_CST);
}

uint16_t PublishedState::status() const {
    return __atomic_load_n(&statusWords_[0], __ATOMIC_SEQ_CST);
}

uint16_t PublishedState::flag() const {
    return __atomic_load_n(&statusWords_[1], __ATOMIC_SEQ_CST);
}

} // namespace vexo::standin
