// What stands under a port's lock name in the lock folder, which every user
// may write: only a regular file of lock-file size is read, and anything else
// leaves the port listed but refuses its opening, without ever blocking.
#include "serial/PortLock.h"
#include "serial/CMSComm.h"
#include "serial/ComNames.h"
#include "serial/CommError.h"
#include "sim/PseudoTerminal.h"
#include "tests/support/HostileLocks.h"
#include "tests/support/Nobody.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>

namespace {
constexpr int WITHIN_MS = 1000;
constexpr int COM = 3;

const std::map<std::string, CPortLock::Foreign>& ExpectedForeign() {
    static const std::map<std::string, CPortLock::Foreign> kinds = {
        {"a FIFO", CPortLock::Foreign::Fifo},
        {"a link to a FIFO", CPortLock::Foreign::Link},
        {"a link to /dev/zero", CPortLock::Foreign::Link},
        {"a huge sparse file", CPortLock::Foreign::TooLarge},
        {"a folder", CPortLock::Foreign::Directory},
        {"an unreadable file", CPortLock::Foreign::Unreadable},
        {"garbage", CPortLock::Foreign::NoPid},
    };
    return kinds;
}

// The opening's refusal, or "opened".
std::string OpenText() {
    CMSComm comm;
    comm.SetCommPort(COM);
    try {
        comm.SetPortOpen(true);
    } catch (const CCommError& e) {
        return e.Text().toStdString();
    }
    comm.SetPortOpen(false);
    return "opened";
}

// Root reads any file: what is unreadable to others is tried as nobody.
std::string AsReader(const HostileLock& kind, const std::function<std::string()>& body) {
    const bool nobody = kind.unreadable && geteuid() == 0;
    return nobody ? RunInChild(true, body) : body();
}

class LockName : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("scratch"))));
        // nobody follows the port directory's link to the pty and opens it.
        ASSERT_EQ(chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        qputenv("QLN72T_PORT_DIR", QFile::encodeName(m_dir.path()));
        ASSERT_TRUE(QFile::link(Slave(), m_dir.filePath(ComPortName(COM))));
    }
    void TearDown() override { qunsetenv("QLN72T_PORT_DIR"); }

    QString Slave() const { return QString::fromStdString(m_pty.SlavePath()); }
    QByteArray Scratch() const { return QFile::encodeName(m_dir.filePath("scratch")); }

    QTemporaryDir m_dir;
    CPseudoTerminal m_pty;
};

TEST_F(LockName, TheReaderTellsEveryKindThatIsNoLockFileAndReadsOnlyALockFileBounded) {
    for (const HostileLock& kind : HostileLocks()) {
        SCOPED_TRACE(kind.what);
        const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("LCK..x")));
        const CHostileLockRemover remover(path);
        ASSERT_TRUE(kind.plant(path, Scratch()));
        const std::string foreign = AsReader(kind, [&] {
            const CHangWatch watch(WITHIN_MS, kind.what);
            const CPortLock lock = ReadPortLockFile(QFile::decodeName(path));
            return std::to_string(lock.IsForeign() && !lock.IsHeld() && !lock.IsStale()) +
                   std::to_string(static_cast<int>(lock.foreign));
        });
        EXPECT_EQ(foreign, "1" + std::to_string(static_cast<int>(ExpectedForeign().at(kind.what))));
    }

    // Lock files: a living holder, a dead one, as long as a lock file may be.
    struct Case {
        QByteArray content;
        bool held;
        CPortLock::Foreign foreign;
    };
    const QByteArray self = QByteArray::number(getpid());
    const Case cases[] = {
        {self + "\nqln72t\nhost\n", true, CPortLock::Foreign::None},
        {self.rightJustified(10, ' ') + "\n", true, CPortLock::Foreign::None},
        {(self + "\n").leftJustified(PORT_LOCK_MAX_BYTES, 'x'), true, CPortLock::Foreign::None},
        {(self + "\n").leftJustified(PORT_LOCK_MAX_BYTES + 1, 'x'), false,
         CPortLock::Foreign::TooLarge},
        {"0\n", false, CPortLock::Foreign::NoPid},
        {"", false, CPortLock::Foreign::NoPid},
    };
    const QString path = m_dir.filePath(QStringLiteral("LCK..y"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.left(40).toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        const CPortLock lock = ReadPortLockFile(path);
        EXPECT_EQ(lock.IsHeld(), c.held);
        EXPECT_EQ(lock.foreign, c.foreign);
        EXPECT_EQ(lock.nPid, c.held ? getpid() : 0);
    }
}

// Under the real lock name of the pty: the scan keeps the port listed
// (nothing proves a holder) and the opening is refused before the serial
// library reads anything, saying what stands there and what to do.
TEST_F(LockName, AnythingButALockFileKeepsThePortListedAndRefusesItsOpening) {
    const QString lockPath = PortLockFilePath(Slave());
    ASSERT_FALSE(lockPath.isEmpty());
    // nobody may open the pty for the unreadable case.
    ASSERT_EQ(chmod(m_pty.SlavePath().c_str(), 0666), 0);
    for (const HostileLock& kind : HostileLocks()) {
        SCOPED_TRACE(kind.what);
        const QByteArray path = QFile::encodeName(lockPath);
        const CHostileLockRemover remover(path);
        ASSERT_TRUE(kind.plant(path, Scratch()));
        const std::string seen = AsReader(kind, [&] {
            const CHangWatch watch(WITHIN_MS, kind.what);
            return std::string(IsComPortPresent(COM) ? "listed|" : "absent|") + OpenText();
        });
        const std::string refusal = QStringLiteral("串口 COM3 打不开：锁文件 %1 不是锁文件（%2）")
                                        .arg(lockPath, QString::fromUtf8(kind.chinese))
                                        .toStdString();
        EXPECT_EQ(seen.substr(0, seen.find('|') + 1), "listed|");
        EXPECT_NE(seen.find(refusal), std::string::npos) << seen;
        EXPECT_NE(seen.find("请删除它"), std::string::npos) << seen;
    }
    chmod(m_pty.SlavePath().c_str(), 0620);
    EXPECT_EQ(OpenText(), "opened");
}

// A stale lock file: the removal is asked for with sudo only of a user who
// may not remove it (root may).
TEST_F(LockName, AStaleLockSaysWhoMayRemoveIt) {
    const QString lockPath = PortLockFilePath(Slave());
    const CHostileLockRemover remover(QFile::encodeName(lockPath));
    QFile file(lockPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("2147483646\n");
    file.close();
    ASSERT_EQ(chmod(QFile::encodeName(lockPath).constData(), 0644), 0);
    const auto text = [&] {
        return PortLockRefusalText(QStringLiteral("COM3"), ReadPortLock(Slave())).toStdString();
    };
    const std::string own = text();
    EXPECT_NE(own.find("是残留的"), std::string::npos) << own;
    EXPECT_NE(own.find("（rm " + lockPath.toStdString()), std::string::npos) << own;
    EXPECT_EQ(own.find("无权删除"), std::string::npos) << own;
    if (geteuid() == 0) {
        const std::string others = RunInChild(true, text);
        EXPECT_NE(others.find("而当前用户无权删除它"), std::string::npos) << others;
        EXPECT_NE(others.find("sudo rm " + lockPath.toStdString()), std::string::npos) << others;
    }
}
// An empty lock file: a program makes the file and writes its process id a
// moment later, so a young one is a lock being written; an old one with no
// holder of the device was left by a program killed in that moment.
TEST_F(LockName, AnEmptyLockIsHeldWhileYoungAndStaleOnceOldWithNoHolder) {
    const QString lockPath = PortLockFilePath(Slave());
    const QByteArray native = QFile::encodeName(lockPath);
    const CHostileLockRemover remover(native);
    QFile file(lockPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const auto age = [&](int seconds) {
        const timespec then[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, native.constData(), then, 0), 0);
    };
    CPortLock lock = ReadPortLockToOpen(Slave());
    EXPECT_TRUE(lock.IsHeld() && !lock.IsForeign());
    EXPECT_NE(OpenText().find("已被其他程序占用"), std::string::npos) << "waited for";
    EXPECT_TRUE(ReadPortLockToOpen(Slave(), 0).IsStale()) << "the grace is the caller's";

    age(10);
    // A living program that holds the device the kernel's way still holds it.
    const int holder = ::open(m_pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    lock = ReadPortLockToOpen(Slave());
    EXPECT_TRUE(lock.IsHeld());
    EXPECT_EQ(lock.nPid, getpid());
    ::close(holder);

    lock = ReadPortLockToOpen(Slave());
    EXPECT_TRUE(lock.IsStale() && !lock.IsForeign());
    if (geteuid() == 0) {
        // Where this user may not remove it, the refusal names the command.
        ASSERT_EQ(chmod(m_pty.SlavePath().c_str(), 0666), 0);
        const std::string others = RunInChild(true, [] { return OpenText(); });
        EXPECT_NE(others.find("sudo rm " + lockPath.toStdString()), std::string::npos) << others;
        chmod(m_pty.SlavePath().c_str(), 0620);
    }
    EXPECT_EQ(OpenText(), "opened") << "removed as a stale lock";
    EXPECT_FALSE(QFile::exists(lockPath));
}
} // namespace
