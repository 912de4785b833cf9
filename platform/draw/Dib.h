#pragma once

#include "platform/draw/BitmapHandle.h"

#include <QByteArray>

// Bitmap resources are device-independent bitmaps: a BITMAPINFOHEADER, its
// colour table and the pixel rows, without a file header.

// The size of a BITMAPINFOHEADER, the smallest header read.
inline constexpr int DIB_INFO_HEADER_SIZE = 40;

// Bits per pixel of the header, or 0 when the bytes hold no header.
int DibBitsPerPixel(const QByteArray& dib);
// The colours-used field when it is not 0; otherwise 2, 16 or 256 by the depth,
// and 0 for deeper bitmaps.
int DibColorCount(const QByteArray& dib);

// Decodes the bitmap into a new colour bitmap (monochrome for one bit per pixel).
// With mapSysColors, a 16-colour table has black, dark grey, light grey and
// white replaced by the current button text, shadow, face and highlight colours,
// as toolbar images expect. Null when the bytes do not decode.
HBITMAP CreateBitmapFromDib(const QByteArray& dib, bool mapSysColors);
