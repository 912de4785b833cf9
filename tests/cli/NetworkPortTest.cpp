// qln72t over rfc2217:// and socket:// against a real ser2net on 127.0.0.1, in
// front of qln72t-sim on a pseudo-terminal: one table of cases, each with its
// own sensor and server.
#include "protocol/Frame.h"
#include "serial/CMSComm.h"
#include "tests/support/SerialServer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {
constexpr int WAIT_MS = 40000;

struct CliRun {
    int code = -1;
    QString out;
    QString err;
    QJsonObject json; // the last stdout line, with --json

    std::string Shown() const { return (out + err).toStdString(); }
};

// What a case does to the server while qln72t runs.
enum class Meddle { None, HoldFirst, KillWhenConnected };

struct NetCase {
    const char* name;
    const char* sim;  // qln72t-sim's options
    const char* args; // qln72t's; {rfc} {raw} {telnet} {rfc-as-raw} {none}
                      // stand for the server's URLs; commands run in turn at " ; "
    int code;         // of the last command
    const char* json; // "key=value" the last command's JSON holds; may be empty
    const char* text; // a text its output holds; {port} stands for the server's port
    Meddle meddle = Meddle::None;
};

class NetworkPort : public ::testing::TestWithParam<NetCase> {
protected:
    CliRun RunCli(const QStringList& args, const std::function<void(QProcess&)>& during = {}) {
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QLN72T_PORT_DIR"), m_ports.path());
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.remove(QStringLiteral("LANGUAGE"));
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(QLN_CLI_PATH), args);
        EXPECT_TRUE(cli.waitForStarted(WAIT_MS));
        if (during)
            during(cli);
        EXPECT_TRUE(cli.waitForFinished(WAIT_MS));
        CliRun run;
        run.code = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
        run.out = QString::fromUtf8(cli.readAllStandardOutput());
        run.err = QString::fromUtf8(cli.readAllStandardError());
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            run.json = QJsonDocument::fromJson(lines.last().toUtf8()).object();
        return run;
    }

    QTemporaryDir m_ports;
};

QString Expand(QString text, const CSerialServer& server, quint16 none) {
    return text
        .replace(QStringLiteral("{rfc-as-raw}"),
                 QStringLiteral("socket://127.0.0.1:%1").arg(server.RfcPort()))
        .replace(QStringLiteral("{rfc}"), server.RfcUrl())
        .replace(QStringLiteral("{raw}"), server.RawUrl())
        .replace(QStringLiteral("{telnet}"), server.TelnetUrl())
        .replace(QStringLiteral("{none}"), QStringLiteral("rfc2217://127.0.0.1:%1").arg(none))
        .replace(QStringLiteral("{port}"), QString::number(server.RfcPort()));
}

TEST_P(NetworkPort, ServesTheCase) {
    const NetCase& c = GetParam();
    if (!CSerialServer::Available())
        GTEST_SKIP() << "ser2net is not installed (scripts/setup.sh --test installs it)";
    const CSerialServer server(QStringLiteral(QLN_SIM_PATH),
                               QString::fromUtf8(c.sim).split(u' ', Qt::SkipEmptyParts));
    ASSERT_TRUE(server.Error().isEmpty()) << server.Error().toStdString();
    const quint16 none = CSerialServer::FreePort();
    // COM5 stands for the RFC 2217 port, as an operator's link would.
    ASSERT_TRUE(QFile::link(server.RfcUrl(), m_ports.filePath(QStringLiteral("COM5"))));

    // Another program on the line: a whole session, its options agreed and a
    // reply received, so that the server counts it whatever its version (a
    // client still agreeing its options holds nothing on some).
    CMSComm first;
    if (c.meddle == Meddle::HoldFirst) {
        first.SetDevice(server.RfcUrl());
        ASSERT_NO_THROW(first.SetPortOpen(true));
        first.SetOutput(BuildReadAddressRequest());
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.InBufferCount() > 0; }, WAIT_MS));
    }
    const auto during = [&](QProcess&) {
        if (c.meddle != Meddle::KillWhenConnected)
            return;
        ASSERT_TRUE(QTest::qWaitFor([&] { return CSerialServer::HasConnection(server.RfcPort()); },
                                    WAIT_MS));
        server.SignalServer(SIGKILL);
    };
    CliRun run;
    const QStringList commands = Expand(QString::fromUtf8(c.args), server, none)
                                     .split(QStringLiteral(" ; "), Qt::SkipEmptyParts);
    for (int i = 0; i < commands.size(); ++i) {
        const bool last = i + 1 == commands.size();
        run = RunCli(commands[i].split(u' ', Qt::SkipEmptyParts),
                     last ? std::function<void(QProcess&)>(during) : nullptr);
        if (!last) {
            ASSERT_EQ(run.code, 0) << commands[i].toStdString() << ": " << run.Shown();
        }
    }
    EXPECT_EQ(run.code, c.code) << run.Shown();
    const QString json = QString::fromUtf8(c.json);
    if (!json.isEmpty()) {
        const QString key = json.section(u'=', 0, 0);
        const QString value = Expand(json.section(u'=', 1), server, none);
        const QJsonValue held = run.json.value(key);
        EXPECT_EQ(held.isDouble() ? QString::number(held.toInt()) : held.toString(), value)
            << run.Shown();
    }
    const QString text =
        Expand(QString::fromUtf8(c.text).replace(QStringLiteral("{none}"), QString::number(none)),
               server, none);
    EXPECT_TRUE(run.out.contains(text) || run.err.contains(text))
        << "expected \"" << text.toStdString() << "\" in: " << run.Shown();
}

// The sensor's address 255 and the card FF 0D FF FF put IAC (and a CR) in
// both directions: the request for address 255 holds FF, so does the reply.
const NetCase CASES[] = {
    {"Rfc2217ReadAddress", "--address 7", "--port {rfc} --json read-address", 0, "address=7",
     "rfc2217://"},
    {"Rfc2217ReadCard", "--address 7 --card 12345678", "--port {rfc} --json read-card", 0,
     "card=12 34 56 78", ""},
    {"Rfc2217WriteAddressThenReadIt", "--address 7",
     "--port {rfc} write-address 9 ; --port {rfc} --json read-address", 0, "address=9", ""},
    {"SettingsReachTheFarLine", "--address 7 --line 9600",
     "--port {rfc} --line 38400,n,8,1 --timeout 300 --json read-address", 1, "error_kind=no-reply",
     ""},
    {"FindTriesEachRateOnTheFarLine", "--address 7 --line 9600",
     "--port {rfc} --timeout 300 --bauds 38400,9600 --json find", 0, "baud=9600", ""},
    {"IacDoubledBothWays", "--address 255 --card FF0DFFFF",
     "--port {rfc} --json read-card --address 255", 0, "card=ff 0d ff ff", ""},
    {"SocketReadAddress", "--address 7", "--port {raw} --json read-address", 0, "address=7",
     "socket://"},
    {"AComNameMappedToTheServer", "--address 7", "--port COM5 read-address ; ports --json", 0,
     "device=rfc2217://127.0.0.1:{port}", "COM5"},
    {"NothingListening", "", "--port {none} --json read-address", 3, "error_kind=open",
     "127.0.0.1:{none}"},
    {"BusyServerSaysSo", "", "--port {rfc} --json read-address", 3, "error_kind=open",
     "Port already in use", Meddle::HoldFirst},
    {"ServerWithoutComPort", "", "--port {telnet} --json read-address", 3, "error_kind=open",
     "RFC 2217"},
    {"ServerKilledMidExchange", "--line 1200", "--port {rfc} --timeout 30000 --json read-address",
     1, "error_kind=lost", "127.0.0.1:{port}", Meddle::KillWhenConnected},
    {"OnePortNamedTwice", "", "--port {rfc} --port {rfc-as-raw} read-address", 2, "",
     "127.0.0.1:{port}"},
    {"FindOverSocketIsUsage", "", "--port {raw} find", 2, "", "socket://"},
    {"SetBaudOverSocketWarns", "", "--port {raw} --no-wait set-baud 38400", 0, "", "38400"},
    {"HelpTellsTheUrlsAndThePlainTextOnTheWire", "", "--help", 0, "", "ssh -N -L"},
};

INSTANTIATE_TEST_SUITE_P(AgainstSer2net, NetworkPort, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
