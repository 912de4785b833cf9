// qln72t's one-setting commands run as an operator runs them (the fixture
// tells against what).
#include "serial/PortLock.h"
#include "tests/cli/CliProcessFixture.h"
#include "tests/support/HostileLocks.h"
#include "tests/support/Nobody.h"
#include "tests/support/PortHolders.h"
#include "tests/support/PtySensor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <random>
#include <stdlib.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// Every command: the frames the sensor hears, byte for byte, and the values
// the tool decodes from its answer.
struct CommandCase {
    const char* args;
    int address; // the sensor's address before the command
    const char* heard;
    const char* values; // the JSON values expected, as a compact object
};

class EveryCommand : public CliProcess, public ::testing::WithParamInterface<CommandCase> {};

// On a line that sends every request back before the sensor answers (an
// RS-485 adapter hearing itself) the same frames go out, the echo is never
// taken for the answer, and the result says the line echoes.
TEST_P(EveryCommand, SendsItsFramesAndDecodesTheAnswer) {
    const CommandCase& c = GetParam();
    for (bool echo : {false, true}) {
        SCOPED_TRACE(echo ? "echoing line" : "plain line");
        CPtySensor sensor;
        sensor.SetEcho(echo);
        sensor.Model().SetAddress(c.address);
        sensor.Model().SetCard(0x01020304, {0x12, 0x68, 0x56, 0x78});
        const Outcome run = Run(
            QStringList{QStringLiteral("--port"), sensor.SlavePath(), QStringLiteral("--json")} +
            Args(QString::fromUtf8(c.args)));
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_EQ(Hex(sensor.Received()).toStdString(), c.heard);
        const QList<QJsonObject> lines = run.Json();
        ASSERT_EQ(lines.size(), 1);
        QJsonObject values = lines[0];
        EXPECT_EQ(values.take(QStringLiteral("port")).toString(), sensor.SlavePath());
        EXPECT_EQ(values.take(QStringLiteral("device")).toString(), sensor.SlavePath());
        EXPECT_EQ(values.take(QStringLiteral("command")).toString(), Args(c.args)[0]);
        EXPECT_EQ(values.take(QStringLiteral("kind")).toString(), u"result");
        // The request is the command's last frame; the reply is what the sensor said to it.
        EXPECT_TRUE(
            Hex(sensor.Received()).endsWith(values.take(QStringLiteral("request")).toString()));
        EXPECT_FALSE(values.take(QStringLiteral("reply")).toString().isEmpty());
        values.remove(QStringLiteral("warning"));
        EXPECT_EQ(values.take(QStringLiteral("line_echoes")).toBool(), echo);
        EXPECT_EQ(QJsonDocument(values).toJson(QJsonDocument::Compact).toStdString(), c.values);
    }
}

// A loopback with no sensor behind it: every command that waits fails as
// unanswered, saying that the line echoes, and none takes its echo for the
// answer. A monitor hears nothing of its own.
TEST_F(CliProcess, NoCommandTakesItsOwnEchoForTheAnswer) {
    const char* const commands[] = {"read-address",          "write-address 251",
                                    "write-address 255",     "read-card",
                                    "read-card --address 5", "write-card 12345678",
                                    "set-baud 115200",       "output-content data",
                                    "output-mode answer",    "find --bauds 9600,38400"};
    CScriptedLine loopback({}, true);
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        const Outcome run =
            Run(QStringList{QStringLiteral("--port"), loopback.Path(), QStringLiteral("--json"),
                            QStringLiteral("--timeout"), QStringLiteral("100")} +
                Args(QString::fromUtf8(command)));
        EXPECT_EQ(run.code, 1) << run.out.toStdString();
        const QJsonObject result = run.Json().value(0);
        EXPECT_EQ(result.value(QStringLiteral("error_kind")).toString(), u"no-reply");
        EXPECT_TRUE(result.value(QStringLiteral("line_echoes")).toBool()) << run.out.toStdString();
        EXPECT_FALSE(result.contains(QStringLiteral("reply"))) << run.out.toStdString();
    }
    // For people, in both languages.
    const QStringList args = {QStringLiteral("--port"),    loopback.Path(),
                              QStringLiteral("--timeout"), QStringLiteral("100"),
                              QStringLiteral("set-baud"),  QStringLiteral("9600")};
    Outcome run = Run(args);
    EXPECT_TRUE(run.err.contains(QStringLiteral("the line sends back what is sent")))
        << run.err.toStdString();
    run = Run(args, QStringLiteral("zh_CN.UTF-8"));
    EXPECT_TRUE(run.err.contains(QStringLiteral("线路把发出的数据原样送回")))
        << run.err.toStdString();

    QProcess monitor;
    QElapsedTimer clock;
    clock.start();
    Launch(monitor,
           QStringList{QStringLiteral("--port"), loopback.Path(), QStringLiteral("--json"),
                       QStringLiteral("monitor")},
           QStringLiteral("C.UTF-8"));
    QTest::qWait(300);
    ::kill(static_cast<pid_t>(monitor.processId()), SIGINT);
    run = Finish(monitor, clock);
    EXPECT_EQ(run.code, 0);
    for (const QJsonObject& line : run.Json())
        EXPECT_FALSE(line.contains(QStringLiteral("reply"))) << run.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, EveryCommand,
    ::testing::Values(
        CommandCase{"read-address", 5, "68 03 07 0a", R"({"address":5})"},
        // 93 and 104 are the addresses whose replies hold 0x68.
        CommandCase{"read-address", 93, "68 03 07 0a", R"({"address":93})"},
        CommandCase{"read-card", 104, "68 03 07 0a 68 04 01 68 6d",
                    R"({"address":104,"card":"12 68 56 78"})"},
        CommandCase{"read-card --address 5", 5, "68 04 01 05 0a",
                    R"({"address":5,"card":"12 68 56 78"})"},
        CommandCase{"write-address 251", 5, "68 03 07 0a 68 04 02 fb 01",
                    R"({"new_address":251,"old_address":5})"},
        CommandCase{"write-card 12345678", 5, "68 07 06 12 34 56 78 21",
                    R"({"card":"12 34 56 78"})"},
        CommandCase{"write-card 1 0 ab FF", 5, "68 07 06 01 00 ab ff b8",
                    R"({"card":"01 00 ab ff"})"},
        CommandCase{"set-baud 115200", 5, "68 03 07 0a 68 04 03 06 0d", R"({"baud":115200})"},
        CommandCase{"set-baud 9600", 5, "68 03 07 0a 68 04 03 03 0a", R"({"baud":9600})"},
        CommandCase{"output-content data", 5, "68 03 07 0a 68 04 05 01 0a",
                    R"({"output_content":"data"})"},
        CommandCase{"output-content card-number", 5, "68 03 07 0a 68 04 05 02 0b",
                    R"({"output_content":"card-number"})"},
        CommandCase{"output-mode continuous", 5, "68 03 07 0a 68 04 04 01 09",
                    R"({"output_mode":"continuous"})"},
        CommandCase{"output-mode single", 5, "68 03 07 0a 68 04 04 02 0a",
                    R"({"output_mode":"single"})"},
        CommandCase{"output-mode answer", 5, "68 03 07 0a 68 04 04 03 0b",
                    R"({"output_mode":"answer"})"}));

TEST_F(CliProcess, SettingsTakeEffectAndCarryThePowerCycleWarning) {
    CPtySensor sensor;
    const QStringList port = {QStringLiteral("--port"), sensor.SlavePath()};
    Outcome run = Run(port + Args(QStringLiteral("write-address 42")));
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(sensor.Model().Address(), 42);
    EXPECT_EQ(run.out.trimmed(),
              sensor.SlavePath() + QStringLiteral(": address 1 changed to 42 (the sensor takes "
                                                  "new settings only after it is powered off "
                                                  "and on again)"));
    run = Run(port + Args(QStringLiteral("--json read-address")));
    EXPECT_EQ(run.Json().value(0).value(QStringLiteral("address")).toInt(), 42);

    run = Run(port + Args(QStringLiteral("--json set-baud 57600")));
    EXPECT_EQ(sensor.Model().BaudCode(), BAUD_CODE_57600);
    EXPECT_FALSE(run.Json().value(0).value(QStringLiteral("warning")).toString().isEmpty());

    // The same line for a Chinese locale, with the window's own warning.
    run = Run(port + Args(QStringLiteral("output-mode single")), QStringLiteral("zh_CN.UTF-8"));
    EXPECT_EQ(sensor.Model().OutputMode(), OUTPUT_MODE_SINGLE);
    EXPECT_TRUE(run.out.contains(QStringLiteral("参数修改后传感器需要重新上电才能生效")))
        << run.out.toStdString();

    // --no-wait sends and ends without a reply.
    CScriptedLine silent;
    run = Run(Args(QStringLiteral("--json --no-wait --timeout 60000 output-content data")) +
              QStringList{QStringLiteral("--port"), silent.Path()});
    EXPECT_EQ(run.code, 0);
    EXPECT_LT(run.ms, 10000);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Hex(silent.received) == u"68 04 05 01 0a"; }, WAIT_MS));
}

TEST_F(CliProcess, TimeoutsRetriesAndBadReplies) {
    const QByteArray good = Bytes("68 04 07 05 10");
    const QByteArray bad = Bytes("68 04 07 05 11");
    struct Case {
        QList<QByteArray> answers;
        const char* options;
        int code;
        const char* errorKind; // empty on success
        qsizetype requests;    // how often the sensor heard the request
        const char* error;     // a piece of the message on failure
    };
    const Case cases[] = {
        {{}, "--timeout 100", 1, "no-reply", 1, "no reply within 100 ms (sent once)"},
        {{}, "--timeout 100 --retries 2", 1, "no-reply", 3, "(sent 3 times)"},
        {{bad}, "--timeout 100 --retries 1", 1, "checksum", 2, "bad checksum: 68 04 07 05 11"},
        {{bad, good}, "--timeout 200 --retries 1", 0, "", 2, ""},
        // A bad reply is reported but the wait goes on: the good one behind it counts.
        {{bad + good}, "--timeout 500", 0, "", 1, ""},
        // A good reply of the wrong kind is not the answer.
        {{Bytes("68 04 02 ff 05")},
         "--timeout 100",
         1,
         "unexpected-reply",
         1,
         "(sent once), only: 68 04 02 ff 05"},
    };
    for (const Case& c : cases) {
        CScriptedLine line(c.answers);
        const Outcome run = Run(Args(QString::fromUtf8(c.options)) +
                                QStringList{QStringLiteral("--json"), QStringLiteral("--port"),
                                            line.Path(), QStringLiteral("read-address")});
        SCOPED_TRACE(c.options);
        EXPECT_EQ(run.code, c.code) << run.out.toStdString();
        const QJsonObject result = run.Json().value(0);
        EXPECT_EQ(result.value(QStringLiteral("error_kind")).toString().toStdString(), c.errorKind);
        EXPECT_EQ(line.reads, c.requests);
        EXPECT_EQ(line.received, Bytes("68 03 07 0a").repeated(c.requests));
        EXPECT_TRUE(
            result.value(QStringLiteral("error")).toString().contains(QString::fromUtf8(c.error)))
            << result.value(QStringLiteral("error")).toString().toStdString();
    }
    // Chinese counts with one form.
    CScriptedLine silent;
    const Outcome run =
        Run(Args(QStringLiteral("--timeout 50 read-address --port ")) + QStringList{silent.Path()},
            QStringLiteral("zh_CN.UTF-8"));
    EXPECT_TRUE(run.err.contains(QStringLiteral("（共发送 1 次）"))) << run.err.toStdString();
}

TEST_F(CliProcess, BadUsageAndPortsThatCannotBeOpenedGiveTheirCodes) {
    // The reason first, then where to read on; a typo gets the name it likely meant.
    Outcome run = Run(Args(QStringLiteral("read-address")));
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, QStringLiteral("qln72t: read-address needs a port: give --port (or --port "
                                      "all), or set QLN72T_PORT.\nSee qln72t --help.\n"));
    EXPECT_TRUE(run.out.isEmpty());
    run = Run(Args(QStringLiteral("read-adress --port COM3")));
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, QStringLiteral("qln72t: unknown command \"read-adress\"; did you mean "
                                      "\"read-address\"?\nSee qln72t --help.\n"));
    EXPECT_EQ(Run(Args(QStringLiteral("--port COM3 set-baud 1500"))).code, 2);

    run = Run(Args(QStringLiteral("--json --port /dev/qln72t-none read-address")));
    EXPECT_EQ(run.code, 3);
    EXPECT_EQ(run.Json().value(0).value(QStringLiteral("error_kind")).toString(), u"open");
    EXPECT_TRUE(run.Json()
                    .value(0)
                    .value(QStringLiteral("error"))
                    .toString()
                    .contains(QStringLiteral("/dev/qln72t-none")));

    // Things that are not terminals: a file, a folder, a character device.
    for (const char* notATerminal : {"/etc/passwd", "/tmp", "/dev/null"}) {
        run = Run(Args(QStringLiteral("--json --timeout 100 read-address --port ") +
                       QString::fromUtf8(notATerminal)));
        EXPECT_EQ(run.code, 3) << notATerminal;
        EXPECT_EQ(run.Json().value(0).value(QStringLiteral("error_kind")).toString(), u"open");
    }

    // A port another program holds.
    CPtySensor sensor;
    QSerialPort holder(sensor.SlavePath());
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));
    run = Run(
        QStringList{QStringLiteral("--port"), sensor.SlavePath(), QStringLiteral("read-address")});
    EXPECT_EQ(run.code, 3);
    EXPECT_FALSE(run.err.isEmpty());
    holder.close();

    // A system error of the open in the tool's language, the system's own
    // text kept: a pseudo-terminal not yet unlocked answers with EIO.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    const QStringList locked{QStringLiteral("--port"), QString::fromLocal8Bit(ptsname(master)),
                             QStringLiteral("read-address")};
    run = Run(locked);
    EXPECT_EQ(run.code, 3);
    EXPECT_TRUE(run.err.contains(QStringLiteral(
        "input/output error: the device does not answer or is gone (Input/output error)")))
        << run.err.toStdString();
    run = Run(locked, QStringLiteral("zh_CN.UTF-8"));
    EXPECT_EQ(run.code, 3);
    EXPECT_TRUE(run.err.contains(QStringLiteral("：输入/输出错误：设备没有响应，或已断开（")))
        << run.err.toStdString();
    close(master);

    // Line settings the serial layer refuses are bad usage, with its reason.
    run = Run(QStringList{QStringLiteral("--line"), QStringLiteral("9600,n,8,1.5"),
                          QStringLiteral("--port"), sensor.SlavePath(),
                          QStringLiteral("read-address")});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("1.5 stop bits go only with 5 data bits")))
        << run.err.toStdString();
    EXPECT_TRUE(sensor.Received().isEmpty());

    // Two names for one device.
    Link(9, sensor.SlavePath());
    run =
        Run(QStringList{QStringLiteral("--port"), QStringLiteral("COM9"), QStringLiteral("--port"),
                        sensor.SlavePath(), QStringLiteral("read-address")});
    EXPECT_EQ(run.code, 2);
}

TEST_F(CliProcess, SeveralPortsAtOnceReportInTheOrderGivenAndTheHighestCodeWins) {
    StartSim(5, Args(QStringLiteral("--address 11")));
    StartSim(6, Args(QStringLiteral("--address 22 --line 38400")));
    CScriptedLine silent;
    Link(7, silent.Path());

    Outcome run = Run(Args(QStringLiteral("--json --timeout 300 --port COM6 --port COM5 "
                                          "--port COM7 read-address")));
    EXPECT_EQ(run.code, 1);
    QList<QJsonObject> lines = run.Json();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].value(QStringLiteral("port")).toString(), u"COM6");
    EXPECT_EQ(lines[0].value(QStringLiteral("error_kind")).toString(), u"no-reply")
        << "the sensor on COM6 hears only 38400 baud";
    EXPECT_EQ(lines[1].value(QStringLiteral("address")).toInt(), 11);
    EXPECT_EQ(lines[2].value(QStringLiteral("port")).toString(), u"COM7");
    // All at once: the three waits overlap.
    EXPECT_LT(run.ms, 3 * 300 + 2000);

    run = Run(Args(QStringLiteral("--json --line 38400,n,8,1 --port COM6 --port COM5 "
                                  "--port /dev/qln72t-none read-address")));
    EXPECT_EQ(run.code, 3);
    lines = run.Json();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].value(QStringLiteral("address")).toInt(), 22);
    EXPECT_EQ(lines[1].value(QStringLiteral("address")).toInt(), 11);
    EXPECT_EQ(lines[2].value(QStringLiteral("error_kind")).toString(), u"open");

    // ports lists the linked sensors with their devices.
    run = Run(Args(QStringLiteral("ports --json")));
    EXPECT_EQ(run.code, 0);
    QStringList listed;
    for (const QJsonObject& port : run.Json())
        listed << port.value(QStringLiteral("port")).toString();
    EXPECT_TRUE(listed.contains(QStringLiteral("COM5")) &&
                listed.contains(QStringLiteral("COM6")) && listed.contains(QStringLiteral("COM7")))
        << listed.join(u' ').toStdString();
}

// Whatever another user leaves under the port's lock name that is no lock
// file: the port stays listed, every command that opens it is refused at once
// with what stands there, and nothing reaches the sensor.
TEST_F(CliProcess, ALockNameThatHoldsNoLockFileRefusesEveryCommandAtOnce) {
    constexpr int HANG_MS = 3000;
    CPtySensor sensor;
    Link(3, sensor.SlavePath());
    const QByteArray lockPath = QFile::encodeName(PortLockFilePath(sensor.SlavePath()));
    ASSERT_FALSE(lockPath.isEmpty());
    const QByteArray scratch = QFile::encodeName(m_dir.filePath(QStringLiteral("scratch")));
    ASSERT_EQ(mkdir(scratch.constData(), 0755), 0);
    // nobody reads the port directory and opens the pty for the unreadable case.
    ASSERT_EQ(chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    ASSERT_EQ(chmod(QFile::encodeName(sensor.SlavePath()).constData(), 0666), 0);
    const char* const commands[] = {
        "read-address",        "write-address 7", "read-card",           "read-card --address 5",
        "write-card 12345678", "set-baud 9600",   "output-content data", "output-mode answer",
        "find --bauds 9600",   "monitor"};
    // The unreadable kind is planted by root and met by nobody, who runs a copy
    // of the program: the build tree may lie where nobody cannot enter.
    std::optional<CProgramForNobody> program;
    if (geteuid() == 0) {
        program.emplace(QStringLiteral(QLN_CLI_PATH));
        ASSERT_EQ(program->Problem(), QString()) << program->Problem().toStdString();
    }
    qint64 slowest = 0;
    for (const HostileLock& kind : HostileLocks()) {
        SCOPED_TRACE(kind.what);
        const CHostileLockRemover remover(lockPath);
        ASSERT_TRUE(kind.plant(lockPath, scratch));
        const bool nobody = kind.unreadable && geteuid() == 0;
        const auto run = [&](const QStringList& args) {
            Outcome outcome = RunAs(nobody ? &*program : nullptr, args, HANG_MS);
            slowest = std::max(slowest, outcome.ms);
            return outcome;
        };
        Outcome listed = run(Args(QStringLiteral("ports")));
        EXPECT_EQ(listed.code, 0);
        EXPECT_TRUE(listed.out.contains(QStringLiteral("COM3\t") + sensor.SlavePath()))
            << listed.out.toStdString();
        const QString refusal =
            QStringLiteral("port COM3 cannot be opened: the lock file %1 is not a lock file (%2): "
                           "remove it")
                .arg(QFile::decodeName(lockPath), QString::fromUtf8(kind.english));
        for (const char* command : commands) {
            SCOPED_TRACE(command);
            const Outcome refused =
                run(QStringList{QStringLiteral("--port"), QStringLiteral("COM3")} +
                    Args(QString::fromUtf8(command)));
            // find says that no sensor answered, as it does for every port it cannot use.
            EXPECT_EQ(refused.code, QString::fromUtf8(command).startsWith(u"find") ? 1 : 3);
            EXPECT_TRUE(refused.err.contains(refusal)) << refused.err.toStdString();
        }
    }
    EXPECT_TRUE(sensor.Received().isEmpty()) << Hex(sensor.Received()).toStdString();
    std::printf("slowest run: %lld ms\n", static_cast<long long>(slowest));
}

// A name that begins with COM but is no COM name is bad usage that names it,
// from --port and from QLN72T_PORT alike, and no port is touched: COM1 is
// never taken for it.
TEST_F(CliProcess, AMalformedComNameIsRefusedAndTouchesNoPort) {
    CPtySensor sensor;
    Link(1, sensor.SlavePath());
    const int address = sensor.Model().Address();
    for (const char* name : {"COMX", "COM", "COM5 x", "COM-1", "COM05", "com1x"}) {
        SCOPED_TRACE(name);
        const QString given = QString::fromUtf8(name);
        const QString named = u'"' + given + u'"';
        Outcome run = Run(QStringList{QStringLiteral("--port"), given,
                                      QStringLiteral("write-address"), QStringLiteral("43")});
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.err.contains(named)) << run.err.toStdString();
        m_env[QStringLiteral("QLN72T_PORT")] = given;
        run = Run(Args(QStringLiteral("write-address 43")));
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("qln72t: QLN72T_PORT=") + named))
            << run.err.toStdString();
        m_env.remove(QStringLiteral("QLN72T_PORT"));
    }
    EXPECT_TRUE(sensor.Received().isEmpty()) << Hex(sensor.Received()).toStdString();
    EXPECT_EQ(sensor.Model().Address(), address);
}

// Every way another program holds a port, with a living holder and one that
// has ended: a living one keeps the port out of ports and refuses the command
// with who holds it, its lock untouched, for root and for nobody alike; an
// ended one holds nothing.
TEST_F(CliProcess, ALivingHolderIsNeverOverriddenAndAnEndedOneHoldsNothing) {
    CPtySensor sensor;
    Link(3, sensor.SlavePath());
    ASSERT_EQ(chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    ASSERT_EQ(chmod(QFile::encodeName(sensor.SlavePath()).constData(), 0666), 0);
    std::optional<CProgramForNobody> program;
    if (geteuid() == 0) {
        program.emplace(QStringLiteral(QLN_CLI_PATH));
        ASSERT_EQ(program->Problem(), QString()) << program->Problem().toStdString();
    }
    const auto run = [&](bool nobody, const QString& line) {
        return RunAs(nobody ? &*program : nullptr, Args(line), WAIT_MS);
    };
    const QString listed = QStringLiteral("COM3\t") + sensor.SlavePath();
    for (const PortHolderKind& kind : PortHolderKinds()) {
        SCOPED_TRACE(kind.what);
        if (kind.way == PortHolderKind::Way::Picocom && !HasPicocom()) {
            ADD_FAILURE() << "picocom is not installed (scripts/setup.sh --test installs it)";
            continue;
        }
        const CPlantedHolder holder(kind, sensor.SlavePath());
        ASSERT_TRUE(holder.Ready());
        const QString taken = QStringLiteral("port COM3 is taken by another program (process %1 ")
                                  .arg(holder.HeldBy());
        for (const bool nobody :
             program ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
            SCOPED_TRACE(nobody ? "as nobody" : "as this user");
            const Outcome ports = run(nobody, QStringLiteral("ports"));
            const Outcome read = run(nobody, QStringLiteral("--port COM3 read-address"));
            if (kind.living) {
                EXPECT_FALSE(ports.out.contains(listed)) << ports.out.toStdString();
                EXPECT_TRUE(ports.err.contains(
                    QStringLiteral("taken by another program (process %1").arg(holder.HeldBy())))
                    << ports.err.toStdString();
                EXPECT_EQ(read.code, 3);
                EXPECT_TRUE(read.err.contains(taken)) << read.err.toStdString();
            } else {
                EXPECT_TRUE(ports.out.contains(listed)) << ports.out.toStdString();
                EXPECT_TRUE(read.code == 0 || read.err.contains(QStringLiteral("is stale")))
                    << read.err.toStdString();
            }
            if (kind.living && !holder.LockContent().isEmpty()) {
                QFile lock(QFile::decodeName(holder.LockPath()));
                ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
                EXPECT_EQ(lock.readAll(), holder.LockContent());
            }
        }
    }
}

// A user outside the devices' group gets an empty list, as before, and is
// told on standard error why and what to do; the list and the status stay.
TEST_F(CliProcess, PortsThisUserMayNotOpenAreNotListedButTold) {
    CPtySensor sensor;
    for (int com = 1; com <= 16; ++com) {
        if (com == 3)
            Link(com, sensor.SlavePath());
        else
            Link(com, m_dir.filePath(QStringLiteral("absent")));
    }
    Outcome run = Run(Args(QStringLiteral("ports")));
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, QStringLiteral("COM3\t%1\n").arg(sensor.SlavePath()));
    EXPECT_EQ(run.err, QString());

    // Root may open any device, so root's run is nobody's, from a copy nobody
    // may run; anyone else loses the slave's mode meanwhile.
    const QByteArray slave = QFile::encodeName(sensor.SlavePath());
    const bool root = geteuid() == 0;
    std::optional<CProgramForNobody> program;
    if (root) {
        program.emplace(QStringLiteral(QLN_CLI_PATH));
        ASSERT_EQ(program->Problem(), QString()) << program->Problem().toStdString();
        ASSERT_EQ(chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    } else {
        ASSERT_EQ(chmod(slave.constData(), 0), 0);
    }
    for (const char* locale : {"C.UTF-8", "zh_CN.UTF-8"}) {
        for (const char* args : {"ports", "ports --json"}) {
            QProcess cli;
            if (root) {
                cli.setChildProcessModifier([] {
                    if (!BecomeNobody())
                        _exit(99);
                });
            }
            QElapsedTimer clock;
            clock.start();
            Launch(cli, Args(QString::fromLatin1(args)), QString::fromLatin1(locale),
                   root ? program->Path() : QStringLiteral(QLN_CLI_PATH));
            run = Finish(cli, clock);
            EXPECT_EQ(run.code, 0) << args;
            EXPECT_EQ(run.out, QString()) << args;
            // The pty's group may only write it: no group to join would help.
            EXPECT_TRUE((run.err.contains(QStringLiteral("no group but root's")) ||
                         run.err.contains(QStringLiteral("加入用户组也无济于事"))) &&
                        !run.err.contains(QStringLiteral("usermod")) &&
                        run.err.contains(sensor.SlavePath()) && run.err.count(u'\n') == 1)
                << locale << ": " << run.err.toStdString();
        }
    }
    if (!root)
        chmod(slave.constData(), 0620);
}

TEST_F(CliProcess, PortsWithNothingPresentSayItAside) {
    for (int com = 1; com <= 16; ++com)
        Link(com, m_dir.filePath(QStringLiteral("absent")));
    for (const char* args : {"ports", "ports --json"}) {
        const Outcome run = Run(Args(QString::fromLatin1(args)));
        EXPECT_EQ(run.code, 0) << args;
        EXPECT_EQ(run.out, QString()) << args;
        EXPECT_EQ(run.err, QStringLiteral("no serial port is present.\n")) << args;
    }
}

// A result nobody can read is a failure: a full or a closed standard output
// ends with 4 and the reason on standard error, after the work was done.
TEST_F(CliProcess, AResultThatCannotBeWrittenFails) {
    CPtySensor sensor;
    Link(3, sensor.SlavePath());
    for (const char* args : {"--port COM3 read-address", "--json --port COM3 read-address", "ports",
                             "ports --json", "--help", "--version"}) {
        SCOPED_TRACE(args);
        sensor.Model().SetAddress(5);
        QProcess cli;
        cli.setStandardOutputFile(QStringLiteral("/dev/full"));
        QElapsedTimer clock;
        clock.start();
        Launch(cli, Args(QString::fromLatin1(args)), QStringLiteral("C.UTF-8"));
        const Outcome run = Finish(cli, clock);
        EXPECT_EQ(run.code, 4);
        EXPECT_EQ(run.err, QStringLiteral("qln72t: cannot write the results: No space left on "
                                          "device\n"));
    }
    EXPECT_FALSE(sensor.Received().isEmpty()) << "the sensor was asked all the same";

    // A closed standard output: a port opened later must not take its place.
    QProcess closed;
    closed.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("'%1' --port '%2' write-address 9 >&-")
                                   .arg(QStringLiteral(QLN_CLI_PATH), sensor.SlavePath())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.state() == QProcess::NotRunning; }, WAIT_MS));
    EXPECT_EQ(closed.exitCode(), 4);
    EXPECT_TRUE(closed.readAllStandardError().contains("Bad file descriptor"));
    EXPECT_EQ(sensor.Model().Address(), 9);
}

TEST_F(CliProcess, QlnPortIsTheDefaultOfPort) {
    StartSim(5, Args(QStringLiteral("--address 11")));
    StartSim(6, Args(QStringLiteral("--address 22")));
    m_env[QStringLiteral("QLN72T_PORT")] = QStringLiteral("COM6,COM5");
    Outcome run = Run(Args(QStringLiteral("read-address")));
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("COM6 (")) &&
                run.out.contains(QStringLiteral("address 22\nCOM5 (")) &&
                run.out.endsWith(QStringLiteral("address 11\n")))
        << run.out.toStdString();
    // --port (or its short form) wins.
    run = Run(Args(QStringLiteral("-p COM5 read-address")));
    EXPECT_EQ(run.out.count(u'\n'), 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("address 11\n"))) << run.out.toStdString();
    m_env[QStringLiteral("QLN72T_PORT")] = QStringLiteral("COM5,COM0");
    run = Run(Args(QStringLiteral("read-address")));
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("qln72t: QLN72T_PORT=\"COM5,COM0\": ")))
        << run.err.toStdString();
}

TEST_F(CliProcess, FindLocatesSensorsAtTheirRatesAndNothingOnASilentPort) {
    StartSim(5, Args(QStringLiteral("--address 11 --line 9600")));
    StartSim(6, Args(QStringLiteral("--address 22 --line 38400")));
    StartSim(7, Args(QStringLiteral("--address 33 --line 1200"))); // hears none of the rates
    for (const char* how : {"", "--sequential"}) {
        SCOPED_TRACE(how);
        const Outcome run = Run(Args(QStringLiteral("find --json --timeout 100 --port COM5 "
                                                    "--port COM6 --port COM7 ") +
                                     QString::fromUtf8(how)));
        EXPECT_EQ(run.code, 0) << run.err.toStdString();
        const QList<QJsonObject> lines = run.Json();
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0].value(QStringLiteral("baud")).toInt(), 9600);
        EXPECT_EQ(lines[0].value(QStringLiteral("address")).toInt(), 11);
        EXPECT_EQ(lines[1].value(QStringLiteral("baud")).toInt(), 38400);
        EXPECT_EQ(lines[1].value(QStringLiteral("address")).toInt(), 22);
        EXPECT_EQ(lines[2].value(QStringLiteral("error_kind")).toString(), u"no-reply");
        EXPECT_FALSE(lines[2].contains(QStringLiteral("baud")));
    }
    Outcome run = Run(Args(QStringLiteral("find --timeout 50 --port COM7")));
    EXPECT_EQ(run.code, 1);
    run = Run(Args(QStringLiteral("find --timeout 50 --bauds 38400 --port COM7 --port COM6")));
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out.trimmed(),
              QStringLiteral("COM6 (%1): sensor at 38400 baud, address 22")
                  .arg(QFile::symLinkTarget(m_dir.filePath(QStringLiteral("COM6")))));
}

TEST_F(CliProcess, MonitorPrintsEveryReplyUntilInterrupted) {
    CPtySensor sensor;
    QProcess cli;
    QElapsedTimer clock;
    clock.start();
    Launch(cli,
           QStringList{QStringLiteral("--port"), sensor.SlavePath(), QStringLiteral("--json"),
                       QStringLiteral("monitor")},
           QStringLiteral("C.UTF-8"));
    // Replies split across writes, a bad one and one holding 0x68, until the
    // tool shows it is listening.
    const QByteArray stream = Bytes("68 04 07 05 10 68 04 07 05 11 68 07 68 68 68 68 68 0f");
    QString out;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            sensor.Send(stream.left(7));
            sensor.Send(stream.mid(7));
            QTest::qWait(20);
            out += QString::fromUtf8(cli.readAllStandardOutput());
            return out.count(u'\n') >= 3;
        },
        WAIT_MS));
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    const Outcome run = Finish(cli, clock);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    out += run.out;
    const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    const auto json = [](const QString& line) {
        return QJsonDocument::fromJson(line.toUtf8()).object();
    };
    EXPECT_EQ(json(lines[0]).value(QStringLiteral("address")).toInt(), 5);
    EXPECT_FALSE(json(lines[0]).value(QStringLiteral("time")).toString().isEmpty());
    EXPECT_EQ(json(lines[1]).value(QStringLiteral("error_kind")).toString(), u"checksum");
    EXPECT_EQ(json(lines[2]).value(QStringLiteral("card")).toString(), u"68 68 68 68");
    EXPECT_EQ(json(lines[2]).value(QStringLiteral("address")).toInt(), 104);
    // Every object says what it is; the last one is the port's result.
    static const QRegularExpression isoTime(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)"));
    for (const QString& line : lines) {
        EXPECT_FALSE(json(line).value(QStringLiteral("kind")).toString().isEmpty())
            << line.toStdString();
        if (line != lines.last()) {
            EXPECT_TRUE(
                isoTime.match(json(line).value(QStringLiteral("time")).toString()).hasMatch())
                << line.toStdString();
        }
    }
    EXPECT_EQ(json(lines.last()).value(QStringLiteral("kind")).toString(), u"result");
    EXPECT_EQ(json(lines[1]).value(QStringLiteral("kind")).toString(), u"checksum-error");

    // For people: a time stamp, the port, the meaning and with --raw the bytes. A
    // port given after it that cannot be opened is told at once, not at the end.
    QProcess raw;
    Launch(raw,
           QStringList{QStringLiteral("--port"), sensor.SlavePath(), QStringLiteral("--port"),
                       QStringLiteral("/dev/qln72t-none"), QStringLiteral("monitor"),
                       QStringLiteral("--raw")},
           QStringLiteral("C.UTF-8"));
    QString refusal;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            refusal += QString::fromUtf8(raw.readAllStandardError());
            return refusal.contains(QStringLiteral("/dev/qln72t-none"));
        },
        WAIT_MS));
    QString text;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            sensor.Send(stream.left(5));
            QTest::qWait(20);
            text += QString::fromUtf8(raw.readAllStandardOutput());
            return text.contains(u'\n');
        },
        WAIT_MS));
    EXPECT_TRUE(text.section(u'\n', 0, 0)
                    .endsWith(sensor.SlavePath() + QStringLiteral(": address 5  [68 04 07 05 10]")))
        << text.toStdString();
    raw.terminate(); // SIGTERM ends it the same way; the port not opened gives 3
    const Outcome stopped = Finish(raw, clock);
    EXPECT_EQ(stopped.code, 3);
    EXPECT_FALSE((text + stopped.out).contains(QStringLiteral(": \n")))
        << "a stopped monitor says nothing empty: " << (text + stopped.out).toStdString();

    // Whoever read the output has gone: qln72t monitor | head -n 1 ends too.
    QProcess pipeline;
    pipeline.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("'%1' --port '%2' monitor | head -n 1")
                                   .arg(QStringLiteral(QLN_CLI_PATH), sensor.SlavePath())});
    ASSERT_TRUE(pipeline.waitForStarted(WAIT_MS));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            sensor.Send(stream.left(5));
            QTest::qWait(20);
            return pipeline.state() == QProcess::NotRunning;
        },
        WAIT_MS));
    const QString shown = QString::fromUtf8(pipeline.readAllStandardOutput());
    EXPECT_EQ(shown.count(u'\n'), 1) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("address 5"))) << shown.toStdString();
}

TEST_F(CliProcess, InterruptLostDeviceAndGarbageNeverHang) {
    // Ctrl+C in the middle of a long wait: the tool ends at once with 130.
    {
        CScriptedLine silent;
        QProcess cli;
        QElapsedTimer clock;
        clock.start();
        Launch(cli,
               QStringList{QStringLiteral("--timeout"), QStringLiteral("60000"),
                           QStringLiteral("--port"), silent.Path(), QStringLiteral("read-address")},
               QStringLiteral("C.UTF-8"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return silent.received.size() == 4; }, WAIT_MS));
        ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
        const Outcome run = Finish(cli, clock);
        EXPECT_EQ(run.code, 130);
        EXPECT_LT(run.ms, 10000);
    }
    // The device goes away while the tool waits.
    {
        CPtySensor sensor;
        sensor.StopServing();
        QProcess cli;
        QElapsedTimer clock;
        clock.start();
        Launch(cli,
               QStringList{QStringLiteral("--json"), QStringLiteral("--timeout"),
                           QStringLiteral("60000"), QStringLiteral("--port"), sensor.SlavePath(),
                           QStringLiteral("monitor")},
               QStringLiteral("C.UTF-8"));
        QString out;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Bytes that wait before the port is opened are dropped: send until heard.
                sensor.Send(Bytes("68 04 07 05 10"));
                QTest::qWait(20);
                out += QString::fromUtf8(cli.readAllStandardOutput());
                return out.contains(u'\n');
            },
            WAIT_MS));
        sensor.Unplug();
        const Outcome run = Finish(cli, clock);
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE((out + run.out).contains(QStringLiteral("\"error_kind\":\"lost\"")))
            << (out + run.out).toStdString();
    }
    // A line that pours out garbage at full speed: the wait still ends on time.
    {
        CScriptedLine line;
        std::atomic<bool> stop = false;
        std::thread pour([&] {
            std::mt19937 random(72);
            char noise[4096];
            while (!stop) {
                for (char& b : noise)
                    b = static_cast<char>(random());
                [[maybe_unused]] const ssize_t n = write(line.MasterFd(), noise, sizeof noise);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        const Outcome run = Run(QStringList{QStringLiteral("--json"), QStringLiteral("--timeout"),
                                            QStringLiteral("300"), QStringLiteral("--port"),
                                            line.Path(), QStringLiteral("read-address")});
        stop = true;
        pour.join();
        EXPECT_EQ(run.code, 1) << run.out.toStdString();
        EXPECT_LT(run.ms, 10000);
    }
}

TEST_F(CliProcess, HelpIsCompleteInBothLanguages) {
    const Outcome english = Run({QStringLiteral("--help")});
    EXPECT_EQ(english.code, 0);
    for (const char* word :
         {"ports",        "read-address",   "write-address",   "read-card",      "write-card",
          "set-baud",     "output-content", "output-mode",     "monitor",        "find",
          "--port",       "--line",         "--timeout",       "--retries",      "--json",
          "--no-wait",    "--address",      "--raw",           "--bauds",        "--sequential",
          "Exit status:", "qln72t-sim",     "QLN72T_PORT_DIR", "  QLN72T_PORT ", "-p, --port"})
        EXPECT_TRUE(english.out.contains(QLatin1String(word))) << word;
    // Written from the tables, it still fits a terminal of 80 columns.
    for (const QString& line : english.out.split(u'\n'))
        EXPECT_LE(line.size(), 79) << line.toStdString();
    const Outcome chinese = Run({QStringLiteral("--help")}, QStringLiteral("zh_CN.UTF-8"));
    EXPECT_TRUE(chinese.out.contains(QStringLiteral("退出码"))) << chinese.out.toStdString();
    EXPECT_EQ(Run({QStringLiteral("--version")}).out.trimmed().section(u' ', 0, 0), u"qln72t");
}

} // namespace
