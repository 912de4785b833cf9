/*
 * Starts the sensor simulator, reads the pseudo-terminal path it prints, writes a ser2net
 * configuration with three accepters for that terminal, then starts ser2net on it. The order
 * matters, since each step needs what the one before produced. Failures are not thrown: the
 * constructor stores a message in m_strError and returns, so a caller has to look at Error()
 * before using the URLs. Whether the server is ready, or a client is connected, is read from the
 * kernel's socket table and not by connecting, so the checks use up no connection of their own.
 */
#include "tests/support/SerialServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <csignal>

namespace {
// Limit in milliseconds for each single wait, so starting and stopping can take several times this
// long in all.
constexpr int START_MS = 10000;

QString Ser2net() {
    return QStandardPaths::findExecutable(QStringLiteral("ser2net"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                           QStringLiteral("/usr/local/sbin")});
}

// The lines of /proc/net/tcp (IPv4) whose local port and state match.
bool SocketInState(quint16 port, const char* state) {
    // A table that cannot be opened counts as no match, so waiting for a listener then ends at the
    // time limit.
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // The table writes the port as four upper-case hex digits after the address: port 4000 is
    // searched for as ":0FA0".
    const QByteArray local =
        QByteArray(":") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // After simplified(), field 1 is the local address with its port and field 3 the state.
        // The size check passes over the empty last line, and the heading line matches no port.
        if (fields.size() > 3 && fields[1].endsWith(local) && fields[3] == state)
            return true;
    }
    return false;
}
} // namespace

bool CSerialServer::Available() {
    return !Ser2net().isEmpty();
}

quint16 CSerialServer::FreePort() {
    QTcpServer probe;
    // Port 0 lets the system pick a free port. The probe closes on return, so the number is free
    // again but not reserved.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool CSerialServer::IsListening(quint16 port) {
    // 0A is the kernel's code for a listening socket.
    return SocketInState(port, "0A");
}

bool CSerialServer::HasConnection(quint16 port) {
    // 01 is the kernel's code for an established connection.
    return SocketInState(port, "01");
}

CSerialServer::CSerialServer(const QString& simPath, const QStringList& simArgs) {
    m_sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_sim.start(simPath, QStringList{QStringLiteral("--port-dir"), m_dir.path(),
                                     QStringLiteral("--com"), QStringLiteral("1")} +
                             simArgs);
    if (!m_sim.waitForStarted(START_MS) ||
        !QTest::qWaitFor([&] { return m_sim.canReadLine(); }, START_MS)) {
        m_strError = QStringLiteral("qln72t-sim did not start");
        return;
    }
    // The simulator's first output line is taken as the terminal's path; trimmed() drops the line
    // end, which would otherwise break the configuration.
    const QString pty = QString::fromUtf8(m_sim.readLine()).trimmed();
    for (quint16& port : m_nPorts)
        port = FreePort();
    const QString accepters[] = {QStringLiteral("telnet(rfc2217),tcp"), QStringLiteral("tcp"),
                                 QStringLiteral("telnet,tcp")};
    QString config;
    for (int i = 0; i < 3; ++i)
        config += QStringLiteral("connection: &c%1\n"
                                 "  accepter: %2,127.0.0.1,%3\n"
                                 "  connector: serialdev,%4,9600n81,local\n"
                                 "  options:\n"
                                 "    chardelay: false\n")
                      .arg(i)
                      .arg(accepters[i])
                      .arg(m_nPorts[i])
                      .arg(pty);
    QFile file(m_dir.filePath(QStringLiteral("ser2net.yaml")));
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) != config.toUtf8().size()) {
        m_strError = QStringLiteral("cannot write the ser2net configuration");
        return;
    }
    // Closing flushes the text to disk before ser2net reads it.
    file.close();
    // It says it cannot start mDNS where there is none; only a failure matters.
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    m_server.start(Ser2net(),
                   {QStringLiteral("-n"), QStringLiteral("-c"), file.fileName(),
                    QStringLiteral("-P"), m_dir.filePath(QStringLiteral("ser2net.pid"))});
    if (!m_server.waitForStarted(START_MS) ||
        !QTest::qWaitFor(
            [&] {
                // A server that exits early ends the wait at once; the state is tested again below
                // to tell that from success.
                return m_server.state() != QProcess::Running ||
                       (IsListening(m_nPorts[0]) && IsListening(m_nPorts[1]) &&
                        IsListening(m_nPorts[2]));
            },
            START_MS) ||
        m_server.state() != QProcess::Running)
        m_strError = QStringLiteral("ser2net did not listen on ports %1, %2, %3: %4")
                         .arg(m_nPorts[0])
                         .arg(m_nPorts[1])
                         .arg(m_nPorts[2])
                         .arg(QString::fromUtf8(m_server.readAll()));
}

CSerialServer::~CSerialServer() {
    // The server goes first, so it is not left holding a terminal whose simulator has gone.
    for (QProcess* process : {&m_server, &m_sim}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        // A test may have stopped the server with SIGSTOP; it would not act on SIGTERM until
        // continued.
        if (process == &m_server)
            SignalServer(SIGCONT);
        process->terminate();
        if (!process->waitForFinished(START_MS)) {
            process->kill();
            process->waitForFinished(START_MS);
        }
    }
}

void CSerialServer::SignalServer(int signal) const {
    // processId() is 0 when nothing runs, and kill() with 0 would signal the test's own process
    // group.
    if (m_server.processId() > 0)
        ::kill(static_cast<pid_t>(m_server.processId()), signal);
}

QString CSerialServer::RfcUrl() const {
    return QStringLiteral("rfc2217://127.0.0.1:%1").arg(m_nPorts[0]);
}

QString CSerialServer::RawUrl() const {
    return QStringLiteral("socket://127.0.0.1:%1").arg(m_nPorts[1]);
}

QString CSerialServer::TelnetUrl() const {
    return QStringLiteral("rfc2217://127.0.0.1:%1").arg(m_nPorts[2]);
}
