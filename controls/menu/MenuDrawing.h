#pragma once

#include "platform/draw/Color.h"
#include "platform/draw/GdiTypes.h"

class Surface;

// Small pieces that both menu looks draw.

// Each of red, green and blue moved the fraction of the way towards 255
// (truncated); a fraction not above 0, or above 1, leaves the colour as it is.
COLORREF LightenColor(COLORREF color, double fraction);

// A check mark of seven three-pixel columns, the first starting at (x, y + 2):
// down two rows and up four, 7 x 7 pixels in all.
void DrawCheckTick(Surface* surface, int x, int y, COLORREF color);

// A filled dot in the box (x, y, x + 6, y + 6).
void DrawRadioDot(Surface* surface, int x, int y, COLORREF color);

// The classic look's check box: a sunken box (on a new-shell platform) in the
// menu colour when the item is selected, else in the 3-D light colour, holding
// the dot of a radio item or the tick of another one. Always true.
bool DrawClassicCheckBox(Surface* surface, const RECT& box, bool selected, bool radio);

// The XP look's check box: tinted with the frame colour, framed in it, holding
// the dot of a radio item or the tick of another one. Always true.
bool DrawXPCheckBox(Surface* surface, const RECT& box, bool radio, COLORREF frame);
