// The main window's receive path on the real window (offscreen platform) fed
// through a pseudo-terminal: one event of 115 bytes, as the 115200-baud line
// delivers every 10 ms, with 0, 1 MB and 10 MB already received; and, while
// nothing arrives, the clock's feed (once a second, at each new second) and a
// second of the idle event loop.
#include "platform/window/MessageBoxService.h"
#include "res/ProgramResources.h"
#include "serial/ComNames.h"
#include "sim/PseudoTerminal.h"
#include "ui/main/CSetupDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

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

// The clock feed's handler, port open, nothing arriving: it runs once a
// second, at each change of the wall clock's second.
void BM_IdleTickHandler(benchmark::State& state) {
    Station& station = StationWith(0);
    for (auto _ : state)
        station.dlg->OnTimer(TIMER_CLOCK);
}
BENCHMARK(BM_IdleTickHandler)->Unit(benchmark::kMicrosecond);

// One second of the idle event loop with the port open, in CPU time: one
// clock feed and all the event loop does around it. The wake-ups are the
// process's voluntary context switches in that second (the one that ends the
// measured loop included).
void BM_IdleSecondLoop(benchmark::State& state) {
    Station& station = StationWith(0);
    (void)station;
    long switches = 0;
    for (auto _ : state) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        QEventLoop loop;
        QTimer::singleShot(1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        switches += after.ru_nvcsw - before.ru_nvcsw;
    }
    state.counters["wakeups_per_s"] =
        static_cast<double>(switches) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleSecondLoop)
    ->Iterations(10)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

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
