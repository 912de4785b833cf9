/*
 * Draws owner-drawn menu items into images and checks both looks, classic and XP, pixel by pixel.
 * The fixture gives the system colours known values, registers a toolbar with its bitmap and
 * creates a popup menu; Add appends an item, Draw paints it in a given state, and Line, Extent and
 * the counting helpers read the picture. Menu and face colour start out equal, which selects the
 * classic look; a test calls UseXPColours before drawing to get the other. Flat areas are compared
 * by exact colour, text by the nearest colour.
 */
#include "MenuTestSupport.h"

#include "controls/menu/COwnerDrawMenu.h"
#include "encode/ResourceEncoders.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Dib.h"
#include "platform/menu/NativeMenu.h"
#include "platform/menu/ToolBarResource.h"
#include "platform/res/ResourceModule.h"

#include <QDir>

namespace {

constexpr int kToolbar = 730;
constexpr UINT kOpen = 100, kSave = 101;

// Test colours, all different, so a pixel tells which one was drawn.
constexpr COLORREF kFace = RGB(212, 208, 200);
constexpr COLORREF kXPMenu = RGB(250, 250, 250);
constexpr COLORREF kHighlight = RGB(10, 36, 106);
constexpr COLORREF kHighlightText = RGB(255, 255, 0);
constexpr COLORREF kMenuText = RGB(0, 0, 0);
constexpr COLORREF kGrayText = RGB(141, 141, 141);
constexpr COLORREF kShadow = RGB(120, 120, 120);
constexpr COLORREF kLight = RGB(0, 230, 230);
constexpr COLORREF k3DLight = RGB(230, 226, 220);
constexpr COLORREF kUntouched = RGB(0, 200, 0);
constexpr COLORREF kSelectionFill = RGB(181, 189, 210); // hl lightened by 0.7
constexpr COLORREF kCheckFill = RGB(218, 222, 232);     // hl lightened by 0.85
// Not black, white or one of the greys that the loader maps to system colours, so it reaches the
// canvas unchanged.
constexpr COLORREF kImageInk = RGB(200, 0, 0);          // the images' dark pixels

// Item rectangles lie off the surface's origin so that every offset shows.
constexpr int L = 5, T = 3, R = 125;

// Both toolbar images are light grey with a red 4 x 4 block at (5, 5) and
// one red pixel at (0, 0), the second also at (15, 14).
QImage ToolbarStrip() {
    QImage strip(32, 15, QImage::Format_Indexed8);
    strip.setColorTable({0xFFC0C0C0u, qRgb(200, 0, 0)});
    strip.fill(0);
    for (int image = 0; image < 2; ++image) {
        for (int y = 5; y < 9; ++y)
            for (int x = 5; x < 9; ++x)
                strip.setPixel(16 * image + x, y, 1);
        strip.setPixel(16 * image, 0, 1);
    }
    // With (0, 0) and (15, 14) both set, the second image shows that it is placed exactly and not
    // cut off at either end.
    strip.setPixel(31, 14, 1);
    return strip;
}

class MenuLooks : public MenuDrawingTest {
protected:
    void SetUp() override {
        MenuDrawingTest::SetUp();
        const int elements[] = {COLOR_MENU,          COLOR_BTNFACE,      COLOR_HIGHLIGHT,
                                COLOR_HIGHLIGHTTEXT, COLOR_MENUTEXT,     COLOR_GRAYTEXT,
                                COLOR_BTNSHADOW,     COLOR_BTNHIGHLIGHT, COLOR_3DLIGHT};
        // The two arrays run in parallel: the nine values follow the order of the nine elements.
        // Menu and face share kFace so that tests begin in the classic look.
        const COLORREF values[] = {kFace,     kFace,   kHighlight, kHighlightText, kMenuText,
                                   kGrayText, kShadow, kLight,     k3DLight};
        SetSysColors(9, elements, values);
        RegisterResource(RT_TOOLBAR, kToolbar,
                         EncodeToolBarResource({1, 16, 15, {kOpen, 0, kSave}}));
        RegisterResource(RT_BITMAP, kToolbar, EncodeDib(ToolbarStrip(), 4));
        ASSERT_TRUE(m_menu.CreatePopupMenu());
    }
    void TearDown() override {
        m_menu.DestroyMenu();
        UnregisterResource(RT_TOOLBAR, kToolbar);
        UnregisterResource(RT_BITMAP, kToolbar);
        MenuDrawingTest::TearDown();
    }

    // Making the menu colour differ from the face colour switches DrawItem to the XP look, unless
    // the target is a palette device. The setting stays until it is changed again, so later draws
    // in the same test are XP as well.
    void UseXPColours() { SetColor(COLOR_MENU, kXPMenu); }

    COwnerDrawMenuItem* Add(const char16_t* text, UINT id, int imageId = -1, UINT flags = 0) {
        // The new item goes to the end of m_items, so back() is the one just added. The menu keeps
        // it; tests use the pointer only until TearDown destroys the menu.
        m_menu.AppendOwnerDrawnItem(text, flags, id, imageId);
        return m_menu.m_items.back();
    }

    // Draws the item with the state bits on a fresh canvas that shows what
    // was left untouched; `look` chooses the drawing operation.
    enum class Look { Chosen, Classic, XP };
    QImage Draw(const COwnerDrawMenuItem* item, UINT state, int height = 19,
                Look look = Look::Chosen, bool paletteDevice = false) {
        // The margin around the item, 5 pixels left, 3 above, 10 right and 6 below, stays in the
        // untouched colour unless drawing leaves the item's rectangle.
        QImage image(R + 10, T + height + 6, QImage::Format_RGB32);
        image.fill(ToQColor(kUntouched));
        Surface dc(image);
        dc.SetPaletteDevice(paletteDevice);
        DRAWITEMSTRUCT request;
        request.itemID = item->m_commandId;
        request.itemState = state;
        request.hwndItem = m_menu.GetSafeHmenu();
        request.hDC = &dc;
        request.rcItem = {L, T, R, T + height};
        request.itemData = reinterpret_cast<ULONG_PTR>(item);
        // Taken after the surface exists, so the surface itself makes no difference; whatever draw
        // objects the item's drawing creates must be gone again when the counts are compared.
        const LiveDrawObjects before;
        if (look == Look::Classic)
            m_menu.DrawItemClassic(&request);
        else if (look == Look::XP)
            m_menu.DrawItemXP(&request);
        else
            m_menu.DrawItem(&request);
        EXPECT_EQ(LiveDrawObjects(), before);
        // A fresh Surface supplies the default font, so this shows that the item's own font was
        // deselected again; OPAQUE is likewise the background mode a surface starts with.
        EXPECT_EQ(dc.GetCurrentFont(), Surface().GetCurrentFont());
        EXPECT_EQ(dc.GetBkMode(), OPAQUE);
        SaveForViewing(image);
        return image;
    }

    // With QLN72T_MENU_PICTURES set to a folder, every drawn item is saved
    // there for looking at.
    static void SaveForViewing(const QImage& image) {
        // The count runs on across all tests of the process, so several pictures drawn by one test
        // get different names, in the order of drawing.
        static int count = 0;
        const QString folder = qEnvironmentVariable("QLN72T_MENU_PICTURES");
        if (folder.isEmpty())
            return;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        image.scaled(image.size() * 4)
            .save(
                QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(info->name()).arg(++count)));
    }

    COwnerDrawMenu m_menu;
};

COLORREF At(const QImage& image, int x, int y) {
    return RgbToColor(image.pixel(x, y));
}

// One row or column of an image as letters of the legend ('?' for others).
std::string Line(const QImage& image, int x0, int y0, int x1, int y1,
                 const std::vector<std::pair<char, COLORREF>>& legend) {
    std::string line;
    // Both ends are included, so a row from L to R - 1 gives R - L = 120 letters.
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            char letter = '?';
            for (const auto& [each, color] : legend)
                if (At(image, x, y) == color) {
                    letter = each;
                    break;
                }
            line += letter;
        }
    return line;
}

// Case matters here: 's' is the shadow and 'S' the selection fill. Highlight text and gray text
// have no letter and would read as '?'.
const std::vector<std::pair<char, COLORREF>> kLegend = {
    {'f', kFace},          {'m', kXPMenu},    {'h', kHighlight}, {'t', kMenuText},
    {'s', kShadow},        {'w', kLight},     {'l', k3DLight},   {'u', kUntouched},
    {'S', kSelectionFill}, {'C', kCheckFill}, {'r', kImageInk}};

// Text is antialiased, so its pixels are told apart by the nearest of the
// colours that can be there.
bool NearestIs(COLORREF pixel, COLORREF target, std::initializer_list<COLORREF> others) {
    // Squared distance is enough for comparing. For the pixel (170, 170, 170), gray text is 3 * 29
    // * 29 = 2523 away and the face colour 42 * 42 + 38 * 38 + 30 * 30 = 4108, so the pixel counts
    // as gray text.
    auto distance = [pixel](COLORREF c) {
        const int r = GetRValue(pixel) - GetRValue(c), g = GetGValue(pixel) - GetGValue(c),
                  b = GetBValue(pixel) - GetBValue(c);
        return r * r + g * g + b * b;
    };
    // A tie goes against the target, so a pixel exactly halfway between two colours counts for
    // neither.
    for (COLORREF other : others)
        if (distance(other) <= distance(target))
            return false;
    return true;
}

// The bounding box of the pixels in the area nearest to the target colour
// (right and bottom inclusive); all -1 when there are none.
RECT Extent(const QImage& image, const RECT& area, COLORREF target,
            std::initializer_list<COLORREF> others) {
    // -1 stands for no hit so far, which works because image coordinates start at 0. Rows are
    // scanned downwards, so the first hit fixes the top and the last one leaves the bottom.
    RECT box{-1, -1, -1, -1};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            if (!NearestIs(At(image, x, y), target, others))
                continue;
            if (box.left < 0 || x < box.left)
                box.left = x;
            if (box.top < 0)
                box.top = y;
            box.right = std::max(box.right, x);
            box.bottom = y;
        }
    return box;
}

int CountNearest(const QImage& image, const RECT& area, COLORREF target,
                 std::initializer_list<COLORREF> others) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += NearestIs(At(image, x, y), target, others) ? 1 : 0;
    return count;
}

int CountColour(const QImage& image, const RECT& area, COLORREF color) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += At(image, x, y) == color ? 1 : 0;
    return count;
}

} // namespace

TEST_F(MenuLooks, SeparatorsAreBandsWithAnEtchedLineAtTheirMiddleRow) {
    const COwnerDrawMenuItem* separator = Add(u"", 0);
    // With T = 3 and a height of 9 the middle row is 3 + 4 = 7: shadow there, highlight in row 8
    // and the background in the others.
    const int height = 9, middle = T + height / 2;
    const QImage classic = Draw(separator, 0, height);
    for (int y = T; y < T + height; ++y) {
        const char expected = y == middle ? 's' : y == middle + 1 ? 'w' : 'f';
        EXPECT_EQ(Line(classic, L, y, R - 1, y, kLegend), std::string(R - L, expected)) << y;
    }
    EXPECT_EQ(Line(classic, L - 1, T - 1, R, T - 1, kLegend), std::string(R - L + 2, 'u'));

    UseXPColours();
    const QImage xp = Draw(separator, 0, height);
    // In the XP look a face-coloured bar of 21 pixels runs down the left, 4 pixels of menu colour
    // follow, and the line fills the remaining 95, starting at the offset where item text starts.
    const int bar = 16 + 5, line = 16 + 9;
    for (int y = T; y < T + height; ++y) {
        const char rest = y == middle ? 's' : y == middle + 1 ? 'w' : 'm';
        EXPECT_EQ(Line(xp, L, y, R - 1, y, kLegend), std::string(bar, 'f') +
                                                         std::string(line - bar, 'm') +
                                                         std::string(R - L - line, rest))
            << y;
    }
}

TEST_F(MenuLooks, ClassicCheckBoxHoldsATickOrTheDotOfARadioItem) {
    const COwnerDrawMenuItem* check = Add(u"Check", 200);
    const COwnerDrawMenuItem* radio = Add(u"Radio", 201);
    Bitmap dot(CreateBitmap(13, 13, 1, 1));
    // Giving item 201 a checked bitmap is what turns its tick into the radio dot; the argument
    // before it, for the unchecked state, stays null.
    ASSERT_TRUE(SetMenuItemBitmaps(m_menu, 201, MF_BYCOMMAND, nullptr, dot));
    // Box C = (L + 1, T + 2, L + 17, T + 17): sunken border, 3-D light inside.
    const QImage ticked = Draw(check, ODS_CHECKED);
    EXPECT_EQ(Line(ticked, L + 1, T + 2, L + 16, T + 2, kLegend), "sssssssssssssssw");
    EXPECT_EQ(Line(ticked, L + 1, T + 16, L + 16, T + 16, kLegend), "wwwwwwwwwwwwwwww");
    EXPECT_EQ(Line(ticked, L + 1, T + 2, L + 1, T + 16, kLegend), "ssssssssssssssw");
    // The tick's columns start at (C.left + 4, C.top + 4): tops 2 3 4 3 2 1 0.
    EXPECT_EQ(Line(ticked, L + 2, T + 8, L + 16, T + 8, kLegend), "llltllltttllllw");
    constexpr int kTops[] = {2, 3, 4, 3, 2, 1, 0};
    for (int k = 0; k < 7; ++k) {
        // Column k has three ink pixels starting at C.top + 4 + kTops[k]: for k = 2 that is T + 2
        // + 4 + 4, so T + 10 to T + 12. Reading one more pixel at each end shows that the stroke
        // is exactly three high.
        const int top = T + 2 + 4 + kTops[k];
        EXPECT_EQ(Line(ticked, L + 5 + k, top - 1, L + 5 + k, top + 3, kLegend), "ltttl") << k;
    }
    // Seven columns of three pixels make 21; the total rules out stray ink in places the column
    // checks don't visit.
    EXPECT_EQ(CountColour(ticked, {L, T, L + 20, T + 19}, kMenuText), 21);

    const QImage dotted = Draw(radio, ODS_CHECKED);
    // A 6 x 6 dot at (C.left + 5, C.top + 4).
    EXPECT_EQ(Line(dotted, L + 6, T + 6, L + 11, T + 6, kLegend), "lttttl");
    EXPECT_EQ(Line(dotted, L + 6, T + 8, L + 11, T + 8, kLegend), "tttttt");
    EXPECT_EQ(Line(dotted, L + 5, T + 8, L + 12, T + 8, kLegend), "lttttttl");
    // A 6 by 6 square less its four corners leaves 32 pixels.
    EXPECT_EQ(CountColour(dotted, {L, T, L + 20, T + 19}, kMenuText), 32);
}

TEST_F(MenuLooks, SelectedCheckedItemRepaintsOnlyItsBoxLeftOfTheHighlight) {
    const COwnerDrawMenuItem* check = Add(u"Check", 200);
    const QImage image = Draw(check, ODS_CHECKED | ODS_SELECTED);
    // Highlight from L + IX + 5; left of it the canvas shows except in the box,
    // which takes the menu colour because the item is selected.
    EXPECT_EQ(Line(image, L, T + 4, L + 22, T + 4, kLegend), "usffffffffffffffwuuuuhh");
    EXPECT_EQ(Line(image, L, T + 9, L + 22, T + 9, kLegend), "usfffttftttfffffwuuuuhh");
    EXPECT_EQ(Line(image, L, T, L + 22, T, kLegend), "uuuuuuuuuuuuuuuuuuuuuhh");
    // Down the left border come the row above the box, 14 shadow pixels, the light bottom corner
    // and two untouched rows.
    EXPECT_EQ(Line(image, L + 1, T + 1, L + 1, T + 18, kLegend), "usssssssssssssswuu");
}

TEST_F(MenuLooks, AcceleratorIsRightAlignedEndingIXBeforeTheRightEdge) {
    const COwnerDrawMenuItem* item = Add(u"&Open\tCtrl+O", kOpen);
    const RECT inside{L + 1, T + 1, R - 1, T + 18};
    const RECT ink = Extent(Draw(item, 0), inside, kMenuText, {kFace});
    // The text starts at L + IX + 9; the accelerator's ink ends just left of R - IX.
    EXPECT_GE(ink.left, L + 16 + 9);
    EXPECT_LE(ink.left, L + 16 + 9 + 2);
    // The ink need not touch the limit R - 16 = 109, since glyphs can carry some empty space at
    // their edges; a last column from 106 to 108 passes.
    EXPECT_LE(ink.right, R - 16 - 1);
    EXPECT_GE(ink.right, R - 16 - 3);
    const RECT plain = Extent(Draw(Add(u"&Open", kSave), 0), inside, kMenuText, {kFace});
    EXPECT_EQ(plain.left, ink.left);
    EXPECT_LT(plain.right, L + 70); // no right part without a tab
    // Selected: highlight text on the highlight.
    const QImage selected = Draw(item, ODS_SELECTED);
    // Neither checked nor with an image, the item is highlighted from its left edge, whereas a
    // checked one keeps its highlight to the right of L + 20.
    EXPECT_EQ(Line(selected, L, T, R - 1, T, kLegend), std::string(R - L, 'h'));
    EXPECT_EQ(Extent(selected, inside, kHighlightText, {kHighlight}).right, ink.right);
}

TEST_F(MenuLooks, GrayedTextIsEmbossedUnlessSelected) {
    const COwnerDrawMenuItem* item = Add(u"Gray", kOpen);
    const RECT text{L + 25, T, R, T + 19};
    const QImage embossed = Draw(item, ODS_GRAYED);
    EXPECT_EQ(CountNearest(embossed, text, kMenuText, {kFace, kGrayText, kLight}), 0);
    const RECT gray = Extent(embossed, text, kGrayText, {kFace, kLight, kMenuText});
    const RECT light = Extent(embossed, text, kLight, {kFace, kGrayText, kMenuText});
    ASSERT_GE(gray.left, 0);
    ASSERT_GE(light.left, 0);
    // The highlight copy lies one pixel right of and below the gray text,
    // which covers it where they overlap.
    EXPECT_GT(light.right, gray.right);
    EXPECT_GT(light.bottom, gray.bottom);
    EXPECT_GE(light.left, gray.left);
    EXPECT_GE(light.top, gray.top);

    // Grayed and selected: still highlighted (classic), text in the face colour.
    const QImage selected = Draw(item, ODS_GRAYED | ODS_SELECTED);
    EXPECT_EQ(At(selected, L, T), kHighlight);
    // The threshold only proves that text was drawn; the exact number of matching pixels depends
    // on the font and its antialiasing.
    EXPECT_GT(CountNearest(selected, text, kFace, {kHighlight}), 5);
    EXPECT_EQ(CountNearest(selected, text, kLight, {kHighlight, kFace}), 0);
}

TEST_F(MenuLooks, ClassicImageColumnFramesTheImageByState) {
    const COwnerDrawMenuItem* item = Add(u"&Save", kSave, kToolbar);
    // kOpen takes image 0 and the separator takes none, so kSave has image 1, the one with the
    // extra pixel at (15, 14).
    ASSERT_EQ(item->m_imageIndex, 1);
    ASSERT_NE(item->m_imageList, nullptr);
    // F = (L, T, L + 20, T + 19), S = (L + 1, T + 1, L + 19, T + 18); the image
    // at (L + 2, T + 2) with its light grey masked out.
    const QImage plain = Draw(item, 0);
    // Row T + 9 is image row 7, inside the red block; block columns 5 to 8 land on L + 7 to L + 10
    // because the image starts at L + 2.
    EXPECT_EQ(Line(plain, L, T + 9, L + 21, T + 9, kLegend), "fffffffrrrrfffffffffff");
    EXPECT_EQ(At(plain, L + 2, T + 2), kImageInk);   // image pixel (0, 0)
    EXPECT_EQ(At(plain, L + 17, T + 16), kImageInk); // image pixel (15, 14)

    // Selected: raised; the highlight starts at L + IX + 5 and the column
    // between keeps what was there.
    const QImage selected = Draw(item, ODS_SELECTED);
    // Raised means light on the top and left, shadow on the right and bottom. L + 20 is the gap
    // left unpainted, and L + 21 is the first highlighted column.
    EXPECT_EQ(Line(selected, L, T, L + 21, T, kLegend), "wwwwwwwwwwwwwwwwwwwsuh");
    EXPECT_EQ(Line(selected, L, T + 18, L + 21, T + 18, kLegend), "ssssssssssssssssssssuh");
    EXPECT_EQ(Line(selected, L, T + 1, L, T + 18, kLegend), "wwwwwwwwwwwwwwwwws");

    const QImage checked = Draw(item, ODS_CHECKED); // sunken on 3-D light
    EXPECT_EQ(Line(checked, L, T, L + 20, T, kLegend), "ssssssssssssssssssswf");
    EXPECT_EQ(Line(checked, L + 1, T + 9, L + 7, T + 9, kLegend), "llllllr");
    EXPECT_EQ(At(checked, L + 1, T + 1), k3DLight);
    EXPECT_EQ(At(checked, L + 19, T + 5), kLight);

    const QImage checkedSelected = Draw(item, ODS_CHECKED | ODS_SELECTED); // sunken on face
    EXPECT_EQ(Line(checkedSelected, L, T, L + 21, T, kLegend), "ssssssssssssssssssswuh");
    EXPECT_EQ(At(checkedSelected, L + 1, T + 1), kFace);

    // Grayed: embossed at (L + 2, T + 2) on the face; no check mark, no frame.
    const QImage grayed = Draw(item, ODS_GRAYED);
    EXPECT_EQ(At(grayed, L + 2, T + 2), kShadow);
    EXPECT_EQ(At(grayed, L + 3, T + 3), kLight);
    // The red block turns into four shadow pixels at L + 7 to L + 10, and in this row its
    // highlight copy shows only at L + 11, where the shadow no longer covers it.
    EXPECT_EQ(Line(grayed, L + 2, T + 9, L + 12, T + 9, kLegend), "fffffsssswf");
    EXPECT_EQ(At(grayed, L + 18, T + 17), kLight); // below right of pixel (15, 14)
    EXPECT_EQ(CountColour(grayed, {L, T, R, T + 19}, kImageInk), 0);
}

TEST_F(MenuLooks, AnItemWhoseImageCouldNotBeAddedIsDrawnWithoutAnImageColumn) {
    // The bitmap has to be gone before Add, since the image is looked up while the item is
    // appended. A failure resets the image id to -1, so the item is drawn like one added without
    // an image.
    UnregisterResource(RT_BITMAP, kToolbar);
    const COwnerDrawMenuItem* broken = Add(u"&Save", kSave, kToolbar);
    EXPECT_EQ(broken->m_imageId, -1);
    EXPECT_EQ(broken->m_imageIndex, -1);
    EXPECT_EQ(broken->m_imageList, nullptr);
    const COwnerDrawMenuItem* none = Add(u"&Save", kSave);
    for (UINT state : {0u, UINT{ODS_SELECTED}, UINT{ODS_CHECKED | ODS_SELECTED}})
        EXPECT_EQ(Draw(broken, state), Draw(none, state)) << state;
}

TEST_F(MenuLooks, AToolbarWithMoreButtonsThanItsBitmapHasImagesShowsAnEmptyColumn) {
    RegisterResource(RT_TOOLBAR, kToolbar, EncodeToolBarResource({1, 16, 15, {kOpen, kSave, 102}}));
    const COwnerDrawMenuItem* item = Add(u"&Print", 102, kToolbar);
    ASSERT_EQ(item->m_imageIndex, 2); // the bitmap holds images 0 and 1 only
    for (UINT state : {0u, UINT{ODS_GRAYED}, UINT{ODS_SELECTED}}) {
        const QImage image = Draw(item, state);
        EXPECT_EQ(CountColour(image, {L, T, L + 21, T + 19}, kImageInk), 0) << state;
        // Shadow is counted only inside the image area, up to L + 17 and T + 16, because the
        // raised frame of the selected state has shadow of its own at L + 19 and T + 18.
        EXPECT_EQ(CountColour(image, {L + 2, T + 2, L + 18, T + 17}, kShadow), 0) << state;
    }
}

TEST_F(MenuLooks, AtTheMinimumHeightTheImageFrameSpansTheItem) {
    const COwnerDrawMenuItem* item = Add(u"&Save", kSave, kToolbar);
    // 19 is the image height of 15 plus two rows above and two below. Extra height is split
    // evenly: at 25 there are 6 rows to spare, so frame and image move down by 3.
    const QImage low = Draw(item, ODS_SELECTED, 19); // dy = 0
    EXPECT_EQ(Line(low, L, T, L, T + 18, kLegend), "wwwwwwwwwwwwwwwwwws");
    const QImage tall = Draw(item, ODS_SELECTED, 25); // dy = 3
    EXPECT_EQ(Line(tall, L, T, L, T + 24, kLegend), "uuuwwwwwwwwwwwwwwwwwwsuuu");
    EXPECT_EQ(At(tall, L + 2, T + 3 + 2), kImageInk);
}

TEST_F(MenuLooks, XPSelectionAndCheckBoxAreTintsOfTheHighlight) {
    UseXPColours();
    const COwnerDrawMenuItem* check = Add(u"Check", 200);
    const QImage selected = Draw(check, ODS_SELECTED);
    EXPECT_EQ(Line(selected, L, T, R - 1, T, kLegend), std::string(R - L, 'h'));
    EXPECT_EQ(Line(selected, L, T + 9, L + 3, T + 9, kLegend), "hSSS");
    EXPECT_EQ(At(selected, R - 1, T + 9), kHighlight);
    EXPECT_EQ(At(selected, R - 2, T + 17), kSelectionFill);
    const RECT text{L + 25, T + 1, R - 1, T + 18};
    // Selected XP items keep the normal menu text colour on the pale fill; the highlight text
    // colour of the classic look must not appear at all.
    EXPECT_GT(CountNearest(selected, text, kMenuText, {kSelectionFill, kHighlightText}), 5);
    EXPECT_EQ(CountNearest(selected, text, kHighlightText, {kSelectionFill, kMenuText}), 0);

    // Not selected: menu-coloured item, face-coloured bar IX + 5 wide; the
    // checked box (L + 2, T + 2, L + 18, T + 18) is one pixel taller than IY.
    const QImage checked = Draw(check, ODS_CHECKED);
    EXPECT_EQ(Line(checked, L, T + 1, L + 22, T + 1, kLegend), "fffffffffffffffffffffmm");
    // Box rows T + 2 to T + 17 make 16, two of them frame and 14 fill, with the bar showing again
    // above and below.
    EXPECT_EQ(Line(checked, L + 3, T + 1, L + 3, T + 18, kLegend), "fhCCCCCCCCCCCCCChf");
    EXPECT_EQ(Line(checked, L + 1, T + 5, L + 20, T + 5, kLegend), "fhCCCCCCCCCCCCCChfff");
    EXPECT_EQ(At(checked, R - 1, T + 9), kXPMenu);
    // The tick sits at (C.left + 5, C.top + 4): its first column at L + 7.
    EXPECT_EQ(Line(checked, L + 7, T + 7, L + 7, T + 11, kLegend), "CtttC");
    EXPECT_EQ(CountColour(checked, {L, T, L + 20, T + 19}, kMenuText), 21);
}

TEST_F(MenuLooks, XPGrayedItemIgnoresThePointerAndHasNoEmboss) {
    UseXPColours();
    const COwnerDrawMenuItem* item = Add(u"Gray\tCtrl+G", kOpen, kToolbar);
    const QImage grayed = Draw(item, ODS_GRAYED);
    // Comparing whole pictures covers frame, fill, image and text at once.
    EXPECT_EQ(Draw(item, ODS_GRAYED | ODS_SELECTED), grayed);
    EXPECT_EQ(At(grayed, L + 30, T), kXPMenu);
    const RECT text{L + 25, T, R, T + 19};
    EXPECT_GT(CountNearest(grayed, text, kGrayText, {kXPMenu, kLight, kMenuText}), 5);
    EXPECT_EQ(CountNearest(grayed, text, kLight, {kXPMenu, kGrayText, kMenuText}), 0);
    EXPECT_EQ(CountNearest(grayed, text, kMenuText, {kXPMenu, kGrayText, kLight}), 0);
    EXPECT_EQ(At(grayed, L + 2, T + 2), kShadow); // the image embossed as in the classic look
    EXPECT_EQ(At(grayed, L + 3, T + 3), kLight);
    // The whole item rectangle came from the off-screen copy; nothing else.
    EXPECT_EQ(CountColour(grayed, {L, T, R, T + 19}, kUntouched), 0);
    EXPECT_EQ(Line(grayed, 0, T + 5, L - 1, T + 5, kLegend), "uuuuu");
}

TEST_F(MenuLooks, XPImagesSitOnePixelFurtherRight) {
    UseXPColours();
    const COwnerDrawMenuItem* item = Add(u"&Save", kSave, kToolbar);
    const QImage plain = Draw(item, 0);
    // Classic drawing puts image pixel (0, 0) at L + 2; here that column still shows the bar, and
    // the image begins at L + 3.
    EXPECT_EQ(At(plain, L + 3, T + 2), kImageInk);
    EXPECT_EQ(At(plain, L + 2, T + 2), kFace);
    const QImage selected = Draw(item, ODS_SELECTED);
    EXPECT_EQ(At(selected, L + 1, T + 1), kSelectionFill); // all of S in the selection fill
    EXPECT_EQ(At(selected, L + 2, T + 3), kSelectionFill);
    const QImage both = Draw(item, ODS_SELECTED | ODS_CHECKED);
    EXPECT_EQ(Line(both, L, T, L + 21, T, kLegend), "hhhhhhhhhhhhhhhhhhhhhh");
    // For an item with an image the check frame reaches from L + 1 to L + 19, wider than the box
    // of an item without one, so L + 20 is already selection fill.
    EXPECT_EQ(Line(both, L + 19, T + 5, L + 20, T + 5, kLegend), "hS");
    const QImage checked = Draw(item, ODS_CHECKED);
    EXPECT_EQ(Line(checked, L, T + 1, L + 4, T + 1, kLegend), "fhCCC");
    EXPECT_EQ(At(checked, L + 3, T + 2), kImageInk);
}

TEST_F(MenuLooks, TheLookFollowsThePaletteAndThePaletteDevice) {
    const COwnerDrawMenuItem* item = Add(u"&Save\tCtrl+S", kSave, kToolbar);
    const COwnerDrawMenuItem* separator = Add(u"", 0);
    for (const COwnerDrawMenuItem* each : {item, separator})
        for (UINT state : {0u, UINT{ODS_SELECTED}, UINT{ODS_GRAYED}}) {
            // Each round starts with menu and face colour equal, so the chosen look has to match
            // the classic one; resetting COLOR_MENU at the end of the round keeps that true for
            // the next state.
            EXPECT_EQ(Draw(each, state), Draw(each, state, 19, Look::Classic)) << state;
            UseXPColours();
            const QImage xp = Draw(each, state);
            EXPECT_EQ(xp, Draw(each, state, 19, Look::XP)) << state;
            EXPECT_NE(xp, Draw(each, state, 19, Look::Classic)) << state;
            // A palette device gets the classic look even while the menu colour asks for XP.
            EXPECT_EQ(Draw(each, state, 19, Look::Chosen, true),
                      Draw(each, state, 19, Look::Classic))
                << state;
            SetColor(COLOR_MENU, kFace);
        }
}

TEST_F(MenuLooks, EveryStateReleasesWhatItsDrawingAndMeasuringMade) {
    const COwnerDrawMenuItem* items[] = {Add(u"&Save\tCtrl+S", kSave, kToolbar), Add(u"Check", 200),
                                         Add(u"", 0), Add(u"Radio", 201)};
    Bitmap dot(CreateBitmap(13, 13, 1, 1));
    SetMenuItemBitmaps(m_menu, 201, MF_BYCOMMAND, nullptr, dot);
    for (bool xp : {false, true}) {
        if (xp)
            UseXPColours();
        // Counting to 15 and masking gives each of the eight combinations of selected, grayed and
        // checked twice, as the bit of value 4 is dropped. The checked rounds of item 201 also
        // cover the radio dot.
        for (const COwnerDrawMenuItem* item : items)
            for (UINT state = 0; state < 16; ++state)
                Draw(item, state & (ODS_SELECTED | ODS_GRAYED | ODS_CHECKED)); // checks the counts
    }
    for (const COwnerDrawMenuItem* item : items) {
        MEASUREITEMSTRUCT measure;
        measure.itemID = item->m_commandId;
        measure.itemData = reinterpret_cast<ULONG_PTR>(item);
        // Measuring may need a font or a surface of its own, so it is held to the same balance of
        // draw objects as drawing.
        const LiveDrawObjects before;
        m_menu.MeasureItem(&measure);
        EXPECT_EQ(LiveDrawObjects(), before);
    }
}
