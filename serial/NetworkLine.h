#pragma once

#include "serial/LineSettings.h"
#include "serial/NetworkAddress.h"
#include "serial/TelnetCodec.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <span>

// A serial line behind a serial server (ser2net and its kind), as CMSComm
// drives it for a port named by a URL. rfc2217:// speaks telnet with the
// COM-PORT option: the line settings are sent at open and on every change and
// each must come back as asked, the server's waiting bytes are purged at open,
// DTR and RTS are set on (their answers are not awaited: a server in front of
// a line without modem lines never gives them). socket:// is raw TCP: the
// settings stay the server's own.
//
// Opening is bounded by OPEN_LIMIT_MS, whether it runs on the event loop
// (StartOpen, then Opened or OpenFailed) or blocks the caller (WaitForOpen,
// which runs no event loop). A dropped connection and, over rfc2217, a server
// that stops answering the line's idle probes end in Lost; over socket:// TCP
// keepalive finds a vanished peer.
class CNetworkLine : public QObject {
    Q_OBJECT

public:
    static constexpr int OPEN_LIMIT_MS = 3000;
    // A settings change while open waits this long for the server's answers.
    static constexpr int ANSWER_LIMIT_MS = 3000;
    // With nothing heard for PROBE_IDLE_MS, the server is asked for the
    // baud rate; nothing heard for SILENCE_LIMIT_MS in all is a lost line.
    static constexpr int PROBE_IDLE_MS = 5000;
    static constexpr int SILENCE_LIMIT_MS = 15000;

    // The line's waits: the program keeps the defaults above, a test of a
    // silent or slow server shortens them so that it does not sit through them.
    struct Periods {
        int openLimitMs = OPEN_LIMIT_MS;
        int answerLimitMs = ANSWER_LIMIT_MS;
        int probeIdleMs = PROBE_IDLE_MS;
        int silenceLimitMs = SILENCE_LIMIT_MS;
    };

    explicit CNetworkLine(const CNetworkAddress& address, QObject* parent = nullptr);
    ~CNetworkLine() override;

    const CNetworkAddress& Address() const { return m_address; }
    // Before StartOpen.
    void SetPeriods(const Periods& periods);

    // willWait: WaitForOpen follows at once (and looks a host name up itself).
    void StartOpen(const CLineSettings& settings, bool willWait = false);
    // Blocks until the open started by StartOpen has ended; throws CCommError
    // with the reason when it failed.
    void WaitForOpen();
    bool IsOpen() const { return m_state == State::Open; }

    // Over rfc2217, sends the settings and waits for the server to confirm
    // each; throws CCommError naming the field it refused or changed. Over
    // socket:// nothing is sent.
    void ApplySettings(const CLineSettings& settings);

    void Write(std::span<const Byte> bytes);
    // Bytes accepted that the network has not taken yet (escapes counted).
    qint64 BytesWaiting() const;
    // Gives what waits drainMs to leave, then closes. No signal follows.
    void Close(int drainMs);

    // The reason the line was lost, and whether it was the server turning us
    // away (it closed after sending only text such as "Port already in use").
    const QString& LostText() const { return m_strLost; }
    bool LostAsBusy() const { return m_bLostBusy; }

signals:
    void Opened();
    void OpenFailed(const QString& text);
    void DataArrived(const QByteArray& bytes);
    void Lost();

private:
    enum class State { Closed, Connecting, Negotiating, Open, Failed, Lost };
    struct Pending {
        Byte command; // the server's answer code
        ByteVector value;
        QString field; // empty: a probe or a purge, any answer will do
        QString shown;
    };

    void OnConnected();
    void OnReadyRead();
    void OnSocketError(QAbstractSocket::SocketError error);
    void OnOpenLimit();
    void OnProbeTick();
    void SendSettings(const CLineSettings& settings);
    void SendCommand(Byte command, std::span<const Byte> value);
    void HandleAnswer(const ByteVector& sub);
    void SendWaiting();
    void FinishOpen();
    void FailOpen(const QString& text);
    void MarkLost(const QString& text, bool busy);
    void Shut();
    bool WaitForSocket(int ms);
    QString ServerText() const;
    // A setting the server has not confirmed within ms.
    QString UnconfirmedText(const Pending& pending, int ms) const;
    // The server's host name that could not be looked up, and why.
    QString HostNotFoundText(const QString& why) const;

    CNetworkAddress m_address;
    Periods m_periods;
    QTcpSocket m_socket;
    CTelnetCodec m_codec;
    State m_state = State::Closed;
    CLineSettings m_settings;
    bool m_bSettingsSent = false;
    std::deque<Pending> m_pending;
    QString m_strRefused; // the first answer that differed from the request
    QString m_strOpenError;
    QTimer m_openLimit;
    QTimer m_probe;
    QElapsedTimer m_sinceHeard;
    bool m_bProbing = false;   // a probe's answer is awaited
    bool m_bSuspended = false; // the server asked us to hold our data
    ByteVector m_held;
    QByteArray m_heardBeforeOpen; // for the text of a server that turns us away
    QByteArray m_heardSinceOpen;
    QString m_strLost;
    bool m_bLostBusy = false;
};
