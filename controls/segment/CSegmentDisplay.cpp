/*
 * Shows hours, minutes and seconds as seven-segment digits with two colons, drawn on an off-screen
 * surface that OnPaint copies to the control. The setters store their values and call Redraw,
 * which does nothing until OnPaint has fixed the margin and created the surface; from then on it
 * draws the whole clock anew and invalidates the control. DrawClock sets the digit width and
 * selects the pen that the Paint methods rely on, so they have to run from within it.
 */
#include "controls/segment/CSegmentDisplay.h"

#include "platform/draw/Brush.h"
#include "platform/draw/DeviceScale.h"
#include "platform/draw/Region.h"
#include "platform/draw/SysColors.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace {

// One vertex as fractions of the digit width; 0 and 1 give the cell's edges
// exactly, so every coordinate goes through the same truncation.
struct Vertex {
    double dx;
    double dy;
};

struct SegmentShape {
    char name;
    int count;
    std::array<Vertex, 6> vertices;
};

// The vertices follow the outline in order, because PaintSegment joins each to the next and the
// last to the first. The entries must stay in the order a to g: PaintSegment finds them by the
// letter's distance from 'a'.
constexpr std::array<SegmentShape, 7> kSegments{{
    {'a', 4, {{{0.1, 0}, {0.9, 0}, {0.7, 0.2}, {0.3, 0.2}}}},
    {'b', 5, {{{1, 0.1}, {1, 0.8}, {0.9, 0.9}, {0.8, 0.8}, {0.8, 0.3}}}},
    {'c', 5, {{{1, 1.1}, {1, 1.8}, {0.8, 1.6}, {0.8, 1.1}, {0.9, 1}}}},
    {'d', 4, {{{0.1, 1.9}, {0.9, 1.9}, {0.7, 1.7}, {0.3, 1.7}}}},
    {'e', 5, {{{0, 1.1}, {0, 1.8}, {0.2, 1.6}, {0.2, 1.1}, {0.1, 1}}}},
    {'f', 5, {{{0, 0.1}, {0, 0.8}, {0.1, 0.9}, {0.2, 0.8}, {0.2, 0.3}}}},
    {'g', 6, {{{0.3, 0.9}, {0.7, 0.9}, {0.8, 1}, {0.7, 1.1}, {0.3, 1.1}, {0.2, 1}}}},
}};

// The lit segments of each digit in the order they are painted; 9 paints its
// right-hand segment after the bottom one.
constexpr std::array<std::string_view, 10> kDigitSegments{
    "abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "acdbfg",
};

} // namespace

CSegmentDisplay::CSegmentDisplay()
    : m_crDigit(GetSysColor(COLOR_BTNTEXT)), m_crBack(GetSysColor(COLOR_BTNFACE)), m_rcClient{} {}

CSegmentDisplay::~CSegmentDisplay() {
    // The surface lets its bitmap go first, so the bitmap can then be deleted.
    m_dcSurface.DeleteDC();
    m_bmSurface.DeleteObject();
}

void CSegmentDisplay::SetBackColor(COLORREF color) {
    m_crBack = color;
    Redraw();
}

void CSegmentDisplay::SetDigitColor(COLORREF color) {
    m_crDigit = color;
    Redraw();
}

void CSegmentDisplay::SetTime(int hours, int minutes, int seconds) {
    m_nHours = hours;
    m_nMinutes = minutes;
    m_nSeconds = seconds;
    Redraw();
}

// Truncates: at a digit width of 16, 0.9 gives 14 and 1.9 gives 30.
int CSegmentDisplay::Offset(int digitWidth, double fraction) {
    return static_cast<int>(static_cast<double>(digitWidth) * fraction);
}

// Takes the first two decimal digits: 7 gives 0 and 7, 42 gives 4 and 2, 123 gives 1 and 2. A
// negative value comes back as 0 and the value itself, and PaintDigit leaves the second place
// blank.
std::pair<int, int> CSegmentDisplay::GroupDigits(int value) {
    if (value < 10)
        return {0, value};
    const std::string text = std::to_string(value);
    return {text[0] - '0', text[1] - '0'};
}

// A tenth of the height, truncated. OnPaint calls this only when it creates the surface, so the
// margin belongs to the size of the bitmap and does not follow later resizing.
void CSegmentDisplay::FixMargin(int height) {
    m_nMargin = static_cast<int>(static_cast<double>(height) * 0.1);
}

// QRect's own right() and bottom() lie one pixel inside the exclusive edges that RECT uses, so the
// edges are computed from the size.
RECT CSegmentDisplay::ReadClientRect() const {
    const QRect client = GetClientRect();
    return {client.left(), client.top(), client.left() + client.width(),
            client.top() + client.height()};
}

void CSegmentDisplay::Redraw() {
    if (!m_dcSurface.HasContext())
        return;
    // DrawClock leaves its own pen selected and returns the earlier one, which has to be put back
    // after the drawing.
    const Pen previous = DrawClock(m_dcSurface, ReadClientRect());
    Invalidate(true);
    m_dcSurface.SelectObject(previous);
}

Pen CSegmentDisplay::DrawClock(Surface& dc, const RECT& rcClient) {
    m_rcClient = rcClient;
    const int width = m_rcClient.Width();
    const int height = m_rcClient.Height();
    // A digit is about twice as high as it is wide, so its width is half the height between the
    // margins: height 40 with margin 4 gives 16.
    const int w = (height - 2 * m_nMargin) / 2;
    m_nDigitWidth = w;
    const int g = m_nGap;
    // Six digits and two colons take one digit width each, and each pair has one gap inside. Width
    // 16 and gap 2 give 134; in a client area 200 wide with margin 4 the row then starts at 4 for
    // alignment 0, at 62 for 2 and at 33 for other values.
    const int row = 8 * w + 3 * g;
    if (m_nAlignment == 0)
        m_nOriginX = m_nMargin;
    else if (m_nAlignment == 2)
        m_nOriginX = width - row - m_nMargin;
    else
        m_nOriginX = (width - row) / 2;
    const int x0 = m_nOriginX;

    // Only lit segments are painted afterwards, so this fill is what erases the previous time.
    dc.FillSolidRect(m_rcClient, m_crBack);
    const Pen previous = dc.SelectObject(Pen::Solid(m_crDigit, 1));
    PaintGroup(dc, m_nHours, x0, x0 + w + g);
    PaintColon(dc, x0 + 2 * w + g);
    PaintGroup(dc, m_nMinutes, x0 + 3 * w + g, x0 + 4 * w + 2 * g);
    PaintColon(dc, x0 + 5 * w + 2 * g);
    PaintGroup(dc, m_nSeconds, x0 + 6 * w + 2 * g, x0 + 7 * w + 3 * g);
    return previous;
}

void CSegmentDisplay::PaintGroup(Surface& dc, int value, int tensLeft, int onesLeft) const {
    const auto [tens, ones] = GroupDigits(value);
    PaintDigit(dc, tens, tensLeft);
    PaintDigit(dc, ones, onesLeft);
}

void CSegmentDisplay::PaintDigit(Surface& dc, int digit, int left) const {
    // Reached by the ones place of a negative value; the check also keeps the table index in
    // range.
    if (digit < 0 || digit > 9)
        return;
    for (char segment : kDigitSegments[static_cast<std::size_t>(digit)])
        PaintSegment(dc, segment, left);
}

void CSegmentDisplay::PaintSegment(Surface& dc, char segment, int left) const {
    const SegmentShape& shape = kSegments[static_cast<std::size_t>(segment - 'a')];
    const int w = m_nDigitWidth;
    std::array<POINT, 6> points{};
    for (int i = 0; i < shape.count; ++i) {
        const Vertex& v = shape.vertices[static_cast<std::size_t>(i)];
        points[static_cast<std::size_t>(i)] = {left + Offset(w, v.dx), m_nMargin + Offset(w, v.dy)};
    }
    dc.FillRgn(Region::CreatePolygonRgn(points.data(), shape.count, ALTERNATE),
               Brush::Solid(m_crDigit));
    // The region leaves out the right and bottom edges; the outline adds them.
    for (int i = 0; i < shape.count; ++i) {
        const POINT& from = points[static_cast<std::size_t>(i)];
        const POINT& to = points[static_cast<std::size_t>((i + 1) % shape.count)];
        dc.MoveToEx(from.x, from.y);
        dc.LineTo(to.x, to.y);
    }
}

void CSegmentDisplay::PaintColon(Surface& dc, int left) const {
    const int w = m_nDigitWidth;
    // At a digit width of 16 the upper dot spans 4 to 9 across from left and 6 to 11 down from the
    // margin.
    RECT box{left + Offset(w, 0.3), m_nMargin + Offset(w, 0.4), left + Offset(w, 0.6),
             m_nMargin + Offset(w, 0.7)};
    PaintDot(dc, box);
    box.Offset(0, m_nMargin + Offset(w, 0.8));
    PaintDot(dc, box);
}

void CSegmentDisplay::PaintDot(Surface& dc, const RECT& box) const {
    // The outline takes the pen that DrawClock selected; the region fill brings its own brush.
    dc.Ellipse(box);
    dc.FillRgn(Region::CreateEllipticRgn(box.left, box.top, box.right, box.bottom),
               Brush::Solid(m_crDigit));
}

bool CSegmentDisplay::OnPaint(QPainter& painter) {
    m_rcClient = ReadClientRect();
    const int width = m_rcClient.Width();
    const int height = m_rcClient.Height();
    if (!m_dcSurface.HasContext()) {
        FixMargin(height);
        m_dcSurface.CreateCompatibleDC(nullptr);
        // At the screen's density: the clock keeps its logical size and
        // pixels, each pixel a block of device pixels.
        m_bmSurface.CreateCompatibleBitmap(nullptr, width, height, GetDevicePixelRatio());
        m_dcSurface.SelectObject(m_bmSurface.GetSafeHandle());
    }
    const HBITMAP bitmap = m_bmSurface.GetSafeHandle();
    if (bitmap == nullptr)
        return true;
    // The surface keeps the size of the first paint; where the control has
    // grown since, it shows the back colour rather than undefined pixels.
    const QImage& pixels = bitmap->image;
    const double ratio = ImageRatio(pixels);
    const QSize logical = LogicalSize(pixels);
    // Taking the smaller size crops instead of scaling: a control that has shrunk shows the
    // top-left part of the clock.
    const int shownWidth = std::min(width, logical.width());
    const int shownHeight = std::min(height, logical.height());
    if (width > shownWidth || height > shownHeight)
        painter.fillRect(QRect(0, 0, width, height), ToQColor(m_crBack));
    // The target rectangle is in logical pixels but the source rectangle in the image's own, hence
    // the ratio in the second one.
    painter.drawImage(QRectF(0, 0, shownWidth, shownHeight), pixels,
                      QRectF(0, 0, DeviceEdge(shownWidth, ratio), DeviceEdge(shownHeight, ratio)));
    return true;
}
