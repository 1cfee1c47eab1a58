// The stand-in renderer's record of what it received, one event per line, so that tests and the demo can read it.
#pragma once

#include <string>

namespace vexo::standin {

class EventLog {
public:
    // Appends to the file, or writes to standard output when the path is empty. False when the file cannot be
    // opened.
    bool open(const std::string& path);
    ~EventLog();

    // Writes one line in a single write, so lines of two processes sharing a file do not interleave.
    void write(const std::string& line);

private:
    int fd_ = 1;
    bool owned_ = false;
};

} // namespace vexo::standin
