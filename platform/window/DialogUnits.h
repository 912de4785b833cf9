#pragma once

#include <QRect>
#include <QSize>

class QFont;
class QString;

// Dialog units to pixels, as the dialog manager computes them: the base units
// are the font's average character width (the 52 Latin letters measured
// together, halved and rounded up as (extent / 26 + 1) / 2) and its height;
// x pixels = MulDiv(x, width, 4), y pixels = MulDiv(y, height, 8).

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);

QSize DialogBaseUnits(const QFont& font);

// The base units of a template's font. "System" names the fixed raster system
// font, 16 pixels high, whose base units are 8 x 16 whatever size the template
// gives; its glyphs are drawn in the given font all the same. Any other face
// gives DialogBaseUnits(font).
QSize TemplateBaseUnits(const QString& faceName, const QFont& font);

QRect MapDialogRect(const QRect& dialogUnits, const QSize& baseUnits);
QSize MapDialogSize(const QSize& dialogUnits, const QSize& baseUnits);
