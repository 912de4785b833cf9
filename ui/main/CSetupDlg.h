#pragma once

#include "controls/button/CIconButton.h"
#include "controls/segment/CSegmentDisplay.h"
#include "platform/draw/IconHandle.h"
#include "platform/window/CComboBox.h"
#include "platform/window/CDialog.h"
#include "platform/window/CExchangedText.h"
#include "platform/window/CStatic.h"
#include "protocol/Frame.h"
#include "protocol/ReplyFramer.h"
#include "serial/CMSComm.h"
#include "ui/main/CPortListCombo.h"

#include <QString>
#include <QTime>
#include <deque>
#include <functional>
#include <span>

// Control ids of the main window's template.
inline constexpr int IDC_PORT_LIST = 1000;
inline constexpr int IDC_PORT_LAMP = 1001;
inline constexpr int IDC_OPEN_PORT = 1002;
inline constexpr int IDC_START_SYSTEM = 1003;
inline constexpr int IDC_PERSONNEL = 1008;
inline constexpr int IDC_HISTORY = 1009;
inline constexpr int IDC_RECEIVE = 1010;
inline constexpr int IDC_SEND_TEXT = 1011;
inline constexpr int IDC_CLEAR_RECEIVE = 1012;
inline constexpr int IDC_CLEAR_SEND = 1013;
inline constexpr int IDC_READ_CARD = 1014;
inline constexpr int IDC_COMM = 1015;
inline constexpr int IDC_HEX_RECEIVE = 1019;
inline constexpr int IDC_HEX_SEND = 1020;
inline constexpr int IDC_AUTO_SEND = 1021;
inline constexpr int IDC_CLOCK = 1023;
inline constexpr int IDC_BAUD = 1024;
inline constexpr int IDC_DATA_BITS = 1025;
inline constexpr int IDC_CARD1 = 1026;
inline constexpr int IDC_STOP_BITS = 1027;
inline constexpr int IDC_PARITY = 1028;
inline constexpr int IDC_CARD2 = 1029;
inline constexpr int IDC_CARD3 = 1030;
inline constexpr int IDC_CUR_ADDRESS = 1031;
inline constexpr int IDC_READ_ADDRESS = 1032;
inline constexpr int IDC_NEW_ADDRESS = 1033;
inline constexpr int IDC_WRITE_ADDRESS = 1034;
inline constexpr int IDC_OUT_CARD_NO = 1035;
inline constexpr int IDC_OUT_DATA = 1036;
inline constexpr int IDC_SENSOR_BAUD = 1037;
inline constexpr int IDC_SET_BAUD = 1038;
inline constexpr int IDC_OUT_CONTENT_OK = 1039;
inline constexpr int IDC_CARD4 = 1040;
inline constexpr int IDC_WRITE_CARD = 1041;
inline constexpr int IDC_MODE_CONTINUOUS = 1042;
inline constexpr int IDC_MODE_SINGLE = 1043;
inline constexpr int IDC_OUT_MODE_OK = 1044;
inline constexpr int IDC_INTERVAL = 1045;
inline constexpr int IDC_MODE_ANSWER = 1046;
inline constexpr int IDC_DISTANCE_LEFT = 1047;
inline constexpr int IDC_DISTANCE_MIDDLE = 1048;
inline constexpr int IDC_DISTANCE_RIGHT = 1049;
inline constexpr int IDC_DISTANCE_EXTRA = 1050;

inline constexpr UINT IDM_ABOUTBOX = 16;
inline constexpr int TIMER_CLOCK = 1;
inline constexpr int TIMER_PORT_SCAN = 3;
inline constexpr int TIMER_CLOCK_MS = 10;
inline constexpr int TIMER_PORT_SCAN_MS = 1000;

// The tool's working window: port settings, the sensor commands and the
// receive box, tied to the serial control and the reply framer.
class CSetupDlg : public CDialog {
public:
    explicit CSetupDlg(CDialog* parent = nullptr);
    ~CSetupDlg() override;

    // The About box belongs to the application shell, which hands it in here.
    void SetAboutBoxHandler(std::function<void()> handler) { m_aboutBox = std::move(handler); }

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

    bool IsPortOpen() const { return m_bPortOpen != 0; }
    const CMSComm& Comm() const { return m_comm; }
    const QString& SendText() const { return m_strSend; }
    const StoredFrame& ContentFrame() const { return m_contentFrame; }
    const StoredFrame& ModeFrame() const { return m_modeFrame; }
    // Bytes taken from the line and not yet echoed (a message box is open).
    int PendingByteCount() const { return static_cast<int>(m_pending.size()); }
    // Length of the receive text field (three characters a byte echoed).
    qsizetype ReceiveTextLength() const { return m_strReceive.size(); }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(int id) override;
    void OnSysCommand(UINT id) override;

private:
    void MapCommands();
    void FillLineSettingLists();
    void KeepCaptionsWhole();
    void OpenPort();
    void ClosePort();
    void OnLinkLost();
    void FeedClock();
    void SendRequest(std::span<const Byte> bytes);
    void SendRequestText(const QString& text);
    bool RefuseWhenClosed();
    void ProcessReceivedByte(Byte b, int newAddressAtStart);
    void TakeInput();
    // A choice box: when ticked it clears the others and stores its frame.
    void OnChoice(int& ticked, std::initializer_list<int*> others, StoredFrame& stored,
                  const StoredFrame& chosen);
    void ShowLamp(HICON icon);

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
    StoredFrame m_contentFrame = INITIAL_CONTENT_FRAME;
    StoredFrame m_modeFrame = INITIAL_MODE_FRAME;
    ReplyFramer m_framer;

    CMSComm m_comm;
    CPortListCombo m_portList;
    CIconButton m_btnOpen;
    CStatic m_portLamp;
    CSegmentDisplay m_clock;
    qint64 m_nClockSecond = -1;
    QTime m_clockTime;
    HICON m_hIcon = nullptr;
    HICON m_hIconPortOpen = nullptr;
    HICON m_hIconPortClosed = nullptr;

    // Received bytes wait here until the running receive event echoes them; a
    // receive event raised inside a message box of another only adds to it.
    std::deque<Byte> m_pending;
    bool m_bInReceive = false;
    bool m_bLinkLostPending = false;

    std::function<void()> m_aboutBox;
};
