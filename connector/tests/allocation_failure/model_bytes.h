// The session's model as its model stream, in the canonical form the allocation tests compare before and after a
// failed call.
#pragma once

#include "vexo_plugin.h"

#include "test_support/model_stream_reader.h"
#include "model_stream.h"
#include "session.h"

#include <cstdint>
#include <string>

namespace allocation_failure {

inline std::string modelBytes(VexoHandle h) {
    const vexo::SceneContext& context = *vexo::sessionOf(h)->context;
    std::string bytes;
    vexo::VexoSync::writeModel(context, context.model(), [&](const void* data, uint64_t size) {
        bytes.append(static_cast<const char*>(data), size);
    });
    return canonicalStream(bytes);
}

} // namespace allocation_failure
