#pragma once

// The ways another program holds a serial port, each planted on a device by
// a process of its own: a lock file in every format programs write, naming a
// living process or one that has ended, a kernel lock (flock) from a small
// helper, and Debian's picocom on the line. Tests run each row against the
// probe, the scan and the open, as root and as nobody.
#include "serial/PortLock.h"
#include "sim/PseudoTerminal.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct PortHolderKind {
    enum class Way {
        QtLock,       // "pid\nprogram\nhost\n", the serial library's own
        TenCharLock,  // the pid as ten ASCII characters and a newline
        BinaryLock,   // the pid as a four-byte int
        InitLock,     // ten characters naming process 1, which always runs
        BaseNameLock, // ten characters under the device's base name, as cu writes it
        Flock,        // flock(LOCK_EX) on the open device, no lock file
        RecordLock,   // a whole-file write lock (fcntl F_SETLK) on the open device
        Picocom,      // picocom on the line (flock, no lock file)
    };
    const char* what;
    Way way;
    bool living; // false: the holder has ended before the test looks

    // Held by a kernel lock on the device, with no lock file.
    bool IsKernelLock() const {
        return way == Way::Flock || way == Way::RecordLock || way == Way::Picocom;
    }
};

inline const std::vector<PortHolderKind>& PortHolderKinds() {
    using Way = PortHolderKind::Way;
    static const std::vector<PortHolderKind> kinds = {
        {"a lock of the serial library's form, living holder", Way::QtLock, true},
        {"a lock of the serial library's form, ended holder", Way::QtLock, false},
        {"a ten-character lock, living holder", Way::TenCharLock, true},
        {"a ten-character lock, ended holder", Way::TenCharLock, false},
        {"a binary-int lock, living holder", Way::BinaryLock, true},
        {"a binary-int lock, ended holder", Way::BinaryLock, false},
        {"a ten-character lock naming process 1", Way::InitLock, true},
        {"a lock under the device's base name (cu's), living holder", Way::BaseNameLock, true},
        {"a lock under the device's base name (cu's), ended holder", Way::BaseNameLock, false},
        {"flock from a helper", Way::Flock, true},
        {"flock from a helper that has ended", Way::Flock, false},
        {"a record lock from a helper", Way::RecordLock, true},
        {"a record lock from a helper that has ended", Way::RecordLock, false},
        {"picocom on the line", Way::Picocom, true},
    };
    return kinds;
}

// The name a planted holder gives itself, which the refusal must show.
inline constexpr const char* PORT_HOLDER_NAME = "qln-holder";

inline bool HasPicocom() {
    return !QStandardPaths::findExecutable(QStringLiteral("picocom")).isEmpty();
}

// One holder of the kind on device, for as long as this lives; the lock file,
// if any, is removed at the end.
class CPlantedHolder {
public:
    CPlantedHolder(const PortHolderKind& kind, const QString& device)
        : m_lockPath(QFile::encodeName(kind.way == PortHolderKind::Way::BaseNameLock
                                           ? PortLockBaseNameFilePath(device)
                                           : PortLockFilePath(device))) {
        using Way = PortHolderKind::Way;
        const QByteArray native = QFile::encodeName(device);
        switch (kind.way) {
        case Way::Flock:
            m_pid = Spawn([&] {
                const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            });
            break;
        case Way::RecordLock:
            m_pid = Spawn([&] {
                const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                struct flock whole{};
                whole.l_type = F_WRLCK;
                whole.l_whence = SEEK_SET;
                return fd >= 0 && ::fcntl(fd, F_SETLK, &whole) == 0;
            });
            break;
        case Way::Picocom:
            m_terminal = std::make_unique<CPseudoTerminal>();
            m_pid = ::fork();
            if (m_pid == 0) {
                const int tty = m_terminal->SlaveFd();
                ::dup2(tty, 0);
                ::dup2(tty, 1);
                ::dup2(tty, 2);
                ::execlp("picocom", "picocom", "-q", native.constData(), nullptr);
                _exit(127);
            }
            break;
        case Way::InitLock:
            m_heldBy = 1;
            WriteLock(QByteArray::number(1).rightJustified(10, ' ') + "\n");
            return;
        default:
            m_pid = Spawn([] { return true; });
            break;
        }
        if (!kind.living)
            End();
        else if (kind.IsKernelLock())
            m_bReady = WaitForKernelLock();
        m_heldBy = m_pid;
        const auto pid = static_cast<std::int32_t>(m_pid);
        if (kind.way == Way::QtLock)
            WriteLock(QByteArray::number(pid) + "\nqln-holder\nlocalhost\n");
        else if (kind.way == Way::TenCharLock || kind.way == Way::BaseNameLock)
            WriteLock(QByteArray::number(pid).rightJustified(10, ' ') + "\n");
        else if (kind.way == Way::BinaryLock)
            WriteLock(QByteArray(reinterpret_cast<const char*>(&pid), sizeof pid));
    }
    ~CPlantedHolder() {
        End();
        if (m_bLockWritten)
            ::unlink(m_lockPath.constData());
    }
    CPlantedHolder(const CPlantedHolder&) = delete;
    CPlantedHolder& operator=(const CPlantedHolder&) = delete;

    // The process the lock or the kernel names.
    pid_t HeldBy() const { return m_heldBy; }
    // False when a living kernel-lock holder did not take its lock in time.
    bool Ready() const { return m_bReady; }
    // The lock file's content as written; empty for a kernel lock.
    QByteArray LockContent() const { return m_content; }
    QByteArray LockPath() const { return m_lockPath; }

private:
    // A child that names itself, does what take asks and then waits to be
    // killed; returns once it has done so.
    template <typename Take> pid_t Spawn(Take take) {
        int ready[2];
        if (::pipe(ready) != 0)
            return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            ::prctl(PR_SET_NAME, PORT_HOLDER_NAME);
            const char ok = take() ? '1' : '0';
            if (::write(ready[1], &ok, 1) != 1)
                _exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char ok = '0';
        m_bReady = child > 0 && ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
        return child;
    }
    // picocom takes its lock a moment after it starts: wait (for at most five
    // seconds) until the kernel's table shows a lock of its process.
    bool WaitForKernelLock() const {
        const QByteArray pid = ' ' + QByteArray::number(m_pid) + ' ';
        for (int tries = 0; tries < 500; ++tries) {
            QFile locks(QStringLiteral("/proc/locks"));
            if (locks.open(QIODevice::ReadOnly) && locks.readAll().contains(pid))
                return true;
            QThread::msleep(10);
        }
        return false;
    }
    void WriteLock(const QByteArray& content) {
        QFile file(QFile::decodeName(m_lockPath));
        m_bLockWritten = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                         file.write(content) == content.size();
        file.close();
        ::chmod(m_lockPath.constData(), 0644);
        m_content = content;
    }
    void End() {
        if (m_pid <= 0 || m_bEnded)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_bEnded = true;
    }

    QByteArray m_lockPath;
    QByteArray m_content;
    std::unique_ptr<CPseudoTerminal> m_terminal;
    pid_t m_pid = 0;
    pid_t m_heldBy = 0;
    bool m_bReady = true;
    bool m_bEnded = false;
    bool m_bLockWritten = false;
};
