/*
 * Checks the drawing surface by its pixels: tests draw on a small image through a Surface, then
 * read single pixels back or compare a row or column with a string in which '#' marks the probed
 * colour. A string covers its start coordinate but not its end, and a row holding two colours is
 * read twice, once for each. Memory surfaces need an order of calls: select a bitmap, draw, then
 * select the stock bitmap back before the other one is deleted. Where ownership matters,
 * live-object counts from before a scope are compared with those after it.
 */
#include "platform/draw/Surface.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/LiveCounts.h"
#include "platform/draw/Region.h"
#include "platform/draw/SysColors.h"
#include "tests/support/SurfaceText.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A colour back buffer filled white, with a surface over it.
struct Canvas {
    explicit Canvas(int w = 20, int h = 20) : image(w, h, QImage::Format_RGB32), dc(image) {
        // A new QImage has undefined pixels. Tests that expect white around a shape depend on this
        // fill.
        image.fill(Qt::white);
    }
    // Must stay above dc: members are built in declaration order and dc is constructed from image.
    // On destruction dc goes first, while the image still exists.
    QImage image;
    Surface dc;
};

} // namespace

// LineTo starts at the current position and moves it to the end point without painting that pixel.
// Chained lines therefore meet with no gap: the horizontal line stops at x 6, and the vertical one
// paints (7, 3) down to (7, 8).
TEST(Surface, LineLeavesOutItsEndPointAndPenSelectionPutsBack) {
    Canvas c;
    const Pen old = c.dc.SelectObject(Pen::Solid(kRed));
    EXPECT_EQ(old, Pen::Solid(kBlack));
    // Starts at a value that a new surface does not have, so the check shows that MoveToEx really
    // wrote the old position, (0, 0).
    POINT previous{-1, -1};
    c.dc.MoveToEx(2, 3, &previous);
    EXPECT_EQ(previous, (POINT{0, 0}));
    c.dc.LineTo(7, 3); // horizontal: 2..6
    c.dc.LineTo(7, 9); // vertical: 3..8 at x 7
    c.dc.MoveToEx(10, 10);
    c.dc.LineTo(14, 14); // diagonal: (10,10)..(13,13)
    // (7, 3) is the vertical line's first pixel, not the horizontal one's end.
    EXPECT_EQ(Row(c.dc, 3, 0, 10, kRed), "..######..");
    EXPECT_EQ(Column(c.dc, 7, 2, 11, kRed), ".######..");
    EXPECT_EQ(c.dc.GetPixel(7, 9), kWhite);
    EXPECT_EQ(c.dc.GetPixel(13, 13), kRed);
    EXPECT_EQ(c.dc.GetPixel(14, 14), kWhite);
    EXPECT_EQ(c.dc.GetCurrentPosition(), (POINT{14, 14}));
    // Selecting hands back the pen in use, so the call that restores the black pen also shows that
    // the red one was active until here.
    EXPECT_EQ(c.dc.SelectObject(old), Pen::Solid(kRed));
}

// The rectangle covers x 2 to 7 and y 2 to 5. Two corners belong to a side of each colour, (7, 2)
// and (2, 5), and both go to the second colour; that is why the red sides are one pixel short.
TEST(Surface, ThreeDRectangleLaysOutItsFourSidesLikeAButtonEdge) {
    Canvas c;
    c.dc.Draw3dRect({2, 2, 8, 6}, kRed, kBlue);          // W 6, H 4
    EXPECT_EQ(Row(c.dc, 2, 0, 10, kRed), "..#####...");  // top row, W-1 pixels
    EXPECT_EQ(Row(c.dc, 2, 0, 10, kBlue), ".......#.."); // right column starts at the top
    EXPECT_EQ(Column(c.dc, 2, 0, 8, kRed), "..###...");  // left column, H-1 pixels
    EXPECT_EQ(Row(c.dc, 5, 0, 10, kBlue), "..######.."); // bottom row in full
    EXPECT_EQ(Column(c.dc, 7, 0, 8, kBlue), "..####.."); // right column in full
    EXPECT_EQ(c.dc.GetPixel(4, 4), kWhite);              // inside untouched
}

// Right and bottom are exclusive: {1, 1, 4, 3} paints x 1 to 3 and y 1 to 2, so row 3 stays free.
// The frame is one pixel thick, which leaves x 5 and 8 set in row 6.
TEST(Surface, FillAndFrameKeepInsideTheRectangleAndClipToTheSurface) {
    Canvas c(10, 10);
    c.dc.FillSolidRect({1, 1, 4, 3}, kRed);
    EXPECT_EQ(Row(c.dc, 1, 0, 6, kRed), ".###..");
    EXPECT_EQ(Row(c.dc, 3, 0, 6, kRed), "......");
    c.dc.FrameRect({5, 5, 9, 9}, Brush::Solid(kBlue));
    EXPECT_EQ(Row(c.dc, 5, 4, 10, kBlue), ".####.");
    EXPECT_EQ(Row(c.dc, 6, 4, 10, kBlue), ".#..#.");
    c.dc.FillSolidRect({-50, -50, 500, 500}, kBlack); // clipped, no crash
    EXPECT_EQ(c.dc.GetPixel(9, 9), kBlack);
    EXPECT_EQ(c.dc.GetPixel(10, 10), CLR_INVALID);
    // A null brush paints nothing, so the black of the clipped fill must still be there.
    c.dc.FillRect({0, 0, 10, 10}, Brush::Null());
    EXPECT_EQ(c.dc.GetPixel(0, 0), kBlack);
}

TEST(Surface, EtchedTopEdgeIsAShadowRowOverAHighlightRow) {
    Canvas c;
    RECT r{0, 5, 12, 15};
    c.dc.DrawEdge(r, EDGE_ETCHED, BF_TOP);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    // With equal colours the two row checks would also pass if the rows were swapped.
    ASSERT_NE(shadow, highlight);
    EXPECT_EQ(Row(c.dc, 5, 0, 12, shadow), "############");
    EXPECT_EQ(Row(c.dc, 6, 0, 12, highlight), "############");
    // Rows 4 and 7 stay white, which limits the etched edge to two rows, 5 and 6.
    EXPECT_EQ(c.dc.GetPixel(0, 4), kWhite);
    EXPECT_EQ(c.dc.GetPixel(0, 7), kWhite);
    EXPECT_EQ(r, (RECT{0, 5, 12, 15})); // no BF_ADJUST
}

TEST(Surface, SunkenOuterBorderFramesTheRectangleInShadowAndHighlight) {
    Canvas c;
    // A black ground keeps the edge apart from the canvas, whose white a light highlight colour
    // could match.
    c.dc.FillSolidRect({0, 0, 20, 20}, kBlack);
    RECT r{2, 2, 8, 7};
    c.dc.DrawEdge(r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    EXPECT_EQ(Row(c.dc, 2, 0, 10, shadow), "..#####...");
    EXPECT_EQ(Column(c.dc, 2, 0, 9, shadow), "..####...");
    EXPECT_EQ(Row(c.dc, 6, 0, 10, highlight), "..######..");
    EXPECT_EQ(Column(c.dc, 7, 0, 9, highlight), "..#####..");
    // BF_ADJUST shrinks the rectangle by the one-pixel border on all four sides: {2, 2, 8, 7}
    // becomes {3, 3, 7, 6}, the area left for content.
    EXPECT_EQ(r, (RECT{3, 3, 7, 6}));
}

TEST(Surface, PolygonRegionLeavesOutRightAndBottomEdgesThatTheOutlineAdds) {
    Canvas c;
    const POINT square[] = {{2, 2}, {8, 2}, {8, 6}, {2, 6}};
    c.dc.FillRgn(Region::CreatePolygonRgn(square, 4, ALTERNATE), Brush::Solid(kRed));
    EXPECT_EQ(Row(c.dc, 2, 0, 10, kRed), "..######..");
    EXPECT_EQ(Row(c.dc, 5, 0, 10, kRed), "..######..");
    EXPECT_EQ(Row(c.dc, 6, 0, 10, kRed), "..........");
    c.dc.SelectObject(Pen::Solid(kBlue));
    // The modulo joins the last corner (2, 6) back to (2, 2). A line leaves out its end point, but
    // the next one starts there, so all four corners get painted. The outline reaches x 8 and y 6,
    // one pixel beyond the region on the right and at the bottom.
    for (int i = 0; i < 4; ++i) {
        c.dc.MoveToEx(square[i].x, square[i].y);
        c.dc.LineTo(square[(i + 1) % 4].x, square[(i + 1) % 4].y);
    }
    EXPECT_EQ(Row(c.dc, 6, 0, 10, kBlue), "..#######.");
    EXPECT_EQ(Column(c.dc, 8, 0, 8, kBlue), "..#####.");
    EXPECT_EQ(c.dc.GetPixel(5, 4), kRed);
}

TEST(Surface, AlternateRuleLeavesTheMiddleOfASelfOverlappingPolygonEmpty) {
    Canvas c;
    // Two nested squares traced as one outline: the inner one is a hole.
    const POINT ring[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0},
                          {3, 3}, {7, 3},  {7, 7},   {3, 7},  {3, 3}};
    // A ray from (5, 5) to the outside crosses the outline twice. Under ALTERNATE an even count
    // means outside; under WINDING both squares run the same way round, so the crossings add up to
    // 2, which is not zero and means inside.
    Region region = Region::CreatePolygonRgn(ring, 10, ALTERNATE);
    EXPECT_TRUE(region.PtInRegion(1, 1));
    EXPECT_FALSE(region.PtInRegion(5, 5));
    EXPECT_TRUE(Region::CreatePolygonRgn(ring, 10, WINDING).PtInRegion(5, 5));
}

TEST(Surface, BitmapThatHoldsOneCreatesNoSecond) {
    // Taken before the scope, so bitmaps that are alive elsewhere do not disturb the comparison.
    const int live = LiveBitmapCount();
    {
        Canvas screen;
        Bitmap bitmap;
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen.dc, 4, 4));
        const HBITMAP first = bitmap;
        EXPECT_FALSE(bitmap.CreateCompatibleBitmap(&screen.dc, 8, 8));
        EXPECT_FALSE(bitmap.CreateBitmap(8, 8, 1, 32));
        EXPECT_EQ(bitmap.GetSafeHandle(), first);
        BITMAP info;
        ASSERT_TRUE(bitmap.GetBitmap(&info));
        EXPECT_EQ(info.bmWidth, 4);
        // The two refused creations must leave no bitmap behind, and the first must keep its
        // handle and its 4 x 4 size.
        EXPECT_EQ(LiveBitmapCount(), live + 1);
    }
    EXPECT_EQ(LiveBitmapCount(), live);
}

TEST(Surface, NewMemorySurfaceIsMonochromeWithAWhiteBrush) {
    Surface memory;
    EXPECT_FALSE(memory.HasContext());
    ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
    EXPECT_TRUE(memory.IsMonochrome());
    EXPECT_EQ(memory.GetCurrentBrush(), Brush::Solid(kWhite));
    Bitmap mono;
    // The bitmap takes its format from the surface passed in. The memory surface still holds its
    // one-bit stock bitmap here, so the result has one bit per pixel; the same call with the
    // screen surface gives 32.
    ASSERT_TRUE(mono.CreateCompatibleBitmap(&memory, 8, 4));
    BITMAP info;
    ASSERT_TRUE(mono.GetBitmap(&info));
    EXPECT_EQ(info.bmBitsPixel, 1);
    EXPECT_EQ(info.bmPlanes, 1);
    EXPECT_EQ(info.bmWidth, 8);
    EXPECT_EQ(info.bmHeight, 4);

    Canvas screen;
    Bitmap color;
    ASSERT_TRUE(color.CreateCompatibleBitmap(&screen.dc, 6, 6));
    ASSERT_TRUE(color.GetBitmap(&info));
    EXPECT_EQ(info.bmBitsPixel, 32);
    // The returned stock bitmap has to be kept: selecting it again is how the colour bitmap is
    // released. Whether the surface is monochrome follows the selected bitmap, so it changes with
    // this call.
    HBITMAP stock = memory.SelectObject(color);
    ASSERT_NE(stock, nullptr);
    EXPECT_FALSE(memory.IsMonochrome());
    memory.PatBlt(0, 0, 6, 6, WHITENESS);
    memory.SelectObject(Pen::Solid(kBlue));
    // The box {0, 0, 6, 6} covers pixels 0 to 5, so the lowest outline pixel is in row 5, not 6.
    memory.Ellipse({0, 0, 6, 6});
    EXPECT_EQ(memory.GetPixel(3, 3), kWhite); // inside: the default white brush
    EXPECT_EQ(memory.GetPixel(3, 0), kBlue);  // outline touches the box's top
    EXPECT_EQ(memory.GetPixel(3, 5), kBlue);  // and its last row
    EXPECT_FALSE(color.DeleteObject());       // still selected
    memory.SelectObject(stock);
    EXPECT_TRUE(color.DeleteObject());
}

// The box spans x and y 2 to 13, since 14 is exclusive. The ellipse touches the left side at (2,
// 8) but leaves the corner (2, 2) free.
TEST(Surface, EllipticRegionFillsInsideItsBox) {
    Canvas c;
    c.dc.FillRgn(Region::CreateEllipticRgn(2, 2, 14, 14), Brush::Solid(kRed));
    EXPECT_EQ(c.dc.GetPixel(8, 8), kRed);
    EXPECT_EQ(c.dc.GetPixel(2, 2), kWhite);  // corner of the box
    EXPECT_EQ(c.dc.GetPixel(14, 8), kWhite); // right edge left out
    EXPECT_EQ(c.dc.GetPixel(8, 14), kWhite);
    EXPECT_EQ(c.dc.GetPixel(2, 8), kRed);
}

TEST(Surface, RasterOperationE20746TakesTheBrushWhereTheSourceIsSet) {
    // Truth table over colour pixels: source all ones takes the brush, source
    // zero keeps the destination.
    struct Case {
        COLORREF source, destination, brush, expected;
    };
    // The rule works bit by bit: (source AND brush) OR (NOT source AND destination). In the third
    // case the source is pure green, so green comes from the brush (100) while red and blue stay
    // the destination's 10 and 30.
    const Case cases[] = {
        {kWhite, kBlue, kRed, kRed},
        {kBlack, kBlue, kRed, kBlue},
        {RGB(0, 255, 0), RGB(10, 20, 30), RGB(200, 100, 50), RGB(10, 100, 30)},
        {kWhite, kBlack, kWhite, kWhite},
    };
    for (const Case& each : cases) {
        Canvas source(1, 1), target(1, 1);
        source.dc.SetPixel(0, 0, each.source);
        target.dc.SetPixel(0, 0, each.destination);
        target.dc.SelectObject(Brush::Solid(each.brush));
        target.dc.BitBlt(0, 0, 1, 1, &source.dc, 0, 0, ROP_BRUSH_WHERE_SOURCE);
        EXPECT_EQ(target.dc.GetPixel(0, 0), each.expected);
    }
}

TEST(Surface, AndThenOrPaintsAMaskedImage) {
    Canvas target(3, 1);
    target.dc.FillSolidRect({0, 0, 3, 1}, kBlue);
    Canvas mask(3, 1), image(3, 1);
    // pixel 0 transparent (mask white, image black), pixel 1 opaque red, pixel 2 opaque black
    mask.dc.SetPixel(0, 0, kWhite);
    mask.dc.SetPixel(1, 0, kBlack);
    mask.dc.SetPixel(2, 0, kBlack);
    image.dc.SetPixel(0, 0, kBlack);
    image.dc.SetPixel(1, 0, kRed);
    image.dc.SetPixel(2, 0, kBlack);
    // The AND has to come first. It keeps the blue under the white mask and clears the rest to
    // black, so the OR can add the image: black OR red is red. The other way round, pixel 1 would
    // become blue OR red and then be cleared to black.
    target.dc.BitBlt(0, 0, 3, 1, &mask.dc, 0, 0, SRCAND);
    target.dc.BitBlt(0, 0, 3, 1, &image.dc, 0, 0, SRCPAINT);
    EXPECT_EQ(target.dc.GetPixel(0, 0), kBlue);
    EXPECT_EQ(target.dc.GetPixel(1, 0), kRed);
    EXPECT_EQ(target.dc.GetPixel(2, 0), kBlack);
}

TEST(Surface, MonochromeCopyRulesUseBackgroundAndTextColours) {
    Canvas colour(3, 1);
    colour.dc.SetPixel(0, 0, RGB(192, 192, 192));
    colour.dc.SetPixel(1, 0, kRed);
    colour.dc.SetPixel(2, 0, kWhite);
    Surface mono;
    mono.CreateCompatibleDC(&colour.dc);
    Bitmap monoBitmap;
    monoBitmap.CreateCompatibleBitmap(&mono, 3, 1);
    HBITMAP stock = mono.SelectObject(monoBitmap);

    // Colour to monochrome: the source's background colour becomes white.
    colour.dc.SetBkColor(RGB(192, 192, 192));
    // The test is equality with the background colour, not brightness: grey 192 becomes white,
    // while the truly white pixel 2 becomes black.
    mono.BitBlt(0, 0, 3, 1, &colour.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(mono.GetPixel(0, 0), kWhite);
    EXPECT_EQ(mono.GetPixel(1, 0), kBlack);
    EXPECT_EQ(mono.GetPixel(2, 0), kBlack);

    // Monochrome to colour: black takes the target's text colour, white its
    // background colour.
    Canvas target(3, 1);
    target.dc.SetTextColor(kBlue);
    target.dc.SetBkColor(kRed);
    // This direction reads the colours from the target, whereas the copy above used the source's
    // background colour. White pixel 0 turns red and the two black ones turn blue.
    target.dc.BitBlt(0, 0, 3, 1, &mono, 0, 0, SRCCOPY);
    EXPECT_EQ(target.dc.GetPixel(0, 0), kRed);
    EXPECT_EQ(target.dc.GetPixel(1, 0), kBlue);
    EXPECT_EQ(target.dc.GetPixel(2, 0), kBlue);

    // Fills on a monochrome surface keep to black and white.
    mono.PatBlt(0, 0, 3, 1, WHITENESS);
    EXPECT_EQ(mono.GetPixel(1, 0), kWhite);
    mono.FillSolidRect({0, 0, 1, 1}, RGB(100, 0, 0));
    EXPECT_EQ(mono.GetPixel(0, 0), kBlack);
    // Locals are destroyed in reverse order, so monoBitmap goes before mono. Putting the stock
    // bitmap back keeps it from being destroyed while still selected.
    mono.SelectObject(stock);
}

TEST(Surface, WindowOriginMovesLogicalCoordinatesOntoTheBitmap) {
    Canvas screen(30, 30);
    Surface memory;
    memory.CreateCompatibleDC(&screen.dc);
    Bitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen.dc, 10, 5);
    HBITMAP stock = memory.SelectObject(bitmap);
    // Logical (12, 20) now lands on bitmap pixel (0, 0), and the old origin is returned. The 10 x
    // 5 bitmap is reached through x 12 to 21 and y 20 to 24; x 11 would be pixel -1, hence
    // CLR_INVALID.
    EXPECT_EQ(memory.SetWindowOrg(12, 20), (POINT{0, 0}));
    memory.FillSolidRect({12, 20, 22, 25}, kBlue);
    memory.FillSolidRect({12, 20, 13, 21}, kRed);
    EXPECT_EQ(memory.GetPixel(12, 20), kRed);
    EXPECT_EQ(memory.GetPixel(11, 20), CLR_INVALID);
    // The item-rectangle copy back: from the memory surface's (12, 20).
    screen.dc.BitBlt(12, 20, 10, 5, &memory, 12, 20, SRCCOPY);
    EXPECT_EQ(screen.dc.GetPixel(12, 20), kRed);
    EXPECT_EQ(screen.dc.GetPixel(21, 24), kBlue);
    EXPECT_EQ(screen.dc.GetPixel(22, 24), kWhite);
    EXPECT_EQ(screen.dc.GetPixel(11, 20), kWhite);
    memory.SelectObject(stock);
}

TEST(Surface, FocusRectangleIsDottedAndUndoneByDrawingItAgain) {
    Canvas c;
    c.dc.FillSolidRect({0, 0, 20, 20}, RGB(208, 208, 208));
    // copy() makes a deep copy, so later drawing on the canvas cannot change the reference.
    const QImage before = c.image.copy();
    c.dc.DrawFocusRect({2, 2, 10, 8});
    // The dots invert what is below them: 255 - 208 = 47. Inverting the same pixels twice gives
    // the old value back, so the second call erases the first, provided the rectangle is the same
    // and nothing was painted there in between.
    EXPECT_EQ(Row(c.dc, 2, 2, 10, RGB(47, 47, 47)), "#.#.#.#.");
    EXPECT_EQ(c.dc.GetPixel(5, 5), RGB(208, 208, 208));
    c.dc.DrawFocusRect({2, 2, 10, 8});
    EXPECT_EQ(c.image, before);
}

TEST(Surface, DeviceCapsAreNeverPaletteBased) {
    Canvas c;
    // RASTERCAPS is a bit mask, so a capability is tested with &, while BITSPIXEL is a plain
    // number that matches the RGB32 canvas.
    EXPECT_EQ(c.dc.GetDeviceCaps(RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_NE(c.dc.GetDeviceCaps(RASTERCAPS) & RC_BITBLT, 0);
    EXPECT_EQ(c.dc.GetDeviceCaps(BITSPIXEL), 32);
}

TEST(Surface, EveryBitmapAndSurfaceMadeIsCounted) {
    const int bitmaps = LiveBitmapCount();
    const int surfaces = LiveSurfaceCount();
    {
        Surface memory;
        memory.CreateCompatibleDC(nullptr);
        Bitmap bitmap;
        bitmap.CreateCompatibleBitmap(nullptr, 4, 4);
        // Exactly one more bitmap: creating the memory surface, stock bitmap included, adds
        // nothing to this count.
        EXPECT_EQ(LiveBitmapCount(), bitmaps + 1);
        EXPECT_EQ(LiveSurfaceCount(), surfaces + 1);
        HBITMAP stock = memory.SelectObject(bitmap);
        memory.SelectObject(stock);
    }
    EXPECT_EQ(LiveBitmapCount(), bitmaps);
    EXPECT_EQ(LiveSurfaceCount(), surfaces);
}
