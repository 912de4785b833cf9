#include "serial/CMSComm.h"
#include "serial/ComNames.h"
#include "serial/CommError.h"
#include "tests/support/PtySensor.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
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

TEST_F(SensorLink, OutputLeavesUnchangedAndNothingQueuedIsLostOnClose) {
    Open();
    m_sensor.StopServing();
    // Every byte value, with the ones a cooked terminal would eat or change.
    ByteVector data;
    for (int round = 0; round < 80; ++round) {
        for (int b = 0; b < 256; ++b)
            data.push_back(static_cast<Byte>(b));
    }
    ByteVector seen;
    std::thread reader([&] {
        std::array<Byte, 4096> buffer{};
        while (seen.size() < data.size()) {
            pollfd fd{m_sensor.MasterFd(), POLLIN, 0};
            if (poll(&fd, 1, WAIT_MS) <= 0)
                return;
            const ssize_t n = read(m_sensor.MasterFd(), buffer.data(), buffer.size());
            if (n <= 0)
                return;
            seen.insert(seen.end(), buffer.begin(), buffer.begin() + n);
        }
    });
    m_comm.SetOutput(data);
    m_comm.SetPortOpen(false); // more than the pty holds is still queued here
    reader.join();
    EXPECT_FALSE(m_comm.GetPortOpen());
    EXPECT_EQ(seen, data);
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

    for (const char* settings : {"9600,e,8,1", "57600,m,8,1.5", "2400,s,5,2"}) {
        Open(QString::fromLatin1(settings));
        EXPECT_TRUE(m_comm.GetPortOpen()) << settings;
        EXPECT_EQ(Exchange(BuildReadAddressRequest(), 5),
                  (ByteVector{0x68, 0x04, 0x07, 0x01, 0x0C}))
            << settings;
        m_comm.SetPortOpen(false);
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
    EXPECT_EQ(m_comm.GetSettings(), QStringLiteral("9600,n,8,1"));

    if (geteuid() != 0) {
        const QByteArray slave = QFile::encodeName(m_sensor.SlavePath());
        ASSERT_EQ(chmod(slave.constData(), 0), 0);
        ExpectRefused([&] { Open(); }, "dialout");
        EXPECT_FALSE(m_comm.GetPortOpen());
        chmod(slave.constData(), 0620);
    }

    // After all those refusals the same control opens and works.
    Open();
    ASSERT_TRUE(m_comm.GetPortOpen());
    ExpectRefused([&] { m_comm.SetPortOpen(true); }, "已经打开");
    ExpectRefused([&] { m_comm.SetCommPort(4); }, "已经打开");
    CMSComm other;
    other.SetCommPort(SENSOR_COM);
    ExpectRefused([&] { other.SetPortOpen(true); }, "已被其他程序占用");
    EXPECT_FALSE(other.GetPortOpen());
    EXPECT_EQ(Exchange(BuildReadAddressRequest(), 5), (ByteVector{0x68, 0x04, 0x07, 0x01, 0x0C}));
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

TEST_F(SensorLink, ReenteredReceiveEventKeepsArrivalOrder) {
    Open();
    QObject::disconnect(&m_comm, &CMSComm::OnComm, nullptr, nullptr);
    std::vector<ByteVector> reads;
    const auto total = [&] {
        std::size_t bytes = 0;
        for (const ByteVector& r : reads)
            bytes += r.size();
        return bytes;
    };
    int depth = 0;
    int deepest = 0;
    QObject::connect(&m_comm, &CMSComm::OnComm, [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        reads.push_back(m_comm.GetInput());
        if (reads.size() == 1) {
            // Like a message box: a nested loop runs while more bytes come in.
            m_sensor.Send(QByteArray::fromHex("0405"));
            QTimer::singleShot(0, [&] { m_sensor.Send(QByteArray::fromHex("0607")); });
            EXPECT_TRUE(QTest::qWaitFor([&] { return total() >= 7; }, WAIT_MS));
        }
        --depth;
    });
    m_sensor.Send(QByteArray::fromHex("010203"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return total() >= 7 && depth == 0; }, WAIT_MS));
    m_sensor.Send(QByteArray::fromHex("08"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !reads.empty() && reads.back() == ByteVector{8}; }, WAIT_MS));
    ByteVector all;
    for (const ByteVector& r : reads)
        all.insert(all.end(), r.begin(), r.end());
    EXPECT_EQ(all, (ByteVector{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(deepest, 2) << "the handler was entered again inside its own loop";
}
} // namespace
