/*
 * Moves stop signals out of signal context: the handler writes the signal's number to a pipe, and
 * a notifier on the read end has the event loop call OnSignal. The pipe is global because a
 * handler receives no object, so only one instance can be in use at a time.
 */
#include "app/StopSignals.h"

#include <QCoreApplication>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr std::array<int, 3> STOP_SIGNALS = {SIGTERM, SIGINT, SIGHUP};
int g_stopPipe[2] = {-1, -1};

void OnStopSignal(int signal) {
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(g_stopPipe[1], &byte, 1);
    errno = saved;
}
} // namespace

CStopSignals::CStopSignals() {
    // Non-blocking, so a full pipe cannot hang the handler and OnSignal's read loop ends once the
    // pipe is empty. Without a pipe no handler is installed.
    if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_pNotifier = std::make_unique<QSocketNotifier>(g_stopPipe[0], QSocketNotifier::Read);
    connect(m_pNotifier.get(), &QSocketNotifier::activated, this, &CStopSignals::OnSignal);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : STOP_SIGNALS)
        sigaction(signal, &action, nullptr);
}

CStopSignals::~CStopSignals() {
    // Default actions return first, so that no handler writes to a closed pipe; the notifier goes
    // before its descriptor.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (const int signal : STOP_SIGNALS)
        sigaction(signal, &action, nullptr);
    m_pNotifier.reset();
    for (int& end : g_stopPipe) {
        if (end >= 0)
            close(end);
        end = -1;
    }
}

void CStopSignals::OnSignal() {
    unsigned char byte = 0;
    while (read(g_stopPipe[0], &byte, 1) == 1) {
        if (m_nSignal == 0)
            m_nSignal = byte;
    }
    // Ends the window's modal run and every nested one (a message box, the
    // About box); a loop started after this returns at once.
    QCoreApplication::exit(0);
}
