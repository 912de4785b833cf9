#pragma once

#include "platform/draw/Surface.h"

#include <string>

// Pixels of one row or column as a string: '#' for the colour, '.' for
// anything else, so that a test can compare a line of pixels at a glance.
inline std::string Row(const Surface& dc, int y, int from, int to, COLORREF color) {
    std::string row;
    for (int x = from; x < to; ++x)
        row += dc.GetPixel(x, y) == color ? '#' : '.';
    return row;
}

inline std::string Column(const Surface& dc, int x, int from, int to, COLORREF color) {
    std::string column;
    for (int y = from; y < to; ++y)
        column += dc.GetPixel(x, y) == color ? '#' : '.';
    return column;
}
