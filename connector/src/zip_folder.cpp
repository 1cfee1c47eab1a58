/*
 * Walks a folder tree into a list of entries, then pushes them through a three-stage pipeline. A
 * serial reader cuts each file into pieces, a parallel stage deflates each piece as raw deflate
 * data, and a serial writer appends the compressed bytes to the zip in reading order. The writer
 * then closes each entry with the combined CRC and size. Reader and writer share one atomic
 * failure flag: once it is set, the reader stops at its next call and the writer drops what still
 * arrives. Read failures are reported with the file being read, and write failures with the
 * target. The archive is written only through a whole-file replacement of the target.
 */
#include "zip_folder.h"

#include "utilities.h"

#include <tbb/info.h>
#include <tbb/parallel_pipeline.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace vexo {

namespace {

// Files are deflated in pieces of this size on separate threads. Each piece after the first is primed with the 32 KiB
// before it, so the compression stays close to one stream's; the pieces are joined by sync flushes.
constexpr size_t kChunkSize = size_t(1) << 18;
// The deflate window size. A dictionary longer than this gains nothing, because deflate looks back
// at most this far.
constexpr size_t kWindowSize = 32768;
constexpr int kLevel = 9;
constexpr int kMemLevel = 8;
// Made by Unix, zip 2.0, so that the mode bits in the external attributes are honoured.
constexpr uLong kMadeBy = (3u << 8) | 20u;
// General-purpose bit 11 of a zip entry: the name is stored as UTF-8.
constexpr uLong kUtf8Flag = 0x0800;

// `info` comes from lstat, so a symbolic link is seen as a link and not as what it points to.
struct Entry {
    std::string path; // native path
    std::string name; // name in the archive
    struct stat info;
    bool folder() const { return S_ISDIR(info.st_mode); }
};

// Always returns false, so a caller can return its result directly. A zero code becomes EIO, so a
// recorded failure never reads as success.
bool recordFailure(FileError& error, const std::string& path, int code) {
    error = FileError{path, code != 0 ? code : EIO};
    return false;
}

// Pre-order walk, each folder listed in the order the file system gives. Anything but files and folders fails the
// walk rather than being left out.
bool listEntries(const std::string& root, const std::string& prefix, std::vector<Entry>& entries, FileError& error) {
    // `prefix` is empty or ends in "/". For example, root "/a" and prefix "b/" give "/a/b/".
    const std::string folder = root + "/" + prefix;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return recordFailure(error, folder, errno);
    // Closed however the walk ends, a failed allocation included.
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
    bool ok = true;
    // readdir returns null both at the end and on error, so errno is cleared before each call to
    // tell the two apart.
    errno = 0;
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        Entry entry;
        entry.path = root + "/" + prefix + name;
        // lstat does not follow links, so a link reaches the last branch and fails the walk with
        // EINVAL.
        if (::lstat(entry.path.c_str(), &entry.info) != 0) {
            ok = recordFailure(error, entry.path, errno);
            break;
        }
        if (entry.folder()) {
            entry.name = prefix + name + "/";
            // The name is copied before the entry is moved into the list, and the folder goes in
            // before the recursion, so it precedes its contents.
            const std::string sub = entry.name;
            entries.push_back(std::move(entry));
            if (!listEntries(root, sub, entries, error)) {
                ok = false;
                break;
            }
        } else if (S_ISREG(entry.info.st_mode)) {
            entry.name = prefix + name;
            entries.push_back(std::move(entry));
        } else {
            ok = recordFailure(error, entry.path, EINVAL);
            break;
        }
        // lstat and the recursion may have left errno set, so it is cleared again before the next
        // readdir.
        errno = 0;
    }
    // Only a loop that ended on readdir's null return still has `ok` true, so a nonzero errno here
    // is a listing error.
    if (ok && errno != 0)
        ok = recordFailure(error, folder, errno);
    return ok;
}

// If localtime_r fails, the date fields stay zero.
zip_fileinfo fileInfo(const Entry& entry) {
    zip_fileinfo info{};
    struct tm local;
    const time_t mtime = entry.info.st_mtime;
    if (::localtime_r(&mtime, &local)) {
        info.tmz_date.tm_sec = local.tm_sec;
        info.tmz_date.tm_min = local.tm_min;
        info.tmz_date.tm_hour = local.tm_hour;
        info.tmz_date.tm_mday = local.tm_mday;
        info.tmz_date.tm_mon = local.tm_mon;
        // struct tm counts years from 1900, so the full year is formed here.
        info.tmz_date.tm_year = local.tm_year + 1900;
    }
    // The upper 16 bits carry the Unix mode, which is honoured because of kMadeBy. 0x10 is the
    // MS-DOS directory attribute.
    info.external_fa = (uLong(entry.info.st_mode) << 16) | (entry.folder() ? 0x10u : 0u);
    return info;
}

// One piece of one entry on its way through the pipeline; a folder is one piece without data.
struct Chunk {
    size_t entry = 0;
    bool first = false;
    bool last = false;
    // The up to 32 KiB that precede this piece in its file. It is empty for a first piece.
    std::string dictionary;
    std::vector<unsigned char> input;
    // Kept because `input` is freed once the piece is deflated, while the writer still needs the
    // length for the CRC and the size.
    size_t inputSize = 0;
    std::vector<unsigned char> output;
    uLong crc = 0;
    bool ok = true;
};
using ChunkPtr = std::shared_ptr<Chunk>;

// Each piece is deflated on its own as raw deflate (negative window bits, no header), with its own
// CRC. A piece that is not last ends with a sync flush, which closes on a byte boundary without a
// final block. Piece outputs laid end to end therefore form one stream, which only the last piece
// finishes.
void deflateChunk(Chunk& chunk) {
    chunk.inputSize = chunk.input.size();
    chunk.crc = crc32(0L, chunk.input.data(), static_cast<uInt>(chunk.input.size()));
    z_stream stream{};
    if (deflateInit2(&stream, kLevel, Z_DEFLATED, -MAX_WBITS, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        chunk.ok = false;
        return;
    }
    // Ended however the piece ends, a failed allocation of its output included.
    const std::unique_ptr<z_stream, int (*)(z_stream*)> ender(&stream, deflateEnd);
    if (!chunk.dictionary.empty() &&
        deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(chunk.dictionary.data()),
                             static_cast<uInt>(chunk.dictionary.size())) != Z_OK)
        chunk.ok = false;
    stream.next_in = chunk.input.data();
    stream.avail_in = static_cast<uInt>(chunk.input.size());
    // deflateBound does not count the sync flush marker, hence the margin. The loop below doubles
    // the buffer if it still fills.
    chunk.output.resize(deflateBound(&stream, chunk.input.size()) + 64);
    size_t produced = 0;
    const int flush = chunk.last ? Z_FINISH : Z_SYNC_FLUSH;
    while (chunk.ok) {
        if (produced == chunk.output.size())
            chunk.output.resize(chunk.output.size() * 2);
        stream.next_out = chunk.output.data() + produced;
        stream.avail_out = static_cast<uInt>(chunk.output.size() - produced);
        const int result = deflate(&stream, flush);
        // `produced` counts the bytes written so far in the whole buffer, not just in this call.
        produced = chunk.output.size() - stream.avail_out;
        if (result == Z_STREAM_ERROR)
            chunk.ok = false;
        else if (chunk.last ? result == Z_STREAM_END : (stream.avail_in == 0 && stream.avail_out != 0))
            break;
    }
    chunk.output.resize(produced);
    // The input and dictionary are freed while the piece waits for its turn at the writer, which
    // bounds memory to roughly the output of the pieces in flight.
    std::vector<unsigned char>().swap(chunk.input);
    std::string().swap(chunk.dictionary);
}

// Reads the entries' files in walk order, one piece at a time.
class ChunkReader {
public:
    ChunkReader(const std::vector<Entry>& entries, std::atomic<bool>& failed) : entries_(entries), failed_(failed) {}

    // Why reading stopped, when it failed.
    const FileError& error() const { return error_; }
    ~ChunkReader() { closeFile(); }

    // The serial first stage. `fd_ < 0` means no file is open, so the next entry is taken. A
    // folder becomes one piece without data.
    ChunkPtr next(tbb::flow_control& control) {
        if (failed_) {
            control.stop();
            return nullptr;
        }
        if (fd_ < 0) {
            if (nextEntry_ >= entries_.size()) {
                control.stop();
                return nullptr;
            }
            const Entry& entry = entries_[nextEntry_];
            current_ = nextEntry_++;
            if (entry.folder()) {
                auto chunk = std::make_shared<Chunk>();
                chunk->entry = current_;
                chunk->first = chunk->last = true;
                return chunk;
            }
            fd_ = ::open(entry.path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat info;
            if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
                return fail(control);
            }
            // The size is fixed at open. A file that grows is read only to this size; one that
            // shrinks fails the read with EIO.
            size_ = static_cast<uint64_t>(info.st_size);
            offset_ = 0;
            tail_.clear();
        }
        auto chunk = std::make_shared<Chunk>();
        chunk->entry = current_;
        chunk->first = offset_ == 0;
        // An empty file gives one piece: size 0, a read of nothing, and first and last both true.
        chunk->input.resize(static_cast<size_t>(std::min<uint64_t>(kChunkSize, size_ - offset_)));
        if (!readAll(chunk->input.data(), chunk->input.size()))
            return fail(control);
        chunk->dictionary = tail_;
        offset_ += chunk->input.size();
        // Except for the last one, every piece is a full kChunkSize.
        chunk->last = offset_ >= size_;
        if (chunk->last) {
            closeFile();
        } else {
            const size_t n = chunk->input.size();
            // `tail_` keeps the last 32 KiB read so far, ready as the next piece's dictionary.
            if (n >= kWindowSize) {
                tail_.assign(reinterpret_cast<const char*>(chunk->input.data()) + n - kWindowSize, kWindowSize);
            } else {
                tail_.append(reinterpret_cast<const char*>(chunk->input.data()), n);
                if (tail_.size() > kWindowSize)
                    tail_.erase(0, tail_.size() - kWindowSize);
            }
        }
        return chunk;
    }

private:
    // errno still holds the code of the call that failed. The path is that of the entry being
    // read.
    ChunkPtr fail(tbb::flow_control& control) {
        recordFailure(error_, entries_[current_].path, errno);
        failed_ = true;
        closeFile();
        control.stop();
        return nullptr;
    }
    // Retries on EINTR and continues after short reads until `size` bytes are in.
    bool readAll(unsigned char* data, size_t size) {
        while (size > 0) {
            const ssize_t n = ::read(fd_, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                errno = EIO; // the file shrank while it was read
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    void closeFile() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    const std::vector<Entry>& entries_;
    std::atomic<bool>& failed_;
    FileError error_;
    size_t nextEntry_ = 0;
    size_t current_ = 0;
    int fd_ = -1;
    uint64_t size_ = 0;
    uint64_t offset_ = 0;
    std::string tail_;
};

// Adds the compressed pieces to the zip in walk order.
class ChunkWriter {
public:
    ChunkWriter(zipFile zip, const std::vector<Entry>& entries, std::atomic<bool>& failed)
        : zip_(zip), entries_(entries), failed_(failed) {}

    // The error number of the first write that failed, or 0.
    int error() const { return error_; }

    // The serial final stage. Pieces arrive in reading order, so a file's pieces come one after
    // another. A folder is written as an entry with method 0 and no data.
    void add(const ChunkPtr& chunk) {
        if (!chunk || failed_)
            return;
        const Entry& entry = entries_[chunk->entry];
        if (entry.folder()) {
            const zip_fileinfo info = fileInfo(entry);
            check(zipOpenNewFileInZip4_64(zip_, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0,
                                          -MAX_WBITS, kMemLevel, Z_DEFAULT_STRATEGY, nullptr, 0, kMadeBy, kUtf8Flag,
                                          0));
            if (!failed_)
                check(zipCloseFileInZip(zip_));
            return;
        }
        if (chunk->first) {
            const zip_fileinfo info = fileInfo(entry);
            // Zip64 is chosen up front when the compressed data could reach 4 GiB, because the
            // entry header is written before any data.
            const int zip64 = compressBound(static_cast<uLong>(entry.info.st_size)) >= 0xFFFFFFFFu ? 1 : 0;
            // The entry is opened raw, so the already deflated bytes pass through unchanged. The
            // CRC and size are supplied at close.
            check(zipOpenNewFileInZip4_64(zip_, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                          kLevel, 1, -MAX_WBITS, kMemLevel, Z_DEFAULT_STRATEGY, nullptr, 0, kMadeBy,
                                          kUtf8Flag, zip64));
            // The initial CRC value, which each piece's CRC is folded into.
            crc_ = crc32(0L, nullptr, 0);
            size_ = 0;
        }
        // A piece that failed to deflate fails the archive with EIO, unless an earlier error is
        // already recorded.
        if (!chunk->ok) {
            error_ = error_ ? error_ : EIO;
            failed_ = true;
        }
        if (!failed_ && !chunk->output.empty())
            check(zipWriteInFileInZip(zip_, chunk->output.data(), static_cast<unsigned>(chunk->output.size())));
        // crc32_combine joins the CRC of the bytes so far with that of this piece, given the
        // piece's length.
        crc_ = crc32_combine(crc_, chunk->crc, static_cast<z_off_t>(chunk->inputSize));
        size_ += chunk->inputSize;
        if (chunk->last && !failed_)
            check(zipCloseFileInZipRaw64(zip_, size_, crc_));
    }

private:
    // Only the first error number is kept. Any failure also raises the shared flag.
    void check(int result) {
        if (result == ZIP_OK)
            return;
        // The zip library reports a failed write of its stream as ZIP_ERRNO, with errno left as the write set it.
        if (error_ == 0)
            error_ = result == ZIP_ERRNO && errno != 0 ? errno : EIO;
        failed_ = true;
    }

    zipFile zip_;
    const std::vector<Entry>& entries_;
    std::atomic<bool>& failed_;
    int error_ = 0;
    uLong crc_ = 0;
    uint64_t size_ = 0;
};

// Writes the zip at `zipPath`; failures are reported for `target`, the file the zip is meant to become.
bool writeZip(const std::string& zipPath, const std::string& target, const std::vector<Entry>& entries,
              FileError& error) {
    zipFile zip = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return recordFailure(error, target, errno);
    std::atomic<bool> failed{false};
    ChunkReader reader(entries, failed);
    ChunkWriter writer(zip, entries, failed);
    // The token count caps the pieces in flight. For example, 8 cores give 2*8+2 = 18 pieces, at
    // most about 18 times 256 KiB of input.
    const size_t tokens = 2 * static_cast<size_t>(std::max(1, tbb::info::default_concurrency())) + 2;
    try {
        tbb::parallel_pipeline(
            tokens,
            tbb::make_filter<void, ChunkPtr>(tbb::filter_mode::serial_in_order, [&](tbb::flow_control& control) {
                return reader.next(control);
            }) & tbb::make_filter<ChunkPtr, ChunkPtr>(tbb::filter_mode::parallel, [&](ChunkPtr chunk) {
                if (chunk && !entries[chunk->entry].folder())
                    deflateChunk(*chunk);
                return chunk;
            }) & tbb::make_filter<ChunkPtr, void>(tbb::filter_mode::serial_in_order, [&](ChunkPtr chunk) {
                writer.add(chunk);
            }));
    } catch (...) {
        zipClose(zip, nullptr);
        throw;
    }
    // The close writes the central directory and flushes the stream: the last place a full disk shows.
    const int closed = zipClose(zip, nullptr);
    // Saved at once, before anything else can change errno.
    const int closeError = errno;
    // A read failure takes priority, because it names the file that could not be read.
    if (!reader.error().path.empty()) {
        error = reader.error();
        return false;
    }
    if (failed)
        return recordFailure(error, target, writer.error());
    // With no earlier failure, the result is the close's.
    return closed == ZIP_OK || recordFailure(error, target, closed == ZIP_ERRNO ? closeError : EIO);
}

bool packFolder(const std::u16string& folder, const std::u16string& zipPath, FileError& error) {
    const std::string root = nativePath(folder);
    const std::string target = nativePath(zipPath);
    // An empty native path is taken as a failed conversion: ENOENT when the given path is empty,
    // EILSEQ otherwise.
    if (root.empty() || target.empty()) {
        const std::u16string& path = root.empty() ? folder : zipPath;
        error = fileError(path, path.empty() ? ENOENT : EILSEQ);
        return false;
    }
    std::vector<Entry> entries;
    // The tree is listed before the replacement begins, so a failed walk leaves the target
    // untouched.
    if (!listEntries(root, std::string(), entries, error))
        return false;
    // Replaced as every saved file is: never left half written, through a link to the file it names.
    return platform::replaceFileWith(
        target, [&](const std::string& path, FileError& failure) { return writeZip(path, target, entries, failure); },
        &error);
}

} // namespace

// `error` is written only on failure, and only when it is not null.
bool zipFolder(const std::u16string& folder, const std::u16string& zipPath, FileError* error) {
    FileError failure;
    const bool ok = packFolder(folder, zipPath, failure);
    if (!ok && error)
        *error = std::move(failure);
    return ok;
}

} // namespace vexo
