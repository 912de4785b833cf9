#pragma once

#include <QImage>
#include <algorithm>
#include <cmath>

// Logical pixels on a device that has `ratio` device pixels for each of them
// (the widget's device pixel ratio). Logical edge x lies on device edge
// DeviceEdge(x): at ratio 2 every logical pixel is a 2 x 2 block, at 1.5 the
// blocks are alternately 2 and 1 device pixels wide, so that edges stay on
// whole device pixels and nothing is drawn twice or left out.

inline int DeviceEdge(int x, double ratio) {
    return ratio == 1.0 ? x : static_cast<int>(std::floor(x * ratio + 0.5));
}

// The logical pixel that device pixel d belongs to: the largest x with
// DeviceEdge(x) <= d. Also the number of whole logical pixels in d device
// pixels.
inline int LogicalPixelOf(int d, double ratio) {
    return ratio == 1.0 ? d : static_cast<int>(std::ceil((d + 0.5) / ratio)) - 1;
}

// A device image for a logical width x height area, carrying the ratio so that
// a QPainter on it draws in logical pixels at full device resolution. Ratios
// below 1 are taken as 1.
inline QImage NewDeviceImage(int width, int height, double ratio, QImage::Format format) {
    ratio = std::max(ratio, 1.0);
    QImage image(DeviceEdge(width, ratio), DeviceEdge(height, ratio), format);
    image.setDevicePixelRatio(ratio);
    return image;
}

// The ratio a device image is drawn at (below 1 taken as 1), and its size in
// logical pixels.
inline double ImageRatio(const QImage& image) {
    return std::max(1.0, image.devicePixelRatio());
}
inline QSize LogicalSize(const QImage& image) {
    const double ratio = ImageRatio(image);
    return QSize(LogicalPixelOf(image.width(), ratio), LogicalPixelOf(image.height(), ratio));
}
