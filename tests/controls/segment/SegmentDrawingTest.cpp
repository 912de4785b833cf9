#include "tests/controls/segment/ClockReader.h"
#include "tests/controls/segment/SegmentDisplayProbe.h"

#include "platform/draw/Surface.h"
#include "platform/draw/SysColors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr COLORREF kBack = RGB(250, 200, 100);
constexpr COLORREF kDigit = RGB(0, 0, 255);

// The row of a 100-pixel-high clock is 8 * 40 + 3 * 5 = 335 pixels wide.
constexpr int kRowWidth = 335;

// A display drawn straight into an image of the given size, as its redraw
// draws into the off-screen surface once the first paint has fixed m.
struct Clock {
    Clock(int width, int height) : image(width, height, QImage::Format_RGB32), dc(image) {
        image.fill(Qt::black);
        display.FixMargin(height);
        display.SetBackColor(kBack);
        display.SetDigitColor(kDigit);
    }
    void Show(int hours, int minutes, int seconds) {
        display.SetTime(hours, minutes, seconds);
        dc.SelectObject(display.DrawClock(dc, {0, 0, image.width(), image.height()}));
    }
    std::string Text() const { return ReadClock(dc, display.Layout(), kDigit); }
    std::string Column(int x, int from, int to) const {
        std::string column;
        for (int y = from; y < to; ++y)
            column += dc.GetPixel(x, y) == kDigit ? '#' : '.';
        return column;
    }
    // The x of every pixel on row y where a run of digit colour starts.
    std::vector<int> RunStarts(int y) const {
        std::vector<int> starts;
        for (int x = 0; x < image.width(); ++x)
            if (dc.GetPixel(x, y) == kDigit && (x == 0 || dc.GetPixel(x - 1, y) != kDigit))
                starts.push_back(x);
        return starts;
    }

    QImage image;
    Surface dc;
    SegmentDisplayProbe display;
};

} // namespace

TEST(SegmentGeometry, OffsetsTruncateTheDoubleProduct) {
    EXPECT_EQ(SegmentDisplayProbe::Offset(90, 0.7), 62); // 0.7 is stored just below 0.7
    EXPECT_EQ(SegmentDisplayProbe::Offset(40, 0.7), 28);
    EXPECT_EQ(SegmentDisplayProbe::Offset(40, 1.9), 76);
    EXPECT_EQ(SegmentDisplayProbe::Offset(45, 0.1), 4);
    EXPECT_EQ(SegmentDisplayProbe::Offset(-7, 0.5), -3); // toward zero
}

TEST(SegmentGeometry, GroupValuesGiveTwoDigitsOrAnEmptyCell) {
    using Digits = std::pair<int, int>;
    EXPECT_EQ(SegmentDisplayProbe::GroupDigits(0), (Digits{0, 0}));
    EXPECT_EQ(SegmentDisplayProbe::GroupDigits(9), (Digits{0, 9}));
    EXPECT_EQ(SegmentDisplayProbe::GroupDigits(10), (Digits{1, 0}));
    EXPECT_EQ(SegmentDisplayProbe::GroupDigits(59), (Digits{5, 9}));
    EXPECT_EQ(SegmentDisplayProbe::GroupDigits(123), (Digits{1, 2}));
    EXPECT_EQ(SegmentDisplayProbe::GroupDigits(-5), (Digits{0, -5}));
    EXPECT_EQ(SegmentDisplayProbe::GroupDigits(-2147483647 - 1), (Digits{0, -2147483647 - 1}));
}

TEST(SegmentDrawing, HundredPixelsHighGivesTheDocumentedGeometry) {
    Clock clock(kRowWidth + 20, 100);
    clock.Show(88, 88, 88);
    EXPECT_EQ(clock.display.GetMargin(), 10);
    EXPECT_EQ(clock.display.GetDigitWidth(), 40);
    EXPECT_EQ(clock.display.GetOriginX(), 10);

    // Down the middle of the first digit: a at 10..18, g at 46..54, d at 78..86.
    const std::string middle = std::string(10, '.') + std::string(9, '#') + std::string(27, '.') +
                               std::string(9, '#') + std::string(23, '.') + std::string(9, '#') +
                               std::string(13, '.');
    EXPECT_EQ(clock.Column(10 + 20, 0, 100), middle);

    // Down the middle of the first colon (left edge x0 + 2w + g = 95): the dot
    // boxes are 26..38 and 68..80, bottoms excluded.
    const std::string dots = std::string(26, '.') + std::string(12, '#') + std::string(30, '.') +
                             std::string(12, '#') + std::string(20, '.');
    EXPECT_EQ(clock.Column(95 + 18, 0, 100), dots);

    // Across the middle of the dots: each digit's f and b segments and each
    // colon's dots start exactly at the cell edges of the row's layout.
    const int x0 = 10, w = 40, g = 5;
    const std::vector<int> digitEdges{
        x0, x0 + w + g, x0 + 3 * w + g, x0 + 4 * w + 2 * g, x0 + 6 * w + 2 * g, x0 + 7 * w + 3 * g};
    const std::vector<int> colonEdges{x0 + 2 * w + g, x0 + 5 * w + 2 * g};
    std::vector<int> expected;
    for (int i = 0; i < 6; ++i) {
        expected.push_back(digitEdges[i]);
        expected.push_back(digitEdges[i] + 32); // b starts at t(0.8)
        if (i == 1 || i == 3)
            expected.push_back(colonEdges[i / 2] + 12); // the dot at t(0.3)
    }
    EXPECT_EQ(clock.RunStarts(32), expected);
}

TEST(SegmentDrawing, EveryDigitLightsItsSegments) {
    const char* const lit[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                 "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};
    Clock clock(kRowWidth + 20, 100);
    const int x0 = 10, w = 40, g = 5;
    for (int digit = 0; digit <= 9; ++digit) {
        SCOPED_TRACE(digit);
        clock.Show(digit, digit * 11, 90 + digit);
        const ClockLayout layout = clock.display.Layout();
        EXPECT_EQ(ReadSegments(clock.dc, layout, x0 + w + g, kDigit), lit[digit]);
        EXPECT_EQ(ReadSegments(clock.dc, layout, x0 + 4 * w + 2 * g, kDigit), lit[digit]);
        EXPECT_EQ(ReadSegments(clock.dc, layout, x0 + 7 * w + 3 * g, kDigit), lit[digit]);
        EXPECT_EQ(ReadSegments(clock.dc, layout, x0 + 6 * w + 2 * g, kDigit), lit[9]);
    }
}

TEST(SegmentDrawing, GroupsShowTwoDigitsAndOnlyTwoColons) {
    struct Case {
        int hours, minutes, seconds;
        const char* shown;
    };
    const Case cases[] = {
        {9, 5, 7, "09:05:07"},     {23, 59, 59, "23:59:59"}, {0, 0, 0, "00:00:00"},
        {123, 10, 99, "12:10:99"}, {-1, 5, -30, "0 :05:0 "}, {7, 100, 10, "07:10:10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Clock clock(kRowWidth + 60, 100);
        clock.Show(c.hours, c.minutes, c.seconds);
        EXPECT_EQ(clock.Text(), c.shown);
        // Nothing follows the seconds: past the last digit's right outline
        // (which sits on its cell's edge x + w) there is only the back colour.
        const int rowEnd = clock.display.GetOriginX() + kRowWidth + 1;
        for (int x = rowEnd; x < clock.image.width(); ++x)
            for (int y = 0; y < 100; ++y)
                ASSERT_EQ(clock.dc.GetPixel(x, y), kBack) << x << "," << y;
    }
}

TEST(SegmentDrawing, NarrowControlCentresTheRowWithANegativeOriginAndClips) {
    Clock clock(200, 100);
    clock.Show(9, 5, 7);
    // (200 - 335) / 2 truncates toward zero.
    EXPECT_EQ(clock.display.GetOriginX(), -67);
    // The minutes are whole and in view; the hours' ones digit is cut at the
    // left edge, but its b and c segments are still in view.
    const ClockLayout layout = clock.display.Layout();
    EXPECT_EQ(ReadSegments(clock.dc, layout, -67 + 3 * 40 + 5, kDigit), "abcdef");
    EXPECT_EQ(ReadSegments(clock.dc, layout, -67 + 4 * 40 + 10, kDigit), "acdfg");
    EXPECT_EQ(clock.dc.GetPixel(-67 + 45 + 36, 10 + 28), kDigit);
    EXPECT_EQ(clock.dc.GetPixel(0, 10 + 28), kBack); // between that digit's f and b
    EXPECT_EQ(clock.dc.GetPixel(199, 50), kBack);
}

TEST(SegmentDrawing, WritesAPictureOfTheClock) {
    Clock clock(kRowWidth + 40, 100);
    clock.Show(9, 5, 7);
    ASSERT_EQ(clock.Text(), "09:05:07");
    // Only the two colours show: the dots' white inside is covered entirely.
    for (int y = 0; y < clock.image.height(); ++y)
        for (int x = 0; x < clock.image.width(); ++x) {
            const COLORREF pixel = clock.dc.GetPixel(x, y);
            ASSERT_TRUE(pixel == kBack || pixel == kDigit) << x << "," << y;
        }
    const QString path = QStringLiteral(QLN_SEGMENT_IMAGE_DIR "/clock.png");
    EXPECT_TRUE(clock.image.save(path)) << path.toStdString();
    // The first digit and colon enlarged, to see the pixel rules at work.
    const QImage detail = clock.image.copy(0, 0, 150, 100).scaled(600, 400);
    const QString detailPath = QStringLiteral(QLN_SEGMENT_IMAGE_DIR "/clock-detail.png");
    EXPECT_TRUE(detail.save(detailPath)) << detailPath.toStdString();
}

TEST(SegmentDrawing, NewDisplayPaintsInTheButtonColours) {
    QImage image(kRowWidth + 20, 100, QImage::Format_RGB32);
    Surface dc(image);
    SegmentDisplayProbe display;
    display.FixMargin(100);
    dc.SelectObject(display.DrawClock(dc, {0, 0, image.width(), image.height()}));
    EXPECT_EQ(dc.GetPixel(0, 0), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(ReadClock(dc, display.Layout(), GetSysColor(COLOR_BTNTEXT)), "00:00:00");
}
