// Surfaces over back buffers made for dense screens: the drawing is the same
// in logical pixels at every ratio, and only text and icon renderings use the
// device's own pixels.
#include "platform/draw/DeviceScale.h"
#include "platform/draw/IconHandle.h"
#include "platform/draw/Region.h"
#include "platform/draw/Surface.h"
#include "platform/draw/SysColors.h"
#include "tests/support/DeviceBlocks.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

QImage Buffer(int w, int h, double ratio) {
    QImage image = NewDeviceImage(w, h, ratio, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Device pixels of one row: '#' for the colour, '.' for anything else.
std::string DeviceRow(const QImage& image, int y, int from, int to, COLORREF color) {
    std::string row;
    for (int x = from; x < to; ++x)
        row += RgbToColor(image.pixel(x, y)) == color ? '#' : '.';
    return row;
}

// An icon with a 2 x 2 checkerboard of colours as its 32 x 32 picture and,
// where asked, a rendering twice as large with a checkerboard of single
// device pixels, which no stretched 32-pixel picture can show.
HICON CheckerIcon(bool withRendering) {
    QImage small(32, 32, QImage::Format_ARGB32);
    small.fill(qRgb(0, 0, 255));
    HICON icon = CreateIconFromImage(small);
    if (withRendering) {
        QImage dense(64, 64, QImage::Format_ARGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                dense.setPixel(x, y, ((x + y) & 1) ? qRgb(0, 0, 255) : qRgb(255, 255, 0));
        SetIconRendering(icon, dense, 64, 64);
    }
    return icon;
}

using Drawing = std::function<void(Surface&)>;

struct Case {
    const char* name;
    Drawing draw;
};

// Every pixel rule, drawn once on a plain image and once at ratio 2.
const Case kPixelRules[] = {
    {"fill", [](Surface& dc) { dc.FillSolidRect({2, 3, 9, 7}, kRed); }},
    {"one-pixel frame", [](Surface& dc) { dc.FrameRect({1, 1, 15, 11}, Brush::Solid(kBlue)); }},
    {"3-D rectangle", [](Surface& dc) { dc.Draw3dRect({0, 0, 16, 12}, kRed, kBlue); }},
    {"lines without their end point",
     [](Surface& dc) {
         dc.SelectObject(Pen::Solid(kBlue, 1));
         dc.MoveToEx(1, 1);
         dc.LineTo(14, 9);
         dc.LineTo(3, 10);
     }},
    {"polygon region and outline",
     [](Surface& dc) {
         const POINT points[] = {{2, 1}, {12, 2}, {9, 10}, {4, 8}};
         dc.FillRgn(Region::CreatePolygonRgn(points, 4, ALTERNATE), Brush::Solid(kRed));
         dc.SelectObject(Pen::Solid(kBlue, 1));
         dc.Polygon(points, 4);
     }},
    {"ellipse",
     [](Surface& dc) {
         dc.SelectObject(Pen::Solid(kBlue, 1));
         dc.Ellipse({3, 2, 12, 10});
     }},
    {"focus rectangle",
     [](Surface& dc) {
         dc.FillSolidRect({0, 0, 16, 12}, RGB(208, 208, 208));
         dc.DrawFocusRect({3, 3, 13, 9});
     }},
    {"embossed icon without a rendering",
     [](Surface& dc) {
         HICON icon = CheckerIcon(false);
         dc.DrawState(icon, -10, -12, 0, 0, DST_ICON | DSS_DISABLED);
         DestroyIcon(icon);
     }},
    {"masked copy from a plain memory surface",
     [](Surface& dc) {
         QImage pattern(6, 4, QImage::Format_RGB32);
         for (int y = 0; y < 4; ++y)
             for (int x = 0; x < 6; ++x)
                 pattern.setPixel(x, y, ((x + y) % 3) ? qRgb(0, 0, 0) : qRgb(0, 255, 0));
         Surface memory;
         memory.CreateCompatibleDC(&dc);
         HBITMAP bitmap = CreateBitmapFromImage(pattern);
         HBITMAP old = memory.SelectObject(bitmap);
         dc.BitBlt(5, 4, 6, 4, &memory, 0, 0, SRCPAINT);
         dc.BitBlt(-2, 9, 6, 4, &memory, 0, 0, SRCAND); // clipped at the left
         memory.SelectObject(old);
         memory.DeleteDC();
         DeleteObject(bitmap);
     }},
};

class PixelRules : public ::testing::TestWithParam<Case> {};

TEST_P(PixelRules, AtRatioTwoEachLogicalPixelIsATwoByTwoBlock) {
    QImage plain = Buffer(16, 12, 1.0);
    QImage dense = Buffer(16, 12, 2.0);
    {
        Surface dc(plain);
        GetParam().draw(dc);
    }
    {
        Surface dc(dense);
        EXPECT_EQ(dc.Width(), 16);
        EXPECT_EQ(dc.Height(), 12);
        GetParam().draw(dc);
    }
    ASSERT_EQ(dense.size(), QSize(32, 24));
    QImage stretched = plain.scaled(32, 24, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    stretched.setDevicePixelRatio(2.0);
    EXPECT_EQ(dense.convertToFormat(QImage::Format_RGB32), stretched) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Surface, PixelRules, ::testing::ValuesIn(kPixelRules),
                         [](const auto& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(DeviceRatio, AOnePixelFrameIsTwoDevicePixelsWideAndGetPixelReadsLogicalPixels) {
    QImage image = Buffer(10, 10, 2.0);
    Surface dc(image);
    dc.FrameRect({0, 0, 10, 10}, Brush::Solid(kBlue));
    EXPECT_EQ(DeviceRow(image, 10, 0, 6, kBlue), "##....");
    EXPECT_EQ(DeviceRow(image, 10, 14, 20, kBlue), "....##");
    EXPECT_EQ(DeviceRow(image, 1, 0, 20, kBlue), std::string(20, '#'));
    EXPECT_EQ(DeviceRow(image, 2, 2, 18, kBlue), std::string(16, '.'));
    EXPECT_EQ(dc.GetPixel(9, 5), kBlue);
    EXPECT_EQ(dc.GetPixel(8, 5), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(10, 5), CLR_INVALID); // the logical size ends at 10
}

TEST(DeviceRatio, AtOneAndAHalfBlocksAlternateAndTileTheDeviceExactly) {
    // 7 logical pixels on 11 device pixels: edges 0 2 3 5 6 8 9 11.
    QImage image = Buffer(7, 3, 1.5);
    ASSERT_EQ(image.size(), QSize(11, 5));
    Surface dc(image);
    EXPECT_EQ(dc.Width(), 7);
    for (int x = 0; x < 7; ++x)
        dc.FillSolidRect({x, 0, x + 1, 3}, (x & 1) ? kBlue : kRed);
    EXPECT_EQ(DeviceRow(image, 2, 0, 11, kRed), "##.##.##.##");
    EXPECT_EQ(DeviceRow(image, 2, 0, 11, kBlue), "..#..#..#..");
    // A one-pixel frame is one or two device pixels wide by where it lies.
    dc.FillSolidRect({0, 0, 7, 3}, RGB(255, 255, 255));
    dc.FrameRect({0, 0, 6, 3}, Brush::Solid(kBlack));
    EXPECT_EQ(DeviceRow(image, 2, 0, 11, kBlack), "##......#..");
    // The focus rectangle drawn twice still restores every device pixel.
    const QImage before = image.copy();
    dc.DrawFocusRect({0, 0, 7, 3});
    EXPECT_NE(image, before);
    dc.DrawFocusRect({0, 0, 7, 3});
    EXPECT_EQ(image, before);
}

TEST(DeviceRatio, TextIsDrawnAtDeviceResolutionAndMeasuredInLogicalPixels) {
    QImage plain = Buffer(80, 24, 1.0);
    QImage dense = Buffer(80, 24, 2.0);
    Surface plainDc(plain), denseDc(dense);
    for (Surface* dc : {&plainDc, &denseDc}) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(kBlack);
    }
    const QString caption = QStringLiteral("打开串口");
    RECT plainRect{0, 0, 80, 24}, denseRect{0, 0, 80, 24};
    plainDc.DrawText(caption, plainRect, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    denseDc.DrawText(caption, denseRect, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    EXPECT_EQ(denseRect, plainRect);
    EXPECT_EQ(denseDc.GetTextExtent(caption), plainDc.GetTextExtent(caption));
    RECT frame{0, 0, 80, 24};
    denseDc.DrawText(caption, frame, DT_WORDBREAK | DT_CENTER);
    EXPECT_GT(MixedBlocks(dense, QRect(0, 0, 80, 24)), 0);
}

TEST(DeviceRatio, AnIconDrawsItsRenderingOnlyAtTheRatioItWasMadeFor) {
    HICON icon = CheckerIcon(true);
    EXPECT_EQ(GetIconSize(icon), (SIZE{32, 32})); // the logical size stays
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_EQ(info.xHotspot, 16u);
    EXPECT_EQ(info.hbmColor->image.size(), QSize(32, 32));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    QImage dense = Buffer(40, 40, 2.0);
    {
        Surface dc(dense);
        dc.DrawState(icon, 4, 4, 0, 0, DST_ICON);
    }
    EXPECT_EQ(dense.pixel(8, 8), qRgb(255, 255, 0));
    EXPECT_EQ(dense.pixel(9, 8), qRgb(0, 0, 255));
    EXPECT_EQ(dense.pixel(7, 8), qRgb(255, 255, 255)); // just left of the icon
    EXPECT_EQ(MixedBlocks(dense, QRect(4, 4, 32, 32)), 32 * 32);
    // Clipped to the extent in logical pixels.
    dense.fill(Qt::white);
    {
        Surface dc(dense);
        dc.DrawState(icon, 4, 4, 10, 10, DST_ICON);
    }
    EXPECT_NE(dense.pixel(2 * 14 - 1, 10), qRgb(255, 255, 255));
    EXPECT_EQ(dense.pixel(2 * 14, 10), qRgb(255, 255, 255));

    // At another ratio the 32-pixel picture is used, in blocks.
    QImage other = Buffer(40, 40, 3.0);
    {
        Surface dc(other);
        dc.DrawIcon(4, 4, icon);
    }
    EXPECT_EQ(other.pixel(12, 12), qRgb(0, 0, 255));
    EXPECT_EQ(other.pixel(13, 12), qRgb(0, 0, 255));

    // Disabled: the rendering's dark pixels, embossed one logical pixel (two
    // device pixels) right and down; here a single dark device pixel.
    QImage light(64, 64, QImage::Format_ARGB32);
    light.fill(qRgb(255, 255, 0));
    light.setPixel(1, 0, qRgb(0, 0, 255));
    SetIconRendering(icon, light, 64, 64);
    QImage embossed = Buffer(40, 40, 2.0);
    {
        Surface dc(embossed);
        dc.DrawState(icon, 4, 4, 0, 0, DST_ICON | DSS_DISABLED);
    }
    EXPECT_EQ(embossed.pixel(9, 8), ColorToRgb(GetSysColor(COLOR_BTNSHADOW)));
    EXPECT_EQ(embossed.pixel(11, 10), ColorToRgb(GetSysColor(COLOR_BTNHIGHLIGHT)));
    EXPECT_EQ(embossed.pixel(10, 9), qRgb(255, 255, 255));
    EXPECT_EQ(embossed.pixel(8, 8), qRgb(255, 255, 255));
    DestroyIcon(icon);
}

TEST(DeviceRatio, CopiesBetweenDenseSurfacesKeepTheDevicePixels) {
    QImage source = Buffer(20, 10, 2.0);
    for (int x = 0; x < 40; ++x)
        source.setPixel(x, 0, qRgb(0, 0, 0)); // one device row, half a logical one
    QImage target = Buffer(20, 10, 2.0);
    Surface sourceDc(source), targetDc(target);
    targetDc.BitBlt(0, 2, 20, 4, &sourceDc, 0, 0, SRCCOPY);
    EXPECT_EQ(DeviceRow(target, 4, 0, 40, kBlack), std::string(40, '#'));
    EXPECT_EQ(DeviceRow(target, 5, 0, 40, kBlack), std::string(40, '.'));
    // A bitmap made compatible with a dense surface is dense too, and
    // reports its logical size.
    HBITMAP bitmap = CreateCompatibleBitmap(&targetDc, 20, 10);
    EXPECT_EQ(bitmap->image.size(), QSize(40, 20));
    BITMAP info;
    ASSERT_TRUE(GetObject(bitmap, &info));
    EXPECT_EQ(info.bmWidth, 20);
    EXPECT_EQ(info.bmHeight, 10);
    DeleteObject(bitmap);
}

} // namespace
