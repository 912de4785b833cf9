#pragma once

#include "platform/draw/GdiTypes.h"

#include <QRegion>

// An area of pixels in logical coordinates. Like every region here it leaves out
// the right and bottom edges of the shape it was made from.
class Region {
public:
    Region() = default;

    // The polygon's inside by the given fill rule (ALTERNATE or WINDING).
    static Region CreatePolygonRgn(const POINT* points, int count, int fillMode);
    // The ellipse inscribed in the box.
    static Region CreateEllipticRgn(int left, int top, int right, int bottom);

    bool IsEmpty() const { return m_region.isEmpty(); }
    bool PtInRegion(int x, int y) const { return m_region.contains(QPoint(x, y)); }
    const QRegion& Area() const { return m_region; }

private:
    explicit Region(QRegion region) : m_region(std::move(region)) {}
    QRegion m_region;
};
