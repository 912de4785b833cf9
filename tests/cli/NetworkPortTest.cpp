// qln72t over rfc2217:// and socket:// against a real ser2net on 127.0.0.1, in
// front of qln72t-sim on a pseudo-terminal: one table of cases, each with its
// own sensor and server.
#include "protocol/Frame.h"
#include "serial/CMSComm.h"
#include "tests/support/JsonSchema.h"
#include "tests/support/SerialServer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// Upper bound in milliseconds for each single wait, not for a whole case. SilentServerIsFoundLost
// passes --timeout 60000, which is longer than this, so it can pass only if qln72t notices the
// dead link before its own reply timeout runs out.
constexpr int WAIT_MS = 40000;

// What one finished qln72t process left behind. The code stays -1 when the process died from a
// signal, so a crash cannot match a case's expected exit code.
struct CliRun {
    int code = -1;
    QString out;
    QString err;
    QJsonObject json; // the last stdout line, with --json

    std::string Shown() const { return (out + err).toStdString(); }
};

// What a case does to the server while qln72t runs.
enum class Meddle { None, HoldFirst, KillWhenConnected };

// One row of the table. The strings are templates: Expand fills in the URLs once the case's own
// server runs, because its ports are not known before that.
struct NetCase {
    const char* name;
    const char* sim;  // qln72t-sim's options
    const char* args; // qln72t's; {rfc} {raw} {telnet} {rfc-as-raw} {none}
                      // stand for the server's URLs; commands run in turn at " ; "
    int code;         // of the last command
    // Split at the first "=", so the value may hold further ones. Numbers are compared as whole
    // numbers in text form: "address=7" matches a JSON 7.
    const char* json; // "key=value" the last command's JSON holds; may be empty
    const char* text; // a text its output holds; {port} stands for the server's port
    Meddle meddle = Meddle::None;
};

// A port of 127.0.0.1 that takes connections (the kernel's backlog) and
// never answers them.
class ListeningPort {
public:
    ListeningPort() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::listen(m_fd, 8) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_nPort = ntohs(address.sin_port);
    }
    ~ListeningPort() { ::close(m_fd); }
    ListeningPort(const ListeningPort&) = delete;
    ListeningPort& operator=(const ListeningPort&) = delete;
    int Fd() const { return m_fd; }
    quint16 Port() const { return m_nPort; }
    QString RawUrl() const { return QStringLiteral("socket://127.0.0.1:%1").arg(m_nPort); }

private:
    int m_fd = -1;
    quint16 m_nPort = 0;
};

// A server on 127.0.0.1 that closes every connection as soon as it comes,
// having sent nothing.
class ClosingServer {
public:
    ClosingServer() {
        m_thread = std::thread([this] {
            for (int client; (client = ::accept(m_port.Fd(), nullptr, nullptr)) >= 0 && !m_bStop;)
                ::close(client);
        });
    }
    ~ClosingServer() {
        m_bStop = true;
        ::shutdown(m_port.Fd(), SHUT_RDWR);
        m_thread.join();
    }
    quint16 Port() const { return m_port.Port(); }

private:
    ListeningPort m_port;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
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
        if (!lines.isEmpty() && args.contains(QStringLiteral("--json")))
            run.json = CheckedJsonLine(lines.last());
        return run;
    }

    // Made anew for each case and removed with it, so one case's COM5 link cannot point another
    // case at a server that is gone.
    QTemporaryDir m_ports;
};

// What the tool says is said once, and a name it prints is short and inert.
using NetworkPortTexts = NetworkPort;

TEST_F(NetworkPortTexts, ANoticeForManyPortsIsToldOnceAndNamesAreEscapedAndCut) {
    const ListeningPort first;
    const ListeningPort second;
    const CliRun two = RunCli({QStringLiteral("--port"), first.RawUrl(), QStringLiteral("--port"),
                               second.RawUrl(), QStringLiteral("--timeout"), QStringLiteral("100"),
                               QStringLiteral("read-address")});
    EXPECT_EQ(two.code, 1) << two.Shown();
    EXPECT_EQ(two.err.count(QStringLiteral("rfc2217://")), 1) << two.Shown();

    const QString escape = QStringLiteral("/dev/\\x1b[31mred");
    const CliRun coloured = RunCli({QStringLiteral("--port"), QStringLiteral("/dev/\x1b[31mred"),
                                    QStringLiteral("read-address")});
    EXPECT_EQ(coloured.code, 3);
    EXPECT_FALSE(coloured.err.contains(QChar(0x1b))) << coloured.Shown();
    EXPECT_TRUE(coloured.err.contains(escape)) << coloured.Shown();

    const CliRun huge =
        RunCli({QStringLiteral("--port"),
                QStringLiteral("rfc2217://") + QString(130000, u'a') + QStringLiteral(":1"),
                QStringLiteral("read-address")});
    EXPECT_EQ(huge.code, 2);
    EXPECT_LT(huge.err.size(), 2000) << huge.err.left(300).toStdString();
}

QString Expand(QString text, const CSerialServer& server, quint16 none, quint16 closing = 0) {
    return text.replace(QStringLiteral("{closing}"), QStringLiteral("127.0.0.1:%1").arg(closing))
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
    const ClosingServer closing;
    ASSERT_NE(closing.Port(), 0);
    // COM5 stands for the RFC 2217 port, as an operator's link would.
    ASSERT_TRUE(QFile::link(server.RfcUrl(), m_ports.filePath(QStringLiteral("COM5"))));
    // COM4 stands for a mistyped URL: absent, and listed with what is wrong.
    ASSERT_TRUE(QFile::link(QStringLiteral("rfc2217://127.0.0.1:99999"),
                            m_ports.filePath(QStringLiteral("COM4"))));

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
    const QStringList commands = Expand(QString::fromUtf8(c.args), server, none, closing.Port())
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
    // A mistyped URL is usage, never a missing device; the link to one is listed with why.
    {"AUrlWithOneSlashIsUsage", "", "--port rfc2217:/127.0.0.1:{port} read-address", 2, "", "//"},
    {"ATelnetUrlIsUsage", "", "--port telnet://127.0.0.1:{port} read-address", 2, "", "telnet://"},
    {"PortsListsALinkToABadUrlWithWhy", "", "ports --json", 0, "",
     R"("error_kind":"url","kind":"port","port":"COM4")"},
    // Two spellings of one host are one server: refused before anything connects.
    {"OneServerAsAddressAndName", "", "--port {rfc} --port rfc2217://localhost:{port} read-address",
     2, "", "127.0.0.1:{port}"},
    {"OneServerAsShortIpv4", "", "--port socket://127.1:{port} --port {rfc} read-address", 2, "",
     "socket://127.1:{port}"},
    {"OneServerAsTwoIpv6Spellings", "",
     "--port rfc2217://[::1]:2001 --port rfc2217://[0:0::1]:2001 read-address", 2, "",
     "[::1]:2001"},
    // A server that closes at connect is a port that did not open, in either URL form.
    {"ClosedAtConnectOverRfc2217", "", "--port rfc2217://{closing} --json read-address", 3,
     "error_kind=open", ""},
    {"ClosedAtConnectOverSocket", "", "--port socket://{closing} --json read-address", 3,
     "error_kind=open", ""},
    {"FindOverSocketIsUsage", "", "--port {raw} find", 2, "", "socket://"},
    {"SetBaudOverSocketWarns", "", "--port {raw} --no-wait set-baud 38400", 0, "", "38400"},
    {"HelpTellsTheUrlsAndThePlainTextOnTheWire", "", "--help", 0, "", "ssh -N -L"},
};

// The case name becomes part of the test's name, so it has to be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(AgainstSer2net, NetworkPort, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
