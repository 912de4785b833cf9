#include "platform/draw/Bitmap.h"

#include "platform/draw/Surface.h"

Bitmap::~Bitmap() {
    DeleteObject();
}

// A bitmap that already holds a handle makes no second one: it could not be
// attached and would be lost.
bool Bitmap::CreateCompatibleBitmap(const Surface* surface, int width, int height, double ratio) {
    if (m_hBitmap != nullptr)
        return false;
    return Attach(::CreateCompatibleBitmap(surface, width, height, ratio));
}

bool Bitmap::CreateBitmap(int width, int height, int planes, int bitsPerPixel) {
    if (m_hBitmap != nullptr)
        return false;
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel));
}

bool Bitmap::Attach(HBITMAP handle) {
    if (m_hBitmap != nullptr || handle == nullptr)
        return false;
    m_hBitmap = handle;
    return true;
}

bool Bitmap::DeleteObject() {
    if (m_hBitmap == nullptr)
        return false;
    if (!::DeleteObject(m_hBitmap))
        return false;
    m_hBitmap = nullptr;
    return true;
}
