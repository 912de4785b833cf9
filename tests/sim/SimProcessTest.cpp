#include "protocol/Frame.h"
#include "serial/CMSComm.h"
#include "serial/ComNames.h"
#include "tests/support/Nobody.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

namespace {
// The upper limit for one wait; a wait returns as soon as its condition holds.
constexpr int WAIT_MS = 5000;

// qln72t-sim started as the operator starts it, on a port directory of its own.
class SimProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The COM name functions called in this process read the variable, so it must be set
        // before a test uses them.
        qputenv("QLN72T_PORT_DIR", QFile::encodeName(m_dir.path()));
    }
    void TearDown() override { qunsetenv("QLN72T_PORT_DIR"); }

    // Starts the simulator and returns the device path of its first line.
    QString Start(QProcess& sim, const QStringList& args) {
        // Standard output stays readable for the device path, while errors show up in the test's
        // own output.
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim.start(QStringLiteral(QLN_SIM_PATH),
                  QStringList{QStringLiteral("--port-dir"), m_dir.path()} + args);
        // EXPECT rather than ASSERT, because an ASSERT can only return from a void function.
        EXPECT_TRUE(sim.waitForStarted(WAIT_MS));
        EXPECT_TRUE(QTest::qWaitFor([&] { return sim.canReadLine(); }, WAIT_MS));
        return QString::fromLocal8Bit(sim.readLine()).trimmed();
    }

    QString Link(int n) const { return m_dir.filePath(ComPortName(n)); }

    QTemporaryDir m_dir;
};

// Follows one simulator from start to SIGTERM, with a second beside it to show that a taken name
// is passed over.
TEST_F(SimProcess, ServesTheSensorOnTheFirstFreeComNameAndCleansUp) {
    QProcess first;
    const QString device = Start(first, {QStringLiteral("--address"), QStringLiteral("5"),
                                         QStringLiteral("--card"), QStringLiteral("12345678"),
                                         QStringLiteral("--interval"), QStringLiteral("20")});
    EXPECT_TRUE(device.startsWith(QStringLiteral("/dev/")));
    EXPECT_EQ(QFileInfo(Link(1)).symLinkTarget(), device);
    EXPECT_TRUE(IsComPortPresent(1));
    QProcess second;
    Start(second, {});
    EXPECT_TRUE(QFileInfo(Link(2)).isSymLink()) << "COM1 was taken";

    CMSComm comm;
    ByteVector received;
    // A frame may arrive in several pieces, so the bytes are appended and not taken as one message
    // per event.
    QObject::connect(&comm, &CMSComm::OnComm, [&] {
        const ByteVector bytes = comm.GetInput();
        received.insert(received.end(), bytes.begin(), bytes.end());
    });
    comm.SetCommPort(1);
    comm.SetInputMode(CMSComm::INPUT_MODE_BINARY);
    comm.SetSettings(QStringLiteral("9600,n,8,1"));
    comm.SetPortOpen(true);
    comm.SetRThreshold(1);
    // Drops what came before, sends the request and runs the event loop until at least size bytes
    // are in. The result is a copy, so bytes that arrive later do not change it, and it may hold
    // more than size.
    const auto exchange = [&](const ByteVector& request, std::size_t size) {
        received.clear();
        comm.SetOutput(request);
        EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() >= size; }, WAIT_MS));
        return received;
    };
    EXPECT_EQ(exchange(BuildReadAddressRequest(), 5), (ByteVector{0x68, 0x04, 0x07, 0x05, 0x10}));
    // The card given on the command line, sent from address 5: 07+05+12+34+56+78 is 0x120, so the
    // checksum is 0x20.
    const ByteVector card = {0x68, 0x07, 0x05, 0x12, 0x34, 0x56, 0x78, 0x20};
    EXPECT_EQ(exchange(BuildReadCardRequest(5), 8), card);

    // Continuous output: the card frame keeps coming after the mode reply.
    const StoredFrame continuous = BuildOutputModeFrame(OUTPUT_MODE_CONTINUOUS);
    // Waits for the 5-byte mode reply and three 8-byte card frames, 29 bytes in all.
    const ByteVector frames = exchange(ByteVector(continuous.begin(), continuous.end()), 5 + 3 * 8);
    ASSERT_GE(frames.size(), 5u + 3 * 8);
    EXPECT_EQ(ByteVector(frames.begin(), frames.begin() + 5),
              (ByteVector{0x68, 0x04, 0x04, 0xFF, 0x07}));
    // Checks whole frames only, since the last may still be arriving: with 31 bytes it compares
    // those at 5, 13 and 21 and leaves the final two.
    for (std::size_t at = 5; at + 8 <= frames.size(); at += 8)
        EXPECT_EQ(ByteVector(frames.begin() + at, frames.begin() + at + 8), card) << at;
    comm.SetPortOpen(false);

    first.terminate(); // SIGTERM
    ASSERT_TRUE(first.waitForFinished(WAIT_MS));
    // A process killed by an unhandled signal would report a crash exit, so a normal exit with
    // status 0 shows that the simulator caught SIGTERM and ended by itself.
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(Link(1)).isSymLink());
    EXPECT_EQ(ComDevicePath(1), QStringLiteral("/dev/ttyS0")) << "back to the default table";

    ::kill(static_cast<pid_t>(second.processId()), SIGINT);
    // SIGINT, which Ctrl+C sends in a terminal, must lead to the same clean-up as SIGTERM.
    ASSERT_TRUE(second.waitForFinished(WAIT_MS));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(Link(2)).isSymLink());
}

// A program that holds the port in exclusive mode and is killed with SIGKILL
// never takes the mode off; the next program, which is not root (nobody, when
// the test runs as root, whom the mode does not stop), still gets in.
TEST_F(SimProcess, TheNextProgramGetsInAfterAnExclusiveHolderIsKilled) {
    QProcess sim;
    const QString device = Start(sim, {});
    const QByteArray path = QFile::encodeName(device);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chmod(path.constData(), 0666), 0);
    }
    // Opens the port as the next program would; empty when it got in, else
    // why not. It tries for a while: the simulator sees the holder go on its
    // own time.
    const auto next = [&](int tries) {
        return RunInChild(root, [&] {
            int error = 0;
            for (int i = 0; i < tries; ++i, usleep(20000)) {
                const int fd = open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
                if (fd >= 0) {
                    close(fd);
                    return std::string();
                }
                error = errno;
            }
            return std::string(std::strerror(error));
        });
    };

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        const int fd = open(path.constData(), O_RDWR | O_NOCTTY);
        if (fd < 0 || ioctl(fd, TIOCEXCL) != 0 || write(ready[1], "y", 1) != 1)
            _exit(2);
        pause();
        _exit(0);
    }
    close(ready[1]);
    ASSERT_GT(holder, 0);
    char held = 0;
    const bool holding = ReadWithin(ready[0], &held, 1) == 1;
    close(ready[0]);
    const std::string whileHeld = holding ? next(1) : std::string();
    kill(holder, SIGKILL);
    WaitForChild(holder);
    ASSERT_TRUE(holding) << "the holder could not open " << path.constData() << " exclusively";
    EXPECT_EQ(whileHeld, std::strerror(EBUSY)) << "the holder's exclusive mode did not hold";
    EXPECT_EQ(next(250), "") << "kept out after the holder was killed";

    sim.terminate();
    EXPECT_TRUE(sim.waitForFinished(WAIT_MS));
}

TEST_F(SimProcess, RefusesATakenComNameAndBadOptions) {
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent"), Link(4)));
    const QStringList bad[] = {{QStringLiteral("--com"), QStringLiteral("4")},
                               {QStringLiteral("--com"), QStringLiteral("17")},
                               {QStringLiteral("--card"), QStringLiteral("1234")},
                               {QStringLiteral("--address"), QStringLiteral("256")},
                               {QStringLiteral("--replug-address"), QStringLiteral("256")},
                               {QStringLiteral("--replug-gap"), QStringLiteral("-1")},
                               // A new sensor's card needs the new sensor.
                               {QStringLiteral("--replug-card"), QStringLiteral("12345678")}};
    for (const QStringList& args : bad) {
        QProcess sim;
        sim.start(QStringLiteral(QLN_SIM_PATH),
                  QStringList{QStringLiteral("--port-dir"), m_dir.path()} + args);
        ASSERT_TRUE(sim.waitForFinished(WAIT_MS)) << args.join(u' ').toStdString();
        EXPECT_NE(sim.exitCode(), 0) << args.join(u' ').toStdString();
        EXPECT_TRUE(sim.readAllStandardOutput().isEmpty());
    }
    EXPECT_EQ(QFileInfo(Link(4)).symLinkTarget(), QStringLiteral("/nonexistent"));
}

// The run script asks the simulator for a COM name to take: never one whose own
// device exists (that would hide a real port) nor one already linked, even
// dangling; none left is an error, not a guess.
TEST_F(SimProcess, FreeComAvoidsRealDevicesAndLinksAndFailsWhenNoneIsLeft) {
    // Returns the exit status and puts the trimmed output in out, which is replaced on each call.
    const auto freeCom = [&](QByteArray& out) {
        QProcess sim;
        sim.start(QStringLiteral(QLN_SIM_PATH),
                  {QStringLiteral("--free-com"), QStringLiteral("--port-dir"), m_dir.path()});
        EXPECT_TRUE(sim.waitForFinished(WAIT_MS));
        out = sim.readAllStandardOutput().trimmed();
        return sim.exitCode();
    };
    QByteArray out;
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent"), Link(3)));
    ASSERT_EQ(freeCom(out), 0);
    bool number = false;
    const int com = out.toInt(&number);
    ASSERT_TRUE(number) << out.toStdString();
    // The program and the function called in this process must choose the same number for the same
    // folder.
    EXPECT_EQ(com, FreeComNumber(m_dir.path().toStdString()));
    EXPECT_NE(com, 3);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(DefaultComDevice(com))));

    // Takes each remaining name. The test is isSymLink because exists() follows a link and is
    // false for a dangling one; QFile::link does not overwrite, so linking COM3 again would fail.
    for (int n = COM_PORT_FIRST; n <= COM_PORT_LAST; ++n) {
        if (!QFileInfo(Link(n)).isSymLink()) {
            ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent"), Link(n)));
        }
    }
    EXPECT_EQ(freeCom(out), 1);
    EXPECT_TRUE(out.isEmpty());
    // The function reports that no name is left as 0, where the program uses status 1 and prints
    // nothing.
    EXPECT_EQ(FreeComNumber(m_dir.path().toStdString()), 0);
}

// As Linux programs do: --help answers on standard output with status 0, and a
// mistake says which option was wrong on standard error with status 2.
TEST_F(SimProcess, HelpGoesToStandardOutputAndAMistakeNamesTheOption) {
    struct Case {
        QStringList args;
        int exitCode;
        const char* stderrStart; // nullptr: nothing on standard error
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, nullptr},
        {{QStringLiteral("--com")}, 2, "qln72t-sim: --com needs a value\n"},
        {{QStringLiteral("--bogus")}, 2, "qln72t-sim: unknown option --bogus\n"},
        {{QStringLiteral("-x")}, 2, "qln72t-sim: unknown option -x\n"},
    };
    for (const Case& c : cases) {
        const std::string what = c.args.join(u' ').toStdString();
        QProcess sim;
        sim.start(QStringLiteral(QLN_SIM_PATH), c.args);
        ASSERT_TRUE(sim.waitForFinished(WAIT_MS)) << what;
        EXPECT_EQ(sim.exitCode(), c.exitCode) << what;
        const QByteArray out = sim.readAllStandardOutput();
        const QByteArray err = sim.readAllStandardError();
        // The usage text is expected in both outcomes; only the stream differs, and the other one
        // must stay empty.
        const QByteArray& usage = c.stderrStart ? err : out;
        EXPECT_TRUE(usage.contains("usage: qln72t-sim")) << what;
        EXPECT_TRUE(usage.contains("--free-com")) << what;
        if (c.stderrStart) {
            // Only the start is compared, because the usage text follows the message on the same
            // stream.
            EXPECT_TRUE(err.startsWith(c.stderrStart)) << what << ": " << err.toStdString();
            EXPECT_TRUE(out.isEmpty()) << what;
        } else {
            EXPECT_TRUE(err.isEmpty()) << what << ": " << err.toStdString();
        }
    }
}
} // namespace
