#include "dialog_pictures.h"

#include "gif_writer.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace dialog_pictures {
namespace {

const QColor kBlue(0x2d, 0x8c, 0xf0);
const QColor kAmber(0xf0, 0xa0, 0x20);
const QColor kRed(0xe5, 0x39, 0x35);
const QColor kGreen(0x43, 0xa0, 0x47);
const QColor kPanel(0x2b, 0x2b, 0x2b);
const QColor kGrid(0x3a, 0x3a, 0x3a);
const QColor kInk(0xe8, 0xe8, 0xe8);

// The face the host's forms use on this platform; it carries the Chinese texts too.
const char* const kFace = "WenQuanYi Micro Hei";
// Faces with a bold of their own for the Latin letters of bold texts: the first is about as narrow as the forms'
// face, the second its wider sibling, found on every system that has fontconfig.
const char* const kBoldFace = "DejaVu Sans Condensed";
const char* const kWideBoldFace = "DejaVu Sans";

using Drawing = std::function<void(QPainter&, const QSize&)>;

QImage draw(const QSize& size, const QColor& background, const Drawing& drawing) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawing(painter, size);
    painter.end();
    return image;
}

bool save(const QImage& image, const QString& file) {
    if (image.save(file, "PNG"))
        return true;
    std::fprintf(stderr, "icon_painter: cannot write %s\n", qPrintable(file));
    return false;
}

// A font of the face at the largest pixel size up to `pixels` at which the text fits into `width`.
QFont fittedFont(const QString& text, int pixels, int width, bool bold = false) {
    QFont font = pictureFont(pixels, bold);
    for (; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(text) <= width)
            break;
    }
    return font;
}

void text(QPainter& p, const QRectF& box, const QString& line, int pixels, const QColor& colour, bool bold = false,
          Qt::Alignment align = Qt::AlignCenter) {
    p.setFont(fittedFont(line, pixels, static_cast<int>(box.width()), bold));
    p.setPen(colour);
    p.drawText(box, align, line);
}

QPen pen(const QColor& colour, qreal width) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// An arrow from `from` to `to` with a filled head.
void arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour, qreal width) {
    const QPointF along = to - from;
    const qreal length = std::hypot(along.x(), along.y());
    const QPointF unit = along / length;
    const QPointF side(-unit.y(), unit.x());
    const qreal head = width * 3.2;
    p.setPen(pen(colour, width));
    p.drawLine(from, to - unit * head * 0.8);
    QPolygonF tip;
    tip << to << to - unit * head + side * head * 0.6 << to - unit * head - side * head * 0.6;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(tip);
}

// Two axes from `origin` with their letters at the ends.
void axes(QPainter& p, QPointF origin, QPointF first, const QString& firstName, const QColor& firstColour,
          QPointF second, const QString& secondName, const QColor& secondColour, qreal length) {
    // A quarter of the axis long, but never smaller than a letter stays readable at.
    const QFont font =
        fittedFont(QStringLiteral("-Y"), std::max(12, static_cast<int>(length / 4)), static_cast<int>(length), true);
    for (const auto& [direction, name, colour] :
         {std::tuple{first, firstName, firstColour}, std::tuple{second, secondName, secondColour}}) {
        const QPointF end = origin + direction * length;
        arrow(p, origin, end, colour, length / 22);
        p.setFont(font);
        p.setPen(colour);
        const QPointF at = origin + direction * (length + font.pixelSize() * 0.9);
        p.drawText(QRectF(at.x() - length / 2, at.y() - length / 2, length, length), Qt::AlignCenter, name);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xbb, 0xbb, 0xbb));
    p.drawEllipse(origin, length / 14, length / 14);
}

void grid(QPainter& p, const QSize& size, int step) {
    p.setPen(QPen(kGrid, 1));
    for (int x = step; x < size.width(); x += step)
        p.drawLine(x, 0, x, size.height());
    for (int y = step; y < size.height(); y += step)
        p.drawLine(0, y, size.width(), y);
}

// A small house: a square body under a roof, standing on `base`, turned by `degrees` about its centre.
void house(QPainter& p, QPointF centre, qreal size, qreal degrees) {
    p.save();
    p.translate(centre);
    p.rotate(degrees);
    const qreal h = size / 2;
    p.setPen(pen(kInk, 2));
    p.setBrush(QColor(0x5c, 0x6b, 0x7a));
    p.drawRect(QRectF(-h * 0.8, -h * 0.2, h * 1.6, h * 1.2));
    QPolygonF roof;
    roof << QPointF(-h, -h * 0.2) << QPointF(0, -h) << QPointF(h, -h * 0.2);
    p.setBrush(QColor(0xc6, 0x53, 0x3c));
    p.drawPolygon(roof);
    p.setBrush(QColor(0xf2, 0xd4, 0x7a));
    p.drawRect(QRectF(-h * 0.2, h * 0.4, h * 0.4, h * 0.6));
    p.restore();
}

// The two pictures of the settings' switch tool tips: how the axes change.
QImage switchPicture(bool flipY) {
    return draw({400, 200}, kPanel, [flipY](QPainter& p, const QSize& size) {
        grid(p, size, 40);
        const qreal length = 70;
        axes(p, {70, 150}, {1, 0}, QStringLiteral("X"), kRed, {0, -1}, QStringLiteral("Y"), kGreen, length);
        arrow(p, {170, 100}, {230, 100}, kAmber, 5);
        if (flipY)
            axes(p, {270, 50}, {1, 0}, QStringLiteral("X"), kRed, {0, 1}, QStringLiteral("-Y"), kGreen, length);
        else
            axes(p, {270, 150}, {0, -1}, QStringLiteral("X"), kRed, {1, 0}, QStringLiteral("Y"), kGreen, length);
    });
}

// The coordinate tips picture: the model as the host shows it, and turned in the renderer.
QImage coordinatePicture(bool chinese) {
    return draw({412, 196}, kPanel, [chinese](QPainter& p, const QSize& size) {
        grid(p, size, 28);
        const QString caption = chinese ? QString::fromUtf8("同步后模型旋转了？请停止同步，在“设置”中切换同步方式")
                                        : QStringLiteral("Turned after sync? Stop sync, switch the sync method in "
                                                         "Settings");
        p.fillRect(QRectF(0, 0, size.width(), 26), QColor(0x22, 0x22, 0x22));
        text(p, QRectF(6, 0, 196, 26), QStringLiteral("3ds Max"), 14, kInk, true);
        text(p, QRectF(210, 0, 196, 26), QStringLiteral("Vexo Render"), 14, kInk, true);
        p.setPen(QPen(kGrid, 2));
        p.drawLine(206, 26, 206, 166);
        house(p, {103, 96}, 80, 0);
        axes(p, {30, 150}, {1, 0}, QStringLiteral("X"), kRed, {0, -1}, QStringLiteral("Z"), kGreen, 28);
        house(p, {309, 96}, 80, 90);
        // The turn the user sees, as a curved arrow over the renderer's model.
        QPainterPath turn;
        turn.arcMoveTo(QRectF(254, 41, 110, 110), 150);
        turn.arcTo(QRectF(254, 41, 110, 110), 150, -110);
        p.setPen(pen(kAmber, 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(turn);
        const QPointF end = turn.pointAtPercent(1);
        const QPointF before = turn.pointAtPercent(0.9);
        arrow(p, before, end + (end - before) * 0.8, kAmber, 3);
        p.fillRect(QRectF(0, 166, size.width(), 30), QColor(0x22, 0x22, 0x22));
        text(p, QRectF(8, 166, size.width() - 16, 30), caption, 14, kAmber);
    });
}

// One row of an object tree: a folder for a group, a cube for an object.
void treeRow(QPainter& p, qreal x, qreal y, int depth, bool group, const QString& name, const QColor& ink) {
    const qreal left = x + depth * 22;
    if (group) {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        QPolygonF open;
        open << QPointF(left, y + 5) << QPointF(left + 8, y + 5) << QPointF(left + 4, y + 10);
        p.drawPolygon(open);
        p.setBrush(kAmber);
        p.drawRoundedRect(QRectF(left + 12, y + 1, 16, 12), 2, 2);
    } else {
        p.setPen(pen(QColor(0x2d, 0x6c, 0xb0), 1.5));
        p.setBrush(QColor(0x9c, 0xc4, 0xf0));
        p.drawRect(QRectF(left + 14, y + 2, 11, 11));
    }
    p.setFont(pictureFont(14, group));
    p.setPen(ink);
    p.drawText(QPointF(left + 34, y + 12), name);
}

// The grouping help picture: the host's group tree arrives in the renderer with its hierarchy kept.
QImage groupPicture(bool chinese, const QSize& size) {
    return draw(size, QColor(0xf4, 0xf4, 0xf4), [chinese](QPainter& p, const QSize& size) {
        const qreal half = size.width() / 2.0;
        const QString left = chinese ? QString::fromUtf8("3ds Max 中的组") : QStringLiteral("Groups in 3ds Max");
        const QString right =
            chinese ? QString::fromUtf8("Vexo Render 中保留的组结构") : QStringLiteral("Hierarchy kept in Vexo Render");
        const QColor ink(0x33, 0x33, 0x33);
        // Both titles at one size: the largest up to 15 pixels at which each fits its panel.
        const int titleWidth = static_cast<int>(half) - 64;
        const int titlePixels = std::min(fittedFont(left, 15, titleWidth, true).pixelSize(),
                                         fittedFont(right, 15, titleWidth, true).pixelSize());
        for (int side = 0; side < 2; ++side) {
            const QRectF panel(side * half + 16, 14, half - 48, size.height() - 28);
            p.setPen(pen(side == 0 ? kBlue : kGreen, 2));
            p.setBrush(Qt::white);
            p.drawRoundedRect(panel, 8, 8);
            p.fillRect(QRectF(panel.left() + 1, panel.top() + 1, panel.width() - 2, 30),
                       side == 0 ? QColor(0xdc, 0xeb, 0xfc) : QColor(0xdf, 0xf1, 0xe0));
            text(p, QRectF(panel.left() + 8, panel.top(), panel.width() - 16, 32), side == 0 ? left : right,
                 titlePixels, ink, true);
            const struct {
                int depth;
                bool group;
                const char* name;
            } rows[] = {{0, true, "Group_House"}, {1, true, "Group_Roof"},  {2, false, "Roof_Tiles"},
                        {2, false, "Chimney"},    {1, true, "Group_Walls"}, {2, false, "Wall_North"},
                        {2, false, "Wall_South"}, {1, false, "Front_Door"}, {0, false, "Ground"}};
            qreal y = panel.top() + 44;
            const qreal step = std::min<qreal>(26, (panel.bottom() - 10 - y) / std::size(rows));
            for (const auto& row : rows) {
                treeRow(p, panel.left() + 14, y, row.depth, row.group, QString::fromLatin1(row.name), ink);
                y += step;
            }
        }
        arrow(p, {half - 26, size.height() / 2.0}, {half + 14, size.height() / 2.0}, kAmber, 5);
    });
}

// One frame of the loading animation: eight dots on a ring, the bright head at `step`, a fading tail behind it.
QImage loadingFrame(int step) {
    return draw({300, 120}, Qt::white, [step](QPainter& p, const QSize&) {
        const QColor tail[] = {QColor(0x1e, 0x90, 0xff), QColor(0x4a, 0xa8, 0xff), QColor(0x7c, 0xc0, 0xff),
                               QColor(0xae, 0xd6, 0xff)};
        const QColor rest(0xdb, 0xe9, 0xf7);
        p.setPen(Qt::NoPen);
        for (int dot = 0; dot < 8; ++dot) {
            const qreal angle = qDegreesToRadians(dot * 45.0);
            const int age = (step - dot + 8) % 8;
            p.setBrush(age < 4 ? tail[age] : rest);
            p.drawEllipse(QPointF(150 + 28 * std::cos(angle), 60 + 28 * std::sin(angle)), 6, 6);
        }
    });
}

bool writeFile(const QString& file, const QByteArray& bytes) {
    QFile out(file);
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size())
        return true;
    std::fprintf(stderr, "icon_painter: cannot write %s\n", qPrintable(file));
    return false;
}

} // namespace

QFont pictureFont(int pixels, bool bold) {
    QFont font(QString::fromLatin1(bold ? kBoldFace : kFace));
    if (bold)
        font.setFamilies(
            {QString::fromLatin1(kBoldFace), QString::fromLatin1(kWideBoldFace), QString::fromLatin1(kFace)});
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

bool paintAll(const QString& lightFolder, const QString& darkFolder) {
    const auto light = [&](const char* file) { return lightFolder + QLatin1Char('/') + QLatin1String(file); };
    const auto dark = [&](const char* file) { return darkFolder + QLatin1Char('/') + QLatin1String(file); };
    const QColor arrowInk(0xdd, 0xdd, 0xdd);

    const struct {
        QString file;
        QImage image;
    } pictures[] = {
        // The export dialog's "Setting" button: open and closed.
        {light("arrow_up.png"), draw({16, 16}, Qt::transparent,
                                     [&](QPainter& p, const QSize&) {
                                         p.setPen(Qt::NoPen);
                                         p.setBrush(arrowInk);
                                         p.drawPolygon(QPolygonF()
                                                       << QPointF(3, 11) << QPointF(13, 11) << QPointF(8, 5));
                                     })},
        {light("arrow_down.png"), draw({16, 16}, Qt::transparent,
                                       [&](QPainter& p, const QSize&) {
                                           p.setPen(Qt::NoPen);
                                           p.setBrush(arrowInk);
                                           p.drawPolygon(QPolygonF()
                                                         << QPointF(3, 5) << QPointF(13, 5) << QPointF(8, 11));
                                       })},
        // The hint badge beside options that explain themselves on hover: an "i" on a blue disc.
        {light("hover.png"), draw({24, 24}, Qt::transparent,
                                  [](QPainter& p, const QSize&) {
                                      p.setPen(Qt::NoPen);
                                      p.setBrush(kBlue);
                                      p.drawEllipse(QPointF(12, 12), 11.5, 11.5);
                                      p.setBrush(Qt::white);
                                      p.drawRoundedRect(QRectF(10.3, 10, 3.4, 9), 1, 1);
                                      p.drawEllipse(QPointF(12, 6.3), 2, 2);
                                  })},
        // The tip sign of the notices: an amber sign with "!".
        {light("tips.png"), draw({80, 48}, Qt::transparent,
                                 [](QPainter& p, const QSize&) {
                                     p.setPen(Qt::NoPen);
                                     p.setBrush(kAmber);
                                     p.drawRoundedRect(QRectF(18, 2, 44, 44), 10, 10);
                                     p.setBrush(Qt::white);
                                     p.drawRoundedRect(QRectF(36.5, 9, 7, 22), 3, 3);
                                     p.drawEllipse(QPointF(40, 38), 4, 4);
                                 })},
        // The update badges of the settings dialog, a green arrow before the button's text and a red dot at its
        // upper end. The dialog places both close to the text, so each keeps its ink to the side away from it: the
        // arrow to the left of its square, the dot to the upper right of its own.
        {light("update.png"), draw({16, 16}, Qt::transparent,
                                   [](QPainter& p, const QSize&) {
                                       p.setPen(Qt::NoPen);
                                       p.setBrush(kRed);
                                       p.drawEllipse(QPointF(12, 5), 4, 4);
                                   })},
        {light("update_arrow.png"), draw({28, 28}, Qt::transparent,
                                         [](QPainter& p, const QSize&) {
                                             p.setPen(Qt::NoPen);
                                             p.setBrush(kGreen);
                                             p.drawPolygon(QPolygonF()
                                                           << QPointF(11, 1) << QPointF(21, 11) << QPointF(14.5, 11)
                                                           << QPointF(14.5, 27) << QPointF(7.5, 27) << QPointF(7.5, 11)
                                                           << QPointF(1, 11));
                                         })},
        {light("X_Y.png"), switchPicture(false)},
        {light("Y_-Y.png"), switchPicture(true)},
        {light("coor_en.png"), coordinatePicture(false)},
        {light("coor_cn.png"), coordinatePicture(true)},
        // Sized so that the help window keeps its size with its footnote whole.
        {dark("label_Group_Msg_one_en.png"), groupPicture(false, {590, 355})},
        {dark("label_Group_Msg_one_cn.png"), groupPicture(true, {590, 355})},
    };
    for (const auto& picture : pictures)
        if (!save(picture.image, picture.file))
            return false;

    QVector<QImage> frames;
    for (int step = 0; step < 8; ++step)
        frames << loadingFrame(step);
    return writeFile(light("ic_load.gif"), gif_writer::encode(frames, 10));
}

} // namespace dialog_pictures
