#pragma once

#include "platform/draw/BitmapHandle.h"
#include "platform/draw/Color.h"
#include "platform/window/WindowMessages.h"

class ImageList;
class Surface;

// The images of owner-drawn menu items: one button image of a toolbar resource
// per item, kept in the item's own image list, and the embossed look of an
// image whose item is grayed.

// The image index the toolbar `toolbarId` shows for the command: the number of
// non-separator buttons before its button. False when the toolbar cannot be
// loaded or lacks the command; the index is then left as it was (and so is an
// index of 0).
bool FindToolbarImageIndex(UINT commandId, int toolbarId, int& imageIndex);

// Adds the images of bitmap resource `bitmapId` to the list, the current button
// face colour masked out; a 16-colour bitmap first takes the system colours.
bool AddBitmapToImageList(ImageList& imageList, int bitmapId);

// A 16-colour bitmap resource with the system-colour mapping of toolbar images;
// null for a missing or damaged resource and for any other colour count.
HBITMAP LoadSysColorBitmap16(int bitmapId);

// A new bitmap compatible with the surface, cx x cy, holding the image on the
// button face colour (blank when the list has no such image). Always true; the caller
// deletes the bitmap.
bool GetBitmapFromImageList(Surface* surface, const ImageList& imageList, int imageIndex,
                            HBITMAP& bitmap, int cx, int cy);

// Draws the w x h part of the source at (sx, sy) embossed at (x, y): the button
// shadow colour where a source pixel is dark (neither button face nor button
// highlight), else the button highlight colour where the pixel one step up and
// left is dark, else `background`; the area's right column and bottom row
// beyond w x h take the highlight copy too. The source bitmap's pixels are used
// as scratch space and are lost.
void DrawDisabledImage(Surface* target, int x, int y, int w, int h, HBITMAP source, int sx, int sy,
                       COLORREF background);
