// The main window's receive path on the real window (offscreen platform) fed
// through a pseudo-terminal: one event of 115 bytes, as the 115200-baud line
// delivers every 10 ms, with 0, 1 MB and 10 MB already received; and, while
// nothing arrives, the clock's feed (once a second, at each new second) and a
// second of the idle event loop; and the clock made visible for a minute, how
// late each new second shows (--benchmark_filter=Shown runs that alone).
#include "controls/segment/CSegmentDisplay.h"
#include "platform/draw/Surface.h"
#include "platform/window/CMultiLineEdit.h"
#include "platform/window/MessageBoxService.h"
#include "res/ProgramResources.h"
#include "serial/ComNames.h"
#include "sim/PseudoTerminal.h"
#include "ui/main/CSetupDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

constexpr int EVENT_BYTES = 115;

// Random bytes without the frame start, so no reply frame (and no checksum
// message box) ever comes out of them.
QByteArray Noise(qsizetype size, unsigned seed) {
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes) {
        auto v = static_cast<unsigned char>(random());
        b = static_cast<char>(v == 0x68 ? 0x69 : v);
    }
    return bytes;
}

class CTickDlg : public CSetupDlg {
public:
    using CSetupDlg::OnTimer;
};

// The window with its port open on a pseudo-terminal, COM3 in a port
// directory of its own.
struct Station {
    QTemporaryDir dir;
    CPseudoTerminal pty;
    std::unique_ptr<CTickDlg> dlg;

    Station() {
        qputenv("QLN72T_PORT_DIR", QFile::encodeName(dir.path()));
        QFile::link(QString::fromStdString(pty.SlavePath()), dir.filePath(ComPortName(3)));
        SetMessageBoxAnswerer([](const MessageBoxRequest& request) {
            std::fprintf(stderr, "unexpected message box: %s\n", qPrintable(request.text));
            return IDOK;
        });
        dlg = std::make_unique<CTickDlg>();
        if (!dlg->Create()) {
            std::fprintf(stderr, "the main window could not be created\n");
            std::exit(1);
        }
        dlg->ShowWindow();
        qobject_cast<QAbstractButton*>(dlg->GetDlgItem(IDC_OPEN_PORT))->click();
    }

    // Sends the bytes and runs the event loop until the window has echoed them.
    bool Receive(const QByteArray& bytes) {
        const qsizetype target = dlg->ReceiveTextLength() + 3 * bytes.size();
        qsizetype sent = 0;
        QElapsedTimer waited;
        waited.start();
        while (dlg->ReceiveTextLength() < target) {
            if (sent < bytes.size()) {
                const qsizetype chunk = std::min<qsizetype>(bytes.size() - sent, 4096);
                const ssize_t n = ::write(pty.MasterFd(), bytes.constData() + sent, chunk);
                if (n > 0)
                    sent += n;
            }
            // Sleeps until the pty or a timer has something: no spinning.
            QCoreApplication::processEvents(sent < bytes.size() ? QEventLoop::AllEvents
                                                                : QEventLoop::WaitForMoreEvents);
            if (waited.elapsed() > 120000)
                return false;
        }
        return true;
    }
};

// One window per size, filled once: filling 10 MB is the slow part.
std::map<qsizetype, std::unique_ptr<Station>> g_stations;

Station& StationWith(qsizetype alreadyReceived) {
    std::unique_ptr<Station>& station = g_stations[alreadyReceived];
    if (!station) {
        station = std::make_unique<Station>();
        station->Receive(Noise(alreadyReceived, 7));
    }
    return *station;
}

void BM_ReceiveEvent(benchmark::State& state) {
    const qsizetype already = state.range(0);
    Station& station = StationWith(already);
    const QByteArray event = Noise(EVENT_BYTES, 11);
    for (auto _ : state) {
        if (!station.Receive(event)) {
            state.SkipWithError("the window did not echo the event");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * EVENT_BYTES);
    state.counters["received_MB"] = static_cast<double>(station.dlg->ReceiveTextLength()) / 3 / 1e6;
}
BENCHMARK(BM_ReceiveEvent)
    ->Arg(0)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

// Ten seconds of the 115200-baud stream (115 bytes every 10 ms) while the
// operator reads: the view scrolled, a selection made and the caret put
// during the stream. After every receive event each must be where it was;
// the counters say how many events moved one (all 0 when it holds).
void BM_OperatorViewWhileStreaming(benchmark::State& state) {
    Station& station = StationWith(1 << 20);
    auto* box = qobject_cast<CMultiLineEdit*>(station.dlg->GetDlgItem(IDC_RECEIVE));
    QScrollBar* bar = box->verticalScrollBar();
    const QByteArray event = Noise(EVENT_BYTES, 13);
    int events = 0;
    int viewMoved = 0;
    int selectionChanged = 0;
    int caretMoved = 0;
    for (auto _ : state) {
        bar->setValue(bar->maximum() / 3);
        const int view = bar->value();
        box->SetSelection(box->RowStart(view + 2) + 4, box->RowStart(view + 6) + 10);
        const qsizetype from = box->SelectionStart();
        const qsizetype caret = box->CursorPosition();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            const qint64 due = clock.elapsed() + 10;
            if (!station.Receive(event)) {
                state.SkipWithError("the window did not echo the event");
                return;
            }
            ++events;
            viewMoved += bar->value() != view;
            selectionChanged += box->SelectionStart() != from;
            caretMoved += box->CursorPosition() != caret;
            while (clock.elapsed() < due)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
    state.counters["events"] = events;
    state.counters["view_moved"] = viewMoved;
    state.counters["selection_changed"] = selectionChanged;
    state.counters["caret_moved"] = caretMoved;
}
BENCHMARK(BM_OperatorViewWhileStreaming)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The clock feed's handler, port open, nothing arriving: it runs once a
// second, at each change of the wall clock's second.
void BM_IdleTickHandler(benchmark::State& state) {
    Station& station = StationWith(0);
    for (auto _ : state)
        station.dlg->OnTimer(TIMER_CLOCK);
}
BENCHMARK(BM_IdleTickHandler)->Unit(benchmark::kMicrosecond);

// One second of the idle event loop with the port open, in CPU time: one
// clock feed and all the event loop does around it. (The wake-ups are
// measured on the real program: bench/load/idle_compare.py.)
void BM_IdleSecondLoop(benchmark::State& state) {
    Station& station = StationWith(0);
    (void)station;
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
BENCHMARK(BM_IdleSecondLoop)
    ->Iterations(10)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

// The clock made visible at the size the clock's own tests draw.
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

// The main window with its clock made visible (the program keeps it hidden),
// for a minute on the system's clock: how late after each change of the wall
// clock's second the display shows the new second. A paint of the control is
// the moment the screen changes; what it shows is read back from the
// control's pixels and compared with a clock drawn for that second.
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

// Prints the 10 MB / empty ratio of one receive event's CPU time.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            if (name.rfind("BM_ReceiveEvent/", 0) == 0 && run.iterations > 0)
                m_cpu[std::stoll(name.substr(16))] = run.GetAdjustedCPUTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (m_cpu.count(0) && m_cpu.count(10 << 20) && m_cpu[0] > 0)
            std::printf("receive event, 10 MB received / empty: x%.2f (1 MB: x%.2f)\n",
                        m_cpu[10 << 20] / m_cpu[0],
                        m_cpu.count(1 << 20) ? m_cpu[1 << 20] / m_cpu[0] : 0.0);
    }

private:
    std::map<long long, double> m_cpu;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterProgramResources();
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_stations.clear();
    return 0;
}
