#pragma once

#include "platform/draw/Bitmap.h"
#include "platform/draw/Color.h"
#include "platform/draw/GdiTypes.h"
#include "platform/draw/Pen.h"
#include "platform/draw/Surface.h"
#include "platform/window/CStatic.h"

#include <utility>

// A static control that shows a time of day as six seven-segment digits in
// three groups (hours, minutes, seconds) with a colon after the first two.
// It knows nothing about clocks: its owner pushes the colours and the three
// numbers. Every setter repaints an off-screen surface and the paint handler
// only copies it, so the control changes in one copy and never flickers. The
// surface is made at the first paint, so a control that is never shown never
// draws, however often it is fed.
class CSegmentDisplay : public CStatic {
public:
    CSegmentDisplay();
    ~CSegmentDisplay() override;

    void SetBackColor(COLORREF color);
    void SetDigitColor(COLORREF color);
    void SetTime(int hours, int minutes, int seconds);

    bool OnPaint(QPainter& painter) override;

protected:
    // t(f): the digit width times f in double precision, truncated toward zero.
    static int Offset(int digitWidth, double fraction);
    // The two digits a group shows; a value outside 0..9 shows nothing.
    static std::pair<int, int> GroupDigits(int value);

    // Fixes the top margin from the control's height, as the first paint does.
    void FixMargin(int height);
    // The drawing part of a redraw, into any surface over the given client
    // area: layout, background, the digit pen and the three groups. Returns the pen
    // that was selected before, for the caller to put back once it has asked
    // for the repaint.
    Pen DrawClock(Surface& dc, const RECT& rcClient);

    bool HasSurface() const { return m_dcSurface.HasContext(); }
    const Surface& GetSurface() const { return m_dcSurface; }
    int GetDigitWidth() const { return m_nDigitWidth; }
    int GetOriginX() const { return m_nOriginX; }
    int GetMargin() const { return m_nMargin; }

private:
    void Redraw();
    RECT ReadClientRect() const;
    void PaintGroup(Surface& dc, int value, int tensLeft, int onesLeft) const;
    void PaintDigit(Surface& dc, int digit, int left) const;
    void PaintSegment(Surface& dc, char segment, int left) const;
    void PaintColon(Surface& dc, int left) const;
    void PaintDot(Surface& dc, const RECT& box) const;

    COLORREF m_crDigit;
    COLORREF m_crBack;
    RECT m_rcClient;
    Surface m_dcSurface;
    // The bitmap selected into m_dcSurface for the life of the control.
    Bitmap m_bmSurface;
    int m_nAlignment = 1;
    int m_nDigitWidth = 0;
    int m_nHours = 0;
    int m_nMinutes = 0;
    int m_nSeconds = 0;
    int m_nGap = 5;
    int m_nOriginX = 10;
    int m_nMargin = 4;
};
