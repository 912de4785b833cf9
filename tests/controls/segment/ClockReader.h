#pragma once

#include "platform/draw/Color.h"

#include <string>

class Surface;

// Reads back what a painted clock shows by sampling one pixel well inside
// each segment and each colon dot, so tests can state the display as text.
struct ClockLayout {
    int margin = 10;
    int digitWidth = 40;
    int originX = 10;
    int gap = 5;
};

// The lit segments of the digit cell at left, as letters in a..g order.
std::string ReadSegments(const Surface& dc, const ClockLayout& layout, int left, COLORREF digit);

// The whole row as "hh:mm:ss": a digit whose lit segments match a digit's,
// ' ' for an empty cell or a colon that is not there, '?' for anything else.
std::string ReadClock(const Surface& dc, const ClockLayout& layout, COLORREF digit);
