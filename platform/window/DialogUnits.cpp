/*
 * Turns dialog template coordinates into pixels in two steps: a font gives the base units, then
 * each coordinate is scaled by them through MulDiv. Horizontal values go with the base width and
 * 4, vertical ones with the height and 8, so the two axes must not be mixed.
 */
#include "platform/window/DialogUnits.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <cstdint>
#include <cstdlib>

int MulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    // Taken in 64 bits, so that two large ints cannot overflow before the division.
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t half = std::abs(static_cast<std::int64_t>(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    // Rounds the magnitude and puts the sign back after: 7 * 6 / 4 gives (42 + 2) / 4 = 11, and -7
    // gives -11.
    const std::int64_t magnitude =
        (std::abs(product) + half) / std::abs(static_cast<std::int64_t>(c));
    return static_cast<int>(negative ? -magnitude : magnitude);
}

QSize DialogBaseUnits(const QFont& font) {
    // Text extents are plain sums of advances, as the classic measuring call
    // gives them: no kerning.
    QFont measured(font);
    measured.setKerning(false);
    const QFontMetrics metrics(measured);
    const int extent = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // An extent of 390 gives 390 / 26 = 15, then (15 + 1) / 2 = 8.
    return QSize((extent / 26 + 1) / 2, metrics.height());
}

QSize TemplateBaseUnits(const QString& faceName, const QFont& font) {
    if (faceName.compare(QStringLiteral("System"), Qt::CaseInsensitive) == 0)
        return QSize(8, 16);
    return DialogBaseUnits(font);
}

QRect MapDialogRect(const QRect& dialogUnits, const QSize& baseUnits) {
    const int left = MulDiv(dialogUnits.x(), baseUnits.width(), 4);
    const int top = MulDiv(dialogUnits.y(), baseUnits.height(), 8);
    const QSize size = MapDialogSize(dialogUnits.size(), baseUnits);
    return QRect(QPoint(left, top), size);
}

QSize MapDialogSize(const QSize& dialogUnits, const QSize& baseUnits) {
    return QSize(MulDiv(dialogUnits.width(), baseUnits.width(), 4),
                 MulDiv(dialogUnits.height(), baseUnits.height(), 8));
}
