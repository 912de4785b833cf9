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
HICON CopyIcon(HICON icon);

// An icon from an image with an alpha channel: pixels of alpha below one half
// are transparent. A size other than 0 scales the image first.
HICON CreateIconFromImage(const QImage& image, int cx = 0, int cy = 0);

SIZE GetIconSize(HICON icon);

// The icon as a Qt image with alpha taken from the mask (for windows).
QImage IconToImage(HICON icon);
QPixmap IconToPixmap(HICON icon);
// A Qt icon holding every given icon as one of its sizes; null handles are skipped.
QIcon IconToQIcon(HICON icon, HICON otherSize = nullptr);

int LiveIconCount();
