#include "gif_writer.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gif_writer {
namespace {

constexpr int kMinCodeSize = 8; // every frame carries a 256-entry colour table
constexpr int kClearCode = 1 << kMinCodeSize;
constexpr int kEndCode = kClearCode + 1;
constexpr int kMaxCodes = 4096; // 12-bit codes

void putWord(QByteArray& out, int value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

// Packs codes least significant bit first and cuts the bytes into the format's sub-blocks of at most 255.
class CodeStream {
public:
    void put(int code, int size) {
        bits |= static_cast<uint32_t>(code) << count;
        count += size;
        while (count >= 8) {
            bytes.push_back(static_cast<char>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    }
    void finishInto(QByteArray& out) {
        if (count > 0)
            bytes.push_back(static_cast<char>(bits & 0xFF));
        for (size_t at = 0; at < bytes.size(); at += 255) {
            const size_t length = std::min<size_t>(255, bytes.size() - at);
            out.append(static_cast<char>(length));
            out.append(bytes.data() + at, static_cast<int>(length));
        }
        out.append('\0');
    }

private:
    std::vector<char> bytes;
    uint32_t bits = 0;
    int count = 0;
};

// LZW as GIF uses it: variable code width from 9 to 12 bits, a clear code whenever the table is full.
void compress(const std::vector<uint8_t>& indices, QByteArray& out) {
    out.append(static_cast<char>(kMinCodeSize));
    CodeStream stream;
    // Key: (prefix code << 8) | next index.
    std::unordered_map<uint32_t, int> table;
    int codeSize = kMinCodeSize + 1;
    int nextCode = kEndCode + 1;
    stream.put(kClearCode, codeSize);
    int prefix = -1;
    for (const uint8_t index : indices) {
        if (prefix < 0) {
            prefix = index;
            continue;
        }
        const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | index;
        const auto found = table.find(key);
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        stream.put(prefix, codeSize);
        if (nextCode < kMaxCodes) {
            table.emplace(key, nextCode++);
            // The reader widens its codes once its table, one entry behind this one, outgrows the width.
            if (nextCode > (1 << codeSize) && codeSize < 12)
                ++codeSize;
        } else {
            stream.put(kClearCode, codeSize);
            table.clear();
            codeSize = kMinCodeSize + 1;
            nextCode = kEndCode + 1;
        }
        prefix = index;
    }
    if (prefix >= 0)
        stream.put(prefix, codeSize);
    stream.put(kEndCode, codeSize);
    stream.finishInto(out);
}

int distance(QRgb a, QRgb b) {
    const int r = qRed(a) - qRed(b);
    const int g = qGreen(a) - qGreen(b);
    const int bl = qBlue(a) - qBlue(b);
    return r * r + g * g + bl * bl;
}

// The frame's colour table (256 entries) and each pixel's index into it.
std::pair<QVector<QRgb>, std::vector<uint8_t>> indexFrame(const QImage& frame) {
    const QImage image = frame.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++counts[line[x] | 0xFF000000u];
    }
    std::vector<std::pair<int, QRgb>> byUse;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byUse.emplace_back(it.value(), it.key());
    // Most used first; ties by colour, so the output does not depend on hashing.
    std::sort(byUse.begin(), byUse.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    QVector<QRgb> palette;
    QHash<QRgb, int> indexOf;
    for (const auto& [uses, colour] : byUse) {
        if (palette.size() == 256)
            break;
        indexOf.insert(colour, palette.size());
        palette.append(colour);
    }
    std::vector<uint8_t> indices;
    indices.reserve(static_cast<size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb colour = line[x] | 0xFF000000u;
            auto found = indexOf.find(colour);
            if (found == indexOf.end()) {
                int best = 0;
                for (int i = 1; i < palette.size(); ++i)
                    if (distance(palette[i], colour) < distance(palette[best], colour))
                        best = i;
                found = indexOf.insert(colour, best);
            }
            indices.push_back(static_cast<uint8_t>(found.value()));
        }
    }
    palette.resize(256);
    return {palette, indices};
}

} // namespace

QByteArray encode(const QVector<QImage>& frames, int delayCentiseconds) {
    if (frames.isEmpty())
        return {};
    const QSize size = frames.first().size();
    for (const QImage& frame : frames)
        if (frame.size() != size || frame.isNull())
            return {};

    QByteArray out("GIF89a");
    putWord(out, size.width());
    putWord(out, size.height());
    out.append('\0'); // no global colour table: each frame brings its own
    out.append('\0'); // background colour index
    out.append('\0'); // pixel aspect ratio not given
    // Loop for ever.
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    putWord(out, 0);
    out.append('\0');

    for (const QImage& frame : frames) {
        const auto [palette, indices] = indexFrame(frame);
        // Graphic control: leave the frame in place for the next one, no transparency.
        out.append("\x21\xF9\x04\x04", 4);
        putWord(out, delayCentiseconds);
        out.append('\0');
        out.append('\0');
        // Image descriptor with a local colour table of 2^(7+1) entries.
        out.append('\x2C');
        putWord(out, 0);
        putWord(out, 0);
        putWord(out, size.width());
        putWord(out, size.height());
        out.append('\x87');
        for (const QRgb colour : palette) {
            out.append(static_cast<char>(qRed(colour)));
            out.append(static_cast<char>(qGreen(colour)));
            out.append(static_cast<char>(qBlue(colour)));
        }
        compress(indices, out);
    }
    out.append('\x3B');
    return out;
}

} // namespace gif_writer
