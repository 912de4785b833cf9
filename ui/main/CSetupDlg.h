#pragma once

#include "controls/button/CIconButton.h"
#include "controls/segment/CSegmentDisplay.h"
#include "platform/draw/BasicTypes.h"
#include "platform/draw/IconHandle.h"
#include "platform/window/CDialog.h"
#include "platform/window/CExchangedText.h"
#include "platform/window/CStatic.h"
#include "protocol/Bytes.h"
#include "protocol/Frame.h"
#include "protocol/ReplyFramer.h"
#include "res/ResourceIds.h"
#include "serial/CMSComm.h"
#include "serial/CPortScanner.h"
#include "ui/main/COutcomeAnnouncer.h"
#include "ui/main/CPortListCombo.h"

#include <QIcon>
#include <QString>
#include <array>
#include <functional>
#include <initializer_list>
#include <span>

inline constexpr int TIMER_CLOCK = 1;
inline constexpr int TIMER_PORT_SCAN = 3;
inline constexpr int TIMER_PORT_SCAN_MS = 1000;
// While a network port connects the lamp alternates its two icons.
inline constexpr int TIMER_LAMP_BLINK = 4;
inline constexpr int TIMER_LAMP_BLINK_MS = 400;
// A steady stream on a slow line is taken in pieces of this many milliseconds:
// far fewer wake-ups, and still well within what an operator sees as at once.
inline constexpr int RECEIVE_GATHER_MS = 50;

// The tool's working window: port settings, the sensor commands and the
// receive box, tied to the serial control and the reply framer.
class CSetupDlg : public CDialog {
public:
    // The port list is scanned every portScanMs while the port is closed;
    // tests that wait for a scan give a shorter period.
    explicit CSetupDlg(CDialog* parent = nullptr, int portScanMs = TIMER_PORT_SCAN_MS);
    ~CSetupDlg() override;

    // The About box belongs to the application shell, which hands it in here.
    void SetAboutBoxHandler(std::function<void()> handler) { m_aboutBox = std::move(handler); }

    // False when a box was refused; every handler that sends ends there, since
    // the fields after that box still hold older values.
    bool ReadControls();
    void ShowFields();
    void EnablePortControls(bool enable);

    // Opening and closing (button 1002).
    void OnOpenPort();
    // The sensor commands.
    void OnReadAddress();
    void OnReadCard();
    void OnWriteAddress();
    void OnSetBaud();
    void OnWriteCard();
    void OnOutCardNo();
    void OnOutData();
    void OnOutContentOK();
    void OnModeContinuous();
    void OnModeSingle();
    void OnModeAnswer();
    void OnOutModeOK();
    // Receive display.
    void OnCommEvent();
    void OnClearReceive();

    // The network line's waits; tests of a silent server shorten them.
    void SetNetworkPeriods(const CNetworkLine::Periods& periods) {
        m_comm.SetNetworkPeriods(periods);
    }

    bool IsPortOpen() const { return m_bPortOpen != 0; }
    // A network port is connecting: the open runs on the event loop.
    bool IsPortOpening() const { return m_bOpening; }
    const CMSComm& Comm() const { return m_comm; }
    const QString& SendText() const { return m_strSend; }
    // Bytes taken from the line and not yet echoed (a message box is open).
    int PendingByteCount() const { return static_cast<int>(m_pending.size() - m_nPendingAt); }
    // Length of the receive text field (three characters a byte echoed).
    qsizetype ReceiveTextLength() const { return m_strReceive.size(); }
    const std::array<CIconButton, 6>& UnattachedButtons() const { return m_btnUnattached; }
    COutcomeAnnouncer& Announcer() { return m_announcer; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(int id) override;
    void OnSysCommand(UINT id) override;
    // Enter (the dialog's OK) and Escape: they ask first where ending would
    // lose an open port or received text.
    void OnOK() override;
    void OnCancel() override;

private:
    void MapCommands();
    void FillLineSettingLists();
    // The four lists of the line settings, which the open port holds.
    void EnableLineSettingLists(bool enable);
    void KeepCaptionsWhole();
    void OpenPort();
    // The open's last steps: the window goes to the open mode.
    void CompleteOpen();
    // While a network port connects: the button held down, the lists it
    // opens with disabled, no rescan, the lamp blinking.
    void BeginOpening();
    void EndOpening();
    // The end of a network open, with the reason it failed or empty.
    void OnPortOpenEnded(const QString& error);
    // Back to the closed mode's look after an open that did not get through,
    // without showing the fields again: the window is as before the click.
    void AbandonOpen();
    void ClosePort();
    void OnLinkLost();
    void FeedClock();
    void SendRequest(std::span<const Byte> bytes);
    void SendRequestText(const QString& text);
    // The confirm buttons of the output content and the output mode: the frame
    // the ticked choice stored, once the fields are read back.
    void SendStoredFrame(const StoredFrame& frame);
    bool RefuseWhenClosed();
    // Echoes and frames the waiting bytes up to the next that completes a
    // frame, and applies what that frame says; true when it changed a field.
    bool ProcessReceived(int newAddressAtStart);
    // The receive box alone, read or shown.
    void ExchangeReceive(bool saveAndValidate);
    void TakeInput();
    // A choice box: when ticked it clears the others and stores its frame.
    void OnChoice(int& ticked, std::initializer_list<int*> others, StoredFrame& stored,
                  const StoredFrame& chosen);
    void ShowLamp(HICON icon);
    // True when ending the window loses nothing, or the operator said 是.
    bool ConfirmEnd();

    // Dialog data, in the order the controls are exchanged.
    CExchangedText m_strReceive;
    QString m_strSend;
    int m_bHexReceive = 0;
    int m_bHexSend = 0;
    int m_bAutoSend = 0;
    int m_nNewAddress = 0;
    int m_nCurAddress = 0;
    int m_bOutData = 0;
    int m_bOutCardNo = 0;
    int m_bModeContinuous = 0;
    int m_bModeSingle = 0;
    int m_bModeAnswer = 0;
    QString m_strCard2;
    QString m_strCard3;
    QString m_strCard4;
    QString m_strInterval;
    QString m_strDistanceLeft;
    QString m_strDistanceMiddle;
    QString m_strDistanceRight;
    QString m_strDistanceExtra;
    QString m_strCard1;

    int m_bPortOpen = 0;
    int m_bAddressRead = 0;
    const int m_nPortScanMs;
    StoredFrame m_contentFrame = INITIAL_CONTENT_FRAME;
    StoredFrame m_modeFrame = INITIAL_MODE_FRAME;
    ReplyFramer m_framer;

    CMSComm m_comm;
    CPortListCombo m_portList;
    CPortScanner m_portScanner;
    CIconButton m_btnOpen;
    // Buttons of the window class that no control of this template takes:
    // built and destroyed with the window, never attached.
    std::array<CIconButton, 6> m_btnUnattached;
    CStatic m_portLamp;
    CSegmentDisplay m_clock;
    HICON m_hIcon = nullptr;
    HICON m_hIconPortOpen = nullptr;
    HICON m_hIconPortClosed = nullptr;
    // The lamp's two icons as Qt icons, made once: a new Qt icon on every
    // toggle leaves another set of pixmaps in Qt's pixmap cache each time.
    QIcon m_iconPortOpen;
    QIcon m_iconPortClosed;

    // Received bytes wait here until the running receive event echoes them; a
    // receive event raised inside a message box of another only adds to it.
    ByteVector m_pending;
    std::size_t m_nPendingAt = 0;
    bool m_bInReceive = false;
    bool m_bLinkLostPending = false;
    bool m_bOpening = false;
    bool m_bLampLit = false; // the blinking lamp shows the open icon now

    std::function<void()> m_aboutBox;
    COutcomeAnnouncer m_announcer;
};
