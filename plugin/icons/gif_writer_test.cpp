// The GIF writer, read back frame by frame through Qt's own GIF reader.
#include "gif_writer.h"

#include "test_support/test_program.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

#include <gtest/gtest.h>

#include <random>

namespace {

QVector<QImage> decode(QByteArray bytes) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    QVector<QImage> frames;
    QImage frame;
    while (reader.read(&frame))
        frames << frame.convertToFormat(QImage::Format_RGB32);
    return frames;
}

// A frame of `colours` distinct colours: runs of one colour, as drawings have, mixed with noise, which fills the
// code table many times over.
QImage frame(int width, int height, int colours, unsigned seed) {
    std::mt19937 random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int index = (y % 16 < 8) ? (x / 7 + y) % colours : static_cast<int>(random() % colours);
            image.setPixel(x, y, qRgb(index * 37 % 256, index * 91 % 256, index));
        }
    return image;
}

TEST(GifWriter, FramesOfUpTo256ColoursComeBackExactly) {
    const struct {
        int width, height, colours, frames;
    } cases[] = {{1, 1, 1, 1}, {3, 2, 2, 2}, {300, 120, 256, 3}, {257, 61, 200, 2}, {640, 200, 17, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.colours << " colours");
        QVector<QImage> frames;
        for (int i = 0; i < c.frames; ++i)
            frames << frame(c.width, c.height, c.colours, static_cast<unsigned>(i + 1));
        const QVector<QImage> read = decode(gif_writer::encode(frames, 10));
        ASSERT_EQ(read.size(), frames.size());
        for (int i = 0; i < frames.size(); ++i)
            EXPECT_TRUE(read[i] == frames[i]) << "frame " << i;
    }
}

TEST(GifWriter, LoopsForEverWithTheGivenDelay) {
    QByteArray bytes = gif_writer::encode({frame(8, 8, 4, 1), frame(8, 8, 4, 2)}, 12);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    EXPECT_EQ(reader.imageCount(), 2);
    EXPECT_EQ(reader.loopCount(), -1);
    // The reader knows a frame's delay once it has read the frame.
    QImage first;
    ASSERT_TRUE(reader.read(&first));
    EXPECT_EQ(reader.nextImageDelay(), 120);
}

TEST(GifWriter, MoreThan256ColoursKeepTheMostUsedOnesAndMapTheRestToTheNearest) {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    // 300 rarely used greys in the first rows; the rest of the picture is black.
    for (int i = 0; i < 300; ++i)
        image.setPixel(i % 64, i / 64, qRgb(i % 256, i % 256, i < 256 ? 0 : 255));
    const QVector<QImage> read = decode(gif_writer::encode({image}, 10));
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].pixel(63, 63), qRgb(0, 0, 0));
    int exact = 0;
    for (int i = 0; i < 300; ++i) {
        const QRgb want = image.pixel(i % 64, i / 64);
        const QRgb got = read[0].pixel(i % 64, i / 64);
        exact += want == got;
        EXPECT_LE(std::abs(qRed(want) - qRed(got)) + std::abs(qBlue(want) - qBlue(got)), 256) << i;
    }
    // 256 table entries: black (the first pixel too) and 255 of the other 299 colours.
    EXPECT_EQ(exact, 256);
}

TEST(GifWriter, NothingForNoFramesOrFramesOfDifferentSizes) {
    EXPECT_TRUE(gif_writer::encode({}, 10).isEmpty());
    EXPECT_TRUE(gif_writer::encode({frame(4, 4, 2, 1), frame(5, 4, 2, 1)}, 10).isEmpty());
}

} // namespace

// Qt finds its GIF reader among its plug-ins; reading images needs no window system.
int main(int argc, char** argv) {
    test_program::start(argc, argv, test_program::Framework::GoogleTest, VEXO_TEST_PURPOSE, VEXO_TEST_LAUNCHER);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
