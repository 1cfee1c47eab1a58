#include "output_file.h"

#include "utilities.h"

namespace vexo {

OutputFile::OutputFile(const std::u16string& path, size_t bufferSize) {
    // A path that has no native form (an unpaired surrogate) opens nothing rather than some other file.
    const std::string native = nativePath(path);
    if (!native.empty())
        file_ = std::fopen(native.c_str(), "wb");
    if (file_ && bufferSize > 0) {
        buffer_.resize(bufferSize);
        std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    }
}

OutputFile::~OutputFile() {
    if (file_)
        std::fclose(file_);
}

void OutputFile::write(const void* data, size_t size) {
    if (!file_ || failed_ || size == 0)
        return;
    if (std::fwrite(data, 1, size, file_) != size)
        failed_ = true;
}

bool OutputFile::close() {
    if (!file_)
        return false;
    const bool flushed = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return !failed_ && flushed && closed;
}

} // namespace vexo
