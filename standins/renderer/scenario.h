// How the stand-in renderer behaves: by default like a willing renderer (ready, listening, linking, accepting);
// a scenario makes it refuse, keep a status, raise its flag, offer no or a dead port, answer late, split, short or
// oddly, or close in the middle of a message.
//
// A scenario is a list of lines, from a file or the command line; "#" starts a comment:
//   status N              status published once started (default 1)
//   status-delay MS       status 0 for this long first
//   flag N                flag word published at start (default 0)
//   port listen|dead|none|N
//                         the port mapping: the listening port (default), a bound port that does not listen,
//                         no port mapping at all, or a fixed value such as 65535
//   port-delay MS         publish the port mapping this long after the status instead of before it
//   link-status N         status after a link request (default 4)
//   link-flag N           flag word after a link request (default 0)
//   link-delay MS         how long after the link request both change
//   reply CMD STEP...     the answer to command CMD (7, 8, 9, 10, 11, 17): steps are a number (written as 4
//                         little-endian bytes), "bytes HEX", "text REST-OF-LINE" (a count and UTF-8 bytes),
//                         "wait MS" and "close"
//   drop CMD N            on command CMD read N more bytes, then close the connection
//   transfer-close-after N
//                         close a model transfer's connection after sending N acknowledgements
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vexo::standin {

struct ReplyStep {
    enum class Kind { Bytes, Wait, Close };
    Kind kind = Kind::Bytes;
    std::string bytes;
    int waitMs = 0;
};

using Reply = std::vector<ReplyStep>;

enum class PortMode { Listen, Dead, None, Fixed };

struct Scenario {
    uint16_t status = 1;
    int statusDelayMs = 0;
    uint16_t flag = 0;
    PortMode portMode = PortMode::Listen;
    uint16_t fixedPort = 0;
    int portDelayMs = 0;
    uint16_t linkStatus = 4;
    uint16_t linkFlag = 0;
    int linkDelayMs = 0;
    std::map<uint32_t, Reply> replies;
    std::map<uint32_t, size_t> drops;
    int transferCloseAfterAcks = -1;

    // Applies one line; false with a reason when it cannot be understood.
    bool apply(const std::string& line, std::string& error);
    bool load(const std::string& path, std::string& error);

    // The reply to a command: the scenario's, else the default (0 for the connects and query 9, an empty text
    // for query 10).
    Reply replyTo(uint32_t command) const;
};

// True when the reply accepts a sync connect: it starts with a 0 and does not close the connection.
bool acceptsConnection(const Reply& reply);

// The reply's bytes, for the log.
std::string describe(const Reply& reply);

} // namespace vexo::standin
