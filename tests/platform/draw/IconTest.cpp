/*
 * Tests icons, masked image lists and DIB decoding by reading pixels back and by counting live
 * drawing objects. TestPicture supplies the source picture for the icon tests and Canvas a filled
 * target to draw on. LeakCheck compares the live objects before and after a test, so a body must
 * release what it creates, including the two bitmaps that GetIconInfo hands out beside the icon.
 * The DIB tests encode an image, then decode it whole, cut short or with one header field changed.
 */
#include "encode/ResourceEncoders.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Dib.h"
#include "platform/draw/IconHandle.h"
#include "platform/draw/ImageList.h"
#include "platform/draw/Surface.h"
#include "platform/draw/SysColors.h"
#include "tests/support/LiveDrawObjects.h"

#include <QGuiApplication>
#include <QPalette>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);

// A transparent square image with an opaque green block at (2, 2)..(5, 5) and
// one opaque white pixel at (6, 2).
QImage TestPicture(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            image.setPixel(x, y, qRgb(0, 160, 0));
    // Opaque but not dark: disabled drawing embosses the green block and must leave this pixel
    // out.
    image.setPixel(6, 2, qRgb(255, 255, 255));
    return image;
}

struct Canvas {
    explicit Canvas(int w, int h, COLORREF fill) : image(w, h, QImage::Format_RGB32), dc(image) {
        image.fill(ToQColor(fill));
    }
    // Must stay declared before dc: members are built in this order, and dc is constructed over
    // this image.
    QImage image;
    Surface dc;
};

// Checks that a test leaves no icon, bitmap, surface or image list behind.
class LeakCheck : public ::testing::Test {
protected:
    // Runs after the test body has returned, so its local Canvas, Bitmap and ImageList objects are
    // already gone. An ASSERT that fails early skips the deletes after it and can therefore add a
    // second failure here.
    void TearDown() override { EXPECT_EQ(LiveDrawObjects(), m_before); }
    // Snapshot taken when the fixture is constructed, ahead of the test body.
    LiveDrawObjects m_before;
};

using Icon = LeakCheck;
using ImageLists = LeakCheck;
using Dibs = LeakCheck;

} // namespace

TEST_F(Icon, InformationHasACentredHotSpotABlackedColourBitmapAndAMask) {
    for (int size : {32, 16}) {
        HICON icon = CreateIconFromImage(TestPicture(size));
        ASSERT_NE(icon, nullptr);
        ICONINFO info;
        ASSERT_TRUE(GetIconInfo(icon, &info));
        EXPECT_TRUE(info.fIcon);
        EXPECT_EQ(info.xHotspot, static_cast<DWORD>(size / 2));
        EXPECT_EQ(info.yHotspot, static_cast<DWORD>(size / 2));
        BITMAP color, mask;
        ASSERT_TRUE(GetObject(info.hbmColor, &color));
        ASSERT_TRUE(GetObject(info.hbmMask, &mask));
        EXPECT_EQ(color.bmWidth, size);
        EXPECT_EQ(color.bmHeight, size);
        EXPECT_EQ(color.bmBitsPixel, 32);
        EXPECT_EQ(mask.bmBitsPixel, 1);
        EXPECT_EQ(mask.bmPlanes, 1);
        const QImage colorPixels = BitmapToImage(info.hbmColor);
        const QImage maskPixels = BitmapToImage(info.hbmMask);
        // Black colour with a white mask marks a transparent pixel: ANDing with the mask keeps the
        // target, and combining with black then adds nothing. An opaque pixel has a black mask,
        // which clears the target for the icon's colour.
        EXPECT_EQ(RgbToColor(colorPixels.pixel(0, 0)), kBlack);
        EXPECT_EQ(RgbToColor(maskPixels.pixel(0, 0)), kWhite);
        EXPECT_EQ(RgbToColor(colorPixels.pixel(3, 3)), kGreen);
        EXPECT_EQ(RgbToColor(maskPixels.pixel(3, 3)), kBlack);
        EXPECT_TRUE(DeleteObject(info.hbmColor));
        EXPECT_TRUE(DeleteObject(info.hbmMask));
        EXPECT_TRUE(DestroyIcon(icon));
    }
}

TEST_F(Icon, MadeFromABitmapAndAMaskAndDrawnWithABackgroundBrush) {
    HICON source = CreateIconFromImage(TestPicture(16));
    ICONINFO info;
    GetIconInfo(source, &info);
    info.xHotspot = info.yHotspot = 0; // an icon ignores them
    HICON copy = CreateIconIndirect(&info);
    // The bitmaps and the source icon go before the copy is used, so the copy must hold pixels of
    // its own.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(source);
    ASSERT_NE(copy, nullptr);
    ICONINFO copied;
    GetIconInfo(copy, &copied);
    // Half of 16, although the hot spot passed in was 0.
    EXPECT_EQ(copied.xHotspot, 8u);
    DeleteObject(copied.hbmColor);
    DeleteObject(copied.hbmMask);

    Canvas c(20, 20, kRed);
    const Brush menu = Brush::Solid(RGB(1, 2, 3));
    // The icon covers 2 to 17 on both axes. Canvas pixel (5, 5) is picture pixel (3, 3), inside
    // the green block, and (18, 18) is the first one past the corner.
    c.dc.DrawIconEx(2, 2, copy, 16, 16, 0, &menu, DI_NORMAL);
    EXPECT_EQ(c.dc.GetPixel(2, 2), RGB(1, 2, 3)); // transparent: the brush
    EXPECT_EQ(c.dc.GetPixel(5, 5), kGreen);       // opaque: the icon
    EXPECT_EQ(c.dc.GetPixel(18, 18), kRed);       // outside the icon
    c.dc.DrawIcon(0, 0, copy);
    EXPECT_EQ(c.dc.GetPixel(0, 0), kRed); // no brush: the target shows through
    DestroyIcon(copy);
}

TEST_F(Icon, DrawStateClipsToTheExtentAndEmbossesWhenDisabled) {
    HICON icon = CreateIconFromImage(TestPicture(16));
    Canvas c(20, 20, kRed);
    // An extent of 4 keeps columns 0 to 3, which cuts through the green block in columns 2 to 5.
    c.dc.DrawState(icon, 0, 0, 4, 16, DST_ICON | DSS_NORMAL);
    EXPECT_EQ(c.dc.GetPixel(3, 3), kGreen);
    EXPECT_EQ(c.dc.GetPixel(4, 3), kRed); // beyond the extent

    Canvas d(20, 20, kRed);
    // An extent of 0 by 0 means the icon's full size.
    d.dc.DrawState(icon, 0, 0, 0, 0, DST_ICON | DSS_DISABLED);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    EXPECT_EQ(d.dc.GetPixel(2, 2), shadow);    // dark pixels in shadow
    // The block ends at (5, 5), so its copy shifted by one ends at (6, 6), where no shadow covers
    // it.
    EXPECT_EQ(d.dc.GetPixel(6, 6), highlight); // their highlight copy one down-right
    EXPECT_EQ(d.dc.GetPixel(6, 2), kRed);      // a white pixel is not embossed
    EXPECT_EQ(d.dc.GetPixel(0, 0), kRed);
    DestroyIcon(icon);
}

TEST_F(Icon, ConvertsToQtWithTheMaskAsAlpha) {
    // The 32-pixel picture is reduced to 16, so pixel (2, 2) comes from columns and rows 4 to 5 of
    // the source, still inside the green block.
    HICON icon = CreateIconFromImage(TestPicture(32), 16, 16);
    EXPECT_EQ(GetIconSize(icon), (SIZE{16, 16}));
    const QImage image = IconToImage(icon);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 255);
    HICON large = CreateIconFromImage(TestPicture(32));
    const QIcon both = IconToQIcon(large, icon);
    EXPECT_EQ(both.availableSizes().size(), 2);
    DestroyIcon(large);
    DestroyIcon(icon);
}

TEST_F(ImageLists, MaskedAddCutsTheBitmapAndDrawsTransparently) {
    // Two 4 x 3 images side by side on a grey mask colour.
    QImage strip(8, 3, QImage::Format_RGB32);
    strip.fill(QColor(192, 192, 192));
    strip.setPixel(1, 1, qRgb(255, 0, 0));
    strip.setPixel(6, 2, qRgb(0, 0, 255));
    Bitmap bitmap(CreateBitmapFromImage(strip));
    ImageList list;
    ASSERT_TRUE(list.Create(4, 3, ILC_COLORDDB | ILC_MASK, 1, 1));
    // A strip 8 wide is cut into two images of 4. The result is the index of the first one added,
    // so the second call gives 2.
    EXPECT_EQ(list.AddMasked(bitmap, RGB(192, 192, 192)), 0);
    EXPECT_EQ(list.GetImageCount(), 2);
    EXPECT_EQ(list.AddMasked(bitmap, RGB(192, 192, 192)), 2);

    Canvas c(10, 10, kWhite);
    list.Draw(&c.dc, 1, {3, 3}, ILD_TRANSPARENT);
    // The blue pixel at (6, 2) of the strip is (2, 2) within image 1; drawn from (3, 3), it lands
    // on (5, 5).
    EXPECT_EQ(c.dc.GetPixel(5, 5), RGB(0, 0, 255));
    EXPECT_EQ(c.dc.GetPixel(3, 3), kWhite);

    HICON icon = list.ExtractIcon(0);
    ASSERT_NE(icon, nullptr);
    ICONINFO info;
    GetIconInfo(icon, &info);
    // Half of 4 by 3, rounded down: (2, 1).
    EXPECT_EQ(info.xHotspot, 2u);
    EXPECT_EQ(info.yHotspot, 1u);
    EXPECT_EQ(RgbToColor(BitmapToImage(info.hbmMask).pixel(0, 0)), kWhite);
    EXPECT_EQ(RgbToColor(BitmapToImage(info.hbmColor).pixel(1, 1)), kRed);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    // The list holds four images, so index 9 yields no icon; index -1 in Remove empties the list.
    EXPECT_EQ(list.ExtractIcon(9), nullptr);
    EXPECT_TRUE(list.Remove(-1));
    EXPECT_EQ(list.GetImageCount(), 0);
}

TEST_F(Dibs, SixteenColourBitmapsTakeTheSystemColours) {
    const QPalette saved = QGuiApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Button, QColor(236, 233, 216));
    QGuiApplication::setPalette(palette);

    QImage indexed(4, 1, QImage::Format_Indexed8);
    indexed.setColorTable(
        {qRgb(192, 192, 192), qRgb(255, 0, 0), qRgb(128, 128, 128), qRgb(0, 0, 0)});
    for (int x = 0; x < 4; ++x)
        indexed.setPixel(x, 0, static_cast<uint>(x));
    const QByteArray dib16 = EncodeDib(indexed, 4);
    EXPECT_EQ(DibBitsPerPixel(dib16), 4);
    // The count follows from the 4-bit depth, not from the four colours that the image defines.
    EXPECT_EQ(DibColorCount(dib16), 16);
    HBITMAP mapped = CreateBitmapFromDib(dib16, true);
    ASSERT_NE(mapped, nullptr);
    const QImage pixels = BitmapToImage(mapped);
    // With mapping on, light grey becomes the button face, dark grey the shadow and black the
    // button text, while red has no system colour and stays.
    EXPECT_EQ(RgbToColor(pixels.pixel(0, 0)), RGB(236, 233, 216));
    EXPECT_EQ(RgbToColor(pixels.pixel(1, 0)), kRed);
    EXPECT_EQ(RgbToColor(pixels.pixel(2, 0)), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(RgbToColor(pixels.pixel(3, 0)), GetSysColor(COLOR_BTNTEXT));
    DeleteObject(mapped);

    const QByteArray dib256 = EncodeDib(indexed, 8);
    EXPECT_EQ(DibColorCount(dib256), 256);
    HBITMAP kept = CreateBitmapFromDib(dib256, true);
    // The same flag leaves a 256-colour bitmap alone: its light grey is not mapped.
    EXPECT_EQ(RgbToColor(BitmapToImage(kept).pixel(0, 0)), RGB(192, 192, 192));
    DeleteObject(kept);

    EXPECT_EQ(CreateBitmapFromDib(QByteArray("junk"), false), nullptr);
    QGuiApplication::setPalette(saved);
}

TEST_F(Dibs, ShortOrDamagedBitmapsAreRefusedNotDecodedFromWhatFollows) {
    QImage indexed(32, 15, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(192, 192, 192), qRgb(0, 0, 0)});
    indexed.fill(1);
    // The layout is a 40-byte header, 16 colours of 4 bytes (64) and 15 rows of 32 * 4 / 8 = 16
    // bytes (240), 344 bytes in all.
    const QByteArray whole = EncodeDib(indexed, 4);
    HBITMAP decoded = CreateBitmapFromDib(whole, true);
    ASSERT_NE(decoded, nullptr);
    DeleteObject(decoded);

    // Returns a copy with 32 bits overwritten in little-endian order, so the whole bitmap stays
    // intact for the next case. Offset 4 is the width, 8 the height, 16 the compression and 32 the
    // number of colours used; offset 12 covers two 16-bit fields, planes in the low half and bit
    // depth in the high half.
    auto withField = [&whole](int offset, quint32 value) {
        QByteArray bytes = whole;
        qToLittleEndian(value, bytes.data() + offset);
        return bytes;
    };
    // Each entry breaks one rule. A height of 16 needs 256 bytes of rows where 240 exist, 17
    // colours exceed the 16 that 4 bits can index, and 0x7FFFFFFF * 4 bits no longer fits in 32
    // bits, so the row size needs wider arithmetic.
    const struct {
        const char* what;
        QByteArray bytes;
    } refused[] = {
        {"last pixel byte missing", whole.left(whole.size() - 1)},
        {"pixel rows missing", whole.left(40 + 16 * 4)},
        {"colour table cut short", whole.left(40 + 8)},
        {"header only", whole.left(40)},
        {"taller than its rows", withField(8, 16)},
        {"no width", withField(4, 0)},
        {"width overflowing the row size", withField(4, 0x7FFFFFFF)},
        {"more colours than the depth has", withField(32, 17)},
        {"unknown compression", withField(16, 4)},
        {"two planes", withField(12, 2 | (4u << 16))},
    };
    for (const auto& each : refused)
        EXPECT_EQ(CreateBitmapFromDib(each.bytes, true), nullptr) << each.what;
    // A top-down bitmap (negative height) of the same rows is whole.
    decoded = CreateBitmapFromDib(withField(8, static_cast<quint32>(-15)), false);
    // The sign gives the row order, so the size check has to use the magnitude: 15 rows of 16
    // bytes are still 240.
    EXPECT_NE(decoded, nullptr);
    DeleteObject(decoded);
}
