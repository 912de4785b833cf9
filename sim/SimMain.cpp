// qln72t-sim: a simulated QLN-72T sensor on a new pseudo-terminal, linked as
// COMn in a port directory so that the setup tool lists it like a real port.
#include "comport/ComTable.h"
#include "comport/LineSpeed.h"
#include "protocol/HexText.h"
#include "sim/PortLink.h"
#include "sim/PseudoTerminal.h"
#include "sim/SensorModel.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <getopt.h>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace {
// The handlers do no more than set these, and Serve acts on them in its loop. volatile
// sig_atomic_t is the type the language lets a signal handler write.
volatile std::sig_atomic_t g_stopSignal = 0;
volatile std::sig_atomic_t g_replugs = 0;
volatile std::sig_atomic_t g_statsAsked = 0;

void OnStopSignal(int signal) {
    g_stopSignal = signal;
}

void OnControlSignal(int signal) {
    // g_replugs only counts up and Serve compares it with the count it has dealt with, so several
    // signals seen together make one replug. g_statsAsked is set back to 0 by Serve.
    if (signal == SIGUSR1)
        g_replugs = g_replugs + 1;
    else
        g_statsAsked = g_statsAsked + 1;
}

// What the line did with the sensor's output: bytes written, bytes a full pty
// refused (lost on the way), bytes still unread in a device that was pulled.
struct LineStats {
    unsigned long long sent = 0;
    unsigned long long dropped = 0;
    unsigned long long unreadAtPull = 0;
    int replugs = 0;
};

// waiting: what the program has not read yet of the device plugged in now.
void PrintStats(const LineStats& stats, const CPseudoTerminal& pty) {
    std::printf("stats sent=%llu dropped=%llu unread-at-pull=%llu waiting=%zu replugs=%d\n",
                stats.sent, stats.dropped, stats.unreadAtPull, pty.SlaveUnread(), stats.replugs);
    // Output to a pipe or file is buffered in blocks, so without the flush a program waiting for
    // this line would not see it yet.
    std::fflush(stdout);
}

void Send(CPseudoTerminal& pty, const ByteVector& bytes, LineStats& stats) {
    // A partly accepted write is split between the counters: if 5 of 8 bytes go in, sent grows by
    // 5 and dropped by 3. An empty vector changes neither.
    const std::size_t written = pty.WriteMaster(bytes.data(), bytes.size());
    stats.sent += written;
    stats.dropped += bytes.size() - written;
}

struct SimOptions {
    std::string portDir = DefaultComPortDirectory();
    int com = 0;
    int address = CSensorModel::DEFAULT_ADDRESS;
    bool card = false;
    std::array<Byte, 4> cardData{};
    unsigned long cardNumber = 0;
    int intervalMs = CSensorModel::DEFAULT_INTERVAL_MS;
    int lineRate = 0; // 0: answer at any line speed
    bool continuous = false;
    bool freeCom = false;
    // The sensor that SIGUSR1 plugs in: the same one (-1), or a new one from
    // the factory with this address and, with replugCard, this card in front.
    int replugAddress = -1;
    bool replugCard = false;
    std::array<Byte, 4> replugCardData{};
    int replugGapMs = 0; // how long the port is away between the pull and the plug
    // A faulty line: the next lostReplies replies never come back, nor any
    // reply to the commands in unanswered (bit n: command n); every reply
    // comes replyDelayMs late.
    int lostReplies = 0;
    unsigned unanswered = 0;
    int replyDelayMs = 0;
};

// --help asks for the usage and gets it on standard output with status 0; a
// mistake gets its message and the usage on standard error with status 2.
[[noreturn]] void Usage(const char* message) {
    if (message != nullptr)
        std::fprintf(stderr, "qln72t-sim: %s\n", message);
    std::FILE* out = message != nullptr ? stderr : stdout;
    std::fprintf(out,
                 "usage: qln72t-sim [--port-dir DIR] [--com N] [--address A] [--card HEX]\n"
                 "                  [--card-number N] [--interval MS] [--line RATE]\n"
                 "                  [--continuous] [--replug-address A] [--replug-card HEX]\n"
                 "                  [--replug-gap MS] [--lose-replies N] [--unanswered CODE]\n"
                 "                  [--reply-delay MS]\n"
                 "       qln72t-sim --free-com [--port-dir DIR]\n"
                 "       qln72t-sim --help | --version\n"
                 "  --port-dir DIR  where the COMn link goes (default $QLN72T_PORT_DIR or\n"
                 "                  ~/.config/qln72t/ports)\n"
                 "  --com N         COM number 1..16 (default: the first one not linked)\n"
                 "  --address A     sensor address 0..255 (default 1)\n"
                 "  --card HEX      put a card with these four data bytes in front, e.g. 12345678\n"
                 "  --card-number N the card's number, sent in card-number output (default 0)\n"
                 "  --interval MS   period of continuous output (default 200)\n"
                 "  --line RATE     hear and answer only while the port is set to RATE baud,\n"
                 "                  like a sensor on a real line (default: at any speed)\n"
                 "  --continuous    start in continuous output (needs --card)\n"
                 "  --replug-address A\n"
                 "                  SIGUSR1 plugs in a new sensor from the factory with address A\n"
                 "                  (default: the same sensor, as it was)\n"
                 "  --replug-card HEX\n"
                 "                  and with this card in front (needs --replug-address)\n"
                 "  --replug-gap MS the port is away for MS between the pull and the plug\n"
                 "                  (default 0: the new device is there at once)\n"
                 "  --lose-replies N\n"
                 "                  the next N replies are lost on the way back (the requests\n"
                 "                  still do what they ask); counted again on each re-plug\n"
                 "  --unanswered CODE\n"
                 "                  every reply to the command with this code (two hex digits,\n"
                 "                  e.g. 02 for write-address) is lost; may be given again\n"
                 "  --reply-delay MS\n"
                 "                  every reply comes MS late\n"
                 "  --free-com      print a COM number whose own device does not exist and\n"
                 "                  which is not linked in the port directory, and exit\n"
                 "                  (status 1 when there is none)\n"
                 "SIGUSR1 pulls the device and plugs a new one in under the same COM name;\n"
                 "SIGUSR2 prints a stats line (bytes sent, dropped by a full line, unread\n"
                 "in a pulled device, waiting unread now).\n");
    std::exit(message != nullptr ? 2 : 0);
}

long ParseNumber(const char* text, long low, long high, const char* what) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Each test catches another mistake: errno a number too large for long, end == text no digits
    // at all, *end trailing characters as in "12x". Usage does not return, so a value that is
    // returned lies within low and high.
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high)
        Usage(what);
    return value;
}

std::array<Byte, 4> ParseCard(const char* text, const char* message) {
    ByteVector bytes;
    if (std::strlen(text) != 8 || HexTextToBytes(text, bytes) != 4)
        Usage(message);
    std::array<Byte, 4> card{};
    std::copy(bytes.begin(), bytes.end(), card.begin());
    return card;
}

SimOptions ParseOptions(int argc, char** argv) {
    static const option longOptions[] = {{"port-dir", required_argument, nullptr, 'd'},
                                         {"com", required_argument, nullptr, 'c'},
                                         {"address", required_argument, nullptr, 'a'},
                                         {"card", required_argument, nullptr, 'k'},
                                         {"card-number", required_argument, nullptr, 'n'},
                                         {"interval", required_argument, nullptr, 'i'},
                                         {"line", required_argument, nullptr, 'l'},
                                         {"continuous", no_argument, nullptr, 'C'},
                                         {"free-com", no_argument, nullptr, 'f'},
                                         {"replug-address", required_argument, nullptr, 'A'},
                                         {"replug-card", required_argument, nullptr, 'K'},
                                         {"replug-gap", required_argument, nullptr, 'g'},
                                         {"lose-replies", required_argument, nullptr, 'L'},
                                         {"unanswered", required_argument, nullptr, 'U'},
                                         {"reply-delay", required_argument, nullptr, 'D'},
                                         {"help", no_argument, nullptr, 'h'},
                                         {"version", no_argument, nullptr, 'v'},
                                         {nullptr, 0, nullptr, 0}};
    SimOptions opts;
    int c = 0;
    opterr = 0; // the messages below name the option themselves
    while ((c = getopt_long(argc, argv, ":", longOptions, nullptr)) != -1) {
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
        case 'k':
            opts.cardData = ParseCard(optarg, "--card takes eight hex digits");
            opts.card = true;
            break;
        case 'A':
            opts.replugAddress =
                static_cast<int>(ParseNumber(optarg, 0, 255, "bad --replug-address"));
            break;
        case 'K':
            opts.replugCardData = ParseCard(optarg, "--replug-card takes eight hex digits");
            opts.replugCard = true;
            break;
        case 'g':
            opts.replugGapMs =
                static_cast<int>(ParseNumber(optarg, 0, 3600000, "bad --replug-gap"));
            break;
        case 'L':
            opts.lostReplies =
                static_cast<int>(ParseNumber(optarg, 0, 1000000, "bad --lose-replies"));
            break;
        case 'U': {
            ByteVector code;
            if (std::strlen(optarg) != 2 || HexTextToBytes(optarg, code) != 1 || code[0] > 0x1F)
                Usage("--unanswered takes a command code of two hex digits, 00 to 1f");
            opts.unanswered |= 1U << code[0];
            break;
        }
        case 'D':
            opts.replyDelayMs =
                static_cast<int>(ParseNumber(optarg, 0, 3600000, "bad --reply-delay"));
            break;
        case 'n':
            opts.cardNumber = static_cast<unsigned long>(
                ParseNumber(optarg, 0, 0xFFFFFFFFL, "bad --card-number"));
            break;
        case 'i':
            opts.intervalMs = static_cast<int>(ParseNumber(optarg, 1, 3600000, "bad --interval"));
            break;
        case 'l':
            opts.lineRate = static_cast<int>(ParseNumber(optarg, 1, 0x7FFFFFFF, "bad --line"));
            break;
        case 'C':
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
        case ':':
            Usage((std::string(argv[optind - 1]) + " needs a value").c_str());
        default: {
            // A short option names itself in optopt; a long one is the
            // argument just passed over.
            const std::string name =
                optopt != 0 ? std::string("-") + static_cast<char>(optopt) : argv[optind - 1];
            Usage(("unknown option " + name).c_str());
        }
        }
    }
    if (optind != argc)
        Usage("unexpected argument");
    if (opts.continuous && !opts.card)
        Usage("--continuous needs --card");
    if (opts.replugCard && opts.replugAddress < 0)
        Usage("--replug-card needs --replug-address");
    return opts;
}

int MillisecondsUntil(CSensorModel::Clock::time_point when) {
    // A negative result stands for no time limit; Serve turns it into a null timeout.
    if (when == CSensorModel::Clock::time_point::max())
        return -1;
    // Rounded up, because 0.4 ms cut to 0 would make the loop spin until the frame is due. A time
    // already past gives 0, and a far one is capped at an hour, which fits an int; waking early
    // does no harm since Poll checks the time again.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(when - CSensorModel::Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 3600000));
}

// A pseudo-terminal carries bytes at any speed; a real line does not. With a
// line rate the sensor hears nothing and says nothing while the program on the
// port has set another speed.
bool OnTheLine(const CPseudoTerminal& pty, int lineRate) {
    // Line settings belong to the terminal and not to a descriptor, so the speed the program set
    // can be read through our own slave descriptor. It is read anew at each call because the
    // program may change it at any moment.
    return lineRate == 0 || LineSpeed(pty.SlaveFd()) == lineRate;
}

// The line's faults belong to the line, not to the sensor: a sensor plugged
// in anew meets them too.
void ApplyFaults(CSensorModel& sensor, const SimOptions& opts) {
    for (unsigned command = 0; command < 32; ++command) {
        if ((opts.unanswered & (1U << command)) != 0)
            sensor.SetUnanswered(static_cast<Byte>(command), true);
    }
    sensor.SetLostReplies(opts.lostReplies);
}

// Replies on their way back over a slow line, each with the time it arrives.
struct LateReplies {
    std::deque<std::pair<CSensorModel::Clock::time_point, ByteVector>> queue;

    CSensorModel::Clock::time_point Next() const {
        return queue.empty() ? CSensorModel::Clock::time_point::max() : queue.front().first;
    }
};

// SIGUSR1: the device is pulled and one is plugged in under the same COM name.
// With a gap the name points nowhere meanwhile, as a USB adapter that is away;
// with a re-plug address the sensor on it is a new one from the factory.
void Replug(std::unique_ptr<CPseudoTerminal>& device, CPortLink& link, CSensorModel& sensor,
            const SimOptions& opts, const sigset_t& waitMask, LineStats& stats) {
    stats.unreadAtPull += device->SlaveUnread();
    ++stats.replugs;
    if (opts.replugGapMs > 0) {
        link.Retarget(link.Path() + ".unplugged");
        device.reset();
        std::fprintf(stderr, "qln72t-sim: unplugged for %d ms\n", opts.replugGapMs);
        const auto back = CSensorModel::Clock::now() + std::chrono::milliseconds(opts.replugGapMs);
        int wait = 0;
        while (g_stopSignal == 0 && (wait = MillisecondsUntil(back)) > 0) {
            timespec timeout{wait / 1000, (wait % 1000) * 1000000L};
            ppoll(nullptr, 0, &timeout, &waitMask);
        }
    }
    // The new device is linked before the old one goes, so without a gap the
    // COM name never points nowhere.
    auto next = std::make_unique<CPseudoTerminal>();
    link.Retarget(next->SlavePath());
    device = std::move(next);
    if (opts.replugAddress >= 0) {
        sensor = CSensorModel();
        sensor.SetAddress(opts.replugAddress);
        sensor.SetIntervalMs(opts.intervalMs);
        if (opts.replugCard)
            sensor.SetCard(static_cast<std::uint32_t>(opts.cardNumber), opts.replugCardData);
        ApplyFaults(sensor, opts);
    }
    std::fprintf(stderr, "qln72t-sim: replugged as %s, address %d\n", device->SlavePath().c_str(),
                 sensor.Address());
}

void Serve(std::unique_ptr<CPseudoTerminal>& device, CPortLink& link, CSensorModel& sensor,
           const SimOptions& opts, const sigset_t& waitMask) {
    std::array<Byte, 256> buffer{};
    LineStats stats;
    int replugsDone = 0;
    const int lineRate = opts.lineRate;
    LateReplies late;
    const auto reply = [&](const ByteVector& bytes) {
        if (opts.replyDelayMs == 0 || bytes.empty())
            Send(*device, bytes, stats);
        else
            late.queue.emplace_back(
                CSensorModel::Clock::now() + std::chrono::milliseconds(opts.replyDelayMs), bytes);
    };
    while (g_stopSignal == 0) {
        if (g_replugs != replugsDone) {
            replugsDone = g_replugs;
            late.queue.clear(); // they were on the way over the line that went
            Replug(device, link, sensor, opts, waitMask, stats);
        }
        if (g_statsAsked != 0) {
            g_statsAsked = 0;
            PrintStats(stats, *device);
        }
        CPseudoTerminal& pty = *device;
        pollfd fds[] = {{pty.MasterFd(), POLLIN, 0}, {pty.WatchFd(), POLLIN, 0}};
        const pollfd& fd = fds[0];
        const int wait = MillisecondsUntil(std::min(sensor.NextOutputTime(), late.Next()));
        timespec timeout{wait / 1000, (wait % 1000) * 1000000L};
        // ppoll with the stop signals unblocked only while waiting: a signal
        // cannot slip in between the check above and the wait. A watch of -1
        // is left out by poll itself.
        const int ready = ppoll(fds, 2, wait < 0 ? nullptr : &timeout, &waitMask);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready > 0 && (fds[1].revents & POLLIN) != 0)
            pty.OnSlaveWatch();
        if (ready > 0 && (fd.revents & POLLIN) != 0) {
            const ssize_t n = read(pty.MasterFd(), buffer.data(), buffer.size());
            if (n > 0 && OnTheLine(pty, lineRate)) {
                reply(
                    sensor.Feed(std::span<const Byte>(buffer).first(static_cast<std::size_t>(n))));
            }
        }
        const auto now = CSensorModel::Clock::now();
        while (!late.queue.empty() && late.queue.front().first <= now) {
            if (OnTheLine(pty, lineRate))
                Send(pty, late.queue.front().second, stats);
            late.queue.pop_front();
        }
        const ByteVector output = sensor.Poll(now);
        if (OnTheLine(pty, lineRate))
            reply(output);
    }
    PrintStats(stats, *device);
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
    sigaddset(&stopSignals, SIGUSR1);
    sigaddset(&stopSignals, SIGUSR2);
    sigset_t waitMask;
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    struct sigaction action{};
    action.sa_handler = OnStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = OnControlSignal;
    sigaction(SIGUSR1, &action, nullptr);
    sigaction(SIGUSR2, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        auto pty = std::make_unique<CPseudoTerminal>();
        CSensorModel sensor;
        sensor.SetAddress(opts.address);
        sensor.SetIntervalMs(opts.intervalMs);
        if (opts.card)
            sensor.SetCard(static_cast<std::uint32_t>(opts.cardNumber), opts.cardData);
        if (opts.continuous)
            sensor.SetOutputMode(OUTPUT_MODE_CONTINUOUS);
        ApplyFaults(sensor, opts);
        CPortLink link(opts.portDir, opts.com, pty->SlavePath());
        std::printf("%s\n", pty->SlavePath().c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "qln72t-sim: COM%d -> %s (link %s), address %d\n", link.ComNumber(),
                     pty->SlavePath().c_str(), link.Path().c_str(), sensor.Address());
        Serve(pty, link, sensor, opts, waitMask);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qln72t-sim: %s\n", e.what());
        return 1;
    }
    return 0;
}
