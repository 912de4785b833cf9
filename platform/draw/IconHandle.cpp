/*
 * Builds and converts icons held as a colour image and a mask that is white where the icon is
 * transparent. They come from a pair of bitmaps or from an image with alpha, which SplitMasked
 * cuts in two; both ways end in MakeIcon, whose count DestroyIcon takes back. An icon can also
 * carry a denser pair, set by SetIconRendering, which IconRenderingFor hands out for a matching
 * ratio and IconToQIcon adds to the Qt icon.
 */
#include "platform/draw/IconHandle.h"

#include "platform/draw/DeviceScale.h"
#include "platform/draw/LiveCounts.h"

namespace {
int g_liveIcons = 0;

HICON MakeIcon(QImage color, QImage mask, int xHotspot, int yHotspot, bool isIcon) {
    ++g_liveIcons;
    return new IconObject{std::move(color), std::move(mask), xHotspot, yHotspot, isIcon, {}, {}};
}

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;

// The colour image (black where transparent) and the mask (white there) of an
// image with alpha, scaled first when a size is given.
void SplitMasked(const QImage& image, int cx, int cy, QImage* color, QImage* mask) {
    QImage source = image.convertToFormat(QImage::Format_ARGB32);
    // A size that is zero or negative in either direction keeps the image as it is. Smooth scaling
    // may return another pixel format, so the result is converted back before its pixels are read
    // as plain ARGB.
    if (cx > 0 && cy > 0 && source.size() != QSize(cx, cy))
        source = source.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32);
    *color = QImage(source.size(), QImage::Format_RGB32);
    *mask = QImage(source.size(), QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* outColor = reinterpret_cast<QRgb*>(color->scanLine(y));
        auto* outMask = reinterpret_cast<QRgb*>(mask->scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            // A mask pixel is either on or off, so alpha is cut at half: 127 becomes transparent,
            // 128 fully opaque.
            const bool opaque = qAlpha(in[x]) >= 128;
            outColor[x] = opaque ? (in[x] | 0xFF000000u) : kBlack;
            outMask[x] = opaque ? kBlack : kWhite;
        }
    }
}

// The reverse of SplitMasked, with alpha 0 or 255 and nothing between. The size comes from the
// colour image, so the mask must be at least as large. The mask test ignores the top byte, which
// is set in black pixels too.
QImage MaskedToImage(const QImage& colorImage, const QImage& maskImage) {
    QImage image(colorImage.size(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* color = reinterpret_cast<const QRgb*>(colorImage.constScanLine(y));
        const auto* mask = reinterpret_cast<const QRgb*>(maskImage.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            out[x] = (mask[x] & 0xFFFFFFu) ? 0u : (color[x] | 0xFF000000u);
    }
    return image;
}
} // namespace

bool GetIconInfo(HICON icon, ICONINFO* info) {
    if (icon == nullptr || info == nullptr)
        return false;
    info->fIcon = icon->isIcon;
    info->xHotspot = static_cast<DWORD>(icon->xHotspot);
    info->yHotspot = static_cast<DWORD>(icon->yHotspot);
    // Both bitmaps are new and belong to the caller, who has to delete them; the icon keeps its
    // own images.
    info->hbmColor = CreateBitmapFromImage(icon->color);
    info->hbmMask = CreateMonoBitmapFromImage(icon->mask);
    return true;
}

HICON CreateIconIndirect(const ICONINFO* info) {
    if (info == nullptr || info->hbmColor == nullptr || info->hbmMask == nullptr)
        return nullptr;
    const QImage& color = info->hbmColor->image;
    QImage mask = info->hbmMask->image;
    if (mask.size() != color.size())
        return nullptr;
    // A colour bitmap given as the mask is reduced to black and white through a temporary bitmap.
    // QImage shares its pixels by reference count, so mask stays valid after that bitmap is
    // deleted.
    if (info->hbmMask->bitsPerPixel != 1) {
        HBITMAP mono = CreateMonoBitmapFromImage(mask);
        mask = mono->image;
        DeleteObject(mono);
    }
    // An icon's hotspot is its centre, whatever the caller filled in: 32 x 32 gives (16, 16). The
    // given hotspot counts only when fIcon is false.
    const int x = info->fIcon ? color.width() / 2 : static_cast<int>(info->xHotspot);
    const int y = info->fIcon ? color.height() / 2 : static_cast<int>(info->yHotspot);
    // Deep copies separate the icon from the bitmaps, which the caller still owns and may draw on
    // or delete.
    return MakeIcon(color.copy(), mask.copy(), x, y, info->fIcon);
}

// A null image gives a null bitmap, which CreateIconIndirect refuses and DeleteObject ignores, so
// no check is needed here. The temporary bitmaps can go at once because the icon has copies.
HICON CreateIconFromMaskedImages(const QImage& color, const QImage& mask) {
    HBITMAP colorBitmap = CreateBitmapFromImage(color);
    HBITMAP maskBitmap = CreateMonoBitmapFromImage(mask);
    ICONINFO info;
    info.hbmColor = colorBitmap;
    info.hbmMask = maskBitmap;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colorBitmap);
    DeleteObject(maskBitmap);
    return icon;
}

bool DestroyIcon(HICON icon) {
    if (icon == nullptr)
        return false;
    delete icon;
    --g_liveIcons;
    return true;
}

HICON CreateIconFromImage(const QImage& image, int cx, int cy) {
    if (image.isNull())
        return nullptr;
    QImage color, mask;
    SplitMasked(image, cx, cy, &color, &mask);
    // The centre is worked out before color is moved from.
    const int x = color.width() / 2, y = color.height() / 2;
    return MakeIcon(std::move(color), std::move(mask), x, y, true);
}

SIZE GetIconSize(HICON icon) {
    if (icon == nullptr)
        return {};
    return {icon->color.width(), icon->color.height()};
}

void SetIconRendering(HICON icon, const QImage& image, int width, int height) {
    if (icon == nullptr)
        return;
    // A null image takes the dense rendering away again.
    if (image.isNull()) {
        icon->deviceColor = QImage();
        icon->deviceMask = QImage();
        return;
    }
    // Width and height are device pixels here and must agree with DeviceEdge for the ratio in use,
    // or IconRenderingFor will not find the rendering: a 17 pixel icon at ratio 1.5 needs 26.
    SplitMasked(image, width, height, &icon->deviceColor, &icon->deviceMask);
}

// Null means there is no rendering of exactly this size, and then *mask is left untouched. The
// returned pointers lead into the icon, so they last no longer than it does.
const QImage* IconRenderingFor(HICON icon, double ratio, const QImage** mask) {
    if (icon == nullptr || ratio == 1.0 || icon->deviceColor.isNull())
        return nullptr;
    const QSize device(DeviceEdge(icon->color.width(), ratio),
                       DeviceEdge(icon->color.height(), ratio));
    if (icon->deviceColor.size() != device)
        return nullptr;
    *mask = &icon->deviceMask;
    return &icon->deviceColor;
}

QImage IconToImage(HICON icon) {
    return icon != nullptr ? MaskedToImage(icon->color, icon->mask) : QImage();
}

QPixmap IconToPixmap(HICON icon) {
    return icon ? QPixmap::fromImage(IconToImage(icon)) : QPixmap();
}

QIcon IconToQIcon(HICON icon, HICON otherSize) {
    QIcon result;
    for (HICON each : {icon, otherSize}) {
        if (each == nullptr)
            continue;
        result.addPixmap(IconToPixmap(each));
        if (!each->deviceColor.isNull()) {
            // Qt picks this one where the screen has that many pixels per
            // logical one.
            QPixmap dense = QPixmap::fromImage(MaskedToImage(each->deviceColor, each->deviceMask));
            // The ratio follows from the two widths: 48 device pixels for a 32 pixel icon give
            // 1.5, so both pixmaps have the same logical width.
            dense.setDevicePixelRatio(static_cast<double>(dense.width()) / each->color.width());
            result.addPixmap(dense);
        }
    }
    return result;
}

int LiveIconCount() {
    return g_liveIcons;
}
