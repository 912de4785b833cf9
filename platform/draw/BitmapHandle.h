#pragma once

#include <QImage>

// A bitmap as the drawing code passes it around: a handle to an object whose
// pixels live in a 32-bit QImage. A monochrome bitmap only ever holds black and
// white pixels. Every bitmap made is counted until it is deleted, so tests can
// check that nothing leaks.
struct BitmapObject {
    QImage image; // Format_RGB32
    int bitsPerPixel = 32;
    int selectCount = 0; // surfaces it is selected into
};
using HBITMAP = BitmapObject*;

struct BITMAP {
    int bmType = 0;
    int bmWidth = 0;
    int bmHeight = 0;
    int bmWidthBytes = 0;
    int bmPlanes = 1;
    int bmBitsPixel = 0;
};

// A bitmap of the given size, cleared to black. One bit per pixel makes a
// monochrome bitmap, anything else a colour one. An empty size gives a 1 x 1
// monochrome bitmap.
HBITMAP CreateBitmap(int width, int height, int planes, int bitsPerPixel);

// A colour bitmap holding a copy of the image.
HBITMAP CreateBitmapFromImage(const QImage& image);

// A monochrome bitmap: pixels whose colour is at least half-bright become white.
HBITMAP CreateMonoBitmapFromImage(const QImage& image);

// Deletes the bitmap; refused (false) while a surface still has it selected.
bool DeleteObject(HBITMAP bitmap);

// Width, height, planes and bits per pixel.
bool GetObject(HBITMAP bitmap, BITMAP* info);

// A copy of the pixels as a 32-bit image.
QImage BitmapToImage(HBITMAP bitmap);
