#include "serial/CMSComm.h"
#include "serial/ComNames.h"
#include "serial/CommError.h"
#include "serial/PortLock.h"
#include "tests/support/Nobody.h"
#include "tests/support/PtySensor.h"

#include "comport/LineSpeed.h"
#include "serial/LineSettings.h"
#include "serial/SystemErrors.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr int WAIT_MS = 5000;
constexpr short SENSOR_COM = 3;

// Throws if op is accepted; otherwise checks the operator's text.
void ExpectRefused(const std::function<void()>& op, const char* fragment) {
    try {
        op();
        ADD_FAILURE() << "accepted; expected a refusal mentioning " << fragment;
    } catch (const CCommError& e) {
        EXPECT_TRUE(e.Text().contains(QString::fromUtf8(fragment))) << e.what();
    }
}

// The serial control on COM3, which the port directory maps to the
// simulated sensor's pseudo-terminal, opened the way the main window opens it.
class SensorLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("QLN72T_PORT_DIR", QFile::encodeName(m_dir.path()));
        ASSERT_TRUE(QFile::link(m_sensor.SlavePath(), m_dir.filePath(ComPortName(SENSOR_COM))));
        QObject::connect(&m_comm, &CMSComm::OnComm, [this] {
            ++m_nEvents;
            EXPECT_EQ(m_comm.GetCommEvent(), CMSComm::COM_EV_RECEIVE);
            const ByteVector bytes = m_comm.GetInput();
            m_received.insert(m_received.end(), bytes.begin(), bytes.end());
        });
    }
    void TearDown() override { qunsetenv("QLN72T_PORT_DIR"); }

    void Open(const QString& settings = QStringLiteral("9600,n,8,1"), short port = SENSOR_COM) {
        m_comm.SetCommPort(port);
        m_comm.SetInputMode(CMSComm::INPUT_MODE_BINARY);
        m_comm.SetInBufferSize(1024);
        m_comm.SetOutBufferSize(1024);
        m_comm.SetSettings(settings);
        if (!m_comm.GetPortOpen())
            m_comm.SetPortOpen(true);
        m_comm.SetRThreshold(1);
        m_comm.SetInputLen(0);
        m_comm.GetInput();
    }

    // Sends one request and returns what has come back once expected bytes have.
    ByteVector Exchange(const ByteVector& request, std::size_t expected) {
        m_received.clear();
        m_comm.SetOutput(request);
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_received.size() >= expected; }, WAIT_MS));
        return m_received;
    }

    QTemporaryDir m_dir;
    CPtySensor m_sensor;
    CMSComm m_comm;
    ByteVector m_received;
    int m_nEvents = 0;
};

TEST_F(SensorLink, EveryRequestGetsTheSensorsReply) {
    m_sensor.Model().SetCard(0, {0x12, 0x34, 0x56, 0x78});
    Open();
    ASSERT_TRUE(m_comm.GetPortOpen());
    EXPECT_EQ(m_comm.DevicePath(), m_sensor.SlavePath());
    struct Step {
        ByteVector request;
        ByteVector reply;
    };
    const Step session[] = {
        {BuildReadAddressRequest(), {0x68, 0x04, 0x07, 0x01, 0x0C}},
        {BuildReadCardRequest(1), {0x68, 0x07, 0x01, 0x12, 0x34, 0x56, 0x78, 0x1C}},
        {BuildWriteAddressRequest(5), {0x68, 0x04, 0x02, 0xFF, 0x05}},
        {BuildReadAddressRequest(), {0x68, 0x04, 0x07, 0x05, 0x10}},
        {BuildSetBaudRequest(BAUD_CODE_9600), {0x68, 0x04, 0x03, 0xFF, 0x06}},
        {ByteVector(INITIAL_MODE_FRAME.begin(), INITIAL_MODE_FRAME.end()), {}},
        {BuildWriteCardRequest(0xAB, 0xCD, 0xEF, 0x01), {0x68, 0x04, 0x06, 0xFF, 0x09}},
        {BuildReadCardRequest(5), {0x68, 0x07, 0x05, 0xAB, 0xCD, 0xEF, 0x01, 0x74}},
    };
    for (const Step& step : session) {
        if (step.reply.empty()) {
            // Silence cannot be waited for; the next reply arriving alone shows it.
            m_comm.SetOutput(step.request);
            continue;
        }
        EXPECT_EQ(Exchange(step.request, step.reply.size()), step.reply);
    }
    const StoredFrame mode = BuildOutputModeFrame(OUTPUT_MODE_ANSWER);
    const StoredFrame content = BuildOutputContentFrame(OUTPUT_CONTENT_CARD_NO);
    EXPECT_EQ(Exchange(ByteVector(mode.begin(), mode.end()), 5),
              (ByteVector{0x68, 0x04, 0x04, 0xFF, 0x07}));
    EXPECT_EQ(Exchange(ByteVector(content.begin(), content.end()), 5),
              (ByteVector{0x68, 0x04, 0x05, 0xFF, 0x08}));
    EXPECT_GE(m_nEvents, 9);
}

// Reads whatever the master side holds, without waiting.
void DrainMaster(CPtySensor& sensor, ByteVector& into) {
    const QByteArray bytes = sensor.ReadWaiting();
    into.insert(into.end(), bytes.begin(), bytes.end());
}

// Numbered write-card requests, sent to a peer that does not read, until the
// control refuses one; returns the bytes of every accepted request in order.
ByteVector FillStalledLine(CMSComm& comm) {
    ByteVector accepted;
    for (std::uint32_t i = 0; i < 100000; ++i) {
        const ByteVector request =
            BuildWriteCardRequest(static_cast<Byte>(i >> 24), static_cast<Byte>(i >> 16),
                                  static_cast<Byte>(i >> 8), static_cast<Byte>(i));
        try {
            comm.SetOutput(request);
        } catch (const CCommError& e) {
            EXPECT_TRUE(e.Text().contains(QStringLiteral("暂时不接收"))) << e.what();
            EXPECT_TRUE(e.Text().contains(QStringLiteral("没有发送"))) << e.what();
            return accepted;
        }
        accepted.insert(accepted.end(), request.begin(), request.end());
    }
    ADD_FAILURE() << "a line that is not read never refused a request";
    return accepted;
}

TEST_F(SensorLink, OutputLeavesUnchanged) {
    Open();
    m_sensor.StopServing();
    // Every byte value, with the ones a cooked terminal would eat or change.
    ByteVector data;
    for (int round = 0; round < 80; ++round) {
        for (int b = 0; b < 256; ++b)
            data.push_back(static_cast<Byte>(b));
    }
    ByteVector seen;
    for (std::size_t at = 0; at < data.size(); at += 1024) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                DrainMaster(m_sensor, seen);
                return m_comm.OutBufferCount() == 0;
            },
            WAIT_MS));
        m_comm.SetOutput(std::span<const Byte>(data).subspan(at, 1024));
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            DrainMaster(m_sensor, seen);
            return seen.size() >= data.size();
        },
        WAIT_MS));
    EXPECT_EQ(seen, data);
    ExpectRefused([&] { m_comm.SetOutput(ByteVector(1025, 0x68)); },
                  "超过了串口 COM3 的输出缓冲区");
}

// A peer that stops reading fills the pty; the control keeps up to
// OutBufferSize bytes more, refuses what does not fit and sends the rest, in
// order and once, when the peer reads again.
TEST_F(SensorLink, StalledLineKeepsAcceptedRequestsInOrderAndRefusesTheRest) {
    Open();
    m_sensor.StopServing();
    ByteVector expected = FillStalledLine(m_comm);
    EXPECT_TRUE(m_comm.GetPortOpen());
    EXPECT_FALSE(m_comm.IsLinkLost());
    EXPECT_GT(m_comm.OutBufferCount(), 1024 - 8);

    ByteVector seen;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            DrainMaster(m_sensor, seen);
            return seen.size() >= expected.size() && m_comm.OutBufferCount() == 0;
        },
        WAIT_MS));
    // The port took new requests all along and sends the next one straight on.
    const ByteVector next = BuildReadAddressRequest();
    m_comm.SetOutput(next);
    expected.insert(expected.end(), next.begin(), next.end());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            DrainMaster(m_sensor, seen);
            return seen.size() >= expected.size();
        },
        WAIT_MS));
    EXPECT_TRUE(seen == expected) << "sent " << seen.size() << " bytes, expected "
                                  << expected.size();
    EXPECT_FALSE(m_comm.IsLinkLost());
}

TEST_F(SensorLink, ClosingGivesWaitingBytesTheirSecondThenDropsThem) {
    // A peer that reads again while the port closes gets everything accepted.
    Open();
    m_sensor.StopServing();
    const ByteVector expected = FillStalledLine(m_comm);
    ByteVector seen;
    std::thread reader([&] {
        while (seen.size() < expected.size()) {
            pollfd fd{m_sensor.MasterFd(), POLLIN, 0};
            if (poll(&fd, 1, WAIT_MS) <= 0)
                return;
            DrainMaster(m_sensor, seen);
        }
    });
    m_comm.SetPortOpen(false);
    reader.join();
    EXPECT_TRUE(seen == expected) << "got " << seen.size() << " of " << expected.size();

    // A peer that never reads again does not hold the close for long: the
    // waiting bytes are dropped after the drain period (a second, the old
    // wait was ten; shortened here, so the test does not sit through it).
    constexpr int drainMs = 100;
    m_comm.SetCloseDrainMs(drainMs);
    Open();
    FillStalledLine(m_comm);
    QElapsedTimer closing;
    closing.start();
    m_comm.SetPortOpen(false);
    EXPECT_LT(closing.elapsed(), drainMs + 2000);
    EXPECT_FALSE(m_comm.GetPortOpen());
    EXPECT_EQ(m_comm.OutBufferCount(), 0);
}

TEST_F(SensorLink, PeerClosingAStalledLineIsStillALostDevice) {
    Open();
    int lostSignals = 0;
    QObject::connect(&m_comm, &CMSComm::LinkLost, [&] { ++lostSignals; });
    m_sensor.StopServing();
    FillStalledLine(m_comm);
    m_sensor.Unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lostSignals > 0; }, WAIT_MS));
    ExpectRefused([&] { m_comm.SetOutput(BuildReadAddressRequest()); }, "设备已断开");
    QTest::qWait(50);
    EXPECT_EQ(lostSignals, 1);
    m_comm.SetPortOpen(false);
}

TEST_F(SensorLink, BytesWaitingAtOpenAreThrownAway) {
    Open();
    m_comm.SetPortOpen(false);
    // The sensor speaks while the port is closed; that belongs to no request.
    m_sensor.Send(QByteArray::fromHex("6804070510"));
    Open();
    EXPECT_EQ(Exchange(BuildReadAddressRequest(), 5), (ByteVector{0x68, 0x04, 0x07, 0x01, 0x0C}));
}

// A pty keeps its speed and stop bits but forces 8 data bits without parity,
// so those two fields cannot be read back here.
TEST_F(SensorLink, SettingsAreAppliedOnOpenAndAgainWhileOpen) {
    Open(QStringLiteral("1500,n,8,1"));
    EXPECT_EQ(Exchange(BuildReadAddressRequest(), 5), (ByteVector{0x68, 0x04, 0x07, 0x01, 0x0C}));

    // Every change after a typed, non-standard rate still applies.
    m_comm.SetSettings(QStringLiteral("19200,E,7,2"));
    termios tio{};
    ASSERT_EQ(tcgetattr(m_sensor.SlaveFd(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B19200));
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u);

    ExpectRefused([&] { m_comm.SetSettings(QStringLiteral("19200,q,8,1")); }, "校验位");
    EXPECT_EQ(m_comm.GetSettings(), QStringLiteral("19200,E,7,2"));
    m_comm.SetSettings(QStringLiteral("1500,o,8,1"));
    m_comm.SetPortOpen(false);
    ASSERT_EQ(tcgetattr(m_sensor.SlaveFd(), &tio), 0);
    EXPECT_EQ(tio.c_cflag & CSTOPB, 0u);

    for (const char* settings : {"9600,e,8,1", "57600,m,5,1.5", "2400,s,5,2"}) {
        Open(QString::fromLatin1(settings));
        EXPECT_TRUE(m_comm.GetPortOpen()) << settings;
        EXPECT_EQ(Exchange(BuildReadAddressRequest(), 5),
                  (ByteVector{0x68, 0x04, 0x07, 0x01, 0x0C}))
            << settings;
        m_comm.SetPortOpen(false);
    }
}

// Every combination the control accepts reaches the line as asked: the pty
// shows the speed and the stop-bit flag, the parsed request the rest. 1.5
// stop bits exist only after 5 data bits, as the two-stop-bit flag.
TEST_F(SensorLink, EveryAcceptedCombinationIsSetOnTheLine) {
    const char* const parities = "neoms";
    for (const int baud : {1200, 9600, 115200, 1500}) {
        for (int dataBits = 5; dataBits <= 8; ++dataBits) {
            for (const char* stopText : {"1", "2", "1.5"}) {
                const QString stop = QString::fromLatin1(stopText);
                for (const char* p = parities; *p; ++p) {
                    const QString text = QStringLiteral("%1,%2,%3,%4")
                                             .arg(baud)
                                             .arg(QChar(*p))
                                             .arg(dataBits)
                                             .arg(stop);
                    if (stop == u"1.5" && dataBits != 5) {
                        ExpectRefused([&] { Open(text); }, "停止位 1.5");
                        EXPECT_FALSE(m_comm.GetPortOpen()) << qPrintable(text);
                        continue;
                    }
                    const CLineSettings asked = CLineSettings::Parse(text);
                    EXPECT_EQ(asked.dataBits, dataBits);
                    EXPECT_EQ(
                        asked.parity,
                        CLineSettings::Parse(QStringLiteral("9600,%1,8,1").arg(QChar(*p))).parity);
                    Open(text);
                    ASSERT_TRUE(m_comm.GetPortOpen()) << qPrintable(text);
                    termios tio{};
                    ASSERT_EQ(tcgetattr(m_sensor.SlaveFd(), &tio), 0);
                    EXPECT_EQ(LineSpeed(m_sensor.SlaveFd()), baud) << qPrintable(text);
                    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, stop != u"1") << qPrintable(text);
                    m_comm.SetPortOpen(false);
                }
            }
        }
    }
}

TEST_F(SensorLink, RefusedOperationsSayWhatToDoAndChangeNothing) {
    ExpectRefused([&] { m_comm.SetOutput(BuildReadAddressRequest()); }, "请先打开串口");
    ExpectRefused([&] { Open(QStringLiteral("9600,n,8,1"), 0); }, "端口号 0 无效");
    EXPECT_FALSE(m_comm.GetPortOpen());
    ASSERT_TRUE(
        QFile::link(m_dir.filePath(QStringLiteral("gone")), m_dir.filePath(ComPortName(5))));
    ExpectRefused([&] { Open(QStringLiteral("9600,n,8,1"), 5); }, "找不到串口 COM5");
    ExpectRefused([&] { Open(QStringLiteral("9600,n,8,1"), 17); }, "找不到串口 COM17");
    EXPECT_FALSE(m_comm.GetPortOpen());
    ExpectRefused([&] { m_comm.SetSettings(QStringLiteral("9600,n,9,1")); }, "数据位");
    // An empty parity letter is the window's parity list with nothing chosen:
    // the refusal names that list's entries, not letters nobody can give there.
    for (const char* settings : {"9600,,8,1", "abc,,8,1"}) {
        try {
            m_comm.SetSettings(QString::fromLatin1(settings));
            ADD_FAILURE() << settings << " was accepted";
        } catch (const CCommError& e) {
            EXPECT_TRUE(e.Text().contains(QStringLiteral("没有选择校验位。请在校验位列表中选择 "
                                                         "Even、None 或 Odd")))
                << e.what();
            EXPECT_FALSE(e.Text().contains(QStringLiteral("n、e、o"))) << e.what();
        }
    }
    EXPECT_EQ(m_comm.GetSettings(), QStringLiteral("9600,n,8,1"));

    if (geteuid() != 0) {
        const QByteArray slave = QFile::encodeName(m_sensor.SlavePath());
        ASSERT_EQ(chmod(slave.constData(), 0), 0);
        ExpectRefused([&] { Open(); }, "加入用户组也无济于事");
        EXPECT_FALSE(m_comm.GetPortOpen());
        chmod(slave.constData(), 0620);
    }

    // After all those refusals the same control opens and works.
    Open();
    ASSERT_TRUE(m_comm.GetPortOpen());
    ExpectRefused([&] { m_comm.SetPortOpen(true); }, "已经打开");
    ExpectRefused([&] { m_comm.SetCommPort(4); }, "已经打开");
    // Held by this control, the port is absent for a second program's list.
    EXPECT_FALSE(IsComPortPresent(SENSOR_COM));
    CMSComm other;
    other.SetCommPort(SENSOR_COM);
    ExpectRefused([&] { other.SetPortOpen(true); }, "已被其他程序占用");
    EXPECT_FALSE(other.GetPortOpen());
    EXPECT_EQ(Exchange(BuildReadAddressRequest(), 5), (ByteVector{0x68, 0x04, 0x07, 0x01, 0x0C}));
}

// Runs body in a child process as a user who may not open the sensor's
// pty: root (who may open any device) becomes nobody there, any other user
// has the slave's mode taken away meanwhile. Returns what body returned.
std::string AsUserWithoutAccess(const std::string& slave, const QString& portDir,
                                const std::function<std::string()>& body) {
    const bool root = geteuid() == 0;
    if (root)
        chmod(QFile::encodeName(portDir).constData(), 0755);
    else
        chmod(slave.c_str(), 0);
    const std::string result = RunInChild(root, body);
    if (!root)
        chmod(slave.c_str(), 0620);
    return result;
}

// A user outside the devices' group sees an empty list; opening with no port
// chosen then also says how many devices there are that this user may not
// open, and how to get access; a device behind two names counts once.
TEST_F(SensorLink, NoPortChosenTellsOfDevicesThisUserMayNotOpen) {
    const QString portZero =
        QStringLiteral("端口号 0 无效：请先在端口列表中选择一个串口（COM1～COM16），再打开串口。");
    // Only the sensor's pty behind the COM names, under two of them.
    for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n) {
        if (n != SENSOR_COM) {
            ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("absent")),
                                    m_dir.filePath(ComPortName(n))));
        }
    }
    const auto portZeroText = [] {
        CMSComm comm;
        comm.SetCommPort(0);
        try {
            comm.SetPortOpen(true);
        } catch (const CCommError& e) {
            return e.Text();
        }
        return QStringLiteral("opened");
    };
    EXPECT_EQ(portZeroText(), portZero) << "every device may be opened: nothing to add";

    const QString slave = m_sensor.SlavePath();
    QFile::remove(m_dir.filePath(ComPortName(4)));
    ASSERT_TRUE(QFile::link(slave, m_dir.filePath(ComPortName(4))));
    const std::string seen = AsUserWithoutAccess(slave.toStdString(), m_dir.path(), [&] {
        return (IsComPortPresent(SENSOR_COM) ? "listed" : "absent") + std::string("\n") +
               ComDevicesDeniedToUser().join(u' ').toStdString() + "\n" +
               portZeroText().toStdString();
    });
    // A pty is root's (or its user's) and its group tty may only write it:
    // joining a group would not help.
    // Nothing this user may open: no port found comes first, then the rest.
    const std::string dir = m_dir.path().toStdString();
    const std::string noPort = "没有找到串口：请接上 USB 转串口适配器或串口线；或者在端口目录 " +
                               dir + " 中把串口设备链接为 COM1～COM16（例如 ln -s /dev/ttyUSB0 " +
                               dir + "/COM3）。";
    EXPECT_EQ(seen,
              "absent\n" + slave.toStdString() + "\n" + noPort + portZero.toStdString() +
                  "本机有 1 个串口设备（" + slave.toStdString() +
                  "）当前用户无权打开，所以没有列出：除 root 外没有哪个用户组可以读写该设备，"
                  "加入用户组也无济于事：请让管理员修改设备的权限（例如用 udev 规则）后再试。");

    // A device its group may read and write, as udev gives serial adapters.
    const group* dialout = getgrnam("dialout");
    struct stat pty{};
    ASSERT_EQ(stat(QFile::encodeName(slave).constData(), &pty), 0);
    if (geteuid() != 0 || dialout == nullptr)
        return;
    ASSERT_EQ(chown(QFile::encodeName(slave).constData(), static_cast<uid_t>(-1), dialout->gr_gid),
              0);
    ASSERT_EQ(chmod(QFile::encodeName(slave).constData(), 0660), 0);
    const std::string joined = AsUserWithoutAccess(slave.toStdString(), m_dir.path(),
                                                   [&] { return portZeroText().toStdString(); });
    chown(QFile::encodeName(slave).constData(), static_cast<uid_t>(-1), pty.st_gid);
    chmod(QFile::encodeName(slave).constData(), pty.st_mode & 07777);
    EXPECT_NE(
        joined.find(
            "：请把当前用户加入 dialout 组（sudo usermod -aG dialout $USER），重新登录后再试。"),
        std::string::npos)
        << joined;
}

// A refusal that passes on a system error says it in the operator's words and
// keeps the system's own text: a pseudo-terminal not yet unlocked answers its
// open with EIO.
TEST_F(SensorLink, ASystemErrorOfTheOpenIsToldInChineseWithTheSystemsText) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    const QString locked = QString::fromLocal8Bit(ptsname(master));
    ASSERT_TRUE(QFile::link(locked, m_dir.filePath(ComPortName(4))));
    ExpectRefused(
        [&] { Open(QStringLiteral("9600,n,8,1"), 4); },
        "：输入/输出错误：设备没有响应，或已断开（Input/output error）。请检查设备后重试。");
    EXPECT_FALSE(m_comm.GetPortOpen());
    close(master);
}

TEST(SystemErrors, TheErrorsAnOpenMeetsHaveWordsOfTheirOwnAndKeepTheSystemsText) {
    for (const int error : {EACCES, EBUSY, EIO, ENOENT, ENODEV, ENXIO, EPERM, EFBIG, ENOSPC, EDQUOT,
                            EROFS, EMFILE, ENFILE}) {
        const QString text = SystemErrorText(error);
        const QString system = qt_error_string(error);
        SCOPED_TRACE(system.toStdString());
        EXPECT_TRUE(text.endsWith(QStringLiteral("（") + system + QStringLiteral("）")))
            << text.toStdString();
        EXPECT_GT(text.size(), system.size() + 3);
        EXPECT_GT(text.front().unicode(), 0x2E80) << "begins in Chinese";
        EXPECT_EQ(SystemErrorText(system), text);
    }
    EXPECT_EQ(SystemErrorText(EINVAL), qt_error_string(EINVAL));
    // Out of descriptors, the limit is named where it can be raised.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_TRUE(
        SystemErrorText(EMFILE).contains(QStringLiteral("%1（ulimit -n）").arg(limit.rlim_cur)))
        << SystemErrorText(EMFILE).toStdString();
    // A network port opened with no descriptor left says so, not "Out of resources".
    // (Not in the sanitizer tree: its runtime needs descriptors of its own to
    // check the line's construction, and reports an error without them.)
#if !defined(__SANITIZE_ADDRESS__)
    const std::string opened = RunInChild(false, [] {
        CMSComm comm;
        // Every descriptor taken, under a limit a little above those open now.
        rlimit few{};
        getrlimit(RLIMIT_NOFILE, &few);
        const int lowest = dup(0);
        few.rlim_cur = static_cast<rlim_t>(lowest + 8);
        setrlimit(RLIMIT_NOFILE, &few);
        while (dup(0) >= 0) {
        }
        comm.SetDevice(QStringLiteral("socket://127.0.0.1:9"));
        try {
            comm.SetPortOpen(true);
            return std::string("opened");
        } catch (const CCommError& e) {
            return e.Text().toStdString();
        }
    });
    EXPECT_NE(opened.find("ulimit -n"), std::string::npos) << opened;
#endif
    EXPECT_EQ(SystemErrorText(QStringLiteral("Something else")), QStringLiteral("Something else"));
}

TEST_F(SensorLink, PulledDeviceIsReportedOnceAndCloses) {
    Open();
    int lostSignals = 0;
    QObject::connect(&m_comm, &CMSComm::LinkLost, [&] { ++lostSignals; });
    m_sensor.Send(QByteArray::fromHex("68040701"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_received.size() == 4; }, WAIT_MS));
    const int eventsBefore = m_nEvents;

    m_sensor.Unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_comm.IsLinkLost(); }, WAIT_MS));
    // The loop stays responsive and quiet: a later timer still fires, and no
    // receive event nor second loss report comes from the dead descriptor.
    for (int round = 0; round < 20; ++round) {
        bool fired = false;
        QTimer::singleShot(1, [&] { fired = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return fired; }, WAIT_MS));
    }
    EXPECT_EQ(m_nEvents, eventsBefore);
    EXPECT_EQ(lostSignals, 1);

    EXPECT_TRUE(m_comm.GetPortOpen()) << "the control stays open until told to close";
    ExpectRefused([&] { m_comm.SetOutput(BuildReadAddressRequest()); }, "设备已断开");
    ExpectRefused([&] { m_comm.SetPortOpen(true); }, "设备已断开");
    EXPECT_NO_THROW(m_comm.SetPortOpen(false));
    EXPECT_FALSE(m_comm.GetPortOpen());
    EXPECT_FALSE(m_comm.IsLinkLost());
}

// On a slow line the bytes that follow a receive event within the gathering
// period come as one event; a line fast enough to fill a read is not held
// back; and a device pulled while reading is held is still reported. Where a
// piece must not be held, the period is far longer than any wait for it, so
// that a busy machine cannot make either answer by chance.
TEST_F(SensorLink, ASlowLineIsTakenInPiecesOfOnePeriodAndAFastOneIsNotHeld) {
    constexpr int PERIOD_MS = 600;
    constexpr int LONG_PERIOD_MS = 4 * WAIT_MS;
    constexpr int FAST_PAUSE_MS = 600;
    m_comm.SetGatherPeriod(PERIOD_MS, FAST_PAUSE_MS);
    Open();
    m_sensor.Send(QByteArray(1, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_nEvents == 1; }, WAIT_MS));
    // Sent from the event loop, so that each piece could be read on its own.
    for (int i = 0; i < 10; ++i)
        QTimer::singleShot(2 * (i + 1), &m_sensor,
                           [this, i] { m_sensor.Send(QByteArray(1, static_cast<char>(2 + i))); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_received.size() == 11; }, WAIT_MS));
    EXPECT_EQ(m_nEvents, 2) << "ten pieces within the period came as one event";
    EXPECT_EQ(m_received, (ByteVector{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    // The read that ends this period brings a full read's worth: the line is
    // fast, and its next pieces each come at once however long the period.
    const QByteArray full(CMSComm::GATHER_FAST_BYTES + 100, 12);
    const std::size_t fullSize = static_cast<std::size_t>(full.size());
    m_sensor.Send(full);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_received.size() == 11 + fullSize; }, WAIT_MS));
    m_comm.SetGatherPeriod(LONG_PERIOD_MS, FAST_PAUSE_MS);
    for (int i = 0; i < 3; ++i) {
        const std::size_t before = m_received.size();
        m_sensor.Send(QByteArray(1, 13));
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_received.size() > before; }, WAIT_MS))
            << "piece " << i << " was held";
    }

    // Held again once the line has been slow for a while; a pull meanwhile
    // is seen at once, not when the period ends.
    QTest::qWait(FAST_PAUSE_MS + 100);
    const int eventsBefore = m_nEvents;
    m_sensor.Send(QByteArray(1, 14));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_nEvents == eventsBefore + 1; }, WAIT_MS));
    m_sensor.Send(QByteArray(1, 15));
    QTest::qWait(200);
    EXPECT_EQ(m_nEvents, eventsBefore + 1) << "a slow line is held again";
    m_sensor.Unplug();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_comm.IsLinkLost(); }, WAIT_MS));
}

// Both kinds of nested loop a handler may run: one that waits for events (a
// message box's) and one that only polls until a condition holds.
TEST_F(SensorLink, ReenteredReceiveEventKeepsArrivalOrder) {
    Open();
    QObject::disconnect(&m_comm, &CMSComm::OnComm, nullptr, nullptr);
    for (const bool waiting : {true, false}) {
        SCOPED_TRACE(waiting ? "a waiting loop" : "a polling loop");
        std::vector<ByteVector> reads;
        const auto total = [&] {
            std::size_t bytes = 0;
            for (const ByteVector& r : reads)
                bytes += r.size();
            return bytes;
        };
        int depth = 0;
        int deepest = 0;
        const QMetaObject::Connection handler = QObject::connect(&m_comm, &CMSComm::OnComm, [&] {
            ++depth;
            deepest = std::max(deepest, depth);
            reads.push_back(m_comm.GetInput());
            if (reads.size() == 1) {
                // Like a message box: a nested loop runs while more bytes come in.
                m_sensor.Send(QByteArray::fromHex("0405"));
                QTimer::singleShot(0, [&] { m_sensor.Send(QByteArray::fromHex("0607")); });
                if (waiting) {
                    QEventLoop loop;
                    QTimer check;
                    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
                        if (total() >= 7)
                            loop.quit();
                    });
                    check.start(20);
                    QTimer::singleShot(WAIT_MS, &loop, &QEventLoop::quit);
                    loop.exec();
                    EXPECT_GE(total(), 7u);
                } else {
                    EXPECT_TRUE(QTest::qWaitFor([&] { return total() >= 7; }, WAIT_MS));
                }
            }
            --depth;
        });
        m_sensor.Send(QByteArray::fromHex("010203"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return total() >= 7 && depth == 0; }, WAIT_MS));
        m_sensor.Send(QByteArray::fromHex("08"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reads.empty() && reads.back() == ByteVector{8}; },
                                    WAIT_MS));
        ByteVector all;
        for (const ByteVector& r : reads)
            all.insert(all.end(), r.begin(), r.end());
        EXPECT_EQ(all, (ByteVector{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(deepest, 2) << "the handler was entered again inside its own loop";
        QObject::disconnect(handler);
    }
}

// A UART that cannot make a rate takes the call and keeps another, with no
// error of its own: the refusal says the device did not take the rate and
// what it runs at, not a system error left over from before.
TEST(RealUart, ARateTheUartCannotMakeIsRefusedWithWhatItRunsAt) {
    const QString device = QStringLiteral("/dev/ttyS0");
    QFile type(QStringLiteral("/sys/class/tty/ttyS0/type"));
    if (!type.open(QIODevice::ReadOnly) || type.readAll().trimmed() == "0" ||
        access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0 ||
        ReadPortLock(device).IsHeld())
        GTEST_SKIP() << "no UART of ours at /dev/ttyS0";
    CMSComm comm;
    comm.SetDevice(device);
    comm.SetSettings(QStringLiteral("230400,n,8,1"));
    try {
        comm.SetPortOpen(true);
        comm.SetPortOpen(false);
        GTEST_SKIP() << "this UART makes 230400 baud";
    } catch (const CCommError& e) {
        EXPECT_TRUE(
            e.Text().contains(QStringLiteral("不接受波特率“230400”（设备没有采用这个波特率")))
            << e.what();
        EXPECT_FALSE(e.Text().contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << e.what();
        EXPECT_FALSE(comm.GetPortOpen());
    }
}
// A server that sends far more than the kernel's buffers hold: while the
// bytes are not taken, reading pauses at the limit and the server is held
// back; taken, every byte arrives once and in order.
TEST(ReadAhead, AFloodWaitsInTheLineWhileItsBytesAreNotTaken) {
    constexpr qint64 TOTAL = 24 * 1024 * 1024;
    constexpr int LIMIT = 16 * 1024;
    const auto byteAt = [](qint64 i) { return static_cast<char>(i % 251); };
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTcpSocket* peer = nullptr;
    qint64 sent = 0;
    const auto sendMore = [&] {
        while (sent < TOTAL && peer->bytesToWrite() < 1024 * 1024) {
            QByteArray chunk(64 * 1024, Qt::Uninitialized);
            for (qsizetype i = 0; i < chunk.size(); ++i)
                chunk[i] = byteAt(sent + i);
            sent += peer->write(chunk);
        }
    };
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::bytesWritten, sendMore);
        sendMore();
    });

    CMSComm comm;
    comm.SetDevice(QStringLiteral("socket://127.0.0.1:%1").arg(server.serverPort()));
    comm.SetInputMode(CMSComm::INPUT_MODE_BINARY);
    comm.SetPortOpen(true);
    comm.SetRThreshold(1);
    comm.SetInputLen(4096);
    comm.SetReadAheadLimit(LIMIT);
    int events = 0;
    QObject::connect(&comm, &CMSComm::OnComm, [&] { ++events; });

    ASSERT_TRUE(QTest::qWaitFor([&] { return comm.IsReadPaused(); }, WAIT_MS));
    // The server fills what the kernel holds and then waits.
    qint64 before = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const bool still = sent == before;
            before = sent;
            QTest::qWait(50);
            return still;
        },
        WAIT_MS));
    EXPECT_LT(sent, TOTAL);
    EXPECT_TRUE(comm.IsReadPaused());
    EXPECT_LE(comm.InBufferCount(), LIMIT + CNetworkLine::READ_CHUNK);
    EXPECT_GT(events, 0); // the bytes were told, only not taken

    // A loop of its own: the test's waiting sleeps between passes.
    QEventLoop loop;
    QTimer::singleShot(4 * WAIT_MS, &loop, &QEventLoop::quit);
    QByteArray received;
    QObject::connect(&comm, &CMSComm::OnComm, [&] {
        const ByteVector bytes = comm.GetInput();
        received.append(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<qsizetype>(bytes.size()));
        EXPECT_LE(comm.InBufferCount(), LIMIT + CNetworkLine::READ_CHUNK);
        if (received.size() + 4096 >= TOTAL)
            loop.quit();
    });
    comm.GetInput(); // one piece by hand: what follows comes by events
    loop.exec();
    ASSERT_EQ(received.size() + 4096, TOTAL);
    QByteArray expected(TOTAL - 4096, Qt::Uninitialized);
    for (qsizetype i = 0; i < expected.size(); ++i)
        expected[i] = byteAt(i + 4096);
    EXPECT_TRUE(received == expected);
    comm.SetPortOpen(false);
}
// What an rfc2217:// open that does not end in time says: a server that
// speaks telnet too slowly is told so, one that says nothing may be no RFC
// 2217 port at all.
TEST(NetworkOpen, AnOpenThatRunsOutOfTimeSaysWhatTheServerDid) {
    struct Case {
        const char* name;
        int everyMs; // one byte of telnet negotiation this often; 0 sends nothing
        const char* text;
    };
    const Case cases[] = {
        {"a server that sends one byte at a time", 50, "太慢"},
        {"a server that says nothing", 0, "它可能不是 RFC 2217 端口"},
    };
    CNetworkLine::Periods shortened;
    shortened.openLimitMs = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QTimer drip;
        int sent = 0;
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            QTcpSocket* peer = server.nextPendingConnection();
            QObject::connect(&drip, &QTimer::timeout, peer, [&sent, peer] {
                static const char offer[] = {'\xff', '\xfb', '\x00'}; // IAC WILL BINARY
                peer->write(&offer[sent++ % 3], 1);
            });
            if (c.everyMs > 0)
                drip.start(c.everyMs);
        });
        CMSComm comm;
        comm.SetNetworkPeriods(shortened);
        comm.SetDevice(QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.serverPort()));
        QString error;
        bool ended = false;
        QObject::connect(&comm, &CMSComm::PortOpenEnded, [&](const QString& text) {
            ended = true;
            error = text;
        });
        comm.StartPortOpen();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, WAIT_MS));
        EXPECT_FALSE(comm.GetPortOpen());
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.text))) << error.toStdString();
    }
}
} // namespace
