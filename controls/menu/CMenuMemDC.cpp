/*
 * Buffers one item rectangle and copies it to the target when destroyed.
 */
#include "controls/menu/CMenuMemDC.h"

CMenuMemDC::CMenuMemDC(Surface* target, const RECT& rect) : m_pTarget(target), m_rect(rect) {
    CreateCompatibleDC(target);
    m_bitmap.CreateCompatibleBitmap(target, rect.Width(), rect.Height());
    m_hOldBitmap = SelectObject(m_bitmap);
    // Shifts the origin so that (left, top) falls on bitmap pixel (0, 0).
    SetWindowOrg(rect.left, rect.top);
}

CMenuMemDC::~CMenuMemDC() {
    if (m_bMemDC && m_pTarget != nullptr)
        m_pTarget->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this,
                          m_rect.left, m_rect.top, SRCCOPY);
    // The bitmap must be deselected before it can be deleted.
    SelectObject(m_hOldBitmap);
    m_bitmap.DeleteObject();
    DeleteDC();
}
