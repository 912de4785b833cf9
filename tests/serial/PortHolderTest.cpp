// A port another program holds, by a lock file in any format or by a kernel
// lock, leaves the list and is refused at opening, naming the holder; a lock
// whose process has ended holds nothing. Root is held back as anyone is.
#include "serial/PortHolder.h"
#include "serial/CMSComm.h"
#include "serial/CPortScanner.h"
#include "serial/ComNames.h"
#include "serial/CommError.h"
#include "sim/PseudoTerminal.h"
#include "tests/support/Nobody.h"
#include "tests/support/PortHolders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

namespace {
constexpr int COM = 3;

QString CommName(pid_t pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll().trimmed()) : QString();
}

// What the probe, a scan and an opening make of COM3: "listed" or "absent"
// twice, then the opening's refusal or "opened".
std::string Look() {
    CPortScanner scanner;
    scanner.Scan();
    std::string seen = IsComPortPresent(COM) ? "listed|" : "absent|";
    seen += scanner.IsPresent(COM) ? "listed|" : "absent|";
    CMSComm comm;
    comm.SetCommPort(COM);
    try {
        comm.SetPortOpen(true);
        comm.SetPortOpen(false);
        return seen + "opened";
    } catch (const CCommError& e) {
        return seen + e.Text().toStdString();
    }
}

class HeldPort : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // nobody follows the port directory's link to the pty and opens it.
        ASSERT_EQ(chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        ASSERT_EQ(chmod(m_pty.SlavePath().c_str(), 0666), 0);
        qputenv("QLN72T_PORT_DIR", QFile::encodeName(m_dir.path()));
        for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n)
            ASSERT_TRUE(QFile::link(n == COM ? Slave() : m_dir.filePath(QStringLiteral("none")),
                                    m_dir.filePath(ComPortName(n))));
    }
    void TearDown() override { qunsetenv("QLN72T_PORT_DIR"); }

    QString Slave() const { return QString::fromStdString(m_pty.SlavePath()); }

    QTemporaryDir m_dir;
    CPseudoTerminal m_pty;
};

TEST_F(HeldPort, EveryLivingHolderKeepsThePortAndIsNamedAndNoEndedOneDoes) {
    const bool root = geteuid() == 0;
    for (const PortHolderKind& kind : PortHolderKinds()) {
        SCOPED_TRACE(kind.what);
        if (kind.way == PortHolderKind::Way::Picocom && !HasPicocom()) {
            ADD_FAILURE() << "picocom is not installed (scripts/setup.sh --test installs it)";
            continue;
        }
        const CPlantedHolder holder(kind, Slave());
        ASSERT_TRUE(holder.Ready());
        const bool kernel = kind.IsKernelLock();
        const QString how = kernel
                                ? QStringLiteral("它用 flock 锁住了设备")
                                : QStringLiteral("锁文件 ") + QFile::decodeName(holder.LockPath());
        const std::string held =
            QStringLiteral("串口 COM3 已被其他程序占用（进程 %1 %2，%3）：")
                .arg(QString::number(holder.HeldBy()), CommName(holder.HeldBy()), how)
                .toStdString();
        // Root first, then the same as nobody; a user without root's rights
        // looks once, as itself.
        for (const bool nobody : root ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
            SCOPED_TRACE(nobody ? "as nobody" : root ? "as root" : "as this user");
            const std::string seen = nobody ? RunInChild(true, Look) : Look();
            if (kind.living) {
                EXPECT_EQ(seen.substr(0, 14), "absent|absent|") << seen;
                EXPECT_NE(seen.find(held), std::string::npos) << seen;
            } else {
                EXPECT_EQ(seen.substr(0, 14), "listed|listed|") << seen;
                const std::string open = seen.substr(std::min<std::size_t>(14, seen.size()));
                EXPECT_TRUE(open == "opened" || open.find("是残留的") != std::string::npos) << seen;
            }
            // A living holder's lock is never removed or rewritten.
            if (kind.living && !kernel) {
                QFile lock(QFile::decodeName(holder.LockPath()));
                ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
                EXPECT_EQ(lock.readAll(), holder.LockContent());
            }
        }
    }
    EXPECT_EQ(Look(), "listed|listed|opened") << "nothing is left behind";
}

// The kernel's table as a program sees it: the holder of an exclusive or a
// shared flock is found, one that waits for the lock is not, and nodes that
// no one locks stay free.
TEST_F(HeldPort, TheKernelsTableNamesTheHolderOfEachNode) {
    CPseudoTerminal other;
    const CPlantedHolder holder(PortHolderKind{"flock", PortHolderKind::Way::Flock, true}, Slave());
    ASSERT_TRUE(holder.Ready());
    const CDeviceNode nodes[] = {DeviceNodeOf(QString::fromStdString(other.SlavePath())),
                                 DeviceNodeOf(Slave()), DeviceNodeOf(QString())};
    long long holders[3] = {7, 7, 7};
    ASSERT_TRUE(FindKernelLockHolders(nodes, holders));
    EXPECT_EQ(holders[0], 0);
    EXPECT_EQ(holders[1], holder.HeldBy());
    EXPECT_EQ(holders[2], 0) << "an unknown node";
    EXPECT_FALSE(nodes[2].bKnown);

    // This process taking a shared lock on the other pty shows as its own.
    const int fd = open(other.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_SH | LOCK_NB), 0);
    ASSERT_TRUE(FindKernelLockHolders(nodes, holders));
    EXPECT_EQ(holders[0], getpid());
    close(fd);
    ASSERT_TRUE(FindKernelLockHolders(nodes, holders));
    EXPECT_EQ(holders[0], 0);
}

// The port this program opened is held against the others: a flock and the
// exclusive mode, so that picocom and a plain open see it taken.
TEST_F(HeldPort, AnOpenPortIsHeldWithFlockAndExclusiveMode) {
    CMSComm comm;
    comm.SetCommPort(COM);
    comm.SetPortOpen(true);
    const int fd = open(m_pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (geteuid() == 0) {
        // Root passes the exclusive mode; the flock still stops it.
        ASSERT_GE(fd, 0);
        EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(errno, EWOULDBLOCK);
        close(fd);
        const std::string other = RunInChild(true, [&] {
            const int again = open(m_pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            return again < 0 ? std::to_string(errno) : (close(again), std::string("opened"));
        });
        EXPECT_EQ(other, std::to_string(EBUSY)) << "nobody is kept out by the exclusive mode";
    } else {
        EXPECT_LT(fd, 0);
        EXPECT_EQ(errno, EBUSY);
    }
    EXPECT_NE(FindPortHolder(Slave()), std::nullopt);
    if (HasPicocom()) {
        CPseudoTerminal terminal;
        const pid_t picocom = fork();
        if (picocom == 0) {
            for (int to = 0; to < 3; ++to)
                dup2(terminal.SlaveFd(), to);
            execlp("picocom", "picocom", "-q", m_pty.SlavePath().c_str(), nullptr);
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(picocom, &status, 0), picocom);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "picocom took the port";
    }
    comm.SetPortOpen(false);
    EXPECT_EQ(FindPortHolder(Slave()), std::nullopt);
}

// screen writes no lock file and takes no flock but sets the exclusive mode,
// which root passes: the opening asks the terminal and is refused, for root
// and for nobody alike. (The scan cannot see it without opening the device.)
TEST_F(HeldPort, AnExclusiveHolderSuchAsScreenIsRefusedForRootToo) {
    if (QStandardPaths::findExecutable(QStringLiteral("screen")).isEmpty())
        GTEST_SKIP() << "screen is not installed";
    CPseudoTerminal terminal;
    const pid_t screen = fork();
    if (screen == 0) {
        for (int to = 0; to < 3; ++to)
            dup2(terminal.SlaveFd(), to);
        setenv("TERM", "vt100", 1);
        execlp("screen", "screen", "-D", "-m", m_pty.SlavePath().c_str(), nullptr);
        _exit(127);
    }
    const auto exclusive = [&] {
        int on = 0;
        return ioctl(m_pty.SlaveFd(), TIOCGEXCL, &on) == 0 && on != 0;
    };
    for (int tries = 0; tries < 500 && !exclusive(); ++tries)
        QThread::msleep(10);
    ASSERT_TRUE(exclusive()) << "screen did not take the line";
    const std::string refused = "串口 COM3 已被其他程序占用（它以独占方式打开了设备）";
    EXPECT_NE(Look().find(refused), std::string::npos) << Look();
    if (geteuid() == 0) {
        const std::string nobody = RunInChild(true, Look);
        EXPECT_NE(nobody.find(refused), std::string::npos) << nobody;
    }
    kill(screen, SIGTERM); // lets it remove its socket
    waitpid(screen, nullptr, 0);
}

// The lock forms are told apart by content: a binary int only as the whole of
// a four-byte file, and a text lock of four bytes stays text.
TEST(PortLockOwner, ReadsEveryFormInUse) {
    const auto binary = [](std::int32_t pid) {
        return QByteArray(reinterpret_cast<const char*>(&pid), sizeof pid);
    };
    const struct {
        QByteArray content;
        long long pid;
    } cases[] = {
        {"4660\n", 4660},
        {"      4660\n", 4660},
        {"4660\nprogram\nhost\n", 4660},
        {binary(4660), 4660},
        // Small ids whose bytes begin as text would: on this machine 56 is
        // "8" and three zero bytes, 2609 "1", a newline and two zero bytes.
        {binary(56), 56},
        {binary(2609), 2609},
        {"123\n", 123},
        {"1234", 1234},
        {QByteArray("\xff\xff\xff\xff", 4), 0}, // -1
        {QByteArray("\0\0\0\0", 4), 0},
        {binary(4660) + "x", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortLockOwner(c.content), c.pid) << c.content.toHex().toStdString();
}
} // namespace
