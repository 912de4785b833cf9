// The main window with its clock made visible (the program keeps it hidden),
// run for a number of whole seconds on the system's clock: how late after each
// change of the wall clock's second the display shows the new second. A paint
// of the control is the moment the screen changes; what it shows is read back
// from the control's pixels and compared with a clock drawn for that second.
// Run it alone (--benchmark_filter=Shown): it takes a minute.
#include "controls/segment/CSegmentDisplay.h"
#include "platform/draw/Surface.h"
#include "platform/window/MessageBoxService.h"
#include "res/ProgramResources.h"
#include "ui/main/CSetupDlg.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

namespace {

constexpr int WIDTH = 355;
constexpr int HEIGHT = 100;

qint64 WallNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The clock as it must look in a given second, drawn the display's own way.
class CReferenceClock : public CSegmentDisplay {
public:
    QImage For(qint64 second) {
        const QTime time = QDateTime::fromSecsSinceEpoch(second).time();
        QImage image(WIDTH, HEIGHT, QImage::Format_RGB32);
        Surface dc(image);
        FixMargin(HEIGHT);
        SetBackColor(RGB(250, 200, 100));
        SetDigitColor(RGB(0, 0, 255));
        SetTime(time.hour(), time.minute(), time.second());
        dc.SelectObject(DrawClock(dc, RECT{0, 0, WIDTH, HEIGHT}));
        return image;
    }
};

// Watches the control's paints and checks each against the second it fell in.
class CPaintWatch : public QObject {
public:
    explicit CPaintWatch(QWidget* control) : m_control(control) {
        control->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_control && event->type() == QEvent::Paint && !m_bGrabbing) {
            const qint64 at = WallNanoseconds();
            QTimer::singleShot(0, m_control, [this, at] { Check(at); });
        }
        return false;
    }

    std::vector<double> m_lateMs; // one a second shown
    int m_nWrong = 0;             // paints that showed another second than their own
    std::map<qint64, bool> m_shown;

private:
    void Check(qint64 at) {
        const qint64 second = at / 1000000000;
        m_bGrabbing = true;
        const QImage shown = m_control->grab().toImage().convertToFormat(QImage::Format_RGB32);
        m_bGrabbing = false;
        if (shown != m_reference.For(second)) {
            ++m_nWrong;
            return;
        }
        if (m_shown.emplace(second, true).second)
            m_lateMs.push_back(static_cast<double>(at - second * 1000000000) / 1e6);
    }

    QWidget* m_control;
    CReferenceClock m_reference;
    bool m_bGrabbing = false;
};

void BM_ShownClockLateness(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    QTemporaryDir ports;
    qputenv("QLN72T_PORT_DIR", QFile::encodeName(ports.path()));
    SetMessageBoxAnswerer([](const MessageBoxRequest& request) {
        std::fprintf(stderr, "unexpected message box: %s\n", qPrintable(request.text));
        return IDOK;
    });
    for (auto _ : state) {
        CSetupDlg dlg;
        if (!dlg.Create()) {
            state.SkipWithError("the main window could not be created");
            return;
        }
        dlg.ShowWindow();
        QWidget* control = dlg.GetDlgItem(IDC_CLOCK);
        control->setGeometry(0, 0, WIDTH, HEIGHT);
        control->raise();
        dlg.ShowDlgItem(IDC_CLOCK, true);
        // Starts on a whole second, after the first paint made the surface.
        QEventLoop settle;
        QTimer::singleShot(static_cast<int>(1000 - WallNanoseconds() / 1000000 % 1000) + 200,
                           &settle, &QEventLoop::quit);
        settle.exec();
        CPaintWatch watch(control);
        const qint64 first = WallNanoseconds() / 1000000000 + 1;
        QEventLoop run;
        QTimer::singleShot(seconds * 1000 + 100, Qt::PreciseTimer, &run, &QEventLoop::quit);
        run.exec();

        std::vector<double> late = watch.m_lateMs;
        int missed = 0;
        for (qint64 s = first; s < first + seconds; ++s)
            missed += watch.m_shown.count(s) ? 0 : 1;
        std::sort(late.begin(), late.end());
        state.counters["seconds"] = seconds;
        state.counters["missed"] = missed;
        state.counters["wrong_paints"] = watch.m_nWrong;
        if (!late.empty()) {
            state.counters["late_median_ms"] = late[late.size() / 2];
            state.counters["late_p90_ms"] = late[late.size() * 9 / 10];
            state.counters["late_max_ms"] = late.back();
            state.counters["over_10ms"] = static_cast<double>(
                std::count_if(late.begin(), late.end(), [](double ms) { return ms > 10; }));
        }
    }
}
BENCHMARK(BM_ShownClockLateness)->Arg(60)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterProgramResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
