/*
 * Draws GDI-style onto a 32-bit QImage: either an image the caller lends or the bitmap selected
 * into a memory surface, both reached through Target(). Callers pass logical coordinates; the
 * window origin is subtracted first, and DeviceEdge then maps each logical pixel to a block of
 * image pixels by the cached ratio. Lines, rectangles and regions end in FillDevice or PlotDevice,
 * which clip and reduce colours for monochrome targets, while text, blits and icons write the
 * image themselves. UpdateRatio has to run after each change of target. Pens, brushes and fonts
 * are held as values, but a selected bitmap stays the caller's and is tracked by selectCount.
 */
#include "platform/draw/Surface.h"

#include "platform/draw/DeviceScale.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/LiveCounts.h"
#include "platform/draw/MonoColor.h"
#include "platform/draw/Region.h"
#include "platform/draw/SysColors.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

namespace {

int g_liveSurfaces = 0;

constexpr QRgb kOpaque = 0xFF000000u;

// One bit of every colour channel at a time: the ternary raster operation
// evaluated over all 24 bits at once, a minterm for each set bit of its table.
COLORREF ApplyRop3(unsigned table, COLORREF p, COLORREF s, COLORREF d) {
    COLORREF result = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (((table >> i) & 1u) == 0)
            continue;
        // Bit i of the table is the result for pattern = bit 2 of i, source = bit 1 and
        // destination = bit 0. For 0x88 bits 3 and 7 are set, giving (~p & s & d) | (p & s & d),
        // which is s & d.
        result |= ((i & 4u) ? p : ~p) & ((i & 2u) ? s : ~s) & ((i & 1u) ? d : ~d);
    }
    return result & 0xFFFFFFu;
}

// Compares the table entries for source 1 (bits 2, 3, 6, 7, shifted down) with those for source 0
// (bits 0, 1, 4, 5); if they agree, the source cannot affect the result. 0xCC gives 0x33 against
// 0, so it reads the source; 0xF0 gives 0x30 on both sides, so it does not.
bool RopUsesSource(unsigned table) {
    return ((table >> 2) & 0x33u) != (table & 0x33u);
}

HBITMAP NewStockBitmap() {
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(0xFF000000u);
    return new BitmapObject{std::move(image), 1, 1};
}

// Vertical centring and bottom alignment count only with DT_SINGLELINE, and word wrap only without
// it; DT_CENTER wins over DT_RIGHT.
int QtTextFlags(unsigned format) {
    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & DT_WORDBREAK)
            flags |= Qt::TextWordWrap;
    }
    if ((format & DT_NOPREFIX) == 0)
        flags |= Qt::TextShowMnemonic;
    if (format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    return flags;
}

QRect ToQRect(const RECT& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// A pixel of an icon is dark, and so embossed by the disabled look, when it is
// opaque and not close to white.
bool IsDarkIconPixel(QRgb color, QRgb mask) {
    if (mask & 0xFFFFFFu)
        return false;
    // The weights add up to 1000, so this asks for brightness below 192. Mid grey 128 gives 128000
    // and is dark; pure yellow gives 255 * 886 = 225930 and is not.
    return qRed(color) * 299 + qGreen(color) * 587 + qBlue(color) * 114 < 192 * 1000;
}

} // namespace

Surface::Surface() : m_font(TemplateFont(QStringLiteral("宋体"), 9)) {}

// Draws straight into the caller's image, which must outlive the surface because only its address
// is kept.
Surface::Surface(QImage& target)
    : m_bHasContext(true), m_pImage(&target), m_font(TemplateFont(QStringLiteral("宋体"), 9)) {
    const QImage::Format format = target.format();
    // The drawing code casts scan lines to QRgb, so other formats are converted, replacing the
    // caller's image.
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        target = target.convertToFormat(QImage::Format_RGB32);
    UpdateRatio();
    ++g_liveSurfaces;
}

Surface::~Surface() {
    DeleteDC();
}

bool Surface::CreateCompatibleDC(const Surface* /*other*/) {
    if (m_bHasContext)
        return false;
    m_bHasContext = true;
    m_hStockBitmap = NewStockBitmap();
    m_hBitmap = m_hStockBitmap;
    UpdateRatio();
    ++g_liveSurfaces;
    return true;
}

// Ends the context and puts pen, brush, colours and origin back to their defaults. The selected
// bitmap is not deleted, but its selectCount is lowered, so it must still exist at this point;
// deleting it earlier would leave a dangling pointer here. Only the stock bitmap belongs to the
// surface.
bool Surface::DeleteDC() {
    if (!m_bHasContext)
        return false;
    if (m_hBitmap != nullptr && m_hBitmap != m_hStockBitmap)
        --m_hBitmap->selectCount;
    delete m_hStockBitmap;
    m_hStockBitmap = nullptr;
    m_hBitmap = nullptr;
    m_pImage = nullptr;
    m_bHasContext = false;
    m_pen = Pen();
    m_brush = Brush();
    m_crText = RGB(0, 0, 0);
    m_crBk = RGB(255, 255, 255);
    m_nBkMode = OPAQUE;
    m_ptOrigin = {};
    m_ptCurrent = {};
    m_dRatio = 1.0;
    --g_liveSurfaces;
    return true;
}

QImage* Surface::Target() const {
    if (m_pImage != nullptr)
        return m_pImage;
    return m_hBitmap != nullptr ? &m_hBitmap->image : nullptr;
}

bool Surface::IsMonochrome() const {
    return m_pImage == nullptr && m_hBitmap != nullptr && m_hBitmap->bitsPerPixel == 1;
}

int Surface::Width() const {
    const QImage* target = Target();
    return target ? LogicalPixelOf(target->width(), m_dRatio) : 0;
}

int Surface::Height() const {
    const QImage* target = Target();
    return target ? LogicalPixelOf(target->height(), m_dRatio) : 0;
}

void Surface::UpdateRatio() {
    const QImage* target = Target();
    m_dRatio = target ? ImageRatio(*target) : 1.0;
}

// Swaps the memory surface's bitmap and returns the old one, which the caller can select back when
// finished. Null means refusal: no memory context, a null handle, or a bitmap in use elsewhere.
HBITMAP Surface::SelectObject(HBITMAP bitmap) {
    if (!IsMemory() || bitmap == nullptr)
        return nullptr;
    // Selecting the current bitmap again succeeds without touching its count; otherwise the next
    // test would refuse it.
    if (bitmap == m_hBitmap)
        return bitmap;
    if (bitmap != m_hStockBitmap && bitmap->selectCount > 0)
        return nullptr; // a bitmap is selected into one surface at a time
    HBITMAP previous = m_hBitmap;
    // The stock bitmap is left out of the counting, here and in DeleteDC, so the counts of
    // callers' bitmaps stay balanced.
    if (previous != m_hStockBitmap)
        --previous->selectCount;
    if (bitmap != m_hStockBitmap)
        ++bitmap->selectCount;
    m_hBitmap = bitmap;
    UpdateRatio();
    return previous;
}

Pen Surface::SelectObject(const Pen& pen) {
    return std::exchange(m_pen, pen);
}
Brush Surface::SelectObject(const Brush& brush) {
    return std::exchange(m_brush, brush);
}
QFont Surface::SelectObject(const QFont& font) {
    return std::exchange(m_font, font);
}
COLORREF Surface::SetTextColor(COLORREF color) {
    return std::exchange(m_crText, color);
}
COLORREF Surface::SetBkColor(COLORREF color) {
    return std::exchange(m_crBk, color);
}
int Surface::SetBkMode(int mode) {
    return std::exchange(m_nBkMode, mode);
}

// The origin is the logical point shown at the surface's top-left: with origin (10, 0), x = 12
// lands in column 2.
POINT Surface::SetWindowOrg(int x, int y) {
    return std::exchange(m_ptOrigin, POINT{x, y});
}

// Subtracts the origin and tells whether the point is on the surface. The results are still
// logical pixels; DeviceEdge has yet to turn them into image pixels.
bool Surface::ToDevice(int x, int y, int* dx, int* dy) const {
    const QImage* target = Target();
    *dx = x - m_ptOrigin.x;
    *dy = y - m_ptOrigin.y;
    return target != nullptr && *dx >= 0 && *dy >= 0 && *dx < Width() && *dy < Height();
}

COLORREF Surface::DrawingColor(COLORREF color) const {
    return IsMonochrome() ? ToMonoColor(color) : (color & 0xFFFFFFu);
}

void Surface::PlotDevice(int dx, int dy, COLORREF color) {
    QImage* target = Target();
    if (target == nullptr)
        return;
    // Off ratio 1 a logical pixel is a block of image pixels, so FillDevice paints and clips it.
    if (m_dRatio != 1.0) {
        FillDevice(dx, dy, dx + 1, dy + 1, color);
        return;
    }
    if (dx < 0 || dy < 0 || dx >= target->width() || dy >= target->height())
        return;
    reinterpret_cast<QRgb*>(target->scanLine(dy))[dx] = ColorToRgb(DrawingColor(color));
}

void Surface::FillDevice(int left, int top, int right, int bottom, COLORREF color) {
    QImage* target = Target();
    if (target == nullptr)
        return;
    if (m_dRatio == 1.0) {
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, target->width());
        bottom = std::min(bottom, target->height());
    } else {
        // The range is clamped in logical pixels, turned into block edges and clamped again, since
        // a rounded edge could pass the image's end. Neighbouring rectangles compute the same
        // shared edge and so leave no gap.
        left = DeviceEdge(std::max(left, 0), m_dRatio);
        top = DeviceEdge(std::max(top, 0), m_dRatio);
        right = std::min(DeviceEdge(std::min(right, Width()), m_dRatio), target->width());
        bottom = std::min(DeviceEdge(std::min(bottom, Height()), m_dRatio), target->height());
    }
    const QRgb pixel = ColorToRgb(DrawingColor(color));
    for (int y = top; y < bottom; ++y) {
        auto* line = reinterpret_cast<QRgb*>(target->scanLine(y));
        // If the rectangle lies right of the image, right ends up below left: 120 to 130 on a
        // width of 100 gives 120 and 100. The max makes that an empty range instead of a backward
        // one.
        std::fill(line + left, line + std::max(left, right), pixel);
    }
}

COLORREF Surface::GetPixel(int x, int y) const {
    int dx = 0, dy = 0;
    if (!ToDevice(x, y, &dx, &dy))
        return CLR_INVALID;
    // The block's top-left device pixel stands for the logical pixel.
    const double ratio = Ratio();
    return RgbToColor(reinterpret_cast<const QRgb*>(
        Target()->constScanLine(DeviceEdge(dy, ratio)))[DeviceEdge(dx, ratio)]);
}

COLORREF Surface::SetPixel(int x, int y, COLORREF color) {
    int dx = 0, dy = 0;
    if (!ToDevice(x, y, &dx, &dy))
        return CLR_INVALID;
    PlotDevice(dx, dy, color);
    return DrawingColor(color);
}

bool Surface::MoveToEx(int x, int y, POINT* previous) {
    if (previous != nullptr)
        *previous = m_ptCurrent;
    m_ptCurrent = {x, y};
    return m_bHasContext;
}

bool Surface::LineTo(int x, int y) {
    if (!m_bHasContext)
        return false;
    const POINT from = m_ptCurrent;
    m_ptCurrent = {x, y};
    if (m_pen.IsNull())
        return true;
    // Bresenham from the start point up to, but not including, the end point.
    int cx = from.x, cy = from.y;
    const int adx = std::abs(x - cx), ady = std::abs(y - cy);
    const int sx = cx < x ? 1 : -1, sy = cy < y ? 1 : -1;
    // From (0, 0) to (3, 1) the error starts at 2 and the loop plots (0, 0), (1, 0) and (2, 1).
    // Leaving out the end lets chained lines share a corner without drawing it twice.
    int error = adx - ady;
    while (cx != x || cy != y) {
        PlotDevice(cx - m_ptOrigin.x, cy - m_ptOrigin.y, m_pen.color);
        const int twice = 2 * error;
        if (twice > -ady) {
            error -= ady;
            cx += sx;
        }
        if (twice < adx) {
            error += adx;
            cy += sy;
        }
    }
    return true;
}

void Surface::FillRect(const RECT& rect, const Brush& brush) {
    if (brush.IsNull())
        return;
    FillSolidRect(rect, brush.color);
}

void Surface::FillSolidRect(const RECT& rect, COLORREF color) {
    FillDevice(rect.left - m_ptOrigin.x, rect.top - m_ptOrigin.y, rect.right - m_ptOrigin.x,
               rect.bottom - m_ptOrigin.y, color);
}

void Surface::FrameRect(const RECT& rect, const Brush& brush) {
    if (rect.IsEmpty() || brush.IsNull())
        return;
    const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    FillSolidRect({l, t, r, t + 1}, brush.color);
    FillSolidRect({l, b - 1, r, b}, brush.color);
    FillSolidRect({l, t, l + 1, b}, brush.color);
    FillSolidRect({r - 1, t, r, b}, brush.color);
}

// The bottom-right colour owns the top-right and bottom-left corners: in a 10 x 10 box at (0, 0)
// the top strip stops at x = 8, and (9, 0) belongs to the right strip.
void Surface::Draw3dRect(const RECT& rect, COLORREF topLeft, COLORREF bottomRight) {
    const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    FillSolidRect({l, t, r - 1, t + 1}, topLeft);
    FillSolidRect({l, t, l + 1, b - 1}, topLeft);
    FillSolidRect({r - 1, t, r, b}, bottomRight);
    FillSolidRect({l, b - 1, r, b}, bottomRight);
}

// Draws up to two one-pixel rings, outer first. Each ring drawn moves the flagged sides in by one,
// so the inner ring nests inside it; a ring not asked for takes no space. With both rings and all
// four sides, {0, 0, 20, 20} shrinks to {2, 2, 18, 18}, which the caller gets back only with
// BF_ADJUST.
bool Surface::DrawEdge(RECT& rect, unsigned edge, unsigned flags) {
    if (!m_bHasContext)
        return false;
    struct Ring {
        unsigned raised, sunken;
        int raisedTopLeft, raisedBottomRight, sunkenTopLeft, sunkenBottomRight;
    };
    const Ring rings[] = {
        {BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNSHADOW,
         COLOR_BTNHIGHLIGHT},
        {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DDKSHADOW,
         COLOR_3DLIGHT},
    };
    RECT r = rect;
    for (const Ring& ring : rings) {
        int topLeft = -1, bottomRight = -1;
        if (edge & ring.raised) {
            topLeft = ring.raisedTopLeft;
            bottomRight = ring.raisedBottomRight;
        } else if (edge & ring.sunken) {
            topLeft = ring.sunkenTopLeft;
            bottomRight = ring.sunkenBottomRight;
        } else {
            continue;
        }
        const COLORREF tl = GetSysColor(topLeft), br = GetSysColor(bottomRight);
        // The top-left sides stop short of a corner that a bottom-right side owns.
        const int rightEnd = (flags & BF_RIGHT) ? r.right - 1 : r.right;
        const int bottomEnd = (flags & BF_BOTTOM) ? r.bottom - 1 : r.bottom;
        if (flags & BF_TOP)
            FillSolidRect({r.left, r.top, rightEnd, r.top + 1}, tl);
        if (flags & BF_LEFT)
            FillSolidRect({r.left, r.top, r.left + 1, bottomEnd}, tl);
        if (flags & BF_RIGHT)
            FillSolidRect({r.right - 1, r.top, r.right, r.bottom}, br);
        if (flags & BF_BOTTOM)
            FillSolidRect({r.left, r.bottom - 1, r.right, r.bottom}, br);
        if (flags & BF_TOP)
            ++r.top;
        if (flags & BF_LEFT)
            ++r.left;
        if (flags & BF_RIGHT)
            --r.right;
        if (flags & BF_BOTTOM)
            --r.bottom;
    }
    if (flags & BF_ADJUST)
        rect = r;
    return true;
}

bool Surface::FillRgn(const Region& region, const Brush& brush) {
    if (!m_bHasContext)
        return false;
    if (brush.IsNull())
        return true;
    // QRegion holds rectangles that do not overlap. The right edge is built as left + width
    // because QRect::right() is one less than the exclusive edge FillDevice expects.
    for (const QRect& part : region.Area())
        FillDevice(part.left() - m_ptOrigin.x, part.top() - m_ptOrigin.y,
                   part.left() + part.width() - m_ptOrigin.x,
                   part.top() + part.height() - m_ptOrigin.y, brush.color);
    return true;
}

bool Surface::Ellipse(const RECT& box) {
    QImage* target = Target();
    if (target == nullptr)
        return false;
    if (box.IsEmpty())
        return true;
    // At ratio 1 straight onto the target; otherwise in logical pixels on a
    // scratch image that is then put down pixel by pixel, so that the ellipse
    // has the same pixels at every ratio.
    const bool direct = m_dRatio == 1.0;
    QImage scratch;
    if (!direct) {
        scratch = QImage(box.Width() + 1, box.Height() + 1, QImage::Format_ARGB32);
        scratch.fill(Qt::transparent);
    }
    QPainter painter(direct ? target : &scratch);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (direct)
        painter.translate(box.left - m_ptOrigin.x, box.top - m_ptOrigin.y);
    if (m_pen.IsNull())
        painter.setPen(Qt::NoPen);
    else
        painter.setPen(QPen(ToQColor(DrawingColor(m_pen.color)), 0));
    if (m_brush.IsNull())
        painter.setBrush(Qt::NoBrush);
    else
        painter.setBrush(ToQColor(DrawingColor(m_brush.color)));
    // Qt's outline reaches one pixel past the rectangle it is given, so a box 10 wide is passed as
    // 9 to cover columns 0 to 9.
    painter.drawEllipse(QRect(0, 0, box.Width() - 1, box.Height() - 1));
    painter.end();
    if (direct)
        return true;
    for (int j = 0; j < scratch.height(); ++j) {
        const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(j));
        for (int i = 0; i < scratch.width(); ++i)
            if (qAlpha(line[i]) == 255)
                PlotDevice(box.left + i - m_ptOrigin.x, box.top + j - m_ptOrigin.y,
                           RgbToColor(line[i]));
    }
    return true;
}

// Fills first, then outlines on top with LineTo. Two points give an empty region and so just a
// line.
bool Surface::Polygon(const POINT* points, int count) {
    if (points == nullptr || count < 2 || !m_bHasContext)
        return false;
    FillRgn(Region::CreatePolygonRgn(points, count, ALTERNATE), m_brush);
    const POINT saved = m_ptCurrent;
    MoveToEx(points[0].x, points[0].y);
    // The modulo closes the shape: the last pass returns to point 0. As LineTo omits its end, each
    // corner comes from the line that starts there.
    for (int i = 1; i <= count; ++i)
        LineTo(points[i % count].x, points[i % count].y);
    m_ptCurrent = saved;
    return true;
}

// Lays out text in the rectangle and returns its height. With DT_CALCRECT it only measures and
// resizes the rectangle from its top-left, which works even without a target.
int Surface::DrawText(const QString& text, RECT& rect, unsigned format) {
    QImage* target = Target();
    QFont font = m_font;
    // Antialiasing would leave greys in a bitmap that may hold only black and white.
    if (IsMonochrome())
        font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font, target);
    const int flags = QtTextFlags(format);
    const QRect frame = ToQRect(rect);
    const QRect bounds = metrics.boundingRect(frame, flags, text);
    if (format & DT_CALCRECT) {
        rect.right = rect.left + bounds.width();
        rect.bottom = rect.top + bounds.height();
        return bounds.height();
    }
    if (target == nullptr)
        return 0;
    QPainter painter(target);
    painter.translate(-m_ptOrigin.x, -m_ptOrigin.y);
    if ((format & DT_NOCLIP) == 0)
        painter.setClipRect(frame);
    if (m_nBkMode == OPAQUE)
        painter.fillRect(bounds, ToQColor(DrawingColor(m_crBk)));
    painter.setFont(font);
    painter.setPen(ToQColor(DrawingColor(m_crText)));
    painter.drawText(frame, flags, text);
    return bounds.height();
}

SIZE Surface::GetTextExtent(const QString& text) const {
    const QFontMetrics metrics(m_font, Target());
    return {metrics.horizontalAdvance(text), metrics.height()};
}

// Inverts a dotted frame, so drawing the same rectangle twice restores the pixels. That only holds
// while each pixel is inverted at most once per call.
void Surface::DrawFocusRect(const RECT& rect) {
    QImage* target = Target();
    if (target == nullptr || rect.IsEmpty())
        return;
    const int l = rect.left - m_ptOrigin.x, t = rect.top - m_ptOrigin.y;
    const int r = rect.right - m_ptOrigin.x, b = rect.bottom - m_ptOrigin.y;
    const double ratio = Ratio();
    const int width = Width(), height = Height();
    // Every other logical pixel, each inverted as a whole block.
    auto invert = [&](int x, int y) {
        if (((x + y) & 1) != 0 || x < 0 || y < 0 || x >= width || y >= height)
            return;
        for (int dy = DeviceEdge(y, ratio); dy < DeviceEdge(y + 1, ratio); ++dy) {
            auto* line = reinterpret_cast<QRgb*>(target->scanLine(dy));
            for (int dx = DeviceEdge(x, ratio); dx < DeviceEdge(x + 1, ratio); ++dx)
                line[dx] = kOpaque | ((line[dx] ^ 0xFFFFFFu) & 0xFFFFFFu);
        }
    };
    for (int x = l; x < r; ++x) {
        invert(x, t);
        // A one-pixel-high frame has the same top and bottom row; inverting it twice would erase
        // it. The side loops skip both rows for the same reason.
        if (b - 1 > t)
            invert(x, b - 1);
    }
    for (int y = t + 1; y < b - 1; ++y) {
        invert(l, y);
        if (r - 1 > l)
            invert(r - 1, y);
    }
}

// Combines pattern, source and target pixel by pixel through the raster operation's table,
// converting between monochrome and colour and between surfaces of different ratios. An empty size
// succeeds without drawing; an operation that reads a missing source fails.
bool Surface::BitBlt(int x, int y, int width, int height, const Surface* source, int xSource,
                     int ySource, DWORD rop) {
    QImage* target = Target();
    if (target == nullptr || width <= 0 || height <= 0)
        return target != nullptr;
    // The table sits in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC.
    const unsigned table = (rop >> 16) & 0xFFu;
    const bool usesSource = RopUsesSource(table);
    if (usesSource && (source == nullptr || source->Target() == nullptr))
        return false;
    // The source pixels are read before anything is written (the copy shares
    // them until the target is written), so a copy within one surface sees the
    // original pixels.
    QImage sourcePixels;
    int sx0 = 0, sy0 = 0, sourceWidth = 0, sourceHeight = 0;
    double sourceRatio = 1.0;
    bool sourceMono = false;
    COLORREF sourceBk = 0;
    if (usesSource) {
        sx0 = xSource - source->m_ptOrigin.x;
        sy0 = ySource - source->m_ptOrigin.y;
        sourcePixels = *source->Target();
        sourceWidth = source->Width();
        sourceHeight = source->Height();
        sourceRatio = source->Ratio();
        sourceMono = source->IsMonochrome();
        sourceBk = source->m_crBk & 0xFFFFFFu;
    }
    const bool targetMono = IsMonochrome();
    const COLORREF pattern = m_brush.IsNull() ? 0 : DrawingColor(m_brush.color);
    const double ratio = Ratio();
    const int lx0 = x - m_ptOrigin.x, ly0 = y - m_ptOrigin.y;
    // Logical rectangle clipped to the target and, for the source, to its
    // pixels; then walked in the target's device pixels.
    int left = std::max(lx0, 0), top = std::max(ly0, 0);
    int right = std::min(lx0 + width, Width()), bottom = std::min(ly0 + height, Height());
    if (usesSource) {
        // Source column 0 lies under target column lx0 - sx0. With lx0 = 10 and sx0 = -5 that is
        // 15, so the first five columns stay untouched.
        left = std::max(left, lx0 - sx0);
        top = std::max(top, ly0 - sy0);
        right = std::min(right, lx0 - sx0 + sourceWidth);
        bottom = std::min(bottom, ly0 - sy0 + sourceHeight);
    }
    const bool sameGrid = ratio == sourceRatio;
    // The source device pixel under target device pixel d: the same offset
    // within the block on the same grid, else the block's own pixel.
    auto sourceDevice = [&](int d, int targetOrigin, int sourceOrigin) {
        // At ratio 2 with origins 3 and 0, image pixel 7 maps to 7 - 6 + 0 = 1, the second pixel
        // of source block 0, which keeps fine detail.
        if (sameGrid)
            return d - DeviceEdge(targetOrigin, ratio) + DeviceEdge(sourceOrigin, sourceRatio);
        return DeviceEdge(LogicalPixelOf(d, ratio) - targetOrigin + sourceOrigin, sourceRatio);
    };
    const int deviceRight = DeviceEdge(right, ratio), deviceBottom = DeviceEdge(bottom, ratio);
    for (int dy = DeviceEdge(top, ratio); dy < deviceBottom; ++dy) {
        auto* line = reinterpret_cast<QRgb*>(target->scanLine(dy));
        const QRgb* sourceLine = nullptr;
        if (usesSource) {
            const int sy = sourceDevice(dy, ly0, sy0);
            // Rounded block edges can push a mapped row past the source, which the logical
            // clipping above cannot catch.
            if (sy < 0 || sy >= sourcePixels.height())
                continue;
            sourceLine = reinterpret_cast<const QRgb*>(sourcePixels.constScanLine(sy));
        }
        for (int dx = DeviceEdge(left, ratio); dx < deviceRight; ++dx) {
            COLORREF s = 0;
            if (usesSource) {
                const int sx = sourceDevice(dx, lx0, sx0);
                if (sx < 0 || sx >= sourcePixels.width())
                    continue;
                s = RgbToColor(sourceLine[sx]);
                // Monochrome to colour paints black as this surface's text colour and white as its
                // background colour. The other way, pixels equal to the source's background colour
                // become white and the rest black, which is how a mask can be made from a picture.
                if (sourceMono && !targetMono)
                    s = (s == 0) ? (m_crText & 0xFFFFFFu) : (m_crBk & 0xFFFFFFu);
                else if (!sourceMono && targetMono)
                    s = (s == sourceBk) ? RGB(255, 255, 255) : RGB(0, 0, 0);
            }
            const COLORREF d = RgbToColor(line[dx]);
            // On a monochrome target the operands are 0 or 0xFFFFFF here, so a bitwise operation
            // cannot produce another colour.
            line[dx] = ColorToRgb(ApplyRop3(table, pattern, s, d));
        }
    }
    return true;
}

// Has no source, so BitBlt refuses operations that need one.
bool Surface::PatBlt(int x, int y, int width, int height, DWORD rop) {
    return BitBlt(x, y, width, height, nullptr, 0, 0, rop);
}

void Surface::DrawIconImages(int x, int y, const QImage& color, const QImage& mask, unsigned flags,
                             const RECT* clip) {
    QImage* target = Target();
    if (target == nullptr)
        return;
    if ((flags & DI_NORMAL) == 0)
        flags = DI_NORMAL;
    const double ratio = Ratio();
    for (int j = 0; j < color.height(); ++j) {
        for (int i = 0; i < color.width(); ++i) {
            if (clip != nullptr && (x + i < clip->left || x + i >= clip->right ||
                                    y + j < clip->top || y + j >= clip->bottom))
                continue;
            int lx = 0, ly = 0;
            if (!ToDevice(x + i, y + j, &lx, &ly))
                continue;
            const COLORREF m = RgbToColor(mask.pixel(i, j));
            const COLORREF c = DrawingColor(RgbToColor(color.pixel(i, j)));
            for (int dy = DeviceEdge(ly, ratio); dy < DeviceEdge(ly + 1, ratio); ++dy)
                for (int dx = DeviceEdge(lx, ratio); dx < DeviceEdge(lx + 1, ratio); ++dx) {
                    auto& pixel = reinterpret_cast<QRgb*>(target->scanLine(dy))[dx];
                    COLORREF d = RgbToColor(pixel);
                    // Where the mask is white and the colour black, (d & m) ^ c leaves d; where
                    // the mask is black it gives c.
                    if ((flags & DI_NORMAL) == DI_NORMAL)
                        d = (d & m) ^ c;
                    else if (flags & DI_MASK)
                        d = m;
                    else
                        d = c;
                    pixel = ColorToRgb(d);
                }
        }
    }
}

// Turns a logical clip into image pixels, cut to the target. A clip fully outside gives left >=
// right or top >= bottom, and the per-pixel tests of the callers then draw nothing.
RECT Surface::DeviceClip(const RECT& clip) const {
    const QImage* target = Target();
    if (target == nullptr)
        return {};
    const double ratio = Ratio();
    return {
        DeviceEdge(std::max(clip.left - m_ptOrigin.x, 0), ratio),
        DeviceEdge(std::max(clip.top - m_ptOrigin.y, 0), ratio),
        std::min(DeviceEdge(std::min(clip.right - m_ptOrigin.x, Width()), ratio), target->width()),
        std::min(DeviceEdge(std::min(clip.bottom - m_ptOrigin.y, Height()), ratio),
                 target->height())};
}

// The disabled look for a dense rendering, one image pixel per icon pixel. It takes the target as
// given, so callers check for a context first.
void Surface::EmbossRendering(const QImage& color, const QImage& mask, int x, int y,
                              const RECT& clip, COLORREF highlight, COLORREF shadow) {
    QImage* target = Target();
    const double ratio = Ratio();
    const RECT device = DeviceClip(clip);
    const int x0 = DeviceEdge(x - m_ptOrigin.x, ratio), y0 = DeviceEdge(y - m_ptOrigin.y, ratio);
    const int step = DeviceEdge(1, ratio);
    // The highlight goes first, shifted down and right by one logical pixel; the shadow then
    // covers it, leaving a light rim. The reverse order would spoil the dark shape.
    for (int pass = 0; pass < 2; ++pass) {
        const int shift = pass == 0 ? step : 0;
        const QRgb pixel = ColorToRgb(DrawingColor(pass == 0 ? highlight : shadow));
        for (int j = 0; j < color.height(); ++j)
            for (int i = 0; i < color.width(); ++i) {
                const int dx = x0 + i + shift, dy = y0 + j + shift;
                if (dx < device.left || dx >= device.right || dy < device.top ||
                    dy >= device.bottom)
                    continue;
                if (IsDarkIconPixel(color.pixel(i, j), mask.pixel(i, j)))
                    reinterpret_cast<QRgb*>(target->scanLine(dy))[dx] = pixel;
            }
    }
}

// Draws the icon's rendering for this ratio without scaling. False means nothing was drawn,
// because there is no fitting rendering or the target is monochrome, and the caller falls back to
// DrawIconImages.
bool Surface::DrawIconRendering(HICON icon, int x, int y, const RECT& clip) {
    QImage* target = Target();
    const double ratio = Ratio();
    const QImage* mask = nullptr;
    const QImage* color = target != nullptr ? IconRenderingFor(icon, ratio, &mask) : nullptr;
    if (color == nullptr || IsMonochrome())
        return false;
    const RECT device = DeviceClip(clip);
    const int left = device.left, top = device.top, right = device.right, bottom = device.bottom;
    const int x0 = DeviceEdge(x - m_ptOrigin.x, ratio), y0 = DeviceEdge(y - m_ptOrigin.y, ratio);
    for (int j = 0; j < color->height(); ++j) {
        const int dy = y0 + j;
        if (dy < top || dy >= bottom)
            continue;
        auto* line = reinterpret_cast<QRgb*>(target->scanLine(dy));
        const auto* c = reinterpret_cast<const QRgb*>(color->constScanLine(j));
        const auto* m = reinterpret_cast<const QRgb*>(mask->constScanLine(j));
        for (int i = 0; i < color->width(); ++i) {
            const int dx = x0 + i;
            if (dx < left || dx >= right)
                continue;
            line[dx] = ColorToRgb((RgbToColor(line[dx]) & RgbToColor(m[i])) ^ RgbToColor(c[i]));
        }
    }
    return true;
}

// cx and cy clip the icon rather than scale it; 0 or less means the icon's own size.
bool Surface::DrawState(HICON icon, int x, int y, int cx, int cy, unsigned flags) {
    if (icon == nullptr || !m_bHasContext)
        return false;
    if (cx <= 0)
        cx = icon->color.width();
    if (cy <= 0)
        cy = icon->color.height();
    const RECT clip{x, y, x + cx, y + cy};
    if ((flags & DSS_DISABLED) == 0) {
        if (!DrawIconRendering(icon, x, y, clip))
            DrawIconImages(x, y, icon->color, icon->mask, DI_NORMAL, &clip);
        return true;
    }
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const QImage* denseMask = nullptr;
    if (const QImage* dense = IconRenderingFor(icon, Ratio(), &denseMask);
        dense != nullptr && !IsMonochrome()) {
        EmbossRendering(*dense, *denseMask, x, y, clip, highlight, shadow);
        return true;
    }
    for (int pass = 0; pass < 2; ++pass) {
        const int shift = pass == 0 ? 1 : 0;
        const COLORREF color = pass == 0 ? highlight : shadow;
        for (int j = 0; j < icon->color.height(); ++j)
            for (int i = 0; i < icon->color.width(); ++i) {
                const int px = x + i + shift, py = y + j + shift;
                if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom)
                    continue;
                if (IsDarkIconPixel(icon->color.pixel(i, j), icon->mask.pixel(i, j)))
                    SetPixel(px, py, color);
            }
    }
    return true;
}

bool Surface::DrawIconEx(int x, int y, HICON icon, int cx, int cy, unsigned /*step*/,
                         const Brush* background, unsigned flags) {
    if (icon == nullptr || !m_bHasContext)
        return false;
    if (cx <= 0)
        cx = icon->color.width();
    if (cy <= 0)
        cy = icon->color.height();
    // The background covers the drawn size and must come first, because transparent pixels keep
    // what lies beneath.
    if (background != nullptr)
        FillRect({x, y, x + cx, y + cy}, *background);
    if (QSize(cx, cy) == icon->color.size()) {
        const RECT whole{x, y, x + cx, y + cy};
        // The dense rendering always combines mask and colour, so requests for just one of them
        // take the plain path.
        if ((flags & DI_NORMAL) != DI_NORMAL || !DrawIconRendering(icon, x, y, whole))
            DrawIconImages(x, y, icon->color, icon->mask, flags, nullptr);
    } else {
        // scaled() defaults to picking the nearest pixel, so the mask stays purely black and white
        // and still fits the colour image.
        DrawIconImages(x, y, icon->color.scaled(cx, cy), icon->mask.scaled(cx, cy), flags, nullptr);
    }
    return true;
}

bool Surface::DrawIcon(int x, int y, HICON icon) {
    return DrawIconEx(x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

int Surface::GetDeviceCaps(int index) const {
    const QImage* target = Target();
    switch (index) {
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
               (m_bPaletteDevice ? RC_PALETTE : 0);
    case BITSPIXEL:
        return IsMonochrome() ? 1 : (m_bPaletteDevice ? 8 : 32);
    case PLANES:
        return 1;
    case NUMCOLORS:
        return IsMonochrome() ? 2 : -1;
    case SIZEPALETTE:
        return m_bPaletteDevice ? 256 : 0;
    case LOGPIXELSX:
        // Dots per metre become dots per inch: 3780 * 0.0254 = 96.012, rounded to 96. An image
        // without a resolution also reports 96.
        return target && target->dotsPerMeterX() > 0 ? qRound(target->dotsPerMeterX() * 0.0254)
                                                     : 96;
    case LOGPIXELSY:
        return target && target->dotsPerMeterY() > 0 ? qRound(target->dotsPerMeterY() * 0.0254)
                                                     : 96;
    default:
        return 0;
    }
}

int LiveSurfaceCount() {
    return g_liveSurfaces;
}

// A surface's own ratio overrides the argument. A fresh memory surface is monochrome through its
// stock bitmap, so a bitmap made from it is monochrome too; pass the surface whose colours are
// wanted.
HBITMAP CreateCompatibleBitmap(const Surface* surface, int width, int height, double ratio) {
    const bool mono = surface != nullptr && surface->IsMonochrome();
    if (surface != nullptr)
        ratio = surface->Ratio();
    HBITMAP bitmap = CreateBitmap(width, height, 1, mono ? 1 : 32);
    // Monochrome bitmaps keep one image pixel per logical pixel; BitBlt bridges the two ratios.
    if (ratio > 1.0 && !mono && width > 0 && height > 0) {
        bitmap->image = NewDeviceImage(width, height, ratio, QImage::Format_RGB32);
        bitmap->image.fill(0xFF000000u);
    }
    return bitmap;
}
