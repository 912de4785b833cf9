// CMSComm over a port behind a serial server: the time to open it (connect,
// and for rfc2217:// the negotiation, the four settings confirmed and the
// purge) and the read-address round trip once open. The server is the
// caller's: QLN_BENCH_RFC2217 and QLN_BENCH_SOCKET name its two URLs, as
// bench/load/network_peers.py sets them beside pyserial's own figures.
#include "protocol/Frame.h"
#include "serial/CMSComm.h"
#include "serial/CommError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {
constexpr Byte READ_ADDRESS[] = {0x68, 0x03, 0x07, 0x0A};
constexpr int REPLY_BYTES = 5;

QString Url(const char* variable) {
    return qEnvironmentVariable(variable);
}

void Pause(int ms) {
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Opens and returns the time the open took. ser2net frees its device a moment
// after a client has gone and turns the next one away until then: such an
// open is tried again after a pause, and only the open that worked is timed.
double Open(CMSComm& comm, const QString& url) {
    comm.SetDevice(url);
    comm.SetInputMode(CMSComm::INPUT_MODE_BINARY);
    comm.SetSettings(QStringLiteral("9600,n,8,1"));
    for (int attempt = 0;; ++attempt) {
        QElapsedTimer clock;
        clock.start();
        try {
            comm.SetPortOpen(true);
            if (comm.IsLinkLost())
                throw CCommError(comm.LinkLostText());
            const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            comm.SetRThreshold(1);
            return seconds;
        } catch (const CCommError&) {
            if (attempt == 50)
                throw;
            Pause(20);
        }
    }
}

// Waits on the event loop until the reply has come in whole.
bool ReadReply(CMSComm& comm) {
    int heard = 0;
    QEventLoop loop;
    const QMetaObject::Connection got = QObject::connect(&comm, &CMSComm::OnComm, &loop, [&] {
        heard += static_cast<int>(comm.GetInput().size());
        if (heard >= REPLY_BYTES)
            loop.quit();
    });
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    comm.SetOutput(READ_ADDRESS);
    if (heard < REPLY_BYTES)
        loop.exec();
    QObject::disconnect(got);
    return heard >= REPLY_BYTES;
}

void BM_Open(benchmark::State& state, const char* variable) {
    const QString url = Url(variable);
    if (url.isEmpty()) {
        state.SkipWithError("no server named");
        return;
    }
    for (auto _ : state) {
        Pause(300);
        CMSComm comm;
        state.SetIterationTime(Open(comm, url));
        comm.SetPortOpen(false);
    }
}

void BM_RoundTrip(benchmark::State& state, const char* variable) {
    const QString url = Url(variable);
    if (url.isEmpty()) {
        state.SkipWithError("no server named");
        return;
    }
    // A raw port opens before the server could say it is still busy with the
    // last client: give it the time to let that one go.
    Pause(300);
    CMSComm comm;
    Open(comm, url);
    for (auto _ : state) {
        if (!ReadReply(comm)) {
            state.SkipWithError("no reply");
            return;
        }
    }
}
} // namespace

BENCHMARK_CAPTURE(BM_Open, rfc2217, "QLN_BENCH_RFC2217")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_Open, socket, "QLN_BENCH_SOCKET")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_RoundTrip, rfc2217, "QLN_BENCH_RFC2217")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK_CAPTURE(BM_RoundTrip, socket, "QLN_BENCH_SOCKET")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
