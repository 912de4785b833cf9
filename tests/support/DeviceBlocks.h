#pragma once

#include <QImage>
#include <QRect>

// How many 2 x 2 blocks of device pixels of an image at ratio 2 hold more than
// one colour, among the blocks of the logical rectangle. A drawing made at
// ratio 1 and stretched twofold has none.
inline int MixedBlocks(const QImage& image, const QRect& logical) {
    int mixed = 0;
    for (int y = logical.top(); y <= logical.bottom(); ++y)
        for (int x = logical.left(); x <= logical.right(); ++x) {
            const QRgb p = image.pixel(2 * x, 2 * y);
            if (image.pixel(2 * x + 1, 2 * y) != p || image.pixel(2 * x, 2 * y + 1) != p ||
                image.pixel(2 * x + 1, 2 * y + 1) != p)
                ++mixed;
        }
    return mixed;
}
