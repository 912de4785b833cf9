/*
 * Builds regions from polygons and ellipses through QRegion; degenerate input gives an empty
 * region, not an error.
 */
#include "platform/draw/Region.h"

#include <QPolygon>

Region Region::CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    if (points == nullptr || count < 3)
        return Region();
    QPolygon polygon;
    for (int i = 0; i < count; ++i)
        polygon << QPoint(points[i].x, points[i].y);
    // A fillMode other than WINDING counts as ALTERNATE, the odd-even rule.
    return Region(QRegion(polygon, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}

Region Region::CreateEllipticRgn(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top)
        return Region();
    return Region(QRegion(left, top, right - left, bottom - top, QRegion::Ellipse));
}
