/*
 * Checks which family fonts resolve to and how DrawText measures, wraps, aligns and paints. With
 * DT_CALCRECT the call writes the measured size into the rectangle and layout is judged from that;
 * otherwise text is drawn on a white image and judged by single pixels or by the box around its
 * ink. Ink positions get a tolerance, since glyphs do not fill their cells evenly. The family
 * checks need the expected font to be installed.
 */
#include "platform/draw/Fonts.h"
#include "platform/draw/Surface.h"

#include <QFontInfo>
#include <gtest/gtest.h>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// The box around every pixel that is not white.
RECT InkBox(const QImage& image) {
    // Starts inside out, so an image without ink returns left greater than right. Callers have to
    // check for that before using the box.
    RECT box{image.width(), image.height(), 0, 0};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                // The right and bottom edges are exclusive: a single inked pixel at x 5 gives left
                // 5 and right 6.
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

} // namespace

TEST(Fonts, TemplateFontsResolveToASongStyleFamily) {
    for (const char* face : {"宋体", "System"}) {
        // QFontInfo reports the font actually used after matching, whereas QFont would just repeat
        // the family that was requested.
        const QFontInfo info(TemplateFont(QString::fromUtf8(face), 9));
        EXPECT_TRUE(info.family().startsWith(QStringLiteral("AR PL UMing")))
            << face << " resolved to " << info.family().toStdString();
    }
    EXPECT_TRUE(QFontInfo(MenuFont()).family().startsWith(QStringLiteral("AR PL UMing")));
}

TEST(DrawText, CalcRectKeepsTheTopLeftAndTakesTheTextSize) {
    QImage image(200, 60, QImage::Format_RGB32);
    Surface dc(image);
    RECT r{10, 5, 190, 55};
    const int height =
        dc.DrawText(QStringLiteral("打开串口"), r, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    // DT_CENTER does not move the rectangle while measuring: left stays 10, and just the right and
    // bottom edges are pulled in.
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 5);
    EXPECT_GT(r.Width(), 0);
    EXPECT_LT(r.Width(), 180);
    EXPECT_EQ(r.Height(), height);
    EXPECT_EQ(dc.GetTextExtent(QStringLiteral("打开串口")).cx, r.Width());
}

TEST(DrawText, WordBreakWrapsIntoSeveralCentredLines) {
    QImage image(60, 80, QImage::Format_RGB32);
    Surface dc(image);
    RECT one{0, 0, 60, 80};
    dc.DrawText(QStringLiteral("设置"), one, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    RECT wrapped{0, 0, 30, 80};
    // The text has no spaces, so breaks must fall between characters to keep within 30 pixels. The
    // unwrapped two-character text supplies the height of one line.
    dc.DrawText(QStringLiteral("设置波特率"), wrapped, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    EXPECT_LE(wrapped.Width(), 30);
    EXPECT_GE(wrapped.Height(), 2 * one.Height());
}

TEST(DrawText, CaptionCentredLikeAButtonCentresItsCaption) {
    // Measure, then move the measured block by half the spare room, as the
    // icon button does, and draw: the ink sits in the middle of the frame.
    QImage image(120, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    Surface dc(image);
    const RECT frame{0, 0, 120, 40};
    RECT text = frame;
    dc.DrawText(QStringLiteral("读地址"), text, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    // Half the spare room on each axis: a text 50 wide in the 120 frame would move right by 35.
    text.Offset((frame.Width() - text.Width()) / 2, (frame.Height() - text.Height()) / 2);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.DrawText(QStringLiteral("读地址"), text, DT_WORDBREAK | DT_CENTER);
    const RECT ink = InkBox(image);
    ASSERT_LT(ink.left, ink.right);
    // Left plus right is twice the ink's centre, so a tolerance of 3 allows the centre to be 1.5
    // pixels off.
    EXPECT_NEAR(ink.left + ink.right, frame.Width(), 3);
    EXPECT_NEAR(ink.top + ink.bottom, frame.Height(), 4);
    EXPECT_GE(ink.left, text.left);
    EXPECT_LE(ink.right, text.right);
}

TEST(DrawText, SingleLineAlignsRightAndCentresVertically) {
    QImage image(100, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    Surface dc(image);
    dc.SetBkMode(TRANSPARENT);
    RECT r{0, 0, 100, 30};
    dc.DrawText(QStringLiteral("Ctrl+O"), r, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    const RECT ink = InkBox(image);
    EXPECT_GE(ink.right, 96);
    EXPECT_GT(ink.left, 40);
    EXPECT_NEAR(ink.top + ink.bottom, 30, 6);
}

TEST(DrawText, OpaqueModeFillsBehindTheTextAndTransparentDoesNot) {
    QImage image(80, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    Surface dc(image);
    dc.SetBkColor(RGB(255, 0, 0));
    RECT r{0, 0, 80, 20};
    dc.DrawText(QStringLiteral("ab"), r, DT_SINGLELINE);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 0, 0));
    // The background covers the text's own extent, not the whole rectangle, so the far corner
    // stays white.
    EXPECT_EQ(dc.GetPixel(79, 19), kWhite);
    // Clears the red of the first pass, which would otherwise still show at (0, 0).
    image.fill(Qt::white);
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(QStringLiteral("ab"), r, DT_SINGLELINE);
    EXPECT_EQ(dc.GetPixel(0, 0), kWhite);
}

TEST(DrawText, MnemonicMarkerIsNotDrawnUnlessAskedTo) {
    QImage image(200, 20, QImage::Format_RGB32);
    Surface dc(image);
    RECT withPrefix{0, 0, 200, 20}, noPrefix{0, 0, 200, 20};
    dc.DrawText(QStringLiteral("关于(&A)"), withPrefix, DT_SINGLELINE | DT_CALCRECT);
    dc.DrawText(QStringLiteral("关于(&A)"), noPrefix, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    // As a marker the '&' takes no width; DT_NOPREFIX makes it an ordinary character and the text
    // wider.
    EXPECT_LT(withPrefix.Width(), noPrefix.Width());
}
