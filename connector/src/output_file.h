// A file written in one pass whose writes and close are all checked, so that a save can tell whether the file
// reached the disk whole.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace vexo {

class OutputFile {
public:
    // Creates or truncates the file (binary); `bufferSize` > 0 gives the stream a buffer of that size.
    explicit OutputFile(const std::u16string& path, size_t bufferSize = 0);
    // Closes a file that is still open; a partly written file stays as far as it got.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    // Writes all bytes; a short write marks the file failed (later writes are skipped).
    void write(const void* data, size_t size);
    // True when the file was open, every write was complete and the close succeeded.
    bool close();

private:
    FILE* file_ = nullptr;
    bool failed_ = false;
    std::vector<char> buffer_;
};

} // namespace vexo
