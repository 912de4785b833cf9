// The windows on a screen scaled to 200 % (the test runs with
// QT_SCALE_FACTOR=2 on the offscreen platform): the painted controls use the
// device pixels, and the layout in logical pixels is the one of 100 %.
#include "tests/controls/segment/SegmentDisplayProbe.h"
#include "tests/support/DeviceBlocks.h"
#include "tests/ui/main/SetupWindowFixture.h"

#include "platform/draw/DeviceScale.h"
#include "platform/draw/SysColors.h"
#include "platform/res/DialogBuilders.h"
#include "platform/window/CDialog.h"
#include "platform/window/DialogUnits.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace {

// An unset or unreadable variable counts as 1.0, the scale of a plain run.
double ScaleFactor() {
    bool ok = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok ? factor : 1.0;
}

// The grabbed image has device pixels, twice the widget's size at 200 %. One fixed format lets
// pixels and whole images be compared directly.
QImage Grab(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Tests that make sense only at 200 %. At another scale a skip in SetUp keeps the test body from
// running, so the same program can also run unscaled.
class HiDpiWindow : public SetupWindow {
protected:
    void SetUp() override {
        SetupWindow::SetUp();
        if (ScaleFactor() != 2.0)
            GTEST_SKIP() << "runs with QT_SCALE_FACTOR=2";
    }
};

TEST_F(HiDpiWindow, TheOpenPortButtonDrawsCaptionAndIconWithTheDevicePixels) {
    Start();
    QWidget* button = m_dlg->GetDlgItem(IDC_OPEN_PORT);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg->GetWindow()));
    ASSERT_EQ(button->devicePixelRatioF(), 2.0);
    const QImage shown = Grab(button);
    ASSERT_EQ(shown.size(), button->size() * 2);
    // The icon sits 3 pixels from the left, 32 x 32; the caption right of it.
    const int w = button->width(), h = button->height();
    // The icon takes the columns 3 to 34, so the caption's area starts at 35 and has the remaining
    // w - 35. Both areas are given in logical pixels.
    EXPECT_GT(MixedBlocks(shown, QRect(3 + 32, 0, w - 35, h)), 0) << "caption";
    EXPECT_GT(MixedBlocks(shown, QRect(3, (h - 32) / 2, 32, 32)), 0) << "icon";
}

TEST_F(HiDpiWindow, TheHoverEdgeIsOneLogicalPixelThatIsTwoDevicePixelsWide) {
    Start();
    QWidget* button = m_dlg->GetDlgItem(IDC_OPEN_PORT);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg->GetWindow()));
    const QPoint at = button->rect().center();
    // The move is sent straight to the button with no mouse button held, so the hover drawing does
    // not depend on a real pointer.
    QMouseEvent move(QEvent::MouseMove, at, button->mapTo(button->window(), at),
                     button->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &move);
    const QImage shown = Grab(button);
    const QRgb highlight = ColorToRgb(GetSysColor(COLOR_BTNHIGHLIGHT));
    const QRgb shadow = ColorToRgb(GetSysColor(COLOR_BTNSHADOW));
    // The image is twice as high as the button, so the logical height is the middle device row:
    // for a height of 30 the rows run from 0 to 59 and this is row 30.
    const int y = button->height(); // device row in the middle, beside the icon and text
    const int right = shown.width() - 1;
    // Device columns 0 and 1 are logical column 0. Column 2 must differ, or the edge would be
    // wider than one logical pixel; the right side is checked the same way from the last column
    // inwards.
    EXPECT_EQ(shown.pixel(0, y), highlight);
    EXPECT_EQ(shown.pixel(1, y), highlight);
    EXPECT_NE(shown.pixel(2, y), highlight);
    EXPECT_EQ(shown.pixel(right, y), shadow);
    EXPECT_EQ(shown.pixel(right - 1, y), shadow);
    EXPECT_NE(shown.pixel(right - 2, y), shadow);
}

// One clock control in a dialog of its own, as the clock's own tests have it.
DialogTemplate ClockTemplate() {
    DialogTemplate t = dlg::Frame(901, "时钟", "宋体", 9, 300, 120,
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    t.items = {dlg::Static(IDC_CLOCK, "", 10, 10, 200, 60, WS_CHILD | WS_VISIBLE | SS_LEFT)};
    return t;
}

TEST_F(HiDpiWindow, TheClockIsTheClockOfOneHundredPercentWithEveryPixelABlock) {
    CDialog dialog{ClockTemplate()};
    ASSERT_TRUE(dialog.Create());
    QWidget* control = dialog.GetDlgItem(IDC_CLOCK);
    // 355 x 100 logical pixels, which the image below must show as 710 x 200 device pixels.
    control->setGeometry(5, 5, 355, 100);
    SegmentDisplayProbe display;
    ASSERT_TRUE(display.SubclassDlgItem(IDC_CLOCK, &dialog));
    dialog.ShowWindow(true);
    // The surface exists only after the window has been painted, so the colours and the time are
    // set after this wait.
    ASSERT_TRUE(WaitFor([&] { return display.HasSurface(); }));
    display.SetBackColor(RGB(250, 200, 100));
    display.SetDigitColor(RGB(0, 0, 255));
    display.SetTime(12, 34, 56);
    // The surface knows the ratio 2 but still reports its width in logical pixels, so the drawing
    // code can keep the coordinates of 100 %.
    EXPECT_EQ(display.GetSurface().Ratio(), 2.0);
    EXPECT_EQ(display.GetSurface().Width(), 355);
    const QImage shown = Grab(control);
    ASSERT_EQ(shown.size(), QSize(710, 200));

    // The same clock drawn at 100 %, stretched pixel for pixel.
    QImage plain(355, 100, QImage::Format_RGB32);
    {
        // The inner block ends the surface before the image under it is read and scaled.
        Surface dc(plain);
        SegmentDisplayProbe reference;
        reference.FixMargin(100);
        reference.SetBackColor(RGB(250, 200, 100));
        reference.SetDigitColor(RGB(0, 0, 255));
        reference.SetTime(12, 34, 56);
        reference.DrawClock(dc, RECT{0, 0, 355, 100});
    }
    // The fast transformation repeats pixels, so each one becomes a 2 x 2 block. A smooth one
    // would blend neighbours and the exact comparison would fail.
    EXPECT_EQ(shown, plain.scaled(710, 200, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

// The child run: the main window's geometry in logical pixels, one line each.
TEST_F(SetupWindow, ReportsItsGeometryInLogicalPixels) {
    Start();
    QWidget* window = m_dlg->GetWindow();
    EXPECT_EQ(window->devicePixelRatioF(), ScaleFactor());
    const QSize base = DialogBaseUnits(window->font());
    // The word at the start of the line is what the parent run filters by, so it has to match the
    // prefix in GeometryAt.
    std::printf("geometry window %d %d base %d %d\n", window->width(), window->height(),
                base.width(), base.height());
    // The search takes in nested children as well. The parent compares the lines in order, so a
    // changed order of creation shows up as a difference too.
    for (QWidget* child : window->findChildren<QWidget*>()) {
        const QRect r = child->geometry();
        std::printf("geometry %s %s %d %d %d %d\n", child->metaObject()->className(),
                    qPrintable(child->objectName()), r.x(), r.y(), r.width(), r.height());
    }
}

// The child run of the pictures: the window after start, as the screen has it.
TEST_F(SetupWindow, WritesAScreenshotAtItsScale) {
    Start();
    QWidget* window = m_dlg->GetWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QDir folder(QCoreApplication::applicationDirPath());
    // The factor is written in its shortest form, giving main-at-1.png and main-at-2.png, the
    // names the side-by-side test loads.
    const QString name = QStringLiteral("main-at-%1.png").arg(ScaleFactor());
    ASSERT_TRUE(window->grab().save(folder.filePath(name)));
    // Where the open-port button and the port lamp are, for the close-up.
    const QRect area = m_dlg->GetDlgItem(IDC_OPEN_PORT)
                           ->geometry()
                           .united(m_dlg->GetDlgItem(IDC_PORT_LAMP)->geometry());
    std::printf("close-up %d %d %d %d\n", area.x(), area.y(), area.width(), area.height());
}

// The lines a child run of this program at that scale factor prints.
QStringList ChildLines(const char* factor, const char* filter, const QString& prefix) {
    // Qt reads the scale factor when the application starts, so another scale needs another
    // process. The child is this same program, limited by the filter to one test.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The rest of the environment is passed on, including the platform that main has set.
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(factor));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter)});
    // A child that hangs or fails is reported here, but the function still returns what it
    // printed; callers check the number of lines themselves.
    EXPECT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << factor;
    QStringList lines;
    // GoogleTest's own progress lines go to the same output and are dropped by the prefix.
    for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(prefix))
            lines.append(line);
    return lines;
}

QStringList GeometryAt(const char* factor) {
    return ChildLines(factor, "SetupWindow.ReportsItsGeometryInLogicalPixels",
                      QStringLiteral("geometry "));
}

TEST(HiDpiLayout, TheWindowHasTheSameLogicalGeometryAtEveryScale) {
    const QStringList at100 = GeometryAt("1");
    // Without this check, children that print nothing would give equal empty lists and the test
    // would pass.
    ASSERT_GT(at100.size(), 20); // the window and its controls
    EXPECT_EQ(GeometryAt("2"), at100);
    EXPECT_EQ(GeometryAt("1.5"), at100);
}

// The main window at 100 % and at 200 %, each as its screen shows it, and
// beneath them the open-port button and the port lamp four times enlarged:
// the 100 % pixels (what a stretched drawing would give) beside the 200 % ones.
TEST(HiDpiLayout, WritesTheWindowAtOneHundredAndTwoHundredPercentSideBySide) {
    // The child runs are needed for their side effect as well: each leaves the screenshot loaded
    // below. Both must report the same area, since it is in logical pixels.
    const QStringList area =
        ChildLines("1", "SetupWindow.WritesAScreenshotAtItsScale", QStringLiteral("close-up "));
    ASSERT_EQ(area.size(), 1);
    ASSERT_EQ(
        ChildLines("2", "SetupWindow.WritesAScreenshotAtItsScale", QStringLiteral("close-up ")),
        area);
    const QStringList numbers = area.front().split(u' ');
    // Item 0 is the prefix, so the numbers start at 1. The area grows by 4 pixels on each side:
    // 100 x 40 becomes 108 x 48.
    const QRect logical =
        QRect(numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt(), numbers[4].toInt())
            .adjusted(-4, -4, 4, 4);
    const QDir folder(QCoreApplication::applicationDirPath());
    QImage at100(folder.filePath(QStringLiteral("main-at-1.png")));
    QImage at200(folder.filePath(QStringLiteral("main-at-2.png")));
    ASSERT_FALSE(at100.isNull());
    ASSERT_EQ(at200.size(), at100.size() * 2);
    const QImage close100 = at100.copy(logical).scaled(logical.size() * 4, Qt::IgnoreAspectRatio,
                                                       Qt::FastTransformation);
    // The same area in the 200 % picture has its corner and its size doubled. An area of 108 x 48
    // is cut out as 216 x 96 and enlarged twice, so both close-ups end up 432 x 192.
    const QRect device(logical.topLeft() * 2, logical.size() * 2);
    const QImage close200 = at200.copy(device).scaled(logical.size() * 4, Qt::IgnoreAspectRatio,
                                                      Qt::FastTransformation);
    const int gap = 16, label = 24;
    // The sheet is as wide as the wider of its two rows. With a window 400 wide, the upper row
    // needs 400 + 16 + 800 = 1216.
    const int width =
        std::max(at100.width() + gap + at200.width(), close100.width() + gap + close200.width());
    QImage sheet(width, label + at200.height() + gap + label + close100.height(),
                 QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, at100.width(), label), Qt::AlignCenter, QStringLiteral("100 %"));
    painter.drawText(QRect(at100.width() + gap, 0, at200.width(), label), Qt::AlignCenter,
                     QStringLiteral("200 %"));
    painter.drawImage(0, label, at100);
    painter.drawImage(at100.width() + gap, label, at200);
    const int y = label + at200.height() + gap;
    painter.drawText(QRect(0, y, close100.width(), label), Qt::AlignCenter,
                     QStringLiteral("100 %, four times enlarged"));
    painter.drawText(QRect(close100.width() + gap, y, close200.width(), label), Qt::AlignCenter,
                     QStringLiteral("200 %, twice enlarged"));
    painter.drawImage(0, y + label, close100);
    painter.drawImage(close100.width() + gap, y + label, close200);
    // The painter has to finish before the image it paints on is saved.
    painter.end();
    ASSERT_TRUE(sheet.save(folder.filePath(QStringLiteral("hidpi.png"))));
}

} // namespace
