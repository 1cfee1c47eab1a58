// icon_painter <ui folder>: draws every picture the plug-in loads from the host's UI folder: the toolbar icons and
// the update badge of the settings icon for both colour themes into <ui folder>/Icons/Icons/{Light,Dark}/vexoassets/,
// and the pictures of its dialogs and the loading animation beside them.
#include "dialog_pictures.h"

#include "platform/command_line.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Every icon is a square of this many pixels, and the drawings' coordinates are pixels in that
// square.
constexpr int kSize = 64;

// One of these per colour theme; the drawings take every colour from it, so one drawing gives the
// icon of both themes.
struct Palette {
    QColor ink;    // outlines and glyphs
    QColor accent; // the product's blue
    QColor badge;  // the update badge
};

using Drawing = std::function<void(QPainter&, const Palette&)>;

// Round caps and joins keep the ends and corners of strokes soft at this small size.
QPen pen(const QColor& color, qreal width) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A filled triangle pointing along angleDegrees (screen y grows downwards). `back` is the unit
// vector of the angle, so the base lies 10 px behind the tip and `side` spreads it 6 px each way.
// For example, -90 gives back (0, -1), a base at tip.y + 10, and a head pointing up. It leaves the
// painter with no pen and a solid brush.
void arrowHead(QPainter& p, QPointF tip, qreal angleDegrees, const QColor& color) {
    const qreal a = qDegreesToRadians(angleDegrees);
    const QPointF back(std::cos(a), std::sin(a));
    const QPointF side(-back.y(), back.x());
    QPolygonF head;
    head << tip << tip - back * 10 + side * 6 << tip - back * 10 - side * 6;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(head);
}

// A ring with a play triangle inside, and a β in the 20 × 24 corner box at the lower right. It
// uses the default font at 20 px, not the dialogs' picture font.
void start(QPainter& p, const Palette& c) {
    p.setPen(pen(c.accent, 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(30, 32), 24, 24);
    QPolygonF play;
    play << QPointF(23, 19) << QPointF(43, 32) << QPointF(23, 45);
    p.setPen(Qt::NoPen);
    p.setBrush(c.accent);
    p.drawPolygon(play);
    QFont font;
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.setPen(c.ink);
    p.drawText(QRectF(44, 40, 20, 24), Qt::AlignCenter, QString::fromUtf8("β"));
}

// Qt arcs count in sixteenths of a degree, anticlockwise from three o'clock. The two 140° arcs
// cover 20–160° and 200–340°, leaving 40° gaps at the left and right where the two heads sit,
// pointing opposite ways.
void sync(QPainter& p, const Palette& c) {
    p.setPen(pen(c.accent, 5));
    p.setBrush(Qt::NoBrush);
    const QRectF ring(12, 12, 40, 40);
    p.drawArc(ring, 20 * 16, 140 * 16);
    p.drawArc(ring, 200 * 16, 140 * 16);
    arrowHead(p, QPointF(14.5, 24), 100, c.accent);
    arrowHead(p, QPointF(49.5, 40), -80, c.accent);
}

// The eye's outline is two quadratic curves meeting at x 6 and x 58, with a blue pupil. The slash
// is drawn last so it crosses both.
void viewOff(QPainter& p, const Palette& c) {
    QPainterPath eye;
    eye.moveTo(6, 32);
    eye.quadTo(32, 8, 58, 32);
    eye.quadTo(32, 56, 6, 32);
    p.setPen(pen(c.ink, 4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(eye);
    p.setPen(Qt::NoPen);
    p.setBrush(c.accent);
    p.drawEllipse(QPointF(32, 32), 8, 8);
    p.setPen(pen(c.ink, 4));
    p.drawLine(QPointF(12, 54), QPointF(52, 10));
}

// Layers are drawn from i = 2 (y 48) up to i = 0 (y 30), so the top layer, filled blue, covers the
// outlines of those below it. The upward arrow's shaft stops at y 2, just below the head's tip at
// y 0.
void sendScenes(QPainter& p, const Palette& c) {
    p.setPen(pen(c.ink, 3));
    for (int i = 2; i >= 0; --i) {
        QPolygonF layer;
        const qreal y = 30 + i * 9;
        layer << QPointF(8, y) << QPointF(32, y - 10) << QPointF(56, y) << QPointF(32, y + 10);
        p.setBrush(i == 0 ? c.accent : QColor(Qt::transparent));
        p.drawPolygon(layer);
    }
    p.setPen(pen(c.accent, 4));
    p.drawLine(QPointF(32, 16), QPointF(32, 2));
    arrowHead(p, QPointF(32, 0), -90, c.accent);
}

// A camera body with a lens, and a dotted blue track under it ending in a dot.
void cameraTracker(QPainter& p, const Palette& c) {
    p.setPen(pen(c.ink, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(6, 22, 34, 24), 4, 4);
    QPolygonF lens;
    lens << QPointF(40, 28) << QPointF(52, 21) << QPointF(52, 47) << QPointF(40, 40);
    p.drawPolygon(lens);
    p.setPen(Qt::NoPen);
    p.setBrush(c.accent);
    p.drawEllipse(QPointF(23, 34), 6, 6);
    QPen dashed = pen(c.accent, 3);
    dashed.setStyle(Qt::DotLine);
    p.setPen(dashed);
    QPainterPath track;
    track.moveTo(6, 58);
    track.cubicTo(22, 50, 40, 62, 58, 54);
    p.setBrush(Qt::NoBrush);
    p.drawPath(track);
    p.setPen(Qt::NoPen);
    p.setBrush(c.accent);
    p.drawEllipse(QPointF(58, 54), 4, 4);
}

// Seven rays at 180°, 210° … 360° fan over the upper half of the bulb (y grows downwards). They
// run from radius 18 to 26, clear of the bulb's radius of 13.
void sendLights(QPainter& p, const Palette& c) {
    p.setPen(pen(c.ink, 3));
    p.setBrush(c.accent);
    p.drawEllipse(QPointF(32, 28), 13, 13);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(26, 42, 12, 10));
    p.drawLine(QPointF(27, 56), QPointF(37, 56));
    p.setPen(pen(c.accent, 3));
    for (int i = 0; i < 7; ++i) {
        const qreal a = qDegreesToRadians(180.0 + i * 30.0);
        p.drawLine(QPointF(32 + std::cos(a) * 18, 28 + std::sin(a) * 18),
                   QPointF(32 + std::cos(a) * 26, 28 + std::sin(a) * 26));
    }
}

// The lambda keeps only the pointer, so `label` must live as long as the drawing; the string
// literals in `icons` do. The label is written in white bold 15 px on a blue band laid across the
// page.
Drawing exportFile(const char* label) {
    return [label](QPainter& p, const Palette& c) {
        QPolygonF page;
        page << QPointF(12, 4) << QPointF(40, 4) << QPointF(52, 16) << QPointF(52, 60) << QPointF(12, 60);
        p.setPen(pen(c.ink, 3));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(page);
        p.drawPolyline(QPolygonF() << QPointF(40, 4) << QPointF(40, 16) << QPointF(52, 16));
        p.setPen(Qt::NoPen);
        p.setBrush(c.accent);
        p.drawRoundedRect(QRectF(4, 30, 44, 20), 3, 3);
        QFont font;
        font.setPixelSize(15);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(4, 30, 44, 20), Qt::AlignCenter, QString::fromLatin1(label));
    };
}

// Each of the eight teeth is drawn in a frame rotated by a further 45° about the centre; save and
// restore keep the rotations from adding up. A tooth spans radius 15 to 27.
void setting(QPainter& p, const Palette& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c.ink);
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(32, 32);
        p.rotate(i * 45.0);
        p.drawRoundedRect(QRectF(-5, -27, 10, 12), 2, 2);
        p.restore();
    }
    p.setPen(pen(c.ink, 7));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(32, 32), 15, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(c.accent);
    p.drawEllipse(QPointF(32, 32), 6, 6);
}

// The badge reaches x 62 and y 2, inside the 64 px square. Its white 2 px ring sets it apart from
// the gear beneath.
void settingUpdate(QPainter& p, const Palette& c) {
    setting(p, c);
    p.setPen(pen(Qt::white, 2));
    p.setBrush(c.badge);
    p.drawEllipse(QPointF(52, 12), 10, 10);
}

// Transparent background, so the host's theme shows through. The painter is ended before saving so
// that all drawing has reached the image. False when the PNG cannot be written.
bool paint(const QString& file, const Drawing& drawing, const Palette& palette) {
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawing(painter, palette);
    painter.end();
    return image.save(file, "PNG");
}

} // namespace

int main(int argc, char** argv) {
    vexo::platform::CommandLine commandLine(
        "icon_painter",
        "usage: icon_painter <ui folder>\n"
        "Draws every picture the plug-in loads from the host's UI folder: the toolbar icons and the update badge of\n"
        "the settings icon for the light and the dark colour theme into "
        "<ui folder>/Icons/Icons/{Light,Dark}/vexoassets/\n"
        "(created when missing), and the pictures of its dialogs and the loading animation beside them.\n",
        {}, 1, 1);
    // A non-negative result (usage shown or a bad command line) ends the program with that code; a
    // negative one goes on.
    if (const int code = commandLine.parse(argc, argv); code >= 0)
        return code;
    const QString uiFolder = QString::fromLocal8Bit(commandLine.operands()[0].c_str());
    // The Qt application gets arguments built from the program's name alone, not the command
    // line's operand.
    vexo::platform::QtArguments qtArguments(argv[0]);
    // A GUI application must exist before fonts can be used for the texts in the icons.
    QGuiApplication app(qtArguments.argc, qtArguments.argv);
    const struct {
        const char* theme;
        Palette palette;
    } themes[] = {
        {"Light", {QColor(0x33, 0x33, 0x33), QColor(0x1e, 0x88, 0xe5), QColor(0xe5, 0x39, 0x35)}},
        {"Dark", {QColor(0xe8, 0xe8, 0xe8), QColor(0x64, 0xb5, 0xf6), QColor(0xef, 0x53, 0x50)}},
    };
    const struct {
        const char* file;
        Drawing drawing;
    } icons[] = {
        {"ic_start_beta.png", start},
        {"ic_sync.png", sync},
        {"ic_viewOff.png", viewOff},
        {"ic_sendScenes.png", sendScenes},
        {"ic_cameratracker.png", cameraTracker},
        {"ic_sendLights.png", sendLights},
        {"ic_exportVXP.png", exportFile("VXP")},
        {"ic_exportSKP.png", exportFile("SKP")},
        {"ic_setting.png", setting},
        {"ic_setting_update.png", settingUpdate},
    };
    const auto assetFolder = [&](const char* theme) {
        return uiFolder + QStringLiteral("/Icons/Icons/") + QString::fromLatin1(theme) + QStringLiteral("/vexoassets");
    };
    // Each theme's folder is made before its icons are painted. The first failure exits with 1 and
    // leaves the files already written in place.
    for (const auto& theme : themes) {
        const QString folder = assetFolder(theme.theme);
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "icon_painter: cannot create %s\n", folder.toLocal8Bit().constData());
            return 1;
        }
        for (const auto& icon : icons) {
            if (!paint(folder + QLatin1Char('/') + QString::fromLatin1(icon.file), icon.drawing, theme.palette)) {
                std::fprintf(stderr, "icon_painter: cannot write %s\n", icon.file);
                return 1;
            }
        }
    }
    // The dialog pictures go into the same vexoassets folders, the light one and the dark one,
    // after all the icons are written.
    return dialog_pictures::paintAll(assetFolder("Light"), assetFolder("Dark")) ? 0 : 1;
}
