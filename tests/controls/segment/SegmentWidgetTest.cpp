/*
 * Checks a segment clock display from its bare state to the destruction of its window. ClockWindow
 * attaches the display to a hidden control, so a test makes the control visible and waits for the
 * paint that creates the surface. Tick then sets colours and time and pumps events until a paint
 * is counted. Results are compared from two sides: the memory surface and the widget's own
 * rendering.
 */
#include "tests/controls/segment/ClockReader.h"
#include "tests/controls/segment/SegmentDisplayProbe.h"

#include "platform/draw/BitmapHandle.h"
#include "platform/draw/LiveCounts.h"
#include "platform/draw/SysColors.h"
#include "platform/res/DialogBuilders.h"
#include "platform/window/CDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr int ID_CLOCK = 1023;
constexpr COLORREF kBack = RGB(250, 200, 100);
constexpr COLORREF kDigit = RGB(0, 0, 255);

// A dialog holding one static control for the clock, hidden as in the main
// window's template.
DialogTemplate ClockTemplate() {
    DialogTemplate t = dlg::Frame(901, "时钟", "宋体", 9, 300, 120,
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    t.items = {dlg::Static(ID_CLOCK, "", 10, 10, 200, 60, WS_CHILD | SS_LEFT)};
    return t;
}

// Paints arrive through the event loop, so waiting has to process events rather than sleep. The
// condition is tested before the clock: one that already holds returns true at once, even with a
// limit of 0.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The dialog shown, with the clock control sized in pixels and taken over.
struct ClockWindow {
    explicit ClockWindow(int width = 355, int height = 100) {
        EXPECT_TRUE(dialog.Create());
        // Exact pixels replace the template's dialog units before the first paint fixes the
        // surface size; the coordinates expected in the tests depend on this.
        dialog.GetDlgItem(ID_CLOCK)->setGeometry(5, 5, width, height);
        EXPECT_TRUE(display.SubclassDlgItem(ID_CLOCK, &dialog));
        dialog.ShowWindow(true);
    }
    QWidget* Control() const { return dialog.GetDlgItem(ID_CLOCK); }
    QImage Shown() const {
        // grab() makes the widget paint again, so paint counts are compared before this is called.
        // The conversion is needed because QImages of different formats do not compare equal.
        return Control()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QImage SurfacePixels() const { return BitmapToImage(display.GetSurface().GetCurrentBitmap()); }
    // The three calls of one clock tick, then the repaint they asked for.
    void Tick(int hours, int minutes, int seconds) {
        // Read before the setters so that their paint cannot be missed. The control must be
        // visible, or the wait below fails after five seconds.
        const int paints = display.PaintCount();
        display.SetBackColor(kBack);
        display.SetDigitColor(kDigit);
        display.SetTime(hours, minutes, seconds);
        EXPECT_TRUE(WaitFor([&] { return display.PaintCount() > paints; }));
    }

    // Declared before display, so display is destroyed first, while the dialog object still
    // exists.
    CDialog dialog{ClockTemplate()};
    SegmentDisplayProbe display;
};

} // namespace

TEST(SegmentDisplay, StartsWithoutSurfaceAndWithTheDefaultLayout) {
    SegmentDisplayProbe display;
    EXPECT_FALSE(display.HasSurface());
    // The margin before a height is known; the first paint of a control 100 pixels high makes it
    // 10.
    EXPECT_EQ(display.GetMargin(), 4);
    EXPECT_EQ(display.GetOriginX(), 10);
    EXPECT_EQ(display.GetDigitWidth(), 0);
}

TEST(SegmentDisplay, DrawsNothingUntilFirstPaintThenShowsTheLatestValues) {
    ClockWindow window;
    // Hidden, as control 1023 is: fed like the timer feeds it, never painted.
    for (int tick = 0; tick < 20; ++tick) {
        window.display.SetBackColor(RGB(10, 20, 30));
        window.display.SetDigitColor(RGB(200, 0, 0));
        window.display.SetTime(1, 2, tick);
        QApplication::processEvents();
    }
    window.display.SetDigitColor(kDigit);
    window.display.SetTime(9, 5, 7);
    QApplication::processEvents();
    EXPECT_EQ(window.display.PaintCount(), 0);
    EXPECT_FALSE(window.display.HasSurface());
    EXPECT_EQ(window.display.GetDigitWidth(), 0) << "no redraw ran";

    window.Control()->setVisible(true);
    ASSERT_TRUE(WaitFor([&] { return window.display.HasSurface(); }));
    EXPECT_EQ(window.display.GetMargin(), 10) << "fixed from the height at the first paint";
    const QImage fresh = window.SurfacePixels();
    EXPECT_EQ(fresh.size(), QSize(355, 100));
    EXPECT_EQ(fresh.pixel(0, 0), qRgb(0, 0, 0)) << "the first paint draws no digits";

    // The first redraw after the paint uses every value stored before it.
    window.display.SetBackColor(kBack);
    // No events are pumped after the setter: it has already redrawn the surface, using the digit
    // colour and time stored while the control was hidden.
    const Surface& dc = window.display.GetSurface();
    EXPECT_EQ(ReadClock(dc, window.display.Layout(), kDigit), "09:05:07");
    EXPECT_EQ(dc.GetPixel(0, 0), kBack);
}

TEST(SegmentDisplay, EveryPaintShowsTheSurfaceInOneCopy) {
    ClockWindow window;
    window.Control()->setVisible(true);
    ASSERT_TRUE(WaitFor([&] { return window.display.HasSurface(); }));
    for (int second = 0; second < 3; ++second) {
        SCOPED_TRACE(second);
        const int paints = window.display.PaintCount();
        window.Tick(23, 59, 57 + second);
        // The three redraws of a tick reach the screen as one paint.
        QApplication::processEvents();
        // Tick returns once a paint is counted, so the extra event pass lets a second queued paint
        // show up in this exact count.
        EXPECT_EQ(window.display.PaintCount(), paints + 1);
        const std::string shown = "23:59:5" + std::to_string(7 + second);
        EXPECT_EQ(ReadClock(window.display.GetSurface(), window.display.Layout(), kDigit), shown);
        EXPECT_EQ(window.Shown(), window.SurfacePixels());
    }
}

TEST(SegmentDisplay, NarrowControlShowsTheMiddleOfTheRow) {
    ClockWindow window(200, 100);
    window.Control()->setVisible(true);
    ASSERT_TRUE(WaitFor([&] { return window.display.HasSurface(); }));
    window.Tick(9, 5, 7);
    EXPECT_EQ(window.display.GetOriginX(), -67);
    const QImage shown = window.Shown();
    EXPECT_EQ(shown, window.SurfacePixels());
    // The minutes' 5 in full view: its a and c segments, and its empty e.
    const int minutesOnes = -67 + 4 * 40 + 10;
    EXPECT_EQ(shown.pixel(minutesOnes + 20, 14), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(minutesOnes + 36, 68), qRgb(0, 0, 255));
    // A lit e segment would turn the 5 into a 6.
    EXPECT_EQ(shown.pixel(minutesOnes + 4, 68), qRgb(250, 200, 100));
}

TEST(SegmentDisplay, ControlGrownAfterTheFirstPaintKeepsItsSurface) {
    ClockWindow window(200, 100);
    window.Control()->setVisible(true);
    ASSERT_TRUE(WaitFor([&] { return window.display.HasSurface(); }));
    window.Control()->resize(300, 100);
    window.Tick(9, 5, 7);
    // The first paint fixed the width at 200, so column 250 read below lies inside the grown
    // control but outside the surface.
    EXPECT_EQ(window.SurfacePixels().size(), QSize(200, 100));
    const QImage shown = window.Shown();
    EXPECT_EQ(shown.pixel(250, 50), qRgb(250, 200, 100)) << "beyond the surface: back colour";
}

TEST(SegmentDisplay, ReleasesItsSurfaceAndBitmapWithTheControl) {
    // Baselines, compared after the scope below has destroyed both dialog and display, so a bitmap
    // left behind by the late SetTime would count too.
    const int bitmaps = LiveBitmapCount();
    const int surfaces = LiveSurfaceCount();
    {
        ClockWindow window;
        window.Control()->setVisible(true);
        ASSERT_TRUE(WaitFor([&] { return window.display.HasSurface(); }));
        window.Tick(12, 0, 0);
        EXPECT_EQ(LiveBitmapCount(), bitmaps + 1);
        // A tick that arrives after the window went still finds a usable display.
        window.dialog.DestroyWindow();
        window.display.SetTime(12, 0, 1);
    }
    EXPECT_EQ(LiveBitmapCount(), bitmaps);
    EXPECT_EQ(LiveSurfaceCount(), surfaces);
}
