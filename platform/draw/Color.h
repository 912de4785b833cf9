#pragma once

#include "platform/draw/BasicTypes.h"

#include <QColor>
#include <QRgb>
#include <cstdint>

// A colour as the controls store it: red in the low byte, then green, then
// blue, the top byte 0.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}

// "No colour" for image-list backgrounds.
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;

// Conversions to and from the pixels of a 32-bit QImage (0xffRRGGBB).
constexpr QRgb ColorToRgb(COLORREF c) {
    return 0xFF000000u | (static_cast<QRgb>(GetRValue(c)) << 16) |
           (static_cast<QRgb>(GetGValue(c)) << 8) | GetBValue(c);
}
constexpr COLORREF RgbToColor(QRgb p) {
    return RGB(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
               static_cast<int>(p & 0xFF));
}
inline QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline COLORREF FromQColor(const QColor& c) {
    return RGB(c.red(), c.green(), c.blue());
}
