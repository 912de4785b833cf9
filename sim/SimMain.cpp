// qln72t-sim: a simulated QLN-72T sensor on a new pseudo-terminal, linked as
// COMn in a port directory so that the setup tool lists it like a real port.
#include "protocol/HexText.h"
#include "serial/com/ComTable.h"
#include "sim/PortLink.h"
#include "sim/PseudoTerminal.h"
#include "sim/SensorModel.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int signal) {
    g_stopSignal = signal;
}

struct SimOptions {
    std::string portDir = DefaultComPortDirectory();
    int com = 0;
    int address = CSensorModel::DEFAULT_ADDRESS;
    bool card = false;
    std::array<Byte, 4> cardData{};
    unsigned long cardNumber = 0;
    int intervalMs = CSensorModel::DEFAULT_INTERVAL_MS;
    bool continuous = false;
    bool freeCom = false;
};

[[noreturn]] void Usage(const char* message) {
    if (message != nullptr)
        std::fprintf(stderr, "qln72t-sim: %s\n", message);
    std::fprintf(stderr,
                 "usage: qln72t-sim [--port-dir DIR] [--com N] [--address A] [--card HEX]\n"
                 "                  [--card-number N] [--interval MS] [--continuous]\n"
                 "       qln72t-sim --free-com [--port-dir DIR]\n"
                 "       qln72t-sim --version\n"
                 "  --port-dir DIR  where the COMn link goes (default $QLN72T_PORT_DIR or\n"
                 "                  ~/.config/qln72t/ports)\n"
                 "  --com N         COM number 1..16 (default: the first one not linked)\n"
                 "  --address A     sensor address 0..255 (default 1)\n"
                 "  --card HEX      put a card with these four data bytes in front, e.g. 12345678\n"
                 "  --card-number N the card's number, sent in card-number output (default 0)\n"
                 "  --interval MS   period of continuous output (default 200)\n"
                 "  --continuous    start in continuous output mode, as a sensor set so by\n"
                 "                  an earlier run (default: answer mode)\n"
                 "  --free-com      print a COM number whose own device does not exist and\n"
                 "                  which is not linked in the port directory, and exit\n"
                 "                  (status 1 when there is none)\n");
    std::exit(2);
}

long ParseNumber(const char* text, long low, long high, const char* what) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high)
        Usage(what);
    return value;
}

SimOptions ParseOptions(int argc, char** argv) {
    static const option longOptions[] = {{"port-dir", required_argument, nullptr, 'd'},
                                         {"com", required_argument, nullptr, 'c'},
                                         {"address", required_argument, nullptr, 'a'},
                                         {"card", required_argument, nullptr, 'k'},
                                         {"card-number", required_argument, nullptr, 'n'},
                                         {"interval", required_argument, nullptr, 'i'},
                                         {"continuous", no_argument, nullptr, 'o'},
                                         {"free-com", no_argument, nullptr, 'f'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {"version", no_argument, nullptr, 'v'},
                                         {nullptr, 0, nullptr, 0}};
    SimOptions opts;
    int c = 0;
    while ((c = getopt_long(argc, argv, "", longOptions, nullptr)) != -1) {
        switch (c) {
        case 'd':
            opts.portDir = optarg;
            break;
        case 'c':
            opts.com = static_cast<int>(ParseNumber(optarg, 1, COM_PORT_LAST, "bad --com"));
            break;
        case 'a':
            opts.address = static_cast<int>(ParseNumber(optarg, 0, 255, "bad --address"));
            break;
        case 'k': {
            ByteVector bytes;
            if (std::strlen(optarg) != 8 || HexTextToBytes(optarg, bytes) != 4)
                Usage("--card takes eight hex digits");
            std::copy(bytes.begin(), bytes.end(), opts.cardData.begin());
            opts.card = true;
            break;
        }
        case 'n':
            opts.cardNumber = static_cast<unsigned long>(
                ParseNumber(optarg, 0, 0xFFFFFFFFL, "bad --card-number"));
            break;
        case 'i':
            opts.intervalMs = static_cast<int>(ParseNumber(optarg, 1, 3600000, "bad --interval"));
            break;
        case 'o':
            opts.continuous = true;
            break;
        case 'f':
            opts.freeCom = true;
            break;
        case 'h':
            Usage(nullptr);
        case 'v':
            std::printf("qln72t-sim %s\n", QLN72T_VERSION);
            std::exit(0);
        default:
            Usage("unknown option");
        }
    }
    if (optind != argc)
        Usage("unexpected argument");
    return opts;
}

int MillisecondsUntil(CSensorModel::Clock::time_point when) {
    if (when == CSensorModel::Clock::time_point::max())
        return -1;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(when - CSensorModel::Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 3600000));
}

void Serve(CPseudoTerminal& pty, CSensorModel& sensor, const sigset_t& waitMask) {
    std::array<Byte, 256> buffer{};
    while (g_stopSignal == 0) {
        pollfd fd{pty.MasterFd(), POLLIN, 0};
        const int wait = MillisecondsUntil(sensor.NextOutputTime());
        timespec timeout{wait / 1000, (wait % 1000) * 1000000L};
        // ppoll with the stop signals unblocked only while waiting: a signal
        // cannot slip in between the check above and the wait.
        const int ready = ppoll(&fd, 1, wait < 0 ? nullptr : &timeout, &waitMask);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready > 0 && (fd.revents & POLLIN) != 0) {
            const ssize_t n = read(pty.MasterFd(), buffer.data(), buffer.size());
            if (n > 0) {
                const ByteVector reply =
                    sensor.Feed(std::span<const Byte>(buffer).first(static_cast<std::size_t>(n)));
                pty.WriteMaster(reply.data(), reply.size());
            }
        }
        const ByteVector output = sensor.Poll(CSensorModel::Clock::now());
        pty.WriteMaster(output.data(), output.size());
    }
}
} // namespace

int main(int argc, char** argv) {
    const SimOptions opts = ParseOptions(argc, argv);
    if (opts.freeCom) {
        const int com = FreeComNumber(opts.portDir);
        if (com == 0) {
            std::fprintf(stderr, "qln72t-sim: every COM name has a device or a link\n");
            return 1;
        }
        std::printf("%d\n", com);
        return 0;
    }
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigset_t waitMask;
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        CPseudoTerminal pty;
        CSensorModel sensor;
        sensor.SetAddress(opts.address);
        sensor.SetIntervalMs(opts.intervalMs);
        if (opts.continuous)
            sensor.SetOutputMode(OUTPUT_MODE_CONTINUOUS);
        if (opts.card)
            sensor.SetCard(static_cast<std::uint32_t>(opts.cardNumber), opts.cardData);
        CPortLink link(opts.portDir, opts.com, pty.SlavePath());
        std::printf("%s\n", pty.SlavePath().c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "qln72t-sim: COM%d -> %s (link %s), address %d\n", link.ComNumber(),
                     pty.SlavePath().c_str(), link.Path().c_str(), sensor.Address());
        Serve(pty, sensor, waitMask);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qln72t-sim: %s\n", e.what());
        return 1;
    }
    return 0;
}
