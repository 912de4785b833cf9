#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A sensor behind a real serial server, on this machine only: qln72t-sim on a
// pseudo-terminal and ser2net in front of it on free ports of 127.0.0.1, with
// an RFC 2217 accepter, a raw TCP one and a plain telnet one (which refuses
// COM-PORT), each with chardelay off. Both processes end with the object.
class CSerialServer {
public:
    // simPath: qln72t-sim; simArgs: its sensor's options (--address, --line …).
    CSerialServer(const QString& simPath, const QStringList& simArgs);
    ~CSerialServer();
    CSerialServer(const CSerialServer&) = delete;
    CSerialServer& operator=(const CSerialServer&) = delete;

    // Empty when both run and the server listens; else what went wrong.
    const QString& Error() const { return m_strError; }
    // ser2net is installed (the test command installs it).
    static bool Available();

    QString RfcUrl() const;
    QString RawUrl() const;
    QString TelnetUrl() const;
    quint16 RfcPort() const { return m_nPorts[0]; }
    quint16 RawPort() const { return m_nPorts[1]; }
    qint64 ServerPid() const { return m_server.processId(); }
    // Sends the server a signal (SIGKILL, SIGSTOP …).
    void SignalServer(int signal) const;
    // True once a client's connection to this port is established.
    static bool HasConnection(quint16 port);
    // A port of 127.0.0.1 nothing listens on now.
    static quint16 FreePort();

private:
    static bool IsListening(quint16 port);

    QTemporaryDir m_dir;
    QProcess m_sim;
    QProcess m_server;
    quint16 m_nPorts[3] = {};
    QString m_strError;
};
