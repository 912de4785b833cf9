/*
 * Rings terminal bells one at a time from a single-shot timer instead of sleeping. Ring queues a
 * count for each result; Next writes one bell and arms the timer for what follows.
 */
#include "cli/ProvisionBell.h"

#include <unistd.h>

CProvisionBell::CProvisionBell(int fd, bool quiet) : m_fd(fd), m_bOn(!quiet && isatty(fd) == 1) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CProvisionBell::Next);
}

void CProvisionBell::Ring(bool setUp) {
    if (!m_bOn)
        return;
    m_groups << (setUp ? 1 : 3);
    m_nDue += m_groups.last();
    if (!m_timer.isActive())
        Next();
}

void CProvisionBell::Next() {
    if (m_groups.isEmpty()) {
        if (m_quiet)
            std::exchange(m_quiet, nullptr)();
        return;
    }
    const char bell = '\a';
    [[maybe_unused]] const ssize_t written = ::write(m_fd, &bell, 1);
    --m_nDue;
    // Three bells ring at 0, 200 and 400 ms, and a queued result starts at 1000.
    if (--m_groups.first() == 0) {
        m_groups.removeFirst();
        // After the last result, a short wait only to end cleanly.
        m_timer.start(m_groups.isEmpty() ? 0 : PAUSE_MS);
        return;
    }
    m_timer.start(GAP_MS);
}

void CProvisionBell::WhenQuiet(std::function<void()> then) {
    if (!IsRinging()) {
        then();
        return;
    }
    m_quiet = std::move(then);
}
