/*
 * Paints the button into an image for a given item state and checks single pixels, bounding
 * rectangles or colour counts against the expected look. Most tests set colours, flags and images
 * on the button of a PaintFixture and then call Paint, which must come last because the picture
 * reflects the state at that moment. Shapes are compared exactly, but captions only by bounds and
 * tolerances, since smoothed text depends on the font. Later tests call DrawItem directly to
 * follow the order of the paint steps and the life of the cached parent background.
 */
#include "IconButtonTestSupport.h"

#include "platform/draw/LiveCounts.h"
#include "platform/draw/SysColors.h"

#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Six different colours, so that the colour of a pixel tells which slot it was painted from. The
// two icon colours below differ from them and from each other for the same reason.
constexpr COLORREF kBackIn = RGB(10, 200, 10);
constexpr COLORREF kForeIn = RGB(200, 0, 0);
constexpr COLORREF kBackOut = RGB(208, 100, 208);
constexpr COLORREF kForeOut = RGB(0, 0, 255);
constexpr COLORREF kBackFocus = RGB(208, 208, 208);
constexpr COLORREF kForeFocus = RGB(0, 100, 0);
constexpr COLORREF kInIcon = RGB(255, 0, 0);
constexpr COLORREF kOutIcon = RGB(0, 0, 128);

void SetTestColors(CIconButton& button) {
    // The position in this array is the slot number: background and text for in, then out, then
    // focus. Reordering the entries would silently give states the wrong colours.
    const COLORREF colors[] = {kBackIn, kForeIn, kBackOut, kForeOut, kBackFocus, kForeFocus};
    for (BYTE slot = 0; slot < 6; ++slot)
        button.SetColor(slot, colors[slot], false);
}

// The rectangle DrawText measures for the text in the frame, centred in it as
// the caption is.
RECT CentredText(const QString& text, const RECT& frame) {
    // One pixel is enough, because DT_CALCRECT only measures and draws nothing. The surface is
    // needed just for its font.
    QImage scratch(1, 1, QImage::Format_RGB32);
    Surface dc(scratch);
    RECT measured = frame;
    dc.DrawText(text, measured, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    // Half of the spare room goes to the left and top, and an odd rest is truncated. Text 20 wide
    // in a frame 81 wide moves by 61 / 2 = 30.
    measured.Offset((frame.Width() - measured.Width()) / 2,
                    (frame.Height() - measured.Height()) / 2);
    return measured;
}

bool Inside(const RECT& inner, const RECT& outer) {
    // Right and bottom are exclusive in both rectangles, so sharing an edge still counts as
    // inside.
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

int Distance(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
           std::abs(GetBValue(a) - GetBValue(b));
}

// Text is drawn smoothed, so its pixels are the background blended with the
// text colour: how far (0 to 1) a pixel lies from the background towards the
// colour, or -1 when it lies off that way.
double TowardsColor(COLORREF pixel, COLORREF background, COLORREF color) {
    // Starts at -1, so a text colour equal to the background, which gives no channel to measure,
    // also yields -1.
    double share = -1;
    // A COLORREF holds red in its lowest byte, then green and blue, so these shifts visit the
    // three channels in that order.
    for (int shift : {0, 8, 16}) {
        const int p = (pixel >> shift) & 0xFF, b = (background >> shift) & 0xFF,
                  c = (color >> shift) & 0xFF;
        // A channel with the same value at both ends says nothing about the blend and would divide
        // by zero. It only has to stay within 8 of that value.
        if (c == b) {
            if (std::abs(p - b) > 8)
                return -1;
            continue;
        }
        // The channels must agree on the share. Between (208, 100, 208) and (0, 0, 255) the pixel
        // (104, 50, 231) gives 0.5, 0.5 and 23 / 47 = 0.49, so it counts as half way. A pixel
        // whose shares differ by more than 0.15 belongs to some other colour.
        const double t = double(p - b) / double(c - b);
        if (t < -0.05 || t > 1.05 || (share >= 0 && std::abs(t - share) > 0.15))
            return -1;
        share = std::max(share, t);
    }
    return share;
}

// The pixel of the area that differs most from the background.
COLORREF InkiestColor(const QImage& image, COLORREF background, const RECT& area) {
    // Starting from the background means that an empty or blank area returns the background
    // itself, whose share towards the text colour is 0.
    COLORREF best = background;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (Distance(Pixel(image, x, y), background) > Distance(best, background))
                best = Pixel(image, x, y);
    return best;
}

double MostTowards(const QImage& image, COLORREF background, COLORREF color, const RECT& area) {
    // Stays at -1 when no pixel lies on the way to the colour. Unlike InkiestColor this can look
    // for one of two inks, which the embossed caption needs.
    double most = -1;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            most = std::max(most, TowardsColor(Pixel(image, x, y), background, color));
    return most;
}

int CountColor(const QImage& image, COLORREF color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += Pixel(image, x, y) == color;
    return count;
}

// A button 100 x 30 with a 16 x 16 in icon, an out icon and a caption.
struct StateFixture : PaintFixture {
    StateFixture() : PaintFixture(QStringLiteral("AB"), 100, 30) {
        SetTestColors(button);
        button.SetIcon(SolidIcon(ColorToRgb(kInIcon), 16), SolidIcon(ColorToRgb(kOutIcon), 16));
    }
};

struct StateCase {
    const char* name;
    UINT itemState;
    bool pointerOver;
    COLORREF background;
    COLORREF caption;
    // Caption and icon colour are read only for enabled states. The disabled case leaves them at
    // 0, because its look is made from the system's shadow and highlight colours.
    COLORREF icon;
    // How many pixels icon and caption move right and down; the edge and the background stay in
    // place.
    int shift;
    enum { None, Raised, Sunken } edge;
};

class IconButtonStates : public ::testing::TestWithParam<StateCase> {};

TEST_P(IconButtonStates, PaintBackgroundEdgeIconAndCaptionOfTheState) {
    const StateCase& c = GetParam();
    StateFixture f;
    // Set directly in place of moving a pointer, so the picture does not depend on where the real
    // pointer is.
    f.button.m_bPointerOver = c.pointerOver;
    const QImage image = f.Paint(c.itemState);
    const int w = 100, h = 30, s = c.shift;
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);

    // Background in the middle of the free area, edge at the corners.
    EXPECT_EQ(Pixel(image, 50, 1), c.background);
    switch (c.edge) {
    case StateCase::None:
        for (const QPoint p :
             {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            EXPECT_EQ(Pixel(image, p.x(), p.y()), c.background);
        break;
    case StateCase::Raised:
        // The light lines run along the top and left and stop one pixel short. The corners at the
        // top right and bottom left already belong to the shadow lines, hence w - 2 and h - 2
        // here.
        EXPECT_EQ(Pixel(image, 0, 0), highlight);
        EXPECT_EQ(Pixel(image, w - 2, 0), highlight);
        EXPECT_EQ(Pixel(image, 0, h - 2), highlight);
        EXPECT_EQ(Pixel(image, w - 1, 0), shadow);
        EXPECT_EQ(Pixel(image, 0, h - 1), shadow);
        EXPECT_EQ(Pixel(image, w - 1, h - 1), shadow);
        EXPECT_EQ(Pixel(image, 1, 1), c.background);
        break;
    case StateCase::Sunken:
        // The same geometry as the raised edge with the two colours swapped.
        EXPECT_EQ(Pixel(image, 0, 0), shadow);
        EXPECT_EQ(Pixel(image, w - 2, 0), shadow);
        EXPECT_EQ(Pixel(image, w - 1, 0), highlight);
        EXPECT_EQ(Pixel(image, w - 1, h - 1), highlight);
        EXPECT_EQ(Pixel(image, 1, 1), c.background);
        break;
    }

    // Icon 3 pixels from the left, centred vertically: (30 - 16) / 2 = 7.
    if (c.itemState & ODS_DISABLED) {
        EXPECT_EQ(Pixel(image, 3, 7), shadow);      // the embossed copy on top
        // The shadow copy covers x 3 to 18 and y 7 to 22. The highlight copy lies one further, so
        // its last pixel at (3 + 16, 7 + 16) is the one place sure to be uncovered.
        EXPECT_EQ(Pixel(image, 19, 23), highlight); // the copy one pixel down right
        EXPECT_EQ(Pixel(image, 2, 7), c.background);
    } else {
        // The first and last pixel of the icon, followed by one neighbour beyond each side.
        // Together they pin both position and size, also when the pressed shift of 1 moves
        // everything.
        EXPECT_EQ(Pixel(image, 3 + s, 7 + s), c.icon);
        EXPECT_EQ(Pixel(image, 18 + s, 22 + s), c.icon);
        EXPECT_NE(Pixel(image, 2 + s, 7 + s), c.icon);
        EXPECT_NE(Pixel(image, 19 + s, 7 + s), c.icon);
        EXPECT_NE(Pixel(image, 3 + s, 6 + s), c.icon);
        EXPECT_NE(Pixel(image, 3 + s, 23 + s), c.icon);
    }

    // Caption centred in the space right of the icon: x from 16 + 3 to 100.
    const RECT expected = CentredText(QStringLiteral("AB"), {19 + s, s, w + s, h + s});
    // Starts one column further right than the caption's space, because the highlight copy of a
    // disabled icon reaches column 19. The 2 pixels left out at the other sides keep the edge
    // lines from being taken for text.
    const RECT captionArea{20 + s, 2, w - 2, h - 2};
    const RECT drawn = BoundsOfOther(image, c.background, captionArea);
    EXPECT_FALSE(drawn.IsEmpty());
    if (c.itemState & ODS_DISABLED) {
        // Embossed: the highlight copy sticks out one pixel right and down of
        // where the enabled caption would be, the shadow copy lies on it.
        StateFixture enabled;
        // The enabled picture serves as a ruler: same text, same font and the same out background,
        // so its ink bounds show where the unshifted caption lies on this machine.
        const QImage plain = enabled.Paint(0);
        const RECT plainInk = BoundsOfOther(plain, kBackOut, captionArea);
        EXPECT_EQ(drawn,
                  (RECT{plainInk.left, plainInk.top, plainInk.right + 1, plainInk.bottom + 1}));
        EXPECT_GT(MostTowards(image, c.background, shadow, captionArea), 0.6);
        EXPECT_GT(MostTowards(image, c.background, highlight, captionArea), 0.6);
    } else {
        EXPECT_TRUE(Inside(drawn, expected))
            << drawn.left << "," << drawn.top << "-" << drawn.right << "," << drawn.bottom << " in "
            << expected.left << "," << expected.top << "-" << expected.right << ","
            << expected.bottom;
        // Thin strokes may never reach the full text colour when smoothed, so more than half of
        // the way is enough, measured at the strongest pixel.
        EXPECT_GT(
            TowardsColor(InkiestColor(image, c.background, captionArea), c.background, c.caption),
            0.5);
    }

    // The flat look never draws a focus rectangle: the inside is untouched.
    EXPECT_EQ(Pixel(image, 50, 3), c.background);
    EXPECT_EQ(Pixel(image, 51, 3), c.background);
}

// The rows also fix which state wins: hover takes the in colours even when the button has the
// focus, and focus alone changes the colours but keeps the out icon. Only the pressed row moves
// the content.
INSTANTIATE_TEST_SUITE_P(
    EachState, IconButtonStates,
    ::testing::Values(
        StateCase{"out", 0, false, kBackOut, kForeOut, kOutIcon, 0, StateCase::None},
        StateCase{"focus", ODS_FOCUS, false, kBackFocus, kForeFocus, kOutIcon, 0, StateCase::None},
        StateCase{"hover", 0, true, kBackIn, kForeIn, kInIcon, 0, StateCase::Raised},
        StateCase{"hoverWithFocus", ODS_FOCUS, true, kBackIn, kForeIn, kInIcon, 0,
                  StateCase::Raised},
        StateCase{"pressed", ODS_SELECTED | ODS_FOCUS, true, kBackIn, kForeIn, kInIcon, 1,
                  StateCase::Sunken},
        StateCase{"disabled", ODS_DISABLED, false, kBackOut, 0, 0, 0, StateCase::None}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

TEST(IconButtonPaint, WithoutIconOrCaptionOnlyBackgroundAndEdgeArePainted) {
    PaintFixture f(QString(), 40, 20);
    SetTestColors(f.button);
    QImage out = f.Paint(0);
    EXPECT_EQ(CountColor(out, kBackOut), 40 * 20);
    f.button.m_bPointerOver = true;
    QImage hover = f.Paint(0);
    // The raised edge is one pixel wide on each side, which leaves 38 x 18 of the 40 x 20 pixels
    // in the background colour.
    EXPECT_EQ(CountColor(hover, kBackIn), 38 * 18);
}

TEST(IconButtonPaint, CaptionWithoutIconIsCentredInTheWholeButton) {
    PaintFixture f(QStringLiteral("打开串口"), 120, 40);
    SetTestColors(f.button);
    const QImage image = f.Paint(0);
    const RECT expected = CentredText(QStringLiteral("打开串口"), {0, 0, 120, 40});
    const RECT drawn = BoundsOfOther(image, kBackOut, {0, 0, 120, 40});
    EXPECT_TRUE(Inside(drawn, expected));
    // Centred: the ink leaves about as much room on the left as on the right.
    EXPECT_LE(std::abs((drawn.left - 0) - (120 - drawn.right)), 3);
}

TEST(IconButtonPaint, ALongCaptionWrapsAndTheBlockIsCentredVertically) {
    const QString text = QStringLiteral("one two three four five six");
    PaintFixture f(text, 60, 80);
    SetTestColors(f.button);
    const QImage image = f.Paint(0);
    const RECT expected = CentredText(text, {0, 0, 60, 80});
    // Holds from two lines of text upwards. Without it a font narrow enough to fit the caption on
    // one line would let the test pass without any wrapping.
    ASSERT_GT(expected.Height(), 2 * QFontMetrics(Surface().GetCurrentFont()).height() - 1);
    const RECT drawn = BoundsOfOther(image, kBackOut, {0, 0, 60, 80});
    EXPECT_TRUE(Inside(drawn, expected));
    EXPECT_LE(std::abs(drawn.top - (80 - drawn.bottom)), 4);
}

TEST(IconButtonPaint, AnImageLargerThanTheButtonOverflowsOnBothSides) {
    // 32 x 32 pixels whose colour names their place, on a 21 x 21 button:
    // (21 - 32) / 2 truncates to -5, so the button shows the icon from (5, 5).
    QImage pixels(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            pixels.setPixel(x, y, qRgb(4 * x + 1, 4 * y + 1, 100));
    PaintFixture f(QString(), 21, 21);
    f.button.SetIcon(CreateIconFromImage(pixels), nullptr);
    const QImage image = f.Paint(0);
    EXPECT_EQ(Pixel(image, 0, 0), RGB(21, 21, 100));
    // The last pixel of the button shows icon pixel 20 + 5 = 25, whose colour is 4 * 25 + 1 = 101
    // in red and green.
    EXPECT_EQ(Pixel(image, 20, 20), RGB(101, 101, 100));
}

TEST(IconButtonPaint, LayoutsPlaceTheImageAndTheCaption) {
    struct Case {
        BYTE layout;
        bool caption;
        QPoint icon;
    };
    // The button is 100 x 30 and the icon 16 x 16, so centring gives (100 - 16) / 2 = 42 and (30 -
    // 16) / 2 = 7. With a caption, layout 1 uses the margin of 3 as top, and layout 2 puts the
    // left side at 100 - 3 - 16 = 81.
    const Case cases[] = {
        {0, false, {42, 7}},                     // centred both ways
        {1, false, {42, 7}}, {1, true, {42, 3}}, // top at the vertical margin
        {2, false, {42, 0}},                     // centred across only; the top stays
        {2, true, {81, 7}},                      // client width - margin - width
    };
    for (const Case& c : cases) {
        PaintFixture f(c.caption ? QStringLiteral("AB") : QString(), 100, 30);
        SetTestColors(f.button);
        f.button.m_nImageLayout = c.layout;
        f.button.SetIcon(SolidIcon(ColorToRgb(kInIcon), 16), nullptr);
        const QImage image = f.Paint(0);
        const RECT icon = BoundsOfOther(image, kBackOut, {0, 0, 100, 30});
        const RECT iconOnly = [&] {
            // An inverted rectangle, so the first matching pixel sets all four sides. If the icon
            // is nowhere to be found it stays inverted and the comparison below fails.
            RECT r{100, 30, 0, 0};
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 100; ++x)
                    if (Pixel(image, x, y) == kInIcon) {
                        r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
                             std::max(r.bottom, y + 1)};
                    }
            return r;
        }();
        EXPECT_EQ(iconOnly, (RECT{c.icon.x(), c.icon.y(), c.icon.x() + 16, c.icon.y() + 16}))
            << int(c.layout) << " " << c.caption;
        if (!c.caption) {
            // Without a caption the icon must be the only thing that differs from the background,
            // so both bounds agree.
            EXPECT_EQ(icon, iconOnly);
        }
    }
    // The caption's space in the two captioned layouts.
    QPushButton widget;
    widget.resize(100, 30);
    TestButton dummy;
    // Layout 2 measures from the client width, so the button needs a real widget of that size even
    // though nothing is painted here.
    dummy.SubclassWindow(&widget);
    const RECT item{0, 0, 100, 30};
    RECT caption = item, image;
    dummy.m_nImageLayout = 1;
    dummy.PlaceImage(true, &item, &caption, false, 16, 16, &image);
    // The caption begins below the image height of 16; the margin of 3 is not added to it.
    EXPECT_EQ(caption, (RECT{0, 16, 100, 30}));
    dummy.m_nImageLayout = 2;
    // PlaceImage narrows the caption rectangle in place, so it has to start from the whole item
    // again.
    caption = item;
    dummy.PlaceImage(true, &item, &caption, true, 16, 16, &image);
    EXPECT_EQ(caption, (RECT{3, 0, 81, 30}));
    // Only left and top place the image: 81 + 1 and 7 + 1. Right and bottom are those of the item,
    // 100 and 30, moved by the same shift, so they do not give the image's size.
    EXPECT_EQ(image, (RECT{82, 8, 101, 31})); // moved by the pressed shift
}

TEST(IconButtonPaint, ClassicLookFramesTheFocusedButtonAndDrawsTheFourLineEdge) {
    PaintFixture f(QString(), 60, 24);
    SetTestColors(f.button);
    f.button.m_bFlat = false;
    const QImage image = f.Paint(ODS_FOCUS);
    const int w = 60, h = 24;
    // The black frame takes the outermost ring of pixels on all sides and pushes the edge one
    // pixel inwards.
    for (const QPoint p : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1),
                           QPoint(30, 0), QPoint(0, 12)})
        EXPECT_EQ(Pixel(image, p.x(), p.y()), RGB(0, 0, 0));
    // The edge inside the frame, on (1, 1, w - 1, h - 1).
    EXPECT_EQ(Pixel(image, 1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(Pixel(image, 30, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(Pixel(image, 1, 10), GetSysColor(COLOR_BTNHIGHLIGHT));
    // The classic edge is two lines deep, so the second, softer pair of colours starts one pixel
    // further in on each side.
    EXPECT_EQ(Pixel(image, 2, 2), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(Pixel(image, 30, 2), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(Pixel(image, 1, h - 2), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(Pixel(image, 30, h - 2), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(Pixel(image, w - 2, 1), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(Pixel(image, 30, h - 3), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Pixel(image, w - 3, 10), GetSysColor(COLOR_BTNSHADOW));
    // The dotted focus rectangle 4 pixels inside the outer edge.
    EXPECT_EQ(Pixel(image, 4, 4), kBackFocus ^ 0xFFFFFFu);
    EXPECT_EQ(Pixel(image, 5, 4), kBackFocus);
    EXPECT_EQ(Pixel(image, 3, 3), kBackFocus);
    EXPECT_EQ(Pixel(image, 10, 10), kBackFocus);

    // Without focus nor default: no black frame; pressed: a shadow frame.
    const QImage plain = f.Paint(0);
    // With no frame in the way the edge itself starts at the outermost pixel.
    EXPECT_EQ(Pixel(plain, 0, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
    const QImage pressed = f.Paint(ODS_SELECTED);
    EXPECT_EQ(Pixel(pressed, 0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Pixel(pressed, w - 1, h - 1), GetSysColor(COLOR_BTNSHADOW));
    // Being the default button is enough for the black frame, even though this paint has no focus.
    f.button.m_bIsDefault = true;
    EXPECT_EQ(Pixel(f.Paint(0), 0, 0), RGB(0, 0, 0));
}

TEST(IconButtonPaint, FlatFocusDrawsTheFocusRectangleOnlyWhenAsked) {
    PaintFixture f(QString(), 60, 24);
    SetTestColors(f.button);
    f.button.m_bIsDefault = true;
    // The flat look ignores both reasons for a frame, focus and default, so all 1440 pixels keep
    // the background.
    EXPECT_EQ(CountColor(f.Paint(ODS_FOCUS), kBackFocus), 60 * 24); // no frame at all
    f.button.m_bFlatFocus = true;
    const QImage focused = f.Paint(ODS_FOCUS);
    // One pixel further out than in the classic look, where the black frame takes up the first
    // ring.
    EXPECT_EQ(Pixel(focused, 3, 3), kBackFocus ^ 0xFFFFFFu); // 3 inside the unframed edge
    EXPECT_EQ(Pixel(focused, 4, 3), kBackFocus);
    EXPECT_EQ(Pixel(focused, 2, 2), kBackFocus);
}

TEST(IconButtonPaint, CheckBoxModeShowsCheckedAsPressedWithoutTheShift) {
    StateFixture f;
    f.button.m_bCheckBoxMode = true;
    f.button.m_bChecked = true;
    const QImage image = f.Paint(0);
    EXPECT_EQ(Pixel(image, 50, 1), kBackIn);
    EXPECT_EQ(Pixel(image, 0, 0), GetSysColor(COLOR_BTNSHADOW)); // sunken
    // A pressed icon would cover x 4 to 19 and y 7 + 1 to 23. Finding its colour here, and not at
    // (19, 23) below, shows that it has not moved.
    EXPECT_EQ(Pixel(image, 3, 7), kInIcon);                      // in icon, not moved
    EXPECT_NE(Pixel(image, 19, 23), kInIcon);
    f.button.m_bChecked = false;
    EXPECT_EQ(Pixel(f.Paint(0), 3, 7), kOutIcon);
}

TEST(IconButtonPaint, BitmapsPaintThroughTheirMaskAndTheDisabledOneWhenDisabled) {
    PaintFixture f(QString(), 40, 20);
    SetTestColors(f.button);
    // Builds an 8 x 8 bitmap whose columns 0 to 3 are transparent and 4 to 7 solid. The handles
    // pass to the button with the entry, so the test does not delete them.
    auto entry = [](QRgb color) {
        QImage pixels(8, 8, QImage::Format_RGB32);
        pixels.fill(color);
        QImage mask(8, 8, QImage::Format_RGB32);
        mask.fill(0xFF000000u);
        for (int y = 0; y < 8; ++y) { // the left half is transparent
            for (int x = 0; x < 4; ++x) {
                pixels.setPixel(x, y, 0xFF000000u);
                mask.setPixel(x, y, 0xFFFFFFFFu);
            }
        }
        return CIconButton::BitmapEntry{CreateBitmapFromImage(pixels), 8, 8,
                                        CreateMonoBitmapFromImage(mask), 0};
    };
    // Entry 0 serves the ordinary state and entry 2 the disabled one. The disabled bitmap appears
    // in its own colour and is not embossed as an icon is.
    f.button.m_bitmaps[0] = entry(0xFF00FF00u);
    f.button.m_bitmaps[2] = entry(0xFF0000FFu);
    // Centred: left (40 - 8) / 2 = 16, top (20 - 8) / 2 = 6.
    const QImage image = f.Paint(0);
    // The bitmap covers x 16 to 23. Column 21 is its solid half, column 17 its transparent half,
    // and column 24 lies just outside.
    EXPECT_EQ(Pixel(image, 21, 8), RGB(0, 255, 0));
    EXPECT_EQ(Pixel(image, 17, 8), kBackOut);
    EXPECT_EQ(Pixel(image, 24, 8), kBackOut);
    EXPECT_EQ(Pixel(f.Paint(ODS_DISABLED), 21, 8), RGB(0, 0, 255));
}

// Paint steps in the order DrawItem calls them, through the overridable slots.
class RecordingButton : public TestButton {
public:
    // Each override notes its name before calling the base class, so the list gives the order in
    // which the steps start while the painting still happens as usual.
    std::vector<std::string> calls;
    int PaintBackground(Surface* dc, RECT* rect) override {
        calls.push_back("background");
        return CIconButton::PaintBackground(dc, rect);
    }
    int PaintFrame(Surface* dc, RECT* rect) override {
        calls.push_back("frame");
        return CIconButton::PaintFrame(dc, rect);
    }
    void PaintIcon(Surface* dc, bool c, const RECT* i, RECT* r, bool p, bool d) override {
        calls.push_back("icon");
        CIconButton::PaintIcon(dc, c, i, r, p, d);
    }
    void PaintBitmap(Surface* dc, bool c, const RECT* i, RECT* r, bool p, bool d) override {
        calls.push_back("bitmap");
        CIconButton::PaintBitmap(dc, c, i, r, p, d);
    }
    void PaintCaption(Surface* dc, const QString& t, const RECT* i, RECT* r, bool p,
                      bool d) override {
        calls.push_back("caption");
        CIconButton::PaintCaption(dc, t, i, r, p, d);
    }
};

TEST(IconButtonPaint, DrawItemRunsTheStepsInSlotOrderAndSkipsWhatIsMissing) {
    QPushButton widget(QStringLiteral("AB"));
    widget.resize(50, 20);
    RecordingButton button;
    button.SubclassWindow(&widget);
    button.SetWindowText(QStringLiteral("AB"));
    QImage image(50, 20, QImage::Format_RGB32);
    CDrawItemRequest request{ODT_BUTTON, 0, ODA_DRAWENTIRE, 0, &widget, image, widget.rect()};
    button.DrawItem(request);
    // Icon and bitmap steps are not called at all when there is no image. The frame step is called
    // even for a flat button at rest, which shows no edge, so that decision is made inside the
    // step.
    EXPECT_EQ(button.calls, (std::vector<std::string>{"background", "frame", "caption"}));

    // The list keeps growing across paints, so the first run has to be removed before the second
    // is compared.
    button.calls.clear();
    button.SetIcon(SolidIcon(0xFFFF0000u, 16), nullptr);
    button.m_bitmaps[0] = {CreateBitmap(4, 4, 1, 32), 4, 4, CreateBitmap(4, 4, 1, 1), 0};
    button.m_bTransparent = true; // the parent's pixels replace the background step
    button.DrawItem(request);
    EXPECT_EQ(button.calls, (std::vector<std::string>{"frame", "icon", "bitmap", "caption"}));
    button.UnsubclassWindow();
}

// A parent that paints itself in one colour, changed without a palette.
class PaintedParent : public QWidget {
public:
    QColor color{1, 2, 3};

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color); }
};

TEST(IconButtonPaint, TransparentLookCapturesTheParentOnceUntilTheSystemColoursChange) {
    const int surfaces = LiveSurfaceCount(), bitmaps = LiveBitmapCount();
    {
        PaintedParent parent;
        parent.resize(100, 60);
        // The parent widget owns this one and deletes it. The button is declared after the parent
        // and so is destroyed first, while its widget still exists.
        auto* widget = new QPushButton(QString(), &parent);
        widget->setGeometry(10, 10, 40, 20);
        TestButton button;
        button.SubclassWindow(widget);
        button.m_bTransparent = true;
        QImage image(40, 20, QImage::Format_RGB32);
        CDrawItemRequest request{ODT_BUTTON, 0, ODA_DRAWENTIRE, 0, widget, image, widget->rect()};
        // The first paint copies the parent's pixels into m_dcBackground; later paints read that
        // copy and do not ask the parent again.
        button.DrawItem(request);
        EXPECT_EQ(Pixel(image, 20, 10), RGB(1, 2, 3));
        EXPECT_TRUE(button.m_dcBackground.HasContext());

        parent.color = QColor(7, 8, 9);
        button.DrawItem(request);
        EXPECT_EQ(Pixel(image, 20, 10), RGB(1, 2, 3)); // the cached pixels

        button.OnSysColorChange();
        // Both the surface and its bitmap are dropped here, and nothing is captured until the next
        // paint.
        EXPECT_FALSE(button.m_dcBackground.HasContext());
        EXPECT_EQ(button.m_bmpBackground.GetSafeHandle(), nullptr);
        button.DrawItem(request);
        EXPECT_EQ(Pixel(image, 20, 10), RGB(7, 8, 9));
        // One of each in total after two captures: the second has replaced the first and not been
        // added to it.
        EXPECT_EQ(LiveSurfaceCount(), surfaces + 1);
        EXPECT_EQ(LiveBitmapCount(), bitmaps + 1);
    }
    EXPECT_EQ(LiveSurfaceCount(), surfaces);
    EXPECT_EQ(LiveBitmapCount(), bitmaps);
}

// Renders the main window's open-port button in each state side by side, for
// a look by eye; the picture is written beside the test program in the build
// folder.
TEST(IconButtonPaint, ScreenshotOfEachState) {
    const int w = 110, h = 40;
    struct Shot {
        const char* label;
        UINT state;
        bool over;
    };
    const Shot shots[] = {{"out", 0, false},
                          {"focus", ODS_FOCUS, false},
                          {"hover", 0, true},
                          {"pressed", ODS_SELECTED | ODS_FOCUS, true},
                          {"disabled", ODS_DISABLED, false}};
    const int n = static_cast<int>(std::size(shots));
    // Five shots of 110 pixels with 10 between and around them give a sheet 5 * 120 + 10 = 610
    // wide. The 40 extra rows hold the margin above and the labels below.
    QImage sheet(n * (w + 10) + 10, h + 40, QImage::Format_RGB32);
    sheet.fill(ToQColor(GetSysColor(COLOR_BTNFACE)));
    PaintFixture f(QStringLiteral("打开串口"), w, h);
    ASSERT_EQ(f.button.SetIcon(129, 0), 0);
    f.button.SetColor(CIconButton::ColorBackOut, RGB(208, 100, 208), true);
    f.button.SetColor(CIconButton::ColorBackFocus, RGB(208, 208, 208), true);
    f.button.OffsetColor(CIconButton::ColorBackIn, 10, true);
    QPainter painter(&sheet);
    for (int i = 0; i < n; ++i) {
        // One button serves all shots, so the flag is written on each turn; otherwise the hover
        // look would carry over into the next picture.
        f.button.m_bPointerOver = shots[i].over;
        const QImage image = f.Paint(shots[i].state);
        painter.drawImage(10 + i * (w + 10), 10, image);
        painter.drawText(QRect(10 + i * (w + 10), h + 14, w, 20), Qt::AlignHCenter,
                         QString::fromLatin1(shots[i].label));
    }
    // Painting has to end before the sheet is saved and scaled, so that all drawing has reached
    // the image.
    painter.end();
    const QDir folder(QCoreApplication::applicationDirPath());
    const QString path = folder.absoluteFilePath(QStringLiteral("buttons.png"));
    // No pixel is judged here. The test fails only when the icon cannot be loaded or a picture
    // cannot be written, so the program's folder must be writable.
    ASSERT_TRUE(sheet.save(path));
    // Three times larger, pixel for pixel, to look at the edges closely.
    ASSERT_TRUE(sheet.scaled(sheet.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                    .save(folder.absoluteFilePath(QStringLiteral("buttons-3x.png"))));
    std::printf("screenshot: %s\n", qPrintable(path));
}

} // namespace
