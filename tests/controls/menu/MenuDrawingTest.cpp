/*
 * Checks the menu drawing helpers pixel by pixel: the colour lightening, the tick and the radio
 * dot, the XP check box and the off-screen surface an item is drawn on. The drawing tests paint on
 * a small white Canvas and read it back, either as letters through Picture and Row or as single
 * colours through At. Shapes are placed away from the canvas corner, so a mark that ignored its
 * offset or spilled out of its box would show up as a wrong letter.
 */
#include "MenuTestSupport.h"

#include "controls/menu/CMenuMemDC.h"
#include "controls/menu/MenuDrawing.h"

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
using MenuMarks = MenuDrawingTest;
} // namespace

// Each channel c becomes c + (255 - c) * fraction with the remainder cut off, not rounded: for 10
// and 0.7 that is 10 + 171.5 = 181.5, giving 181. Fractions outside 0 to 1 and NaN return the
// colour unchanged, which the last three rows pin down.
TEST(LightenColor, MovesEachChannelTheFractionOfTheWayToWhite) {
    const struct {
        COLORREF color;
        double fraction;
        COLORREF result;
    } cases[] = {
        {RGB(10, 36, 106), 0.7, RGB(181, 189, 210)},
        {RGB(10, 36, 106), 0.85, RGB(218, 222, 232)},
        {RGB(0, 0, 0), 0.7, RGB(178, 178, 178)},
        {RGB(0, 255, 106), 0.85, RGB(216, 255, 232)},
        {RGB(10, 36, 106), 1.0, RGB(255, 255, 255)},
        {RGB(10, 36, 106), 0.0, RGB(10, 36, 106)},
        {RGB(10, 36, 106), -0.5, RGB(10, 36, 106)},
        {RGB(10, 36, 106), 1.01, RGB(10, 36, 106)},
        {RGB(10, 36, 106), std::numeric_limits<double>::quiet_NaN(), RGB(10, 36, 106)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LightenColor(c.color, c.fraction), c.result) << c.fraction;
}

TEST_F(MenuMarks, TickAndDotKeepToTheirPixels) {
    Canvas c(12, 10, kWhite);
    // A red pen is selected first so that a helper that forgets to restore the previous pen is
    // noticed.
    c.dc.SelectObject(Pen::Solid(kRed));
    DrawCheckTick(&c.dc, 2, 1, kInk);
    EXPECT_EQ(c.dc.GetCurrentPen(), Pen::Solid(kRed)); // put back
    EXPECT_EQ(Picture(c.dc, {0, 0, 12, 10}, {{'#', kInk}, {'.', kWhite}}), "............|"
                                                                           "........#...|"
                                                                           ".......##...|"
                                                                           "..#...###...|"
                                                                           "..##.###....|"
                                                                           "..#####.....|"
                                                                           "...###......|"
                                                                           "....#.......|"
                                                                           "............|"
                                                                           "............");

    Canvas d(10, 10, kWhite);
    DrawRadioDot(&d.dc, 2, 3, kRed);
    // Picture puts a '|' between rows, so each row of the 6 pixel wide dot takes 7 characters and
    // row n starts at 7 * n.
    const std::string dot = Picture(d.dc, {2, 3, 8, 9}, {{'#', kRed}, {'.', kWhite}});
    EXPECT_EQ(dot.substr(0, 6), ".####.");     // top row, corners open
    EXPECT_EQ(dot.substr(7 * 2, 6), "######"); // middle rows full
    EXPECT_EQ(dot.substr(7 * 5, 6), ".####."); // bottom row
    EXPECT_EQ(Row(d.dc, 2, 0, 10, kRed) + Row(d.dc, 9, 0, 10, kRed), std::string(20, '.'));
    for (int y = 3; y < 9; ++y) // nothing left or right of the box
        EXPECT_EQ(Row(d.dc, y, 0, 2, kRed) + Row(d.dc, y, 8, 10, kRed), "....");
}

TEST_F(MenuMarks, XPCheckBoxIsTintedAndFramedInTheFrameColour) {
    const COLORREF hl = RGB(10, 36, 106), fill = RGB(218, 222, 232);
    Canvas c(20, 20, kWhite);
    EXPECT_TRUE(DrawXPCheckBox(&c.dc, {2, 2, 18, 18}, false, hl));
    EXPECT_EQ(Row(c.dc, 2, 0, 20, hl), "..################..");
    EXPECT_EQ(Row(c.dc, 17, 0, 20, hl), "..################..");
    EXPECT_EQ(Row(c.dc, 10, 0, 20, hl), "..#..............#..");
    EXPECT_EQ(c.At(3, 3), fill);
    const COLORREF text = GetSysColor(COLOR_MENUTEXT);
    EXPECT_EQ(c.At(7, 8), text); // the tick's first column at (left + 5, top + 4 + 2)
    EXPECT_EQ(c.At(6, 8), fill);
    EXPECT_EQ(c.At(13, 6), text); // its last column, at the top
    Canvas d(20, 20, kWhite);
    DrawXPCheckBox(&d.dc, {2, 2, 18, 18}, true, hl);
    EXPECT_EQ(d.At(7 + 2, 6 + 2), text); // the dot's centre in (left + 5, top + 4) + 6
    EXPECT_EQ(d.At(7 + 6, 6 + 6), fill);
}

TEST_F(MenuMarks, MemorySurfaceDrawsInItemCoordinatesAndCopiesOnceAtTheEnd) {
    Canvas c(30, 20, kWhite);
    {
        // The block around this object matters: the copy to the canvas happens when memory is
        // destroyed, so the checks after the block see the result while those inside still see
        // white.
        CMenuMemDC memory(&c.dc, {5, 4, 25, 14});
        EXPECT_TRUE(memory.IsMemory());
        memory.FillSolidRect({0, 0, 30, 20}, kInk); // clipped to the item
        memory.SetPixel(5, 4, kRed);
        memory.SetPixel(24, 13, kRed);
        EXPECT_EQ(memory.GetPixel(5, 4), kRed);
        EXPECT_EQ(c.At(5, 4), kWhite); // nothing reaches the target before the end
        EXPECT_EQ(c.At(10, 10), kWhite);
    }
    EXPECT_EQ(c.At(5, 4), kRed);
    EXPECT_EQ(c.At(24, 13), kRed);
    EXPECT_EQ(c.At(10, 10), kInk);
    EXPECT_EQ(Row(c.dc, 3, 0, 30, kWhite), std::string(30, '#'));
    EXPECT_EQ(Row(c.dc, 14, 0, 30, kWhite), std::string(30, '#'));
    // Five untouched white columns remain on either side of the 20 black ones from x = 5 to 24,
    // although the fill asked for 0 to 30.
    EXPECT_EQ(Row(c.dc, 8, 0, 30, kWhite), "#####....................#####");
}
