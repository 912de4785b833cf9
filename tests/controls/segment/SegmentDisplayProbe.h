#pragma once

#include "controls/segment/CSegmentDisplay.h"
#include "tests/controls/segment/ClockReader.h"

// The display with its drawing steps and state opened up for tests.
class SegmentDisplayProbe : public CSegmentDisplay {
public:
    using CSegmentDisplay::DrawClock;
    using CSegmentDisplay::FixMargin;
    using CSegmentDisplay::GetDigitWidth;
    using CSegmentDisplay::GetMargin;
    using CSegmentDisplay::GetOriginX;
    using CSegmentDisplay::GetSurface;
    using CSegmentDisplay::GroupDigits;
    using CSegmentDisplay::HasSurface;
    using CSegmentDisplay::Offset;

    // Where the last redraw put the digits.
    ClockLayout Layout() const { return {GetMargin(), GetDigitWidth(), GetOriginX(), 5}; }

    bool OnPaint(QPainter& painter) override {
        ++m_nPaints;
        return CSegmentDisplay::OnPaint(painter);
    }
    int PaintCount() const { return m_nPaints; }

private:
    int m_nPaints = 0;
};
