#pragma once

#include "platform/draw/BitmapHandle.h"
#include "platform/draw/GdiTypes.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

// An icon: a colour image that is black where the icon is transparent, a
// monochrome mask that is white there, and a hot spot at the centre. Drawing
// ANDs the mask onto the target and then XORs the colour image. Every icon made
// is counted until it is destroyed.
struct IconObject {
    QImage color; // Format_RGB32
    QImage mask;  // Format_RGB32, black and white only
    int xHotspot = 0;
    int yHotspot = 0;
    bool isIcon = true;
    // The same picture drawn for a denser screen (64 x 64 for a 32 x 32 icon
    // at ratio 2), in the same colour-and-mask form, or empty. The icon's size,
    // hot spot and information stay those of `color`; a surface of the
    // matching ratio paints this one instead.
    QImage deviceColor;
    QImage deviceMask;
};
using HICON = IconObject*;

struct ICONINFO {
    bool fIcon = true;
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    HBITMAP hbmMask = nullptr;
    HBITMAP hbmColor = nullptr;
};

// Fills the information with new copies of the icon's bitmaps, which the caller
// deletes.
bool GetIconInfo(HICON icon, ICONINFO* info);

// An icon from a colour bitmap and a mask of the same size (both copied; the
// caller keeps its bitmaps). An icon's hot spot is always its centre; a cursor
// keeps the given one.
HICON CreateIconIndirect(const ICONINFO* info);

// An icon from a colour image (black where transparent) and a mask image (white
// where transparent) of the same size, through CreateIconIndirect.
HICON CreateIconFromMaskedImages(const QImage& color, const QImage& mask);

bool DestroyIcon(HICON icon);

// An icon from an image with an alpha channel: pixels of alpha below one half
// are transparent. A size other than 0 scales the image first.
HICON CreateIconFromImage(const QImage& image, int cx = 0, int cy = 0);

SIZE GetIconSize(HICON icon);

// Gives the icon the image (alpha below one half transparent), scaled to
// width x height device pixels where it differs, as its rendering for a denser
// screen. A null image drops the rendering.
void SetIconRendering(HICON icon, const QImage& image, int width, int height);
// The rendering when it is the one for this ratio (its size is the icon's
// size in device pixels), else null.
const QImage* IconRenderingFor(HICON icon, double ratio, const QImage** mask);

// The icon as a Qt image with alpha taken from the mask (for windows).
QImage IconToImage(HICON icon);
QPixmap IconToPixmap(HICON icon);
// A Qt icon holding every given icon as one of its sizes, each with its
// rendering for a denser screen when it has one; null handles are skipped.
QIcon IconToQIcon(HICON icon, HICON otherSize = nullptr);
