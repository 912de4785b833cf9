/*
 * Sets up a pseudo-terminal pair, writes to the master without blocking and counts the programs on
 * the slave. The constructor's order matters: the slave can be opened only once it is unlocked,
 * and its path is needed for both the open and the watch. From then on the owner polls, and
 * OnSlaveWatch turns the watch's events into m_nOpeners.
 */
#include "sim/PseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace {
// Reads errno, so it must directly follow the failed call.
[[noreturn]] void ThrowErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}
} // namespace

CPseudoTerminal::CPseudoTerminal() {
    m_hMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_hMaster < 0)
        ThrowErrno("posix_openpt");
    try {
        if (grantpt(m_hMaster) != 0 || unlockpt(m_hMaster) != 0)
            ThrowErrno("grantpt/unlockpt");
        const char* name = ptsname(m_hMaster);
        if (name == nullptr)
            ThrowErrno("ptsname");
        // ptsname returns a static buffer that a later call may overwrite, so the name is copied
        // at once.
        m_strSlavePath = name;
        m_hSlave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_hSlave < 0)
            ThrowErrno("open pty slave");
        termios tio{};
        if (tcgetattr(m_hSlave, &tio) != 0)
            ThrowErrno("tcgetattr");
        // Without raw mode the terminal would echo the master's bytes back to it and hold input
        // until a line end.
        cfmakeraw(&tio);
        if (tcsetattr(m_hSlave, TCSANOW, &tio) != 0)
            ThrowErrno("tcsetattr");
        // F_SETFL replaces the flags, so the present ones are read first and kept.
        const int flags = fcntl(m_hMaster, F_GETFL);
        if (flags < 0 || fcntl(m_hMaster, F_SETFL, flags | O_NONBLOCK) != 0)
            ThrowErrno("fcntl O_NONBLOCK");
    } catch (...) {
        // A constructor that throws gets no destructor call, so the descriptors are closed here;
        // the slave may not be open yet.
        if (m_hSlave >= 0)
            close(m_hSlave);
        close(m_hMaster);
        throw;
    }
    // Opened after our own slave, so only other programs' opens are counted.
    // Without a watch the simulator still serves; only the mode may linger.
    m_hWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_hWatch >= 0 &&
        inotify_add_watch(m_hWatch, m_strSlavePath.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        close(m_hWatch);
        m_hWatch = -1;
    }
}

CPseudoTerminal::~CPseudoTerminal() {
    CloseMaster();
    if (m_hWatch >= 0)
        close(m_hWatch);
    if (m_hSlave >= 0)
        close(m_hSlave);
}

int CPseudoTerminal::OnSlaveWatch() {
    alignas(inotify_event) char buffer[4096];
    bool closed = false;
    ssize_t n;
    while (m_hWatch >= 0 &&
           ((n = read(m_hWatch, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))) {
        for (char* p = buffer; n > 0 && p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if ((event->mask & IN_OPEN) != 0)
                ++m_nOpeners;
            if ((event->mask & IN_CLOSE) != 0) {
                // Held at 0, since after an overflow reset closes can arrive whose opens are no
                // longer counted.
                m_nOpeners = m_nOpeners > 0 ? m_nOpeners - 1 : 0;
                closed = true;
            }
            // Events were lost: no count can be trusted, so let the next one in.
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                m_nOpeners = 0;
                closed = true;
            }
            p += sizeof(inotify_event) + event->len;
        }
    }
    // Exclusive mode bars only new opens, so our own descriptor can still lift it.
    if (closed && m_nOpeners == 0 && m_hSlave >= 0)
        ioctl(m_hSlave, TIOCNXCL);
    return m_nOpeners;
}

std::size_t CPseudoTerminal::WriteMaster(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size && m_hMaster >= 0) {
        const ssize_t n = write(m_hMaster, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A full pty gives EAGAIN and ends the loop; if 40 of 100 bytes went in, 40 is returned.
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t CPseudoTerminal::SlaveUnread() const {
    int count = 0;
    return m_hSlave >= 0 && ioctl(m_hSlave, FIONREAD, &count) == 0 ? static_cast<std::size_t>(count)
                                                                   : 0;
}

void CPseudoTerminal::CloseMaster() {
    if (m_hMaster >= 0)
        close(m_hMaster);
    // Marks it closed, so that the destructor does not close a number the system may have given to
    // another file.
    m_hMaster = -1;
}
