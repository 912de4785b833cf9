#pragma once

#include "protocol/Bytes.h"
#include "serial/LineSettings.h"
#include "serial/NetworkLine.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimerEvent>
#include <memory>
#include <span>

// The serial control the main window drives: the property model of the
// communications control over QSerialPort. Operations the link refuses throw
// CCommError with a text for the operator; a refused operation changes nothing.
//
// Received bytes are read into one buffer in arrival order as soon as the
// event loop sees them. OnComm is raised from the event loop, never emitted
// from inside the read, so a handler that opens a modal box (a nested event
// loop) can be entered again by later bytes; each GetInput simply takes what
// waits, so the bytes reach the handlers in order however they nest.
class CMSComm : public QObject {
    Q_OBJECT

public:
    static constexpr short COM_EV_RECEIVE = 2;
    static constexpr long INPUT_MODE_TEXT = 0;
    static constexpr long INPUT_MODE_BINARY = 1;
    // How long closing waits for the line to take what is still waiting; a
    // stalled line must not hold the window longer than this.
    static constexpr int CLOSE_DRAIN_MS = 1000;

    explicit CMSComm(QObject* parent = nullptr);
    ~CMSComm() override;

    // Refused while the port is open: the control cannot move an open port.
    void SetCommPort(short port);
    short GetCommPort() const { return m_nCommPort; }
    // Names the device itself (a path such as /dev/ttyUSB0) instead of a COM
    // number, for callers that are given a device; empty goes back to CommPort.
    // Refused while the port is open, like CommPort.
    void SetDevice(const QString& path);
    // Kept for the property model: our buffers grow as needed, so nothing is
    // dropped when more arrives than the control's buffer would hold.
    void SetInBufferSize(short size);
    // The most bytes kept for a line that is not taking them (beyond what the
    // driver itself holds); at least 1.
    void SetOutBufferSize(short size);
    void SetInputLen(short length);
    // Reading pauses while this many received bytes wait to be taken, and goes
    // on as GetInput takes them: a line that sends faster than its reader
    // takes is held back by the device or the network, not by our memory.
    // 0 (the default) reads everything at once.
    void SetReadAheadLimit(int bytes);
    // True while reading waits for GetInput.
    bool IsReadPaused() const { return m_bReadPaused; }
    // On a slow serial line, bytes that arrive within ms milliseconds of a
    // receive event wait for the next read, so that a steady stream is taken
    // in a few larger pieces rather than in one piece per driver wake-up. A
    // line fast enough to bring GATHER_FAST_BYTES to one read is not held
    // until it has been slower for fastPauseMs. 0 (the default) reads
    // whatever arrives at once.
    void SetGatherPeriod(int ms, int fastPauseMs = GATHER_FAST_PAUSE_MS);
    static constexpr int GATHER_FAST_BYTES = 2048;
    static constexpr int GATHER_FAST_PAUSE_MS = 1000;
    // 0 text, 1 bytes; Input returns the bytes in both modes.
    void SetInputMode(long mode);
    // Raise OnComm once this many bytes wait; 0 raises none.
    void SetRThreshold(short threshold);
    // Parsed here (bad text throws, the old settings stay) and applied when the
    // port opens; set while open, they are applied at once.
    void SetSettings(const QString& settings);
    QString GetSettings() const { return m_strSettings; }

    bool GetPortOpen() const { return m_bPortOpen; }
    // The wait of closing, CLOSE_DRAIN_MS unless a test of a stalled line
    // shortens it.
    void SetCloseDrainMs(int ms) { m_nCloseDrainMs = ms; }
    // The waits of a network port opened from now on (CNetworkLine's defaults
    // unless a test of a slow or silent server shortens them).
    void SetNetworkPeriods(const CNetworkLine::Periods& periods) { m_netPeriods = periods; }
    // true opens CommPort with Settings, false closes. A refused open leaves
    // the control closed; closing always succeeds, a lost device included.
    // A port named by a URL (rfc2217://, socket://) is a network line: opening
    // it blocks for CNetworkLine::OPEN_LIMIT_MS (or SetNetworkPeriods's) at most.
    void SetPortOpen(bool open);
    // Opens as SetPortOpen(true) does, but a network port on the event loop, so
    // that many open at once: GetPortOpen() is true on return when the port
    // opened at once (a local device); otherwise PortOpenEnded follows. What
    // is refused at once throws, as SetPortOpen does.
    void StartPortOpen();
    // For an open socket:// port, that the line settings stay the server's,
    // after the port's URL (the same text for every such port without it);
    // else empty.
    QString NetworkNotice(bool namingThePort = true) const;
    // True when the open port is socket://: settings cannot reach the far line.
    bool IsRawNetworkPort() const;

    // Sends the bytes unchanged: what the driver does not take at once waits,
    // in order, until the line takes it. A request that does not fit beside
    // what already waits (OutBufferSize in all) is refused whole: nothing of it
    // is sent and the port stays open. Closing waits at most a second for
    // waiting bytes to leave, then drops them.
    void SetOutput(std::span<const Byte> bytes);
    // Bytes accepted but not yet taken by the driver.
    int OutBufferCount() const { return static_cast<int>(m_output.size()); }
    // Takes the waiting bytes (all of them, or InputLen at most) in arrival order.
    ByteVector GetInput();
    int InBufferCount() const { return static_cast<int>(m_input.size()); }
    short GetCommEvent() const { return m_nCommEvent; }

    // True once the device went away while open (an adapter pulled out).
    bool IsLinkLost() const { return m_bLinkLost; }
    // Why, for a network line (the connection dropped, the server fell
    // silent, it turned us away); empty for a local device.
    const QString& LinkLostText() const { return m_strLostText; }
    // The server closed the connection after sending only text: it is busy
    // with another client, so the port was in effect never opened.
    bool LinkLostAsBusy() const { return m_bLostBusy; }
    // The device path the port number was mapped to when it was opened.
    QString DevicePath() const { return m_strDevice; }

    // What to do to be let open these devices: join the group (other than
    // root's) that may read and write them; where there is none (a pty, a
    // console UART with mode 600) joining a group would not help, and the
    // advice says so.
    static QString AccessAdvice(const QStringList& devices);
    // How many serial devices, and which, this user may not open (so that the
    // port list leaves them out), with AccessAdvice; empty when there are none.
    static QString DeniedDevicesHint();
    // When no COM name is present at all: that no serial port was found, and
    // what to plug in or where to map a device; empty otherwise.
    static QString NoPortFoundText();
    // The COM names left out of the port list because another program holds
    // their device, each with who holds it (PortHolderText); empty when none is.
    static QString HeldPortsHint();

signals:
    void OnComm();
    // The end of StartPortOpen's open on the event loop: the reason it failed,
    // or empty when the port is now open.
    void PortOpenEnded(const QString& error);
    // Raised once when the device goes away while open.
    void LinkLost();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void OnReadyRead();
    void WriteWaiting();
    void CheckHangUp();
    void MarkLost();
    void OnPortError(QSerialPort::SerialPortError error);
    void RaiseReceiveEvent();
    void WatchNestedLoops();
    void GatherAfterRead(qsizetype bytes);
    // Arms or disarms the port's read notifier; false when it has none.
    bool WatchReading(bool on);
    void EndGathering();
    void ForgetGathering();
    void DropLink();
    static CLineSettings ParseSettings(const QString& settings);
    void OpenPort(bool wait = true);
    void OpenNetworkPort(const QString& url, bool wait);
    void TakeArrived(const QByteArray& bytes);
    void PauseReadingIfFull();
    void ResumeReading();
    void ClosePort();
    void ThrowIfLost() const;
    void ThrowIfOpenForMove() const;
    QString PortLabel() const;

    QSerialPort m_port;
    short m_nCommPort = 1;
    QString m_strGivenDevice;
    short m_nInBufferSize = 1024;
    short m_nOutBufferSize = 512;
    int m_nCloseDrainMs = CLOSE_DRAIN_MS;
    CNetworkLine::Periods m_netPeriods;
    short m_nInputLen = 0;
    long m_nInputMode = INPUT_MODE_TEXT;
    short m_nRThreshold = 0;
    QString m_strSettings = QStringLiteral("9600,n,8,1");
    CLineSettings m_settings;
    bool m_bPortOpen = false;
    bool m_bLinkLost = false;
    bool m_bLineless = false; // a pseudo-terminal: see CLineSettings::ApplyTo
    bool m_bEventPosted = false;
    QBasicTimer m_receiveEvent;
    // Raised receive events still running; while one is, another is only
    // raised from the event loop (a message box's).
    int m_nRaising = 0;
    int m_nReadAheadLimit = 0;
    bool m_bReadPaused = false;
    bool m_bNestedWatched = false;
    int m_nGatherMs = 0;
    int m_nGatherFastPauseMs = GATHER_FAST_PAUSE_MS;
    QBasicTimer m_gatherTimer;
    QElapsedTimer m_sinceFast; // since a read last brought GATHER_FAST_BYTES
    short m_nCommEvent = 0;
    QString m_strDevice;
    QByteArray m_input;
    // Written here rather than through QSerialPort, which takes a full driver
    // queue (EAGAIN) for a lost device.
    QByteArray m_output;
    std::unique_ptr<QSocketNotifier> m_pWriteNotifier;
    std::unique_ptr<QSocketNotifier> m_pHangUpNotifier;
    std::unique_ptr<CNetworkLine> m_pNet;
    int m_nOpenSerial = 0; // tells a late open result from the current open
    QString m_strLostText;
    bool m_bLostBusy = false;
};
