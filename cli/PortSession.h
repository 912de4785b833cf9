#pragma once

#include "cli/CliJob.h"
#include "cli/LineEcho.h"
#include "protocol/ReplyReader.h"
#include "serial/CMSComm.h"

#include <QObject>
#include <QTimer>
#include <functional>

// A port as the user named it.
struct CPortTarget {
    QString given;  // COMn or a device
    int com = 0;    // n of COMn; 0 when a device was given
    QString device; // the device it stands for

    // "COM3 (/dev/ttyUSB0)", or the device alone.
    QString Label() const;
};

// The line settings of --line at another speed (0 keeps the given one).
QString LineAt(const QString& line, int baud);

// Opens the port at these line settings, with the same steps, in the same
// order, as the window's opening of the port: a network port ends its opening
// later, on the event loop (CMSComm::PortOpenEnded). Throws CCommError.
void StartOpeningPort(CMSComm& comm, const CPortTarget& target, const QString& line);
// Once the port is open: ready to hear. Throws CCommError.
void FinishOpeningPort(CMSComm& comm);
// What the user is told once a port is open: how a network port behaves and,
// when the sensor is given another rate (newBaud), that a raw one's server
// must follow it.
QStringList PortNotices(const CMSComm& comm, int newBaud);

// Why an awaited reply did not come, once the retries are spent: the error's
// kind and text, and the reply to report (a bad or an unexpected one).
struct CNoReply {
    QString kind;
    QString text;
    ByteVector reply;
};
CNoReply NoAwaitedReply(int timeoutMs, int attempts, const ByteVector& badReply,
                        const ByteVector& unexpectedReply);

// Runs one command on one port: opens it, sends each request of the job, waits
// for the awaited reply up to the timeout, sends again up to the retries, and
// closes the port when done. Everything runs on the event loop, so any number
// of sessions work at once in one thread.
class CPortSession : public QObject {
    Q_OBJECT

public:
    // The most received bytes one event handles.
    static constexpr short INPUT_PIECE = 4096;

    CPortSession(const CPortTarget& target, const CCliOptions& options);
    ~CPortSession() override;

    const CPortTarget& Target() const { return m_target; }
    const CPortResult& Result() const { return m_result; }
    bool IsFinished() const { return m_bFinished; }
    bool FoundNothing() const { return m_job.FoundNothing(); }

    // Every frame heard while monitoring, bad ones included.
    std::function<void(const ReplyRead&)> onHeard;
    // What the operator should know once the port is open (a socket:// port
    // keeps the server's line settings).
    std::function<void(const QString&)> onNotice;

    // Opens the port without sending anything yet; false when it cannot be
    // opened (the session has then finished with the reason). A network port
    // goes on opening on the event loop, and the command starts once it is open.
    bool Open();
    // Opens the port if need be and starts the command.
    void Start();
    // Closes the port. Done on finishing unless deferred, so that one after
    // another the next port's probing need not wait for this port's closing.
    void Close();
    void DeferClose() { m_bDeferClose = true; }
    // Ends the session where it stands (Ctrl+C, or the end of a monitor):
    // the port closes after what was already sent has left it.
    void Stop(int exitCode, const QString& kind, const QString& error);

signals:
    void Finished();

private:
    void OnPortOpenEnded(const QString& error);
    bool AfterOpen();
    void Begin();
    void NextExchange();
    void Send();
    void OnComm();
    void DropInput();
    void OnTimeout();
    void OnLinkLost();
    void Succeed();
    void Fail(int exitCode, const QString& kind, const QString& error);
    void Finish();

    CPortTarget m_target;
    const CCliOptions& m_opts;
    CCommandJob m_job;
    CMSComm m_comm;
    CReplyReader m_reader;
    QTimer m_timer;
    CExchange m_exchange;
    bool m_bWaiting = false;
    int m_nAttempt = 0;
    ByteVector m_badReply;        // the last reply with a wrong checksum
    ByteVector m_unexpectedReply; // the last good reply that was not the awaited one
    CLineEcho m_echo;
    CPortResult m_result;
    bool m_bFinished = false;
    bool m_bOpened = false;
    bool m_bOpening = false;
    bool m_bStarted = false;
    bool m_bDeferClose = false;
};
