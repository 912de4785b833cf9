#pragma once

#include "platform/draw/Color.h"

// A brush as a value; a new surface's brush is solid white.
struct Brush {
    enum class Style { Solid, Null };
    Style style = Style::Solid;
    COLORREF color = RGB(255, 255, 255);

    static Brush Solid(COLORREF color) { return Brush{Style::Solid, color}; }
    static Brush Null() { return Brush{Style::Null, 0}; }
    bool IsNull() const { return style == Style::Null; }
    friend bool operator==(const Brush&, const Brush&) = default;
};

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;

// The stock brushes by their classic numbers; an unknown number gives the
// null brush.
inline Brush GetStockBrush(int which) {
    switch (which) {
    case WHITE_BRUSH:
        return Brush::Solid(RGB(255, 255, 255));
    case BLACK_BRUSH:
        return Brush::Solid(RGB(0, 0, 0));
    default:
        return Brush::Null();
    }
}
