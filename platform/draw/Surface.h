#pragma once

#include "platform/draw/BitmapHandle.h"
#include "platform/draw/Brush.h"
#include "platform/draw/Color.h"
#include "platform/draw/GdiTypes.h"
#include "platform/draw/IconHandle.h"
#include "platform/draw/Pen.h"

#include <QFont>
#include <QImage>
#include <QString>

class Region;

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

// A drawing surface with the pixel rules the controls are written for: lines
// leave out their end point, rectangles their right and bottom edges, and
// everything is clipped to the surface's pixels.
//
// A surface either draws straight into a QImage that its caller owns (a window's
// back buffer) or is a memory surface that draws into the bitmap selected into
// it. A new memory surface holds a 1 x 1 monochrome bitmap, as bitmaps made
// compatible with it are monochrome until a colour bitmap is selected.
// Coordinates are logical: the window origin is subtracted to give pixels.
//
// Pixels are logical too. An image with a device pixel ratio above 1 (a back
// buffer made for a dense screen) holds each logical pixel as a block of
// device pixels (DeviceEdge), and every rule above holds for the blocks, so a
// drawing is the same at every ratio pixel for pixel. Only text and icons
// with a rendering for that ratio are drawn at the device's own resolution.
class Surface {
public:
    // A surface without a context; CreateCompatibleDC gives it one.
    Surface();
    // A surface over the caller's image, converted to 32 bits if it is not.
    explicit Surface(QImage& target);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Makes this a memory surface compatible with the other one (or with the
    // screen when it is null). False if it already has a context.
    bool CreateCompatibleDC(const Surface* other);
    // Drops the context; a bitmap still selected is let go, not deleted.
    bool DeleteDC();
    bool HasContext() const { return m_bHasContext; }
    bool IsMemory() const { return m_pImage == nullptr && m_bHasContext; }
    // The pixels currently drawn into are monochrome.
    bool IsMonochrome() const;
    // The size of the pixels drawn into, in logical pixels.
    int Width() const;
    int Height() const;
    // Device pixels per logical pixel of the pixels drawn into (read when they
    // are given: the surface is made or a bitmap is selected).
    double Ratio() const { return m_dRatio; }

    // Selection: each returns what was selected before. Bitmaps can only be
    // selected into memory surfaces (null on refusal).
    HBITMAP SelectObject(HBITMAP bitmap);
    Pen SelectObject(const Pen& pen);
    Brush SelectObject(const Brush& brush);
    QFont SelectObject(const QFont& font);
    HBITMAP GetCurrentBitmap() const { return m_hBitmap; }
    Pen GetCurrentPen() const { return m_pen; }
    Brush GetCurrentBrush() const { return m_brush; }
    QFont GetCurrentFont() const { return m_font; }

    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_crText; }
    COLORREF SetBkColor(COLORREF color);
    int SetBkMode(int mode);
    int GetBkMode() const { return m_nBkMode; }
    // Logical (x, y) lands on pixel (0, 0).
    POINT SetWindowOrg(int x, int y);

    COLORREF GetPixel(int x, int y) const;
    COLORREF SetPixel(int x, int y, COLORREF color);

    // Lines with the current pen, one pixel wide, end point excluded.
    bool MoveToEx(int x, int y, POINT* previous = nullptr);
    bool LineTo(int x, int y);
    POINT GetCurrentPosition() const { return m_ptCurrent; }

    void FillRect(const RECT& rect, const Brush& brush);
    void FillSolidRect(const RECT& rect, COLORREF color);
    // A one-pixel frame just inside the rectangle.
    void FrameRect(const RECT& rect, const Brush& brush);
    // Top row without its last pixel and left column without its last pixel in
    // the first colour, right column and bottom row in full in the second.
    void Draw3dRect(const RECT& rect, COLORREF topLeft, COLORREF bottomRight);
    // Outer and inner borders in the system's 3-D colours on the flagged sides;
    // BF_ADJUST shrinks the rectangle by what was drawn.
    bool DrawEdge(RECT& rect, unsigned edge, unsigned flags);
    bool FillRgn(const Region& region, const Brush& brush);
    // The ellipse inscribed in the box, outlined with the pen, filled with the
    // current brush.
    bool Ellipse(const RECT& box);
    // The polygon filled with the current brush (alternate rule) and outlined.
    bool Polygon(const POINT* points, int count);

    // Text in the current font and text colour, on the background colour
    // unless the mode is TRANSPARENT. Returns the height of the text. With
    // DT_CALCRECT nothing is drawn: the rectangle keeps its left and top and
    // takes the text's width and height.
    int DrawText(const QString& text, RECT& rect, unsigned format);
    SIZE GetTextExtent(const QString& text) const;

    // A dotted frame drawn by inverting every other pixel; drawing it twice
    // restores the pixels.
    void DrawFocusRect(const RECT& rect);

    // Copies with a raster operation over pattern (the current brush), source and
    // destination. Monochrome to colour: black source pixels take this surface's
    // text colour, white ones its background colour. Colour to monochrome:
    // source pixels equal to the source surface's background colour become white,
    // all others black.
    bool BitBlt(int x, int y, int width, int height, const Surface* source, int xSource,
                int ySource, DWORD rop);
    bool PatBlt(int x, int y, int width, int height, DWORD rop);

    // The icon at its own size, clipped to cx x cy when they are not 0; the
    // disabled effect embosses its dark pixels in the 3-D highlight and shadow.
    bool DrawState(HICON icon, int x, int y, int cx, int cy, unsigned flags);
    // The icon at cx x cy (0: its own size); with a background brush the area is
    // filled first.
    bool DrawIconEx(int x, int y, HICON icon, int cx, int cy, unsigned step,
                    const Brush* background, unsigned flags);
    bool DrawIcon(int x, int y, HICON icon);

    int GetDeviceCaps(int index) const;
    // Makes the surface report itself as a 256-colour palette device, as a
    // display in that mode does; its pixels stay true colours.
    void SetPaletteDevice(bool palette) { m_bPaletteDevice = palette; }

private:
    QImage* Target() const;
    void UpdateRatio();
    // Logical coordinates to logical pixels of the target (the origin
    // subtracted); false outside the target.
    bool ToDevice(int x, int y, int* dx, int* dy) const;
    COLORREF DrawingColor(COLORREF color) const;
    // One logical pixel, and a rectangle of them, in device pixels.
    void PlotDevice(int dx, int dy, COLORREF color);
    void FillDevice(int left, int top, int right, int bottom, COLORREF color);
    void DrawIconImages(int x, int y, const QImage& color, const QImage& mask, unsigned flags,
                        const RECT* clip);
    // The icon's rendering for this surface's ratio, device pixel for device
    // pixel; false when it has none.
    bool DrawIconRendering(HICON icon, int x, int y, const RECT& clip);
    // The disabled look of a rendering: its dark pixels in the highlight one
    // logical pixel right and down, then in the shadow in place.
    void EmbossRendering(const QImage& color, const QImage& mask, int x, int y, const RECT& clip,
                         COLORREF highlight, COLORREF shadow);
    // A logical rectangle in device pixels, clipped to the target.
    RECT DeviceClip(const RECT& clip) const;

    bool m_bHasContext = false;
    bool m_bPaletteDevice = false;
    QImage* m_pImage = nullptr; // the caller's image, or null for memory surfaces
    HBITMAP m_hBitmap = nullptr;
    HBITMAP m_hStockBitmap = nullptr;
    Pen m_pen;
    Brush m_brush;
    QFont m_font;
    COLORREF m_crText = RGB(0, 0, 0);
    COLORREF m_crBk = RGB(255, 255, 255);
    int m_nBkMode = OPAQUE;
    POINT m_ptOrigin;
    POINT m_ptCurrent;
    double m_dRatio = 1.0;
};

// A bitmap with the pixel format and the device pixel ratio of the surface's
// current pixels; a null surface means the screen, which is colour, at
// `ratio` device pixels per logical one.
HBITMAP CreateCompatibleBitmap(const Surface* surface, int width, int height, double ratio = 1.0);
