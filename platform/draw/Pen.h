#pragma once

#include "platform/draw/Color.h"

// A pen as a value: the surface keeps the one selected into it and hands the
// previous one back, so nothing has to be created or deleted.
struct Pen {
    enum class Style { Solid, Null };
    Style style = Style::Solid;
    COLORREF color = RGB(0, 0, 0);
    int width = 1; // lines are always one pixel wide here

    static Pen Solid(COLORREF color, int width = 1) { return Pen{Style::Solid, color, width}; }
    static Pen Null() { return Pen{Style::Null, 0, 1}; }
    bool IsNull() const { return style == Style::Null; }
    friend bool operator==(const Pen&, const Pen&) = default;
};
