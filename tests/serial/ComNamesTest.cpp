#include "serial/ComNames.h"
#include "serial/CPortScanner.h"
#include "serial/NetworkAddress.h"
#include "serial/PortList.h"
#include "serial/PortLock.h"
#include "serial/ShownName.h"
#include "sim/PseudoTerminal.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/Nobody.h"
#include "tests/support/PortHolders.h"
#include "tests/support/SortedStringList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A port directory in which every COM name is a dangling link, so the
// machine's own serial devices never show; a test plugs in ptys by name.
class PortDirectory : public ::testing::Test {
protected:
    // The variable is set before the links are made, and all sixteen names get one. A name without
    // a link would fall back to the machine's own device, as the default table test shows.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("QLN72T_PORT_DIR", QFile::encodeName(m_dir.path()));
        for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n)
            Unplug(n);
    }
    void TearDown() override { qunsetenv("QLN72T_PORT_DIR"); }

    QString LinkPath(int n) const { return m_dir.filePath(ComPortName(n)); }
    // QFile::link does not replace an existing name, so the old link goes first; the removal takes
    // the link and leaves its target alone. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    void LinkTo(int n, const QString& target) {
        QFile::remove(LinkPath(n));
        ASSERT_TRUE(QFile::link(target, LinkPath(n)));
    }
    void Unplug(int n) { LinkTo(n, m_dir.filePath(QStringLiteral("absent%1").arg(n))); }
    // The number indexes m_ptys directly, so it must not exceed COM_PORT_LAST. The fixture owns
    // the pty, and the returned reference holds until the same number is plugged again or the test
    // ends.
    CPseudoTerminal& Plug(int n) {
        m_ptys[n] = std::make_unique<CPseudoTerminal>();
        LinkTo(n, QString::fromStdString(m_ptys[n]->SlavePath()));
        return *m_ptys[n];
    }

    QTemporaryDir m_dir;
    // Indexed by COM number, with slot 0 left unused. Unplug only moves the link, so an unplugged
    // pty stays open here.
    std::array<std::unique_ptr<CPseudoTerminal>, COM_PORT_LAST + 1> m_ptys;
};

// Uses no fixture, because the folder must hold no links for the built-in table to show.
TEST(ComNames, DefaultTableAndPortDirectory) {
    QTemporaryDir empty;
    qputenv("QLN72T_PORT_DIR", QFile::encodeName(empty.path()));
    // COM3 to COM10 map to ttyUSB0 to ttyUSB7 and COM11 to COM16 to ttyACM0 to ttyACM5, so the
    // rows take both ends of each run. 0 and 17 lie just outside the range.
    const std::pair<int, const char*> table[] = {{1, "/dev/ttyS0"},
                                                 {2, "/dev/ttyS1"},
                                                 {3, "/dev/ttyUSB0"},
                                                 {10, "/dev/ttyUSB7"},
                                                 {11, "/dev/ttyACM0"},
                                                 {16, "/dev/ttyACM5"},
                                                 {0, ""},
                                                 {17, ""}};
    for (const auto& [n, path] : table)
        EXPECT_EQ(ComDevicePath(n), QString::fromLatin1(path)) << n;
    EXPECT_EQ(ComPortDirectory(), empty.path());

    // The fallbacks are tried in order: the program's own variable, then XDG_CONFIG_HOME, then
    // .config in the home folder. A variable must be unset before the next one can show.
    qunsetenv("QLN72T_PORT_DIR");
    qputenv("XDG_CONFIG_HOME", "/x/config");
    EXPECT_EQ(ComPortDirectory(), QStringLiteral("/x/config/qln72t/ports"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(ComPortDirectory(), QDir::homePath() + QStringLiteral("/.config/qln72t/ports"));
}

// Every name a user may type: a COM name is taken only in its one spelling
// (any letter case), anything else that begins with COM is refused and named,
// and device paths and URLs pass unchanged.
TEST(ComNames, OnlyTheOneSpellingOfAComNumberIsAComName) {
    using Kind = CPortName::Kind;
    const struct {
        const char* text;
        Kind kind;
        int com;
        const char* name; // what it stands for
    } cases[] = {
        {"COM1", Kind::Com, 1, "COM1"},
        {"com16", Kind::Com, 16, "COM16"},
        {"Com9", Kind::Com, 9, "COM9"},
        {"COM0", Kind::Refused, 0, ""},
        {"COM17", Kind::Refused, 0, ""},
        {"COM05", Kind::Refused, 0, ""},
        {"COM", Kind::Refused, 0, ""},
        {"COMX", Kind::Refused, 0, ""},
        {"COM5 x", Kind::Refused, 0, ""},
        {"COM5\n", Kind::Refused, 0, ""},
        {"COM-1", Kind::Refused, 0, ""},
        {"COM+5", Kind::Refused, 0, ""},
        {"COM 5", Kind::Refused, 0, ""},
        {"COM5.", Kind::Refused, 0, ""},
        {"COM\xd9\xa5", Kind::Refused, 0, ""},   // an Arabic-Indic five
        {"COM4294967297", Kind::Refused, 0, ""}, // 1 once wrapped at 32 bits
        {"comedi0", Kind::Refused, 0, ""},
        {"", Kind::Refused, 0, ""},
        {"/dev/ttyUSB0", Kind::Device, 0, "/dev/ttyUSB0"},
        {"ttyUSB0", Kind::Device, 0, "/dev/ttyUSB0"},
        {"/tmp/COM3", Kind::Device, 0, "/tmp/COM3"},
        {"rfc2217://127.0.0.1:2001", Kind::Url, 0, "rfc2217://127.0.0.1:2001"},
        {"socket://[::1]:2002", Kind::Url, 0, "socket://[::1]:2002"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const CPortName name = ClassifyPortName(text);
        EXPECT_EQ(name.kind, c.kind) << c.text;
        EXPECT_EQ(name.nCom, c.com) << c.text;
        if (c.kind == Kind::Refused) {
            // Named as messages show names: controls escaped.
            EXPECT_TRUE(name.strReason.contains(u'“' + ShownName(text) + u'”') || text.isEmpty())
                << c.text << " -> " << name.strReason.toStdString();
        } else {
            EXPECT_EQ(name.strName, QString::fromUtf8(c.name)) << c.text;
        }
    }
    // The port folder's link names are the parser's own spelling.
    for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n)
        EXPECT_EQ(ClassifyPortName(ComPortName(n)).nCom, n);
}

// A link in the port folder maps its name only when it is spelt as the
// parser spells it; others are told, never taken for some other port.
TEST_F(PortDirectory, MisnamedLinksAreToldAndMapNothing) {
    const QString device = QString::fromStdString(Plug(3).SlavePath());
    for (const char* name : {"com4", "COM05", "COMX", "COM17", "COM3.bak"})
        ASSERT_TRUE(QFile::link(device, m_dir.filePath(QString::fromLatin1(name)))) << name;
    ASSERT_TRUE(QFile::link(device, m_dir.filePath(QStringLiteral("README"))));
    const QStringList told = MisnamedPortLinks();
    ASSERT_EQ(told.size(), 5) << told.join(u'\n').toStdString();
    EXPECT_TRUE(told.join(u'\n').contains(QStringLiteral("“com4”不会被使用：链接名要写作 COM4")))
        << told.join(u'\n').toStdString();
    for (const char* name : {"COM05", "COMX", "COM17", "COM3.bak"})
        EXPECT_TRUE(told.join(u'\n').contains(QStringLiteral("“%1”").arg(QLatin1String(name))))
            << name;
    EXPECT_NE(ComDevicePath(4), device) << "com4 maps nothing";
    EXPECT_EQ(ComDevicePath(3), device);
}

// A name meant as a URL that is not right is refused saying what looks
// wrong, never taken for a device; so is a name with a blank at either end.
TEST(ComNames, AMistypedUrlIsRefusedSayingWhatLooksWrong) {
    const struct {
        const char* text;
        const char* why; // a piece of the reason
    } cases[] = {
        {" rfc2217://127.0.0.1:2001", "开头有空格"},
        {"socket://127.0.0.1:2001 ", "结尾有空格"},
        {"rfc2217:/127.0.0.1:2001", "rfc2217: 之后应是两个斜杠 //"},
        {"Socket:127.0.0.1:2001", "socket: 之后应是两个斜杠 //"},
        {"telnet://127.0.0.1:2001", "本工具不接受 telnet:// 形式"},
        {"loop://", "本工具不接受 loop:// 形式"},
        {"rfc2217://", "缺少主机和端口"},
        {"rfc2217://127.0.0.1:99999", "99999"},
        {"rfc2217://127.0.0.1:2001/x", "路径"},
        {" COM3", "空格"},
        {"/dev/ttyUSB0\t", "空格"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CPortName name = ClassifyPortName(QString::fromUtf8(c.text));
        EXPECT_TRUE(name.IsRefused());
        EXPECT_TRUE(name.strReason.contains(QString::fromUtf8(c.why)))
            << name.strReason.toStdString();
        // Every refusal of a URL names the two forms the tool takes.
        if (CNetworkAddress::IsNetworkPortName(QString::fromUtf8(c.text))) {
            EXPECT_TRUE(name.strReason.contains(QStringLiteral("rfc2217://主机:端口")) &&
                        name.strReason.contains(QStringLiteral("socket://主机:端口")))
                << name.strReason.toStdString();
        }
    }
    // What looks like no URL stays a device: a path with a colon in it.
    EXPECT_EQ(ClassifyPortName(QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-port0")).kind,
              CPortName::Kind::Device);
}

// Names as messages show them: escaped controls, cut after the limit.
TEST(ComNames, ShownNamesAreEscapedAndCut) {
    const struct {
        QString name;
        QString shown;
    } cases[] = {
        {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB0")},
        {QStringLiteral("/dev/\x1b[31mred"), QStringLiteral("/dev/\\x1b[31mred")},
        {QStringLiteral("a\nb\rc\x7f"), QStringLiteral("a\\x0ab\\x0dc\\x7f")},
        {QString::fromUtf8("x\u202ey\u009b"), QStringLiteral("x\\u202ey\\x9b")},
        {QStringLiteral("C:\\COM1"), QStringLiteral("C:\\\\COM1")},
        {QStringLiteral("串口"), QStringLiteral("串口")},
        {QString(SHOWN_NAME_MAX, u'x'), QString(SHOWN_NAME_MAX, u'x')},
        {QString(131071, u'x'),
         QString(SHOWN_NAME_MAX, u'x') + QStringLiteral("…（共 131071 个字符）")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownName(c.name), c.shown) << c.name.left(40).toStdString();
}

TEST_F(PortDirectory, LinkWinsAndOnlyUsableTerminalsArePresent) {
    CPseudoTerminal& pty = Plug(3);
    EXPECT_EQ(ComDevicePath(3), QString::fromStdString(pty.SlavePath()));
    EXPECT_TRUE(IsComPortPresent(3));
    EXPECT_FALSE(IsComPortPresent(4)) << "dangling link";

    const QString file = m_dir.filePath(QStringLiteral("plain"));
    QFile(file).open(QIODevice::WriteOnly);
    LinkTo(5, file);
    EXPECT_FALSE(IsComPortPresent(5)) << "not a character device";
    const QString fifo = m_dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    LinkTo(6, fifo);
    EXPECT_FALSE(IsComPortPresent(6)) << "a FIFO is no port (and is never opened)";

    // A link to a URL that is not right is absent, its target taken as written.
    for (const QString& url :
         {QStringLiteral("rfc2217://127.0.0.1:99999"), QStringLiteral("telnet://127.0.0.1:2001")}) {
        LinkTo(7, url);
        EXPECT_EQ(ComDevicePath(7), url);
        EXPECT_FALSE(IsComPortPresent(7)) << url.toStdString();
    }
    LinkTo(7, QStringLiteral("socket://127.0.0.1:2001"));
    EXPECT_TRUE(IsComPortPresent(7));

    if (geteuid() != 0) {
        ASSERT_EQ(chmod(pty.SlavePath().c_str(), 0), 0);
        EXPECT_FALSE(IsComPortPresent(3)) << "no read and write rights";
        chmod(pty.SlavePath().c_str(), 0620);
    }
}

// Character devices that are no serial port: the kernel does not class them
// as terminals, or they stand for another terminal.
TEST_F(PortDirectory, OnlyTerminalsCount) {
    const char* const notPorts[] = {"/dev/null", "/dev/zero", "/dev/full", "/dev/ptmx", "/dev/tty"};
    // Moves on only for devices that exist, so the names used stay contiguous. With all five
    // present it ends at 6, which the pty then takes.
    int n = 1;
    for (const char* device : notPorts) {
        if (!QFileInfo::exists(QString::fromLatin1(device)))
            continue;
        LinkTo(n, QString::fromLatin1(device));
        EXPECT_FALSE(IsComPortPresent(n)) << device;
        ++n;
    }
    Plug(n);
    EXPECT_TRUE(IsComPortPresent(n)) << "a pty slave has no sysfs entry and still counts";

    // A serial-core node counts only with a UART behind it, as its class
    // entry reports (type 0: none found).
    for (int port = 0; port < 4; ++port) {
        const QString device = QStringLiteral("/dev/ttyS%1").arg(port);
        QFile type(QStringLiteral("/sys/class/tty/ttyS%1/type").arg(port));
        // A port that a running program holds is absent anyway (see below).
        if (!QFileInfo::exists(device) || !type.open(QIODevice::ReadOnly) ||
            ReadPortLock(device).IsHeld())
            continue;
        // The sysfs value ends in a newline, which has to be trimmed before the comparison with
        // "0".
        const bool uart = type.readAll().trimmed() != "0";
        // The slot after the pty's is reused for each ttyS device, since LinkTo replaces the link.
        LinkTo(n + 1, device);
        EXPECT_EQ(IsComPortPresent(n + 1),
                  uart && access(QFile::encodeName(device).constData(), R_OK | W_OK) == 0)
            << qPrintable(device);
    }
}

// A port is held while its lock file names a living process, in Qt's format
// (pid, name, host on lines) or the ten-character ASCII one; a lock whose
// process has ended does not hold it.
TEST_F(PortDirectory, LockFileOfALivingProcessHoldsThePort) {
    const QString slave = QString::fromStdString(Plug(3).SlavePath());
    const QString lockPath = PortLockFilePath(slave);
    ASSERT_FALSE(lockPath.isEmpty());
    // mid(5) drops "/dev/", and replace works on the rest only: /dev/pts/4 gives a lock name of
    // LCK..pts_4.
    EXPECT_TRUE(lockPath.endsWith(QStringLiteral("/LCK..") + slave.mid(5).replace(u'/', u'_')))
        << qPrintable(lockPath);
    // Yields a process id that has just ended. The waitpid below matters, because a child not yet
    // waited for stays a zombie whose id still exists.
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);

    struct Case {
        QByteArray content;
        bool held;
    };
    // The padded form of pid 4321 is six spaces, the four digits and a newline. Both forms are
    // tried with a living and an ended process, so the format alone cannot decide the result.
    const Case cases[] = {
        {QByteArray::number(getpid()) + "\nqln72t-setup\nhost\n", true},
        {QByteArray::number(getpid()).rightJustified(10, ' ') + "\n", true},
        {QByteArray::number(ended) + "\nqln72t-setup\nhost\n", false},
        {QByteArray::number(ended).rightJustified(10, ' ') + "\n", false},
        {"not a pid\n", false},
    };
    for (const Case& c : cases) {
        QFile lock(lockPath);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(c.content);
        // QFile buffers what is written, so the file is closed before the lock is read back.
        lock.close();
        EXPECT_EQ(ReadPortLock(slave).IsHeld(), c.held) << c.content.constData();
        EXPECT_EQ(IsComPortPresent(3), !c.held) << c.content.constData();
    }
    QFile lock(lockPath);
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lock.write(QByteArray::number(ended) + "\n");
    lock.close();
    const QString stale = PortLockRefusalText(QStringLiteral("COM3"), ReadPortLock(slave));
    EXPECT_TRUE(stale.contains(lockPath) && stale.contains(QStringLiteral("残留")) &&
                stale.contains(QStringLiteral("没有正在运行的程序")) &&
                stale.contains(QStringLiteral("rm ")))
        << qPrintable(stale);
    QFile::remove(lockPath);
    EXPECT_TRUE(IsComPortPresent(3));
}

TEST_F(PortDirectory, ProbingNeverOpensTheDevice) {
    CPseudoTerminal& pty = Plug(7);
    // Non-blocking, so that reading with no event waiting returns -1 at once instead of hanging
    // the test.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, pty.SlavePath().c_str(), IN_OPEN | IN_CLOSE), 0);
    // Must have room for at least one event: a read into too small a buffer also fails, which
    // would look like silence.
    std::array<char, 4096> events{};

    CSortedStringList list;
    for (int tick = 0; tick < 3; ++tick)
        RescanPortList(list);
    EXPECT_TRUE(IsComPortPresent(7));
    EXPECT_EQ(list.GetText(0), QStringLiteral("COM7"));
    EXPECT_LT(read(watch, events.data(), events.size()), 0) << "the probe opened the device";

    // The watch does see an open, so silence above means none happened.
    const int fd = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_GT(read(watch, events.data(), events.size()), 0);
    close(watch);
}

TEST_F(PortDirectory, DiscoveryFollowsLinksThatComeAndGo) {
    CSortedStringList list;
    Plug(10);
    RefreshPortList(list);
    list.SetCurSel(list.GetCount() - 1);
    for (int tick = 0; tick < 2; ++tick)
        RescanPortList(list);
    EXPECT_EQ(list.Items(), QStringList{QStringLiteral("COM10")}) << "COM10 without COM1";
    EXPECT_EQ(list.GetCurSel(), 0);

    Plug(1);
    Plug(16);
    RescanPortList(list);
    EXPECT_EQ(list.Items(), (QStringList{QStringLiteral("COM1"), QStringLiteral("COM10"),
                                         QStringLiteral("COM16")}));
    EXPECT_EQ(list.GetText(list.GetCurSel()), QStringLiteral("COM10")) << "the name kept";

    Unplug(1);
    list.SetCurSel(list.FindStringExact(QStringLiteral("COM16")));
    RescanPortList(list);
    EXPECT_EQ(list.Items(), (QStringList{QStringLiteral("COM10"), QStringLiteral("COM16")}));
    EXPECT_EQ(list.GetText(list.GetCurSel()), QStringLiteral("COM16"));

    // A link named above the sixteen names is never listed.
    LinkTo(17, QString::fromStdString(m_ptys[16]->SlavePath()));
    Unplug(16);
    RescanPortList(list);
    EXPECT_EQ(list.Items(), QStringList{QStringLiteral("COM10")});
    EXPECT_EQ(list.GetCurSel(), -1);
}

// ---- the window's rescan ------------------------------------------------------

void WriteLock(const QString& device, const QByteArray& content) {
    // The file is closed when this object goes out of scope, so the content is on disk before the
    // caller's next scan.
    QFile lock(PortLockFilePath(device));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate))
        << qPrintable(lock.fileName());
    lock.write(content);
}

// Between two changes a scan probes nothing, allocates nothing and says the
// list stays as it is.
TEST_F(PortDirectory, AQuietScanProbesAndAllocatesNothing) {
    Plug(3);
    const QString held = QString::fromStdString(Plug(4).SlavePath());
    WriteLock(held, QByteArray::number(getpid()) + "\n");
    CPortScanner scanner;
    EXPECT_TRUE(scanner.Scan());
    EXPECT_TRUE(scanner.IsPresent(3));
    EXPECT_FALSE(scanner.IsPresent(4)) << "held by a running process";
    EXPECT_EQ(scanner.ProbeCount(), 1);
    long allocations = 0;
    bool changed = false;
    {
        const CAllocationCount count;
        for (int tick = 0; tick < CPortScanner::KERNEL_TABLE_SCANS + 2; ++tick)
            changed = changed || scanner.Scan();
        allocations = count.Count();
    }
    EXPECT_FALSE(changed);
    EXPECT_EQ(scanner.ProbeCount(), 1);
    EXPECT_EQ(scanner.KernelTableReads(), 1) << "the kernel's table, which stalls, read once";
    if (CAllocationCount::Counting()) {
        EXPECT_EQ(allocations, 0);
    }
    QFile::remove(PortLockFilePath(held));
}

// Whatever the scan keeps, each change shows at the next scan.
TEST_F(PortDirectory, EachChangeShowsAtTheNextScan) {
    CPseudoTerminal& pty = Plug(3);
    const QString device = QString::fromStdString(pty.SlavePath());
    CPortScanner scanner;
    scanner.Scan();
    ASSERT_TRUE(scanner.IsPresent(3));

    struct Step {
        const char* what;
        std::function<void()> change;
        bool present5;
        bool present3;
        bool withoutProbe = false; // nothing on disk changed
    };
    pid_t holder = 0;
    std::unique_ptr<CPlantedHolder> flocker;
    CPseudoTerminal other;
    const Step steps[] = {
        {"a link made", [&] { LinkTo(5, QString::fromStdString(other.SlavePath())); }, true, true},
        {"a link that dangles", [&] { Unplug(5); }, false, true},
        {"a lock written by a running process",
         [&] { WriteLock(device, QByteArray::number(getpid()) + "\n"); }, false, false},
        {"the lock removed", [&] { QFile::remove(PortLockFilePath(device)); }, false, true},
        {"a lock made empty", [&] { WriteLock(device, {}); }, false, true},
        {"the lock's process id written later",
         [&] {
             holder = fork();
             if (holder == 0) {
                 pause();
                 _exit(0);
             }
             QFile lock(PortLockFilePath(device));
             ASSERT_TRUE(lock.open(QIODevice::Append));
             lock.write(QByteArray::number(holder).rightJustified(10, ' ') + "\n");
         },
         false, false},
        {"its holder killed with kill -9",
         [&] {
             kill(holder, SIGKILL);
             waitpid(holder, nullptr, 0);
         },
         false, true, true},
        // A kernel lock leaves no trace on disk: the scan sees it without probing.
        {"a flock taken by a helper",
         [&] {
             flocker = std::make_unique<CPlantedHolder>(
                 PortHolderKind{"flock", PortHolderKind::Way::Flock, true}, device);
         },
         false, false, true},
        {"the flock's holder killed", [&] { flocker.reset(); }, false, true, true},
    };
    for (const Step& step : steps) {
        const int probes = scanner.ProbeCount();
        step.change();
        EXPECT_TRUE(scanner.Scan()) << step.what;
        EXPECT_EQ(scanner.IsPresent(5), step.present5) << step.what;
        EXPECT_EQ(scanner.IsPresent(3), step.present3) << step.what;
        if (step.withoutProbe) {
            EXPECT_EQ(scanner.ProbeCount(), probes) << step.what;
        }
    }
    QFile::remove(PortLockFilePath(device));
}

// A lock taken on a descriptor opened long before leaves no event behind: it
// shows once the table is read again, within KERNEL_TABLE_SCANS scans.
TEST_F(PortDirectory, ALockTakenWithoutAnOpeningShowsWithinTheTablesPeriod) {
    CPseudoTerminal& pty = Plug(3);
    CPortScanner scanner;
    scanner.Scan();
    const int fd = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    for (int tick = 0; tick < 3; ++tick)
        scanner.Scan();
    ASSERT_TRUE(scanner.IsPresent(3));
    const int reads = scanner.KernelTableReads();
    EXPECT_EQ(reads, 2) << "the opening has the table read at two scans";
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    int scans = 0;
    while (scanner.IsPresent(3) && scans < CPortScanner::KERNEL_TABLE_SCANS) {
        scanner.Scan();
        ++scans;
    }
    EXPECT_FALSE(scanner.IsPresent(3)) << "after " << scans << " scans";
    close(fd);
    EXPECT_TRUE(scanner.Scan()) << "the closing frees the port at the next scan";
    EXPECT_TRUE(scanner.IsPresent(3));
    EXPECT_EQ(scanner.ProbeCount(), 1);
}

// udev makes a node first and gives it its mode after: the port shows at the
// next scan once this user may open it. Run as nobody, whom the mode concerns.
TEST_F(PortDirectory, ADeviceThatBecomesOpenableShowsAtTheNextScan) {
    if (const std::string why = WhyNotNobody(); !why.empty())
        GTEST_SKIP() << why;
    CPseudoTerminal& pty = Plug(3);
    ASSERT_EQ(chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    ASSERT_EQ(chmod(pty.SlavePath().c_str(), 0600), 0);
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(toChild[1]);
        close(toParent[0]);
        char go = 0;
        if (!BecomeNobody())
            _exit(2);
        CPortScanner scanner;
        scanner.Scan();
        char seen = scanner.IsPresent(3) ? 'y' : 'n';
        if (write(toParent[1], &seen, 1) != 1 || read(toChild[0], &go, 1) != 1)
            _exit(3);
        scanner.Scan();
        seen = scanner.IsPresent(3) ? 'y' : 'n';
        _exit(write(toParent[1], &seen, 1) == 1 ? 0 : 3);
    }
    // Each side keeps only its own ends, so a child that ends early ends the
    // parent's read instead of leaving it waiting on its own write end.
    close(toChild[0]);
    close(toParent[1]);
    ASSERT_GT(child, 0);
    char before = 0, after = 0;
    const bool first = ReadWithin(toParent[0], &before, 1) == 1;
    if (first) {
        EXPECT_EQ(chmod(pty.SlavePath().c_str(), 0666), 0);
        EXPECT_EQ(write(toChild[1], "g", 1), 1);
    }
    const bool second = first && ReadWithin(toParent[0], &after, 1) == 1;
    close(toChild[1]);
    close(toParent[0]);
    const int status = WaitForChild(child);
    ASSERT_TRUE(first && second) << "the child as nobody did not answer (status " << status << ")";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(before, 'n') << "mode 0600, owned by root";
    EXPECT_EQ(after, 'y') << "mode 0666";
}
} // namespace
