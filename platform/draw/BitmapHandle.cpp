/*
 * Makes, inspects and deletes the bitmap objects behind the HBITMAP handles. The functions that
 * create one end in MakeBitmap, which raises the live count that DeleteObject lowers, so a bitmap
 * freed in another way would leave the count wrong. Pixels are stored as Format_RGB32 at either
 * depth; bitsPerPixel records whether they stand for a monochrome bitmap.
 */
#include "platform/draw/BitmapHandle.h"

#include "platform/draw/DeviceScale.h"

#include "platform/draw/LiveCounts.h"
#include "platform/draw/MonoColor.h"

namespace {
int g_liveBitmaps = 0;

HBITMAP MakeBitmap(QImage image, int bitsPerPixel) {
    auto* bitmap = new BitmapObject{std::move(image), bitsPerPixel, 0};
    ++g_liveBitmaps;
    return bitmap;
}
} // namespace

HBITMAP CreateBitmap(int width, int height, int /*planes*/, int bitsPerPixel) {
    if (width <= 0 || height <= 0) {
        width = height = 1;
        bitsPerPixel = 1;
    }
    QImage image(width, height, QImage::Format_RGB32);
    // QImage leaves new pixels uninitialised, so the black has to be written.
    image.fill(0xFF000000u);
    return MakeBitmap(std::move(image), bitsPerPixel == 1 ? 1 : 32);
}

HBITMAP CreateBitmapFromImage(const QImage& image) {
    if (image.isNull())
        return nullptr;
    return MakeBitmap(image.convertToFormat(QImage::Format_RGB32), 32);
}

HBITMAP CreateMonoBitmapFromImage(const QImage& image) {
    if (image.isNull())
        return nullptr;
    QImage mono = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < mono.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(mono.scanLine(y));
        for (int x = 0; x < mono.width(); ++x)
            line[x] = ColorToRgb(ToMonoColor(RgbToColor(line[x])));
    }
    return MakeBitmap(std::move(mono), 1);
}

bool DeleteObject(HBITMAP bitmap) {
    if (bitmap == nullptr || bitmap->selectCount > 0)
        return false;
    delete bitmap;
    --g_liveBitmaps;
    return true;
}

bool GetObject(HBITMAP bitmap, BITMAP* info) {
    if (bitmap == nullptr || info == nullptr)
        return false;
    info->bmType = 0;
    // In logical pixels: a bitmap made for a dense screen holds more.
    const QSize size = LogicalSize(bitmap->image);
    info->bmWidth = size.width();
    info->bmHeight = size.height();
    info->bmPlanes = 1;
    info->bmBitsPixel = bitmap->bitsPerPixel;
    // Rows are rounded up to whole 16-bit words: at one bit per pixel a width of 16 gives 2 bytes
    // and a width of 17 gives 4.
    info->bmWidthBytes = ((info->bmWidth * bitmap->bitsPerPixel + 15) / 16) * 2;
    return true;
}

QImage BitmapToImage(HBITMAP bitmap) {
    // The deep copy keeps later drawing on the bitmap out of the result.
    return bitmap ? bitmap->image.copy() : QImage();
}

int LiveBitmapCount() {
    return g_liveBitmaps;
}
