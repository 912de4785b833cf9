#pragma once

#include "platform/draw/BitmapHandle.h"

class Surface;

// Owner of one bitmap handle, deleted with the object; the counterpart of a
// bitmap member that a control keeps beside its memory surface.
class Bitmap {
public:
    Bitmap() = default;
    explicit Bitmap(HBITMAP handle) : m_hBitmap(handle) {}
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // A bitmap with the pixel format and ratio of the surface's current
    // bitmap (colour for a surface over an image or no surface at all, which
    // is the screen at `ratio` device pixels per logical one).
    bool CreateCompatibleBitmap(const Surface* surface, int width, int height, double ratio = 1.0);
    bool CreateBitmap(int width, int height, int planes, int bitsPerPixel);
    bool Attach(HBITMAP handle);
    // False while the bitmap is still selected into a surface; it is kept then.
    bool DeleteObject();

    HBITMAP GetSafeHandle() const { return m_hBitmap; }
    operator HBITMAP() const { return m_hBitmap; }
    bool GetBitmap(BITMAP* info) const { return GetObject(m_hBitmap, info); }

private:
    HBITMAP m_hBitmap = nullptr;
};
