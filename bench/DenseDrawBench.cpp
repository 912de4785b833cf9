// What a back buffer at the screen's density costs: the clock's whole redraw
// (once per setter, three times at each new second when it is shown) and the
// open-port button's caption, on a 100 % buffer and on one with twice the
// pixels each way.
#include "controls/segment/CSegmentDisplay.h"
#include "platform/draw/DeviceScale.h"
#include "platform/draw/Surface.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

class Clock : public CSegmentDisplay {
public:
    Clock() {
        FixMargin(100);
        SetBackColor(RGB(250, 200, 100));
        SetDigitColor(RGB(0, 0, 255));
        SetTime(23, 58, 48);
    }
    using CSegmentDisplay::DrawClock;
};

void BM_ClockRedraw(benchmark::State& state) {
    const double ratio = static_cast<double>(state.range(0)) / 100.0;
    QImage image = NewDeviceImage(355, 100, ratio, QImage::Format_RGB32);
    Surface dc(image);
    Clock clock;
    for (auto _ : state) {
        dc.SelectObject(clock.DrawClock(dc, RECT{0, 0, 355, 100}));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ClockRedraw)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_ButtonCaption(benchmark::State& state) {
    const double ratio = static_cast<double>(state.range(0)) / 100.0;
    QImage image = NewDeviceImage(110, 40, ratio, QImage::Format_RGB32);
    Surface dc(image);
    dc.SetBkMode(TRANSPARENT);
    const QString caption = QStringLiteral("打开串口");
    for (auto _ : state) {
        dc.FillSolidRect({0, 0, 110, 40}, RGB(208, 100, 208));
        RECT rect{35, 0, 110, 40};
        dc.DrawText(caption, rect, DT_WORDBREAK | DT_CENTER);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ButtonCaption)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
