#pragma once

#include "platform/draw/Color.h"

// The colour a monochrome bitmap stores for a colour drawn into it: white for
// colours at least half-bright, black otherwise.
constexpr COLORREF ToMonoColor(COLORREF c) {
    return GetRValue(c) + GetGValue(c) + GetBValue(c) >= 383 ? RGB(255, 255, 255) : RGB(0, 0, 0);
}
