// Loopback sockets for tests that play a peer.
#pragma once

#include <cstdint>

namespace vexo::test {

// A TCP socket (close-on-exec) bound to an ephemeral port of 127.0.0.1 and listening with the backlog, its port in
// `port`; -1 (and a failed test) when the system refuses.
int loopbackListener(uint16_t& port, int backlog = 4);

// A port of 127.0.0.1 on which nothing listens.
uint16_t closedLoopbackPort();

} // namespace vexo::test
