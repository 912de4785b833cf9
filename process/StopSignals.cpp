/*
 * Carries stop signals from the handler to the event loop through a global pipe, which exists
 * before the handler is installed and is closed only after the default actions are back.
 */
#include "process/StopSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_stopPipe[2] = {-1, -1};

void OnStopSignal(int signal) {
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(g_stopPipe[1], &byte, 1);
    errno = saved;
}
} // namespace

CStopSignals::CStopSignals(std::initializer_list<int> signalNumbers, Again again)
    : m_signals(signalNumbers) {
    // Non-blocking, so that a full pipe cannot stall the handler and the read loop in OnReadable
    // ends once the pipe is empty.
    if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_pNotifier = std::make_unique<QSocketNotifier>(g_stopPipe[0], QSocketNotifier::Read);
    connect(m_pNotifier.get(), &QSocketNotifier::activated, this, &CStopSignals::OnReadable);
    struct sigaction action{};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | (again == Again::EndsTheProcess ? SA_RESETHAND : 0);
    for (const int signal : m_signals)
        sigaction(signal, &action, nullptr);
}

CStopSignals::~CStopSignals() {
    if (IsListening()) {
        struct sigaction action{};
        action.sa_handler = SIG_DFL;
        for (const int signal : m_signals)
            sigaction(signal, &action, nullptr);
    }
    m_pNotifier.reset();
    for (int& end : g_stopPipe) {
        if (end >= 0)
            close(end);
        end = -1;
    }
}

void CStopSignals::OnReadable() {
    unsigned char byte = 0;
    int last = 0;
    // If SIGINT (2) and then SIGTERM (15) are the first to come and are read together, m_nSignal
    // stays 2 and Stopped(15) is emitted once.
    while (read(g_stopPipe[0], &byte, 1) == 1) {
        last = byte;
        if (m_nSignal == 0)
            m_nSignal = byte;
    }
    if (last != 0)
        emit Stopped(last);
}
