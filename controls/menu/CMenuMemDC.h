#pragma once

#include "platform/draw/Bitmap.h"
#include "platform/draw/GdiTypes.h"
#include "platform/draw/Surface.h"

// An off-screen stand-in for a menu item's surface: drawing in item coordinates
// lands in a bitmap of the item's size, and the destructor copies the result to
// the item in one copy.
class CMenuMemDC : public Surface {
public:
    CMenuMemDC(Surface* target, const RECT& rect);
    ~CMenuMemDC();
    CMenuMemDC(const CMenuMemDC&) = delete;
    CMenuMemDC& operator=(const CMenuMemDC&) = delete;

private:
    Bitmap m_bitmap;
    HBITMAP m_hOldBitmap = nullptr;
    Surface* m_pTarget;
    RECT m_rect;
    bool m_bMemDC = true; // surfaces given to menus are never printers
};
