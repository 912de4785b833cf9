/*
 * Loads menu item images from toolbar resources and produces their disabled look. One path finds a
 * command's image index in a toolbar and fills an image list from a bitmap resource; the other
 * copies an image out of the list into a bitmap of its own and embosses it through a mask. That
 * bitmap must be free of any other surface when DrawDisabledImage receives it.
 */
#include "controls/menu/MenuItemImages.h"

#include "platform/draw/Bitmap.h"
#include "platform/draw/Dib.h"
#include "platform/draw/ImageList.h"
#include "platform/draw/Surface.h"
#include "platform/draw/SysColors.h"
#include "platform/menu/CToolBar.h"
#include "platform/res/ResourceModule.h"
#include "platform/window/CDialog.h"

namespace {
int ResourceId(int id) {
    return id & 0xFFFF;
}
} // namespace

bool FindToolbarImageIndex(UINT commandId, int toolbarId, int& imageIndex) {
    CToolBar toolbar;
    toolbar.Create(AfxGetMainWnd(), WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR);
    if (!toolbar.LoadToolBar(static_cast<UINT>(ResourceId(toolbarId))))
        return false;
    const int index = toolbar.CommandToIndex(commandId);
    if (index < 0)
        return false;
    UINT command = 0, style = 0;
    int image = 0;
    toolbar.GetButtonInfo(index, command, style, image);
    if (image > 0)
        imageIndex = image;
    return true;
}

HBITMAP LoadSysColorBitmap16(int bitmapId) {
    const QByteArray* bytes = FindResource(RT_BITMAP, ResourceId(bitmapId));
    // A 256-colour bitmap, for example, gives null here, and AddBitmapToImageList then loads it
    // without the colour mapping.
    if (bytes == nullptr || DibColorCount(*bytes) != 16)
        return nullptr;
    return LoadSysColorBitmapResource(ResourceId(bitmapId));
}

bool AddBitmapToImageList(ImageList& imageList, int bitmapId) {
    Bitmap bitmap(LoadSysColorBitmap16(bitmapId));
    if (bitmap.GetSafeHandle() == nullptr &&
        !bitmap.Attach(LoadBitmapResource(ResourceId(bitmapId))))
        return false;
    // The result is the index of the first added image, so 0 is a success.
    return imageList.AddMasked(bitmap, GetSysColor(COLOR_BTNFACE)) >= 0;
}

bool GetBitmapFromImageList(Surface* surface, const ImageList& imageList, int imageIndex,
                            HBITMAP& bitmap, int cx, int cy) {
    HICON icon = imageList.ExtractIcon(imageIndex);
    Surface memory;
    memory.CreateCompatibleDC(surface);
    bitmap = CreateCompatibleBitmap(surface, cx, cy);
    HBITMAP previous = memory.SelectObject(bitmap);
    // The transparent parts take the face colour, which DrawDisabledImage counts
    // as light: the menu colour would count as dark whenever it is neither the
    // face nor the highlight colour, and emboss the whole image square.
    const Brush background = Brush::Solid(GetSysColor(COLOR_BTNFACE));
    if (icon != nullptr)
        memory.DrawIconEx(0, 0, icon, cx, cy, 0, &background, DI_NORMAL);
    else
        memory.FillRect({0, 0, cx, cy}, background);
    // A bitmap can be selected into only one surface at a time, so it has to leave this one before
    // DrawDisabledImage selects it.
    memory.SelectObject(previous);
    memory.DeleteDC();
    DestroyIcon(icon);
    return true;
}

void DrawDisabledImage(Surface* target, int x, int y, int w, int h, HBITMAP source, int sx, int sy,
                       COLORREF background) {
    if (target == nullptr || source == nullptr || w <= 0 || h <= 0)
        return;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);

    // The mask: black exactly where the source is dark.
    Surface mask;
    mask.CreateCompatibleDC(nullptr);
    Bitmap maskBitmap;
    // A new memory surface holds a one-bit bitmap, so a bitmap compatible with it is monochrome.
    // Copying colour pixels into it turns those equal to the source's background colour white and
    // the others black, which is why the background colour is set before each copy.
    maskBitmap.CreateCompatibleBitmap(&mask, w, h);
    HBITMAP previousMask = mask.SelectObject(maskBitmap);
    mask.PatBlt(0, 0, w, h, WHITENESS);

    Surface image;
    image.CreateCompatibleDC(nullptr);
    HBITMAP previousImage = image.SelectObject(source);
    if (previousImage == nullptr) { // the source is selected elsewhere
        mask.SelectObject(previousMask);
        return;
    }
    image.SetBkColor(face);
    mask.BitBlt(0, 0, w, h, &image, sx, sy, SRCCOPY);
    image.SetBkColor(highlight);
    // SRCPAINT combines with OR: what the face pass made white stays white, and only pixels
    // matching neither colour remain black.
    mask.BitBlt(0, 0, w, h, &image, sx, sy, SRCPAINT);

    // Compose on the source's own pixels: the black mask pixels copy as all
    // ones, so the raster operation puts the brush there.
    image.FillSolidRect({0, 0, w, h}, background);
    image.SetBkColor(RGB(0, 0, 0));
    image.SetTextColor(RGB(255, 255, 255));
    const Brush previousBrush = image.SelectObject(Brush::Solid(highlight));
    image.BitBlt(0, 0, w, h, &mask, 0, 0, ROP_BRUSH_WHERE_SOURCE);
    // Of this copy only the right column and the bottom row survive; the last copy covers the
    // rest.
    target->BitBlt(x + 1, y + 1, w, h, &image, 0, 0, SRCCOPY);
    image.BitBlt(1, 1, w, h, &mask, 0, 0, ROP_BRUSH_WHERE_SOURCE);
    // Shadow comes after the shifted highlight so that it wins where both fall. A dark pixel at
    // (3, 2) ends as shadow there and as highlight at (4, 3), unless that pixel is dark too.
    image.SelectObject(Brush::Solid(shadow));
    image.BitBlt(0, 0, w, h, &mask, 0, 0, ROP_BRUSH_WHERE_SOURCE);
    target->BitBlt(x, y, w, h, &image, 0, 0, SRCCOPY);

    image.SelectObject(previousBrush);
    image.SelectObject(previousImage);
    mask.SelectObject(previousMask);
}
