// The fonts of the painted pictures' texts, painted as the pictures paint them.
#include "dialog_pictures.h"

#include "test_support/test_program.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The ink of each row, in the column of the letter where it has most ink, for one letter painted black on white with
// the pictures' antialiasing.
std::vector<int> inkDownTheStem(const QFont& font, QChar letter) {
    const int size = font.pixelSize() * 3;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(letter));
    painter.end();
    const auto ink = [&](int x, int y) { return 255 - qGray(image.pixel(x, y)); };
    int stem = 0, most = -1;
    for (int x = 0; x < size; ++x) {
        int sum = 0;
        for (int y = 0; y < size; ++y)
            sum += ink(x, y);
        if (sum > most) {
            most = sum;
            stem = x;
        }
    }
    std::vector<int> rows;
    for (int y = 0; y < size; ++y)
        rows.push_back(ink(stem, y));
    return rows;
}

// Whether the dot of the letter stands apart from its stem: some row down the stem keeps at most 60 % of the ink of
// the lighter of the darkest rows above it (the dot) and below it (the stem).
bool dotStandsApart(const std::vector<int>& rows) {
    for (size_t gap = 1; gap + 1 < rows.size(); ++gap) {
        const int dot = *std::max_element(rows.begin(), rows.begin() + long(gap));
        const int stem = *std::max_element(rows.begin() + long(gap) + 1, rows.end());
        if (dot >= 96 && stem >= 96 && rows[gap] * 10 <= std::min(dot, stem) * 6)
            return true;
    }
    return false;
}

std::string describe(const std::vector<int>& rows) {
    std::string text;
    for (int ink : rows)
        text += std::to_string(ink) + ' ';
    return text;
}

// Every size the pictures paint text at, bold and regular: the dots of i and j stay apart from their stems (the
// forms' face, thickened for bold, closed them at the sizes of the pictures' titles).
TEST(PictureFont, DotsOfIAndJStandApartFromTheirStemsAtEverySize) {
    for (const bool bold : {false, true})
        for (int pixels = 12; pixels <= 24; ++pixels)
            for (const QChar letter : {QChar('i'), QChar('j')}) {
                const std::vector<int> rows = inkDownTheStem(dialog_pictures::pictureFont(pixels, bold), letter);
                EXPECT_TRUE(dotStandsApart(rows)) << (bold ? "bold " : "regular ") << pixels << " px "
                                                  << char(letter.unicode()) << ": ink down the stem " << describe(rows);
            }
}

} // namespace

// Lists the tests without a Qt application, which the platform plug-in makes leak; runs them in an offscreen one.
int main(int argc, char** argv) {
    test_program::start(argc, argv, test_program::Framework::GoogleTest, VEXO_TEST_PURPOSE, VEXO_TEST_LAUNCHER);
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
