#pragma once

#include "cli/CliJob.h"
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

// Runs one command on one port: opens it, sends each request of the job, waits
// for the awaited reply up to the timeout, sends again up to the retries, and
// closes the port when done. Everything runs on the event loop, so any number
// of sessions work at once in one thread.
class CPortSession : public QObject {
    Q_OBJECT

public:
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
    void NoticeEcho(std::span<const Byte> bytes);
    bool IsEcho(const ByteVector& frame);
    QString EchoNote() const;
    void OnTimeout();
    void OnLinkLost();
    void Succeed();
    void Fail(int exitCode, const QString& kind, const QString& error);
    void Finish();
    QString LineAt(int baud) const;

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
    // An echoing line sends every request back before any answer. It shows
    // itself by a copy of a request that is no reply (read-address); from
    // then on one copy of each request sent is passed over.
    bool m_bLineEchoes = false;
    int m_nEchoesDue = 0;
    ByteVector m_heardTail; // the last bytes heard, as long as the request
    CPortResult m_result;
    bool m_bFinished = false;
    bool m_bOpened = false;
    bool m_bOpening = false;
    bool m_bStarted = false;
    bool m_bDeferClose = false;
};
