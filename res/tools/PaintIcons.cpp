// Paints the program's icons and writes them as XPM files, the editable
// sources that the resource module embeds. Run it with the output folder as
// its argument after changing a picture; the XPM files can also be edited by
// hand or in any image editor.
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QtMath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kScale = 8; // pictures are painted large and reduced for smooth inner edges

using Painter = std::function<void(QPainter&, int)>;

// Reduces the large painting and keeps a clean one-bit edge: pixels at least
// half covered become opaque in their own colour, the rest transparent.
QImage Reduce(const QImage& large, int size) {
    QImage small = large.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const QRgb p = small.pixel(x, y);
            small.setPixel(x, y, qAlpha(p) >= 128 ? (p | 0xFF000000u) : 0u);
        }
    return small;
}

QImage Paint(const Painter& paint, int size) {
    QImage large(size * kScale, size * kScale, QImage::Format_ARGB32);
    large.fill(Qt::transparent);
    QPainter painter(&large);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(kScale * size / 32.0, kScale * size / 32.0); // every picture is drawn on 32 x 32
    paint(painter, size);
    painter.end();
    return Reduce(large, size);
}

QPen Outline(const QColor& color, qreal width) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void AppIcon(QPainter& p, int size) {
    // A station sensor: a blue reader housing with a card slot and radio waves.
    const bool small = size <= 16;
    p.setPen(Outline(QColor(20, 40, 90), small ? 2.0 : 1.2));
    QLinearGradient body(0, 4, 0, 30);
    body.setColorAt(0, QColor(90, 150, 230));
    body.setColorAt(1, QColor(30, 80, 170));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(4, 6, 24, 23), 4, 4);
    p.setBrush(QColor(210, 230, 255));
    p.setPen(Outline(QColor(20, 40, 90), small ? 1.6 : 1.0));
    p.drawRoundedRect(QRectF(8, 17, 16, 8), 1.5, 1.5);
    p.setBrush(QColor(255, 200, 40));
    p.drawRect(QRectF(10, 19, 5, 4));
    p.setBrush(Qt::NoBrush);
    // Above 16 pixels the waves get a dark edge, so that the outer one, which
    // rises above the housing, still shows on a light menu or desktop.
    const bool large = !small;
    for (const bool edge : {true, false}) {
        if (edge && !large)
            continue;
        const qreal width = small ? 2.2 : 1.6;
        p.setPen(
            Outline(edge ? QColor(20, 40, 90) : QColor(255, 255, 255), edge ? width + 1.0 : width));
        p.drawArc(QRectF(11, 7, 10, 8), 30 * 16, 120 * 16);
        if (!small)
            p.drawArc(QRectF(8, 3.5, 16, 12), 35 * 16, 110 * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QPointF(16, 13), small ? 1.8 : 1.4, small ? 1.8 : 1.4);
}

void GreenTick(QPainter& p, int) {
    QPainterPath tick;
    tick.moveTo(4, 17);
    tick.lineTo(12, 25);
    tick.lineTo(28, 7);
    p.setBrush(Qt::NoBrush);
    p.setPen(Outline(QColor(10, 80, 10), 8.5));
    p.drawPath(tick);
    p.setPen(Outline(QColor(40, 190, 40), 5.5));
    p.drawPath(tick);
    p.setPen(Outline(QColor(150, 240, 130), 1.6));
    p.drawLine(QPointF(6, 16), QPointF(11.5, 21.5));
}

void SquareLamp(QPainter& p, bool lit) {
    p.setPen(Outline(QColor(40, 40, 40), 1.2));
    QLinearGradient bezel(0, 2, 0, 30);
    bezel.setColorAt(0, QColor(200, 200, 200));
    bezel.setColorAt(1, QColor(90, 90, 90));
    p.setBrush(bezel);
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 3, 3);
    QRadialGradient glass(QPointF(13, 12), 16);
    if (lit) {
        glass.setColorAt(0, QColor(255, 190, 170));
        glass.setColorAt(0.35, QColor(255, 40, 30));
        glass.setColorAt(1, QColor(170, 0, 0));
    } else {
        glass.setColorAt(0, QColor(120, 50, 50));
        glass.setColorAt(0.4, QColor(85, 20, 20));
        glass.setColorAt(1, QColor(45, 8, 8));
    }
    p.setPen(Outline(QColor(30, 0, 0), 1.0));
    p.setBrush(glass);
    p.drawRect(QRectF(6, 6, 20, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(lit ? QColor(255, 255, 255, 200) : QColor(200, 160, 160, 90));
    p.drawRoundedRect(QRectF(8.5, 8.5, 8, 4), 2, 2);
}

void LitLamp(QPainter& p, int) {
    SquareLamp(p, true);
}
void DarkLamp(QPainter& p, int) {
    SquareLamp(p, false);
}

void Cross(QPainter& p, const QColor& edge, const QColor& fill, qreal from, qreal to, qreal width) {
    p.setBrush(Qt::NoBrush);
    p.setPen(Outline(edge, width + 3));
    p.drawLine(QPointF(from, from), QPointF(to, to));
    p.drawLine(QPointF(to, from), QPointF(from, to));
    p.setPen(Outline(fill, width));
    p.drawLine(QPointF(from, from), QPointF(to, to));
    p.drawLine(QPointF(to, from), QPointF(from, to));
}

void CloseSquare(QPainter& p, int) {
    QLinearGradient red(0, 2, 0, 30);
    red.setColorAt(0, QColor(245, 90, 80));
    red.setColorAt(1, QColor(180, 20, 20));
    p.setPen(Outline(QColor(110, 0, 0), 1.4));
    p.setBrush(red);
    p.drawRoundedRect(QRectF(2.5, 2.5, 27, 27), 6, 6);
    p.setPen(Outline(QColor(255, 255, 255), 4.5));
    p.drawLine(QPointF(10, 10), QPointF(22, 22));
    p.drawLine(QPointF(22, 10), QPointF(10, 22));
}

void Magnifier(QPainter& p, int) {
    p.setPen(Outline(QColor(40, 30, 20), 7));
    p.drawLine(QPointF(19, 19), QPointF(28, 28));
    p.setPen(Outline(QColor(150, 90, 40), 4.5));
    p.drawLine(QPointF(20, 20), QPointF(27.5, 27.5));
    QRadialGradient glass(QPointF(10, 9), 12);
    glass.setColorAt(0, QColor(255, 255, 255));
    glass.setColorAt(1, QColor(150, 200, 240));
    p.setPen(Outline(QColor(50, 50, 60), 4.5));
    p.setBrush(glass);
    p.drawEllipse(QPointF(13, 13), 9, 9);
    p.setPen(Outline(QColor(170, 175, 185), 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(13, 13), 9, 9);
    p.setPen(Outline(QColor(255, 255, 255), 1.6));
    p.drawArc(QRectF(7, 7, 12, 12), 100 * 16, 70 * 16);
}

QPainterPath GearPath(QPointF centre, qreal outer, qreal inner, int teeth) {
    QPainterPath path;
    const int steps = teeth * 4;
    for (int i = 0; i <= steps; ++i) {
        const qreal angle = 2 * M_PI * i / steps;
        const qreal r = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
        const QPointF point(centre.x() + r * qCos(angle), centre.y() + r * qSin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

void Gear(QPainter& p, QPointF centre, qreal outer, qreal inner, int teeth, const QColor& light,
          const QColor& dark, qreal hole) {
    QPainterPath gear = GearPath(centre, outer, inner, teeth);
    QPainterPath bore;
    bore.addEllipse(centre, hole, hole);
    QRadialGradient shade(centre - QPointF(outer / 3, outer / 3), outer * 1.6);
    shade.setColorAt(0, light);
    shade.setColorAt(1, dark);
    p.setPen(Outline(dark.darker(220), 1.2));
    p.setBrush(shade);
    p.drawPath(gear.subtracted(bore));
}

void Gears(QPainter& p, int) {
    Gear(p, QPointF(12.5, 13), 11, 8.2, 10, QColor(235, 235, 235), QColor(110, 110, 115), 3.2);
    Gear(p, QPointF(23.5, 23.5), 7.5, 5.4, 8, QColor(255, 240, 120), QColor(210, 150, 0), 2.2);
}

void PencilOnSheet(QPainter& p, int size) {
    const bool small = size <= 16;
    p.setPen(Outline(QColor(90, 90, 100), small ? 1.6 : 1.0));
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(QRectF(4, 2.5, 20, 27));
    p.setPen(QPen(QColor(110, 150, 220), small ? 1.6 : 1.0));
    for (qreal y = small ? 9 : 8; y < 28; y += small ? 6 : 4)
        p.drawLine(QPointF(7, y), QPointF(21, y));
    if (!small) {
        p.setPen(QPen(QColor(230, 110, 110), 1.0));
        p.drawLine(QPointF(9, 3), QPointF(9, 29));
    }
    // the pencil lies across the sheet, point down to the left
    p.save();
    p.translate(18, 17);
    p.rotate(-45);
    const qreal w = small ? 6.5 : 5.5;
    p.setPen(Outline(QColor(60, 40, 10), small ? 1.4 : 1.0));
    p.setBrush(QColor(250, 200, 40));
    p.drawRect(QRectF(-8, -w / 2, 17, w));
    p.setBrush(QColor(230, 120, 120));
    p.drawRect(QRectF(9, -w / 2, 4, w));
    QPainterPath point;
    point.moveTo(-8, -w / 2);
    point.lineTo(-15, 0);
    point.lineTo(-8, w / 2);
    point.closeSubpath();
    p.setBrush(QColor(240, 210, 170));
    p.drawPath(point);
    p.setBrush(QColor(50, 50, 50));
    p.setPen(Qt::NoPen);
    QPainterPath lead;
    lead.moveTo(-12.5, -w / 6.5);
    lead.lineTo(-15, 0);
    lead.lineTo(-12.5, w / 6.5);
    lead.closeSubpath();
    p.drawPath(lead);
    p.setPen(QPen(QColor(255, 235, 150), 1.0));
    p.drawLine(QPointF(-7, -w / 4), QPointF(8, -w / 4));
    p.restore();
}

void RedCross(QPainter& p, int) {
    Cross(p, QColor(110, 0, 0), QColor(225, 30, 30), 6, 26, 5.5);
}

void Wrench(QPainter& p, int) {
    // a red ring behind the tool
    p.setBrush(Qt::NoBrush);
    p.setPen(Outline(QColor(120, 0, 0), 5.5));
    p.drawEllipse(QPointF(16, 16), 11.5, 11.5);
    p.setPen(Outline(QColor(230, 40, 40), 3.5));
    p.drawEllipse(QPointF(16, 16), 11.5, 11.5);
    // the wrench from lower left to upper right, open jaw at the top
    p.save();
    p.translate(16, 16);
    p.rotate(-45);
    QPainterPath tool;
    tool.addRoundedRect(QRectF(-13, -2.6, 20, 5.2), 2.6, 2.6);
    QPainterPath head;
    head.addEllipse(QPointF(9, 0), 6, 6);
    QPainterPath jaw;
    jaw.addRect(QRectF(9, -2.4, 8, 4.8));
    QPainterPath shape = tool.united(head).subtracted(jaw);
    QLinearGradient metal(0, -6, 0, 6);
    metal.setColorAt(0, QColor(240, 240, 245));
    metal.setColorAt(1, QColor(120, 125, 135));
    p.setPen(Outline(QColor(40, 40, 50), 1.2));
    p.setBrush(metal);
    p.drawPath(shape);
    p.restore();
}

// Every picture and the pixel sizes it is rendered at. A new size is one more
// number in a list; the resource module and the installed theme icons pick
// the renderings up by their <id>-<size>.xpm names.
struct Picture {
    int id;
    Painter paint;
    std::vector<int> sizes;
};

const Picture kPictures[] = {
    {128, AppIcon, {16, 32, 48, 64, 128}}, // 48 and up: the desktop's theme icon
    // 64: the 32-pixel icons on a screen at twice the density.
    {129, GreenTick, {32, 64}},
    {131, LitLamp, {32, 64}},
    {132, DarkLamp, {32, 64}},
    {135, CloseSquare, {32, 64}},
    {136, Magnifier, {32, 64}},
    {137, Gears, {32, 64}},
    {139, PencilOnSheet, {16, 32, 64}},
    {140, RedCross, {32, 64}},
    {141, Wrench, {32, 64}},
};

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    int failures = 0;
    for (const Picture& picture : kPictures)
        for (const int size : picture.sizes) {
            const QString name =
                QStringLiteral("%1/%2-%3.xpm").arg(folder).arg(picture.id).arg(size);
            if (!Paint(picture.paint, size).save(name, "XPM")) {
                fprintf(stderr, "qln_paint_icons: cannot write %s\n", qPrintable(name));
                ++failures;
            }
        }
    return failures == 0 ? 0 : 1;
}
