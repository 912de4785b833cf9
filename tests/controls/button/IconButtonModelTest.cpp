/*
 * Exercises the button's state without painting it: defaults, return codes of the setters, colour
 * arithmetic, derived icons, image ownership and the stored link target. The tests work on a
 * TestButton with no window attached and read the effect of a call through getters or straight
 * from the members. Where handles change owner, a LiveCounts snapshot is taken first and compared
 * once the button has released its images or gone out of scope. A handle that is left over, or one
 * freed that the snapshot had counted, then shows up as a differing count.
 */
#include "IconButtonTestSupport.h"

#include "platform/draw/LiveCounts.h"
#include "platform/draw/SysColors.h"
#include "platform/res/ResourceModule.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Live objects of the drawing layer, to see that a step gives back all it took.
struct LiveCounts {
    // The initialisers run whenever an object is made, so declaring a LiveCounts takes a snapshot
    // and a later LiveCounts{} reads the counters afresh. Where the snapshot is declared therefore
    // matters: whatever is created before it belongs to the baseline.
    int icons = LiveIconCount();
    int bitmaps = LiveBitmapCount();
    int surfaces = LiveSurfaceCount();
    friend bool operator==(const LiveCounts&, const LiveCounts&) = default;
};

// An icon from explicit pixels: colour black and mask white where transparent.
HICON IconFromPixels(const QImage& color, const QImage& mask) {
    return CreateIconFromMaskedImages(color, mask);
}

// 16 x 16 pixels holding every neutral level once (level = 16 y + x), opaque
// except the four corners, which are black and transparent.
HICON AllLevelsIcon() {
    // The level also names the pixel: level 23 sits at x = 7, y = 1, since 16 * 1 + 7 = 23. The
    // corners stand for levels 0, 15, 240 and 255, and blackening them below removes those levels,
    // so tests that walk over the levels have to skip them.
    QImage color(16, 16, QImage::Format_RGB32);
    QImage mask(16, 16, QImage::Format_RGB32);
    mask.fill(0xFF000000u);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            color.setPixel(x, y, qRgb(16 * y + x, 16 * y + x, 16 * y + x));
    for (const QPoint corner : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15)}) {
        color.setPixel(corner, 0xFF000000u);
        mask.setPixel(corner, 0xFFFFFFFFu);
    }
    return IconFromPixels(color, mask);
}

// Inverts the layout of AllLevelsIcon, so it suits only icons 16 pixels wide with that layout. It
// reads the red channel alone; a test that needs a neutral result must compare the other channels
// itself.
int Level(HICON icon, int level) {
    return qRed(icon->color.pixel(level % 16, level / 16));
}

TEST(IconButtonModel, ConstructionSetsTheDefaultsWithoutAWindow) {
    TestButton button;
    EXPECT_FALSE(button.IsAttached());
    // Even slots hold backgrounds and odd slots the text colour that goes with them, hence the
    // choice by slot % 2.
    for (BYTE slot = 0; slot < CIconButton::ColorCount; ++slot)
        EXPECT_EQ(button.GetColor(slot), GetSysColor(slot % 2 ? COLOR_BTNTEXT : COLOR_BTNFACE));
    EXPECT_EQ(button.GetPressedShift(), (POINT{1, 1}));
    EXPECT_TRUE(button.GetLinkTarget().isEmpty());
    EXPECT_TRUE(button.m_bFlat && button.m_bDrawBorder && button.m_bTrackWhenInactive);
    EXPECT_FALSE(button.m_bFlatFocus || button.m_bTransparent || button.IsCheckBoxMode());
    EXPECT_EQ(button.m_nImageLayout, 0);
    EXPECT_EQ(button.m_nImageMarginX, 3);
    EXPECT_EQ(button.m_nImageMarginY, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(button.GetIconEntry(i).hIcon, nullptr);
        EXPECT_EQ(button.m_bitmaps[static_cast<std::size_t>(i)].hBitmap, nullptr);
    }
    // Neither the tool tip window nor the background cache exists yet: both would need a window,
    // and construction must work without one.
    EXPECT_EQ(button.m_toolTip.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(button.m_dcBackground.HasContext());
}

TEST(IconButtonModel, SettersReturnTheirCodesAndChangeNothingOnRefusal) {
    TestButton button;
    // A copy of the whole colour array, so that a refused call that wrote to a different slot than
    // the one named would be noticed too.
    const auto before = button.m_colors;
    struct Case {
        const char* call;
        std::function<int()> run;
        int code;
    };
    // The calls run in this order on one button. Those with code 0 are here because they succeed
    // and still change nothing: an offset of 0, or a reset of colours that are already the
    // defaults. Slot 6 with the amount 256 gives 3 and not 5, which pins that the slot is checked
    // before the amount.
    const Case cases[] = {
        {"SetColor slot 6", [&] { return button.SetColor(6, RGB(1, 2, 3), false); }, 3},
        {"SetColor slot 255", [&] { return button.SetColor(255, RGB(1, 2, 3), false); }, 3},
        {"OffsetColor slot 6", [&] { return button.OffsetColor(6, 10, false); }, 3},
        {"OffsetColor slot 6, bad amount", [&] { return button.OffsetColor(6, 256, false); }, 3},
        {"OffsetColor +256", [&] { return button.OffsetColor(0, 256, false); }, 5},
        {"OffsetColor -256", [&] { return button.OffsetColor(0, -256, false); }, 5},
        {"OffsetColor 0", [&] { return button.OffsetColor(0, 0, false); }, 0},
        {"SetPressedShift 2", [&] { return button.SetPressedShift(2, false); }, 6},
        {"SetPressedShift 255", [&] { return button.SetPressedShift(255, false); }, 6},
        {"SetChecked outside check-box mode", [&] { return button.SetChecked(1, false); }, 0},
        {"SetIcon null", [&] { return button.SetIcon(nullptr, nullptr); }, 0},
        {"SetIcon missing id", [&] { return button.SetIcon(9999, 0); }, 0},
        {"SetLinkTarget null", [&] { return button.SetLinkTarget(); }, 0},
        {"ResetColors", [&] { return button.ResetColors(false); }, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.run(), c.code) << c.call;
        EXPECT_EQ(button.m_colors, before) << c.call;
        EXPECT_EQ(button.GetPressedShift(), (POINT{1, 1})) << c.call;
    }
    // SetChecked(1) returned 0 in the loop above although the button is not in check-box mode. The
    // call is accepted but ignored, so the return code alone does not tell whether the state
    // changed.
    EXPECT_EQ(button.IsChecked(), 0);

    EXPECT_EQ(button.SetColor(5, RGB(9, 8, 7), false), 0);
    EXPECT_EQ(button.GetColor(5), RGB(9, 8, 7));
    // Amounts of 255 and -255 are still accepted; the refusals above begin at 256. From (9, 8, 7)
    // the first call can add only 246, giving (255, 254, 253), and the second can then take off
    // only 253, giving (2, 1, 0). Being limited in this way still counts as success.
    EXPECT_EQ(button.OffsetColor(5, 255, false), 0);
    EXPECT_EQ(button.OffsetColor(5, -255, false), 0);
    // The argument selects one of two shifts and is not a distance: 0 means (1, 1) and 1 means (0,
    // 2). The refused 2 comes after a change, to show that the current shift is kept and not put
    // back to the default.
    EXPECT_EQ(button.SetPressedShift(1, false), 0);
    EXPECT_EQ(button.GetPressedShift(), (POINT{0, 2}));
    EXPECT_EQ(button.SetPressedShift(2, false), 6);
    EXPECT_EQ(button.GetPressedShift(), (POINT{0, 2}));
    EXPECT_EQ(button.SetPressedShift(0, false), 0);
    EXPECT_EQ(button.GetPressedShift(), (POINT{1, 1}));
}

TEST(IconButtonModel, OffsetColorShiftsAllChannelsByTheAmountTheFirstLimitAllows) {
    struct Case {
        COLORREF from;
        int amount;
        COLORREF to;
    };
    // One amount is used for all three channels so that their differences, and with them the hue,
    // survive. For (236, 233, 216) and +30 the red channel has only 255 - 236 = 19 left, so each
    // channel gets 19. Downwards the smallest channel sets the limit: (10, 200, 30) can lose no
    // more than 10.
    const Case cases[] = {
        {RGB(236, 233, 216), 10, RGB(246, 243, 226)},
        {RGB(236, 233, 216), 30, RGB(255, 252, 235)}, // applied +19
        {RGB(240, 240, 240), 30, RGB(255, 255, 255)},
        {RGB(20, 100, 200), -30, RGB(0, 80, 180)},
        {RGB(250, 100, 100), 10, RGB(255, 105, 105)}, // applied +5
        {RGB(10, 200, 30), -255, RGB(0, 190, 20)},    // applied -10
        {RGB(12, 34, 56), 0, RGB(12, 34, 56)},
        {RGB(0, 0, 0), 255, RGB(255, 255, 255)},
        {RGB(255, 255, 255), -255, RGB(0, 0, 0)},
        {RGB(255, 0, 0), 1, RGB(255, 0, 0)}, // one channel at the top: nothing moves
        {RGB(0, 255, 255), -1, RGB(0, 255, 255)},
        {RGB(208, 208, 208), 30, RGB(238, 238, 238)},
        {0xAA000000u | RGB(1, 2, 3), 0, RGB(1, 2, 3)}, // the top byte is cleared
    };
    for (const Case& c : cases) {
        // A new button for each case, so that no case starts from the colour an earlier one left
        // behind. The cast below loses nothing, as the amounts in the table lie between -255 and
        // 255.
        TestButton button;
        button.SetColor(0, c.from, false);
        ASSERT_EQ(button.OffsetColor(0, static_cast<std::int16_t>(c.amount), false), 0);
        EXPECT_EQ(button.GetColor(0), c.to) << std::hex << c.from << " " << std::dec << c.amount;
    }
}

TEST(IconButtonModel, DimColorTakesTheFactorOffEachChannelOnlyForFactorsUpToOne) {
    struct Case {
        COLORREF from;
        double factor;
        COLORREF to;
    };
    // The fraction is cut off after the subtraction, not before: 255 * 0.75 = 191.25 gives 191,
    // while taking a truncated 63 from 255 would give 192. In the same way 1 becomes 0 and not 1.
    // Factors outside 0 to 1 leave the colour as it is.
    const Case cases[] = {
        {RGB(255, 255, 255), 0.25, RGB(191, 191, 191)},
        {RGB(100, 100, 100), 0.25, RGB(75, 75, 75)},
        {RGB(1, 2, 3), 0.25, RGB(0, 1, 2)},
        {RGB(200, 100, 50), 1.0, RGB(0, 0, 0)},
        {RGB(200, 100, 50), 0.5, RGB(100, 50, 25)},
        {RGB(200, 100, 50), 0.0, RGB(200, 100, 50)},
        {RGB(200, 100, 50), 1.5, RGB(200, 100, 50)},
        {RGB(200, 100, 50), -0.25, RGB(200, 100, 50)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CIconButton::DimColor(c.from, c.factor), c.to) << c.factor;
}

TEST(IconButtonModel, GreyIconShiftsExactlyTheNeutralLevelsWhoseWeightedSumFallsShort) {
    // The grey value is the truncated sum of 0.299 red, 0.587 green and 0.114 blue. The weights
    // add up to 1, but binary floating point cannot hold them exactly, so for these levels the sum
    // lands just below the whole number and truncation drops it by one. Changing the order of the
    // additions, the number type or the rounding can change this set.
    const std::set<int> shifted = {23,  46,  57,  59,  92,  114, 118, 127,
                                   184, 205, 223, 228, 236, 241, 249, 254};
    HICON source = AllLevelsIcon();
    // QImage shares its pixels until one side writes, and then the writer gets its own copy. This
    // object therefore keeps the original pixels even if the conversion were to write into the
    // source.
    const QImage sourceColor = source->color;
    // Taken after the source icon is made, so that the source is part of the baseline and the grey
    // icon alone accounts for the one extra icon. Bitmaps and surfaces used on the way must be
    // gone when the call returns.
    const LiveCounts before;
    HICON grey = CIconButton::MakeGreyIcon(source);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(LiveIconCount(), before.icons + 1);
    EXPECT_EQ(LiveBitmapCount(), before.bitmaps);
    EXPECT_EQ(LiveSurfaceCount(), before.surfaces);
    for (int level = 1; level < 256; ++level) {
        // These three levels and level 0, where the loop does not start, were overwritten with
        // black in the source.
        if (level == 15 || level == 240 || level == 255)
            continue; // corners
        const int expected = shifted.count(level) ? level - 1 : level;
        EXPECT_EQ(Level(grey, level), expected) << "level " << level;
        const QRgb p = grey->color.pixel(level % 16, level / 16);
        EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
    }
    EXPECT_EQ(grey->mask, source->mask);
    EXPECT_EQ(source->color, sourceColor);
    EXPECT_EQ(grey->color.size(), QSize(16, 16));
    // A derived icon made by a direct call belongs to the caller, who destroys it separately from
    // its source.
    DestroyIcon(grey);
    DestroyIcon(source);
}

TEST(IconButtonModel, GreyAndDimIconsKeepBlackAndTheMask) {
    // Four pixels for four cases: transparent black, a value so small that it truncates to 0, a
    // plain mixed colour, and one without green.
    QImage color(4, 1, QImage::Format_RGB32);
    color.setPixel(0, 0, qRgb(0, 0, 0));
    color.setPixel(1, 0, qRgb(1, 0, 0));
    color.setPixel(2, 0, qRgb(10, 20, 30));
    color.setPixel(3, 0, qRgb(255, 0, 255));
    QImage mask(4, 1, QImage::Format_RGB32);
    mask.fill(0xFF000000u);
    mask.setPixel(0, 0, 0xFFFFFFFFu);
    // A 4 x 1 icon has its hot spot at (2, 0): the derived icon would be empty,
    // so the pixels sit in a 4 x 2 icon instead.
    QImage color2(4, 2, QImage::Format_RGB32);
    // The derived size is twice the hot spot, which lies at half the icon's size. Two rows put it
    // at (2, 1), which gives the full 4 x 2 again, whereas one row would give a height of 0.
    QImage mask2(4, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            color2.setPixel(x, y, color.pixel(x, 0));
            mask2.setPixel(x, y, mask.pixel(x, 0));
        }
    HICON source = IconFromPixels(color2, mask2);
    HICON grey = CIconButton::MakeGreyIcon(source);
    HICON dim = CIconButton::MakeDimIcon(source);
    ASSERT_NE(grey, nullptr);
    ASSERT_NE(dim, nullptr);
    // Reads the second row, which holds the same colours as the first. It would be lost if the
    // derived icon came out one row too low.
    const auto at = [](HICON icon, int x) { return RgbToColor(icon->color.pixel(x, 1)); };
    EXPECT_EQ(at(grey, 0), RGB(0, 0, 0));
    EXPECT_EQ(at(grey, 1), RGB(0, 0, 0)); // trunc(0.299) is 0
    EXPECT_EQ(at(grey, 2), RGB(18, 18, 18));
    // 0.299 * 255 + 0.114 * 255 = 76.245 + 29.07 = 105.315, truncated to 105. The line before
    // works the same way: 2.99 + 11.74 + 3.42 = 18.15.
    EXPECT_EQ(at(grey, 3), RGB(105, 105, 105));
    EXPECT_EQ(at(dim, 0), RGB(0, 0, 0));
    EXPECT_EQ(at(dim, 1), RGB(0, 0, 0));
    // Three quarters of 10, 20 and 30 are 7.5, 15 and 22.5, each cut to a whole number.
    EXPECT_EQ(at(dim, 2), RGB(7, 15, 22));
    EXPECT_EQ(at(dim, 3), RGB(191, 0, 191));
    EXPECT_EQ(grey->mask, source->mask);
    EXPECT_EQ(dim->mask, source->mask);
    for (HICON icon : {grey, dim, source})
        DestroyIcon(icon);
}

TEST(IconButtonModel, DimIconTakesAQuarterOffEveryLevel) {
    HICON source = AllLevelsIcon();
    HICON dim = CIconButton::MakeDimIcon(source);
    ASSERT_NE(dim, nullptr);
    for (int level = 1; level < 256; ++level) {
        if (level != 15 && level != 240 && level != 255) {
            // Integer division truncates just as the colour code does: level 7 gives 21 / 4 = 5,
            // and 7 * 0.75 = 5.25 also gives 5. A quarter is exact in binary, so there is no list
            // of shifted levels as there is for grey.
            EXPECT_EQ(Level(dim, level), 3 * level / 4) << "level " << level;
        }
    }
    EXPECT_EQ(dim->mask, source->mask);
    DestroyIcon(dim);
    DestroyIcon(source);
    // A fresh snapshot after both icons are destroyed: a null source must give null and leave
    // nothing half made behind.
    const LiveCounts before;
    EXPECT_EQ(CIconButton::MakeDimIcon(nullptr), nullptr);
    EXPECT_EQ(CIconButton::MakeGreyIcon(nullptr), nullptr);
    EXPECT_EQ(LiveCounts{}, before);
}

TEST(IconButtonModel, SetIconOwnsItsIconsAndReleasesThemOnTheNextCall) {
    const LiveCounts before;
    {
        // The inner block ends the button's life before the last comparison, so that the
        // comparison covers what the destructor releases.
        TestButton button;
        HICON in = SolidIcon(qRgb(255, 0, 0), 32);
        HICON out = SolidIcon(qRgb(0, 0, 255), 32);
        EXPECT_EQ(button.SetIcon(in, out), 0);
        EXPECT_EQ(button.GetIconEntry(0).hIcon, in);
        EXPECT_EQ(button.GetIconEntry(1).hIcon, out);
        EXPECT_EQ(button.GetIconEntry(0).width, 32);
        EXPECT_EQ(button.GetIconEntry(0).height, 32);
        EXPECT_EQ(LiveIconCount(), before.icons + 2);

        // The second call destroys both first icons.
        HICON odd = SolidIcon(qRgb(0, 255, 0), 33);
        EXPECT_EQ(button.SetIcon(odd, nullptr), 0);
        EXPECT_EQ(LiveIconCount(), before.icons + 1);
        EXPECT_EQ(button.GetIconEntry(1).hIcon, nullptr);
        EXPECT_EQ(button.GetIconEntry(0).width, 32); // twice the hot spot: always even
        EXPECT_EQ(button.GetIconEntry(0).height, 32);

        // A null in icon clears the images and does not keep the out icon.
        EXPECT_EQ(button.SetIcon(nullptr, SolidIcon(qRgb(1, 1, 1), 16)), 0);
        EXPECT_EQ(button.GetIconEntry(0).hIcon, nullptr);
        // Back at the baseline: besides the icon held so far, the out icon just passed in was
        // destroyed. A caller gives up both handles even when the button keeps neither.
        EXPECT_EQ(LiveIconCount(), before.icons);

        // A derived out icon is a new icon of the button.
        EXPECT_EQ(button.SetIcon(SolidIcon(qRgb(200, 100, 0), 16),
                                 CIconButton::DerivedOutIcon(CIconButton::OutIconGrey)),
                  0);
        ASSERT_NE(button.GetIconEntry(1).hIcon, nullptr);
        EXPECT_EQ(RgbToColor(button.GetIconEntry(1).hIcon->color.pixel(4, 4)),
                  RGB(118, 118, 118)); // trunc(58.7 + 0 + 59.8)
        EXPECT_EQ(button.GetIconEntry(1).width, 16);
        EXPECT_EQ(LiveIconCount(), before.icons + 2);
    }
    EXPECT_EQ(LiveCounts{}, before);
}

TEST(IconButtonModel, SetIconReturnsOneAndKeepsNothingWhenTheDerivedIconCannotBeMade) {
    const LiveCounts before;
    TestButton button;
    // A cursor keeps its hot spot: with (3, 3) on 32 x 32 pixels the derived
    // colour bitmap is 6 x 6 and no longer matches the mask.
    QImage pixels(32, 32, QImage::Format_RGB32);
    pixels.fill(0xFFFF0000u);
    QImage mask(32, 32, QImage::Format_RGB32);
    mask.fill(0xFF000000u);
    HBITMAP color = CreateBitmapFromImage(pixels);
    HBITMAP maskBitmap = CreateMonoBitmapFromImage(mask);
    // The false marks a cursor, for which the given hot spot counts; for an icon it would be
    // replaced by the centre and the case could not be set up.
    ICONINFO info{false, 3, 3, maskBitmap, color};
    HICON cursor = CreateIconIndirect(&info);
    // CreateIconIndirect copies the bitmaps, so the originals remain the caller's to delete. Left
    // alive, they would upset the final count.
    DeleteObject(color);
    DeleteObject(maskBitmap);
    ASSERT_NE(cursor, nullptr);

    EXPECT_EQ(button.SetIcon(cursor, CIconButton::DerivedOutIcon(CIconButton::OutIconDim)), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(button.GetIconEntry(i).hIcon, nullptr);
    // Compared while the button is still alive: the failed call itself must destroy the cursor it
    // was given, and not leave that to the destructor.
    EXPECT_EQ(LiveCounts{}, before);
}

TEST(IconButtonModel, SetIconGivenHandlesItAlreadyOwnsFreesEachOnce) {
    const LiveCounts before;
    {
        TestButton button;
        // One handle as in and out icon: both entries, one icon to destroy.
        HICON icon = SolidIcon(qRgb(255, 0, 0), 32);
        EXPECT_EQ(button.SetIcon(icon, icon), 0);
        EXPECT_EQ(button.GetIconEntry(0).hIcon, icon);
        EXPECT_EQ(button.GetIconEntry(1).hIcon, icon);
        EXPECT_EQ(LiveIconCount(), before.icons + 1);

        // The held icon handed in again, as in or as out icon: the release
        // has destroyed it, so the call fails and keeps no image.
        EXPECT_EQ(button.SetIcon(icon, nullptr), 1);
        EXPECT_EQ(LiveIconCount(), before.icons);
        HICON in = SolidIcon(qRgb(0, 255, 0), 16);
        ASSERT_EQ(button.SetIcon(in, nullptr), 0);
        // The held icon is destroyed by the release and so cannot serve as out icon. The new blue
        // icon is valid, but it goes as well: a failed call keeps neither image, and the count
        // returns to the baseline.
        EXPECT_EQ(button.SetIcon(SolidIcon(qRgb(0, 0, 255), 16), in), 1);
        EXPECT_EQ(LiveIconCount(), before.icons);
        HICON out = SolidIcon(qRgb(9, 9, 9), 16);
        ASSERT_EQ(button.SetIcon(SolidIcon(qRgb(1, 2, 3), 16), out), 0);
        // Here the held out icon is offered as the in icon, so the release has to cover both
        // entries before the new handles are looked at.
        EXPECT_EQ(button.SetIcon(out, nullptr), 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(button.GetIconEntry(i).hIcon, nullptr) << i;
        EXPECT_EQ(LiveIconCount(), before.icons);
    }
    EXPECT_EQ(LiveCounts{}, before);
}

TEST(IconButtonModel, SetIconByIdsLoadsResourcesAtTheirOwnOrTheGivenSize) {
    const LiveCounts before;
    {
        TestButton button;
        EXPECT_EQ(button.SetIcon(129, 0), 0);
        ASSERT_NE(button.GetIconEntry(0).hIcon, nullptr);
        EXPECT_EQ(button.GetIconEntry(0).width, 32);
        EXPECT_EQ(button.GetIconEntry(0).height, 32);
        EXPECT_EQ(button.GetIconEntry(1).hIcon, nullptr);

        // 129 | 0x10000 is 65665, whose low 16 bits are 129 again. The sizes ask for 16 x 16,
        // where the two-argument call above gave the resource's own 32 x 32.
        EXPECT_EQ(button.SetIcon(129 | 0x10000, 16, 16, 0, 0, 0), 0); // low 16 bits count
        EXPECT_EQ(button.GetIconEntry(0).width, 16);

        EXPECT_EQ(button.SetIcon(129, 9999), 0); // a missing out icon is simply absent
        EXPECT_NE(button.GetIconEntry(0).hIcon, nullptr);
        EXPECT_EQ(button.GetIconEntry(1).hIcon, nullptr);

        EXPECT_EQ(button.SetIcon(129, 137), 0);
        EXPECT_NE(button.GetIconEntry(1).hIcon, nullptr);
        EXPECT_EQ(LiveIconCount(), before.icons + 2);

        EXPECT_EQ(button.SetIcon(9999, 137), 0); // the out icon is released
        EXPECT_EQ(button.GetIconEntry(0).hIcon, nullptr);
        EXPECT_EQ(LiveIconCount(), before.icons);

        // The out id also accepts the constants for derived icons, and the button then makes its
        // out icon from the in icon it has just loaded.
        EXPECT_EQ(button.SetIcon(129, CIconButton::OutIconDim), 0);
        ASSERT_NE(button.GetIconEntry(1).hIcon, nullptr);
        HICON in = button.GetIconEntry(0).hIcon;
        HICON dim = button.GetIconEntry(1).hIcon;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const COLORREF p = RgbToColor(in->color.pixel(x, y));
                ASSERT_EQ(RgbToColor(dim->color.pixel(x, y)),
                          p == 0 ? 0 : CIconButton::DimColor(p, 0.25));
            }
    }
    EXPECT_EQ(LiveCounts{}, before);
}

TEST(IconButtonModel, ReleaseImagesDestroysOnlyWhenAsked) {
    const LiveCounts before;
    TestButton button;
    HICON in = SolidIcon(qRgb(1, 2, 3), 16);
    button.SetIcon(in, nullptr);
    // With false the entries are emptied but the handles stay alive, so ownership goes back to the
    // caller. That is why the test destroys the icon itself two lines further on.
    button.ReleaseImages(false);
    EXPECT_EQ(button.GetIconEntry(0).hIcon, nullptr);
    EXPECT_EQ(LiveIconCount(), before.icons + 1);
    DestroyIcon(in);

    // The handles are put straight into the members, and from then on the button owns colour
    // bitmap and mask of each entry.
    for (auto& entry : button.m_bitmaps) {
        entry.hBitmap = CreateBitmap(8, 8, 1, 32);
        entry.hMask = CreateBitmap(8, 8, 1, 1);
    }
    button.SetIcon(SolidIcon(qRgb(1, 2, 3), 16), SolidIcon(qRgb(3, 2, 1), 16));
    EXPECT_EQ(LiveBitmapCount(), before.bitmaps); // SetIcon released the bitmaps first
    EXPECT_EQ(LiveIconCount(), before.icons + 2);
    button.ReleaseImages(true);
    EXPECT_EQ(LiveCounts{}, before);
}

TEST(IconButtonModel, DestructionReleasesIconsBitmapsAndCursor) {
    const LiveCounts before;
    {
        TestButton button;
        button.SetIcon(SolidIcon(qRgb(9, 9, 9), 32), SolidIcon(qRgb(8, 8, 8), 32));
        // The last entry is used, so that a release which stopped early would leave these two
        // bitmaps behind. The cursor below counts as a live icon, which makes three together with
        // the in and out icons.
        button.m_bitmaps[2].hBitmap = CreateBitmap(4, 4, 1, 32);
        button.m_bitmaps[2].hMask = CreateBitmap(4, 4, 1, 1);
        button.m_hCursor = SolidIcon(qRgb(7, 7, 7), 16);
        EXPECT_EQ(LiveIconCount(), before.icons + 3);
    }
    EXPECT_EQ(LiveCounts{}, before);
}

TEST(IconButtonModel, LinkTargetIsGbkCutBetweenCharacters) {
    TestButton button;
    EXPECT_EQ(button.SetLinkTarget(QStringLiteral("http://example.org/")), 0);
    EXPECT_EQ(button.GetLinkTarget(), QByteArray("http://example.org/"));
    EXPECT_EQ(button.SetLinkTarget(QStringLiteral("中文")), 0);
    // Two bytes for each of the two characters.
    EXPECT_EQ(button.GetLinkTarget(), QByteArray("\xD6\xD0\xCE\xC4"));

    button.SetLinkTarget(QString(300, QLatin1Char('a')));
    // The target holds at most 259 bytes, so a longer text is cut and not refused.
    EXPECT_EQ(button.GetLinkTarget().size(), 259);

    // 200 double-byte characters: 129 of them fit (258 bytes); a 130th would
    // need byte 260.
    button.SetLinkTarget(QString(200, QChar(0x4E2D)));
    EXPECT_EQ(button.GetLinkTarget().size(), 258);
    EXPECT_TRUE(button.GetLinkTarget().endsWith("\xD6\xD0"));
    // The single-byte letter shifts the pairs by one: 1 + 129 * 2 = 259 fills the space
    // completely, where pairs alone have to stop at 258.
    button.SetLinkTarget(QStringLiteral("a") + QString(200, QChar(0x4E2D)));
    EXPECT_EQ(button.GetLinkTarget().size(), 259);

    button.SetLinkTarget();
    EXPECT_TRUE(button.GetLinkTarget().isEmpty());
}

} // namespace
