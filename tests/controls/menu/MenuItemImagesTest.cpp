/*
 * Tests how toolbar resources become menu images: finding a command's image index, loading the
 * bitmap into an image list, taking one image out again and drawing it disabled. MenuImages
 * registers a small toolbar and a matching 4-bit strip under one number before each test, and
 * single tests register other bytes under that number to reach the failing and the non-16-colour
 * paths. System colours are set before the bitmap is added, so that translation and mask work with
 * the colours the test expects. Embossed works out the expected disabled pixels separately from
 * the drawing code.
 */
#include "MenuTestSupport.h"

#include "controls/menu/MenuItemImages.h"
#include "encode/ResourceEncoders.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Dib.h"
#include "platform/draw/ImageList.h"
#include "platform/menu/ToolBarResource.h"
#include "platform/res/ResourceModule.h"

namespace {

constexpr int kToolbar = 710;
constexpr COLORREF kFace = RGB(236, 233, 216); // not light grey
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr QRgb kLightGrey = 0xFFC0C0C0u;

// Two 16 x 15 images side by side on light grey: the first has a black, a
// white, a dark grey, a red and a pixel of the face colour used by the tests on
// its diagonal, the second one black pixel.
QImage ToolbarStrip() {
    QImage strip(32, 15, QImage::Format_Indexed8);
    strip.setColorTable({kLightGrey, qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(128, 128, 128),
                         qRgb(255, 0, 0), qRgb(236, 233, 216)});
    strip.fill(0);
    // Palette entry i goes to (2 + i, 2 + i), so black lies at (3, 3), white at (4, 4), dark grey
    // at (5, 5), red at (6, 6) and the face colour at (7, 7).
    for (int i = 1; i <= 5; ++i)
        strip.setPixel(2 + i, 2 + i, static_cast<uint>(i));
    // Column 20 of the strip is column 4 of the second image, so this pixel is found at (4, 7)
    // there.
    strip.setPixel(20, 7, 1);
    return strip;
}

class MenuImages : public MenuDrawingTest {
protected:
    void SetUp() override {
        MenuDrawingTest::SetUp();
        // The 0 between the commands is a separator and takes no image, so 100 owns image 0 and
        // 101 owns image 1, matching the two images in the strip.
        RegisterResource(RT_TOOLBAR, kToolbar, EncodeToolBarResource({1, 16, 15, {100, 0, 101}}));
        RegisterResource(RT_BITMAP, kToolbar, EncodeDib(ToolbarStrip(), 4));
    }
    void TearDown() override {
        UnregisterResource(RT_TOOLBAR, kToolbar);
        UnregisterResource(RT_BITMAP, kToolbar);
        MenuDrawingTest::TearDown();
    }
};

} // namespace

TEST_F(MenuImages, ToolbarImageIndexIsTheCountOfNonSeparatorButtonsBefore) {
    const struct {
        UINT command;
        int toolbar, before;
        bool found;
        int after;
    } cases[] = {
        {101, kToolbar, 0, true, 1},
        {100, kToolbar, 0, true, 0},
        {100, kToolbar, 5, true, 5}, // index 0 leaves the value as it was
        {102, kToolbar, 0, false, 0},
        {101, kToolbar + 0x10000, 0, true, 1}, // the low 16 bits name the toolbar
        {101, kToolbar + 1, 0, false, 0},
    };
    for (const auto& c : cases) {
        // The index is an in-out value, written only for a found command whose image index is not
        // 0. That is why 100 with 5 beforehand reports success yet still holds 5, and why a caller
        // has to start from 0.
        int index = c.before;
        EXPECT_EQ(FindToolbarImageIndex(c.command, c.toolbar, index), c.found) << c.command;
        EXPECT_EQ(index, c.after) << c.command;
    }
    // Four header words and three items of two bytes each take 14 bytes. Cut to 12, the resource
    // lacks its last command, and the lookup has to refuse it without touching the index.
    RegisterResource(RT_TOOLBAR, kToolbar,
                     EncodeToolBarResource({1, 16, 15, {100, 0, 101}}).left(12));
    int index = 0;
    EXPECT_FALSE(FindToolbarImageIndex(101, kToolbar, index));
    EXPECT_EQ(index, 0);
}

TEST_F(MenuImages, SixteenColourImagesTakeTheSystemColoursAndLoseTheFace) {
    SetColor(COLOR_BTNFACE, kFace);
    SetColor(COLOR_BTNTEXT, RGB(0, 0, 128));
    SetColor(COLOR_BTNHIGHLIGHT, RGB(255, 255, 240));
    SetColor(COLOR_BTNSHADOW, RGB(100, 90, 80));
    ImageList list;
    ASSERT_TRUE(list.Create(16, 15, ILC_COLORDDB | ILC_MASK, 1, 1));
    ASSERT_TRUE(AddBitmapToImageList(list, kToolbar));
    EXPECT_EQ(list.GetImageCount(), 2);
    Canvas c(16, 15, kBlue);
    list.Draw(&c.dc, 0, {0, 0}, ILD_TRANSPARENT);
    EXPECT_EQ(c.At(0, 0), kBlue); // light grey became the face colour, masked out
    EXPECT_EQ(c.At(3, 3), RGB(0, 0, 128));
    EXPECT_EQ(c.At(4, 4), RGB(255, 255, 240));
    EXPECT_EQ(c.At(5, 5), RGB(100, 90, 80));
    EXPECT_EQ(c.At(6, 6), kRed);
    EXPECT_EQ(c.At(7, 7), kBlue); // as is any other pixel of the face colour
}

TEST_F(MenuImages, OtherColourCountsAreLoadedUnchangedAndMaskedWithTheFace) {
    SetColor(COLOR_BTNFACE, kFace);
    RegisterResource(RT_BITMAP, kToolbar, EncodeDib(ToolbarStrip(), 8));
    // The colour translation is for 16-colour bitmaps; with 8 bits per pixel this loader declines
    // with null, and adding goes on with the bitmap as it is.
    EXPECT_EQ(LoadSysColorBitmap16(kToolbar), nullptr);
    ImageList list;
    list.Create(16, 15, ILC_COLORDDB | ILC_MASK, 1, 1);
    ASSERT_TRUE(AddBitmapToImageList(list, kToolbar));
    Canvas c(16, 15, kBlue);
    list.Draw(&c.dc, 0, {0, 0}, ILD_TRANSPARENT);
    EXPECT_EQ(c.At(0, 0), RGB(192, 192, 192));
    EXPECT_EQ(c.At(3, 3), RGB(0, 0, 0));
    EXPECT_EQ(c.At(7, 7), kBlue); // exactly the current face colour
}

TEST_F(MenuImages, BitmapsThatCannotBeAddedLeaveTheListEmpty) {
    // Copied before the loop replaces the registered bytes, so the shortened case is cut from the
    // intact bitmap.
    const QByteArray whole = *FindResource(RT_BITMAP, kToolbar);
    QImage narrow(8, 15, QImage::Format_Indexed8);
    narrow.setColorTable({kLightGrey});
    narrow.fill(0);
    const struct {
        const char* what;
        QByteArray bytes;
    } refused[] = {
        {"short", whole.left(whole.size() - 2)},
        {"narrower than one image", EncodeDib(narrow, 4)},
        {"not a bitmap", QByteArray("BM")},
    };
    for (const auto& each : refused) {
        RegisterResource(RT_BITMAP, kToolbar, each.bytes);
        ImageList list;
        list.Create(16, 15, ILC_COLORDDB | ILC_MASK, 1, 1);
        EXPECT_FALSE(AddBitmapToImageList(list, kToolbar)) << each.what;
        EXPECT_EQ(list.GetImageCount(), 0) << each.what;
    }
    UnregisterResource(RT_BITMAP, kToolbar);
    ImageList list;
    list.Create(16, 15, ILC_COLORDDB | ILC_MASK, 1, 1);
    EXPECT_FALSE(AddBitmapToImageList(list, kToolbar));
}

TEST_F(MenuImages, AnImageTakenOutOfTheListLiesOnTheFaceColour) {
    // Menu and face colour differ here so that the background of the extracted image shows which
    // of the two was used: it has to be the face colour, green, also for index 7, where no image
    // is drawn over it.
    SetColor(COLOR_MENU, kRed);
    SetColor(COLOR_BTNFACE, kGreen);
    ImageList list;
    list.Create(16, 15, ILC_COLORDDB | ILC_MASK, 1, 1);
    ASSERT_TRUE(AddBitmapToImageList(list, kToolbar));
    Canvas c(4, 4, kBlue);
    for (int index : {1, 7}) { // 7: no such image, so only the menu colour
        HBITMAP bitmap = nullptr;
        EXPECT_TRUE(GetBitmapFromImageList(&c.dc, list, index, bitmap, 16, 15));
        ASSERT_NE(bitmap, nullptr);
        const QImage pixels = BitmapToImage(bitmap);
        EXPECT_EQ(pixels.size(), QSize(16, 15));
        EXPECT_EQ(RgbToColor(pixels.pixel(0, 0)), kGreen);
        EXPECT_EQ(RgbToColor(pixels.pixel(4, 7)), index == 1 ? GetSysColor(COLOR_BTNTEXT) : kGreen);
        // The caller owns the bitmap it gets back and has to delete it on each round.
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

namespace {

// The embossed result the drawing relies on, worked out from the source's dark
// pixels: what DrawDisabledImage must leave at (x + i, y + j) for i, j from 0
// to w and h; 0 where it must leave the target alone.
COLORREF Embossed(const QImage& source, int i, int j, COLORREF bg) {
    const int w = source.width(), h = source.height();
    auto dark = [&](int a, int b) {
        if (a < 0 || b < 0 || a >= w || b >= h)
            return false;
        const COLORREF p = RgbToColor(source.pixel(a, b));
        return p != GetSysColor(COLOR_BTNFACE) && p != GetSysColor(COLOR_BTNHIGHLIGHT);
    };
    // The image covers (0, 0) to (w - 1, h - 1) and the highlight copy the same area moved by (1,
    // 1); together they miss just the top right and bottom left corners. The 0 returned there
    // equals black, so a test using this function needs background, shadow and highlight colours
    // other than black.
    if ((i == w && j == 0) || (i == 0 && j == h))
        return 0;
    // Shadow is tested before highlight because it lies on top where the two copies overlap.
    if (i < w && j < h && dark(i, j))
        return GetSysColor(COLOR_BTNSHADOW);
    if (dark(i - 1, j - 1))
        return GetSysColor(COLOR_BTNHIGHLIGHT);
    return bg;
}

} // namespace

TEST_F(MenuImages, DisabledImageOfOneDarkPixelIsAShadowAndAHighlightBelowRight) {
    SetColor(COLOR_BTNFACE, kFace);
    QImage source(16, 15, QImage::Format_RGB32);
    source.fill(ToQColor(kFace));
    source.setPixel(0, 0, qRgb(0, 0, 0));
    Bitmap bitmap(CreateBitmapFromImage(source));
    Canvas c(24, 22, kGreen);
    const COLORREF bg = RGB(250, 240, 230);
    DrawDisabledImage(&c.dc, 3, 2, 16, 15, bitmap, 0, 0, bg);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    EXPECT_EQ(c.At(3, 2), shadow);
    EXPECT_EQ(c.At(4, 3), light);
    int others = 0;
    for (int y = 2; y <= 2 + 15; ++y)
        for (int x = 3; x <= 3 + 16; ++x) {
            if ((x == 3 && y == 2) || (x == 4 && y == 3))
                continue;
            if ((x == 19 && y == 2) || (x == 3 && y == 17)) {
                EXPECT_EQ(c.At(x, y), kGreen) << x << "," << y; // outside both copies
                continue;
            }
            EXPECT_EQ(c.At(x, y), bg) << x << "," << y;
            ++others;
        }
    // The area is 17 by 16 = 272 pixels; less the shadow, the highlight and the two corners, 268
    // are left for the background.
    EXPECT_EQ(others, 17 * 16 - 4);
    EXPECT_EQ(Row(c.dc, 18, 0, 24, kGreen), std::string(24, '#'));
}

TEST_F(MenuImages, DisabledImageFollowsTheDarkPixelRuleUpToItsMargins) {
    SetColor(COLOR_BTNFACE, kFace);
    SetColor(COLOR_BTNHIGHLIGHT, RGB(255, 255, 255));
    QImage source(16, 15, QImage::Format_RGB32);
    source.fill(ToQColor(kFace));
    for (int k = 0; k < 15; ++k)
        source.setPixel(k, k, qRgb(255, 0, 0)); // any colour but face or highlight is dark
    // Dark pixels along the right column and the bottom row push their highlights into column 16
    // and row 15, outside the image itself.
    for (int k = 0; k < 15; ++k)
        source.setPixel(15, k, qRgb(128, 128, 128)); // the right column
    for (int k = 0; k < 16; ++k)
        source.setPixel(k, 14, qRgb(0, 0, 0));  // the bottom row
    source.setPixel(4, 2, qRgb(255, 255, 255)); // highlight counts as light
    // One unit off the highlight colour already counts as dark: (5, 2) becomes shadow and puts a
    // highlight at (6, 3), while (4, 2) yields only background.
    source.setPixel(5, 2, qRgb(254, 255, 255));
    Bitmap bitmap(CreateBitmapFromImage(source));
    Canvas c(20, 19, kGreen);
    const COLORREF bg = RGB(1, 2, 3);
    DrawDisabledImage(&c.dc, 1, 1, 16, 15, bitmap, 0, 0, bg);
    for (int j = 0; j <= 15; ++j)
        for (int i = 0; i <= 16; ++i) {
            const COLORREF expected = Embossed(source, i, j, bg);
            EXPECT_EQ(c.At(1 + i, 1 + j), expected == 0 ? kGreen : expected) << i << "," << j;
        }
}
