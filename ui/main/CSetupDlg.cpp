#include "ui/main/CSetupDlg.h"

#include "platform/draw/Color.h"
#include "platform/res/DialogTemplate.h"
#include "platform/res/ResourceModule.h"
#include "platform/text/CGbkCodec.h"
#include "platform/window/CComboBox.h"
#include "platform/window/CDataExchange.h"
#include "platform/window/CMultiLineEdit.h"
#include "platform/window/HandlerBoundary.h"
#include "platform/window/IWallClock.h"
#include "platform/window/MessageBoxService.h"
#include "protocol/HexText.h"
#include "protocol/ReplyMeaning.h"
#include "res/ResourceIds.h"
#include "serial/ComNames.h"
#include "serial/CommError.h"
#include "serial/PortList.h"
#include "ui/personnel/CPersonnelDlg.h"

#include <QByteArray>
#include <QDateTime>
#include <QLabel>
#include <QTime>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

namespace {
const DialogTemplate& SetupTemplate() {
    // Static, because a reference to it is returned when the resource has no such dialog.
    static const DialogTemplate empty;
    const DialogTemplate* found = FindDialogTemplate(IDD_SETUP_DIALOG);
    return found ? *found : empty;
}

void Message(const char* text) {
    AfxMessageBox(QString::fromUtf8(text));
}

// The port number of an entry such as COM10: the digits after the first three
// characters; none gives 0.
short PortNumberOf(const QString& entry) {
    int n = 0;
    for (const QChar c : entry.mid(3)) {
        // isDigit also accepts digits of other scripts, which all lie above '9'; without the
        // second test they would add wrong values to the number.
        if (!c.isDigit() || c.unicode() > '9')
            break;
        n = n * 10 + (c.unicode() - '0');
        // Checked after each digit, so n cannot overflow and the result fits a short: COM40000
        // reaches 4000, then 40000, and gives 32767.
        if (n > 0x7FFF)
            return 0x7FFF;
    }
    return static_cast<short>(n);
}

// The parity letter of the selected position of the sorted parity list.
QString ParityLetter(int position) {
    // Positions follow the sorted order Even, None, Odd, not the order in which the entries are
    // added. No selection (-1) gives an empty letter.
    switch (position) {
    case 0:
        return QStringLiteral("e");
    case 1:
        return QStringLiteral("n");
    case 2:
        return QStringLiteral("o");
    default:
        return QString();
    }
}

// A card box's text of at most two hex digits as a byte; empty gives 0.
int CardByteOf(const QString& text) {
    // Each digit shifts the earlier one up by four bits: "1F" gives 1 * 16 + 15 = 31, and "A"
    // gives 10. The caller has to check the digits first, as the cast to char keeps only the low
    // byte of a character.
    int value = 0;
    for (const QChar c : text)
        value = value * 16 + HexCharValue(static_cast<char>(c.unicode()));
    return value;
}

// The receive box holds received bytes as bytes, each read as its echo.
const CByteGlyphs& ReceiveEchoGlyphs() {
    // Built once and shared by all received bytes; AppendByte is handed the same table each time.
    static const CByteGlyphs glyphs([](std::uint8_t b) {
        std::string echo;
        AppendReceiveEcho(echo, b);
        return echo;
    });
    return glyphs;
}

// What the lamp says, and what the window tells a screen reader on a change.
QString PortStateText(bool open) {
    return open ? QStringLiteral("串口已打开") : QStringLiteral("串口已关闭");
}

// Selects by text rather than by position, because a sorted list may put an entry elsewhere than
// where it was added.
void SelectEntry(CComboBox& combo, const char* text) {
    combo.SetCurSel(combo.FindStringExact(-1, QString::fromUtf8(text)));
}
} // namespace

CSetupDlg::CSetupDlg(CDialog* parent, int portScanMs)
    : CDialog(SetupTemplate(), parent), m_nPortScanMs(portScanMs) {
    MapCommands();
    QObject::connect(&m_comm, &CMSComm::OnComm, &m_comm,
                     [this] { RunHandler([this] { OnCommEvent(); }); });
    QObject::connect(&m_comm, &CMSComm::LinkLost, &m_comm,
                     [this] { RunHandler([this] { OnLinkLost(); }); });
    QObject::connect(&m_comm, &CMSComm::PortOpenEnded, &m_comm, [this](const QString& error) {
        RunHandler([this, error] { OnPortOpenEnded(error); });
    });
}

CSetupDlg::~CSetupDlg() {
    // The window goes first so that no control shows a destroyed icon.
    DestroyWindow();
    for (HICON icon : {m_hIcon, m_hIconPortOpen, m_hIconPortClosed})
        if (icon)
            DestroyIcon(icon);
}

void CSetupDlg::MapCommands() {
    const std::pair<int, void (CSetupDlg::*)()> handlers[] = {
        {IDC_OPEN_PORT, &CSetupDlg::OnOpenPort},
        {IDC_READ_ADDRESS, &CSetupDlg::OnReadAddress},
        {IDC_READ_CARD, &CSetupDlg::OnReadCard},
        {IDC_WRITE_ADDRESS, &CSetupDlg::OnWriteAddress},
        {IDC_SET_BAUD, &CSetupDlg::OnSetBaud},
        {IDC_WRITE_CARD, &CSetupDlg::OnWriteCard},
        {IDC_OUT_CARD_NO, &CSetupDlg::OnOutCardNo},
        {IDC_OUT_DATA, &CSetupDlg::OnOutData},
        {IDC_OUT_CONTENT_OK, &CSetupDlg::OnOutContentOK},
        {IDC_MODE_CONTINUOUS, &CSetupDlg::OnModeContinuous},
        {IDC_MODE_SINGLE, &CSetupDlg::OnModeSingle},
        {IDC_MODE_ANSWER, &CSetupDlg::OnModeAnswer},
        {IDC_OUT_MODE_OK, &CSetupDlg::OnOutModeOK},
        {IDC_CLEAR_RECEIVE, &CSetupDlg::OnClearReceive},
    };
    // The member pointer is captured by value, since the handlers array is gone by the time a
    // button is pressed.
    for (const auto& [id, handler] : handlers)
        MapCommand(id, [this, handler] { (this->*handler)(); });
    // The hidden buttons of a panel that was never finished.
    for (const int id : {IDC_START_SYSTEM, IDC_HISTORY})
        MapCommand(id, [] { Message("这部分还没加！"); });
    MapCommand(IDC_CLEAR_SEND, [this] {
        m_strSend.clear();
        ShowFields();
    });
    MapCommand(IDC_PERSONNEL, [] {
        CPersonnelDlg personnel;
        personnel.DoModal();
    });
}

// Runs in both directions: UpdateData(true) copies controls to fields, UpdateData(false) copies
// fields to controls. A field added here therefore takes part in every ReadControls and
// ShowFields.
void CSetupDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_PORT_LAMP, m_portLamp);
    DDX_Control(pDX, IDC_CLOCK, m_clock);
    // This function runs at every exchange, but Attach also connects a signal, so a repeated call
    // would stack up connections.
    if (!m_portList.IsAttached())
        m_portList.Attach(GetDlgItem(IDC_PORT_LIST));
    DDX_Text(pDX, IDC_RECEIVE, m_strReceive);
    DDX_Text(pDX, IDC_SEND_TEXT, m_strSend);
    DDX_Check(pDX, IDC_HEX_RECEIVE, m_bHexReceive);
    DDX_Check(pDX, IDC_HEX_SEND, m_bHexSend);
    DDX_Check(pDX, IDC_AUTO_SEND, m_bAutoSend);
    DDX_Text(pDX, IDC_NEW_ADDRESS, m_nNewAddress);
    DDX_Text(pDX, IDC_CUR_ADDRESS, m_nCurAddress);
    DDX_Check(pDX, IDC_OUT_DATA, m_bOutData);
    DDX_Check(pDX, IDC_OUT_CARD_NO, m_bOutCardNo);
    DDX_Check(pDX, IDC_MODE_CONTINUOUS, m_bModeContinuous);
    DDX_Check(pDX, IDC_MODE_SINGLE, m_bModeSingle);
    DDX_Check(pDX, IDC_MODE_ANSWER, m_bModeAnswer);
    DDX_Text(pDX, IDC_CARD2, m_strCard2);
    DDX_Text(pDX, IDC_CARD3, m_strCard3);
    DDX_Text(pDX, IDC_CARD4, m_strCard4);
    DDX_Text(pDX, IDC_INTERVAL, m_strInterval);
    DDX_Text(pDX, IDC_DISTANCE_LEFT, m_strDistanceLeft);
    DDX_Text(pDX, IDC_DISTANCE_MIDDLE, m_strDistanceMiddle);
    DDX_Text(pDX, IDC_DISTANCE_RIGHT, m_strDistanceRight);
    DDX_Text(pDX, IDC_DISTANCE_EXTRA, m_strDistanceExtra);
    DDX_Text(pDX, IDC_CARD1, m_strCard1);
}

// False means the exchange failed, for instance on text that is no number in an address box; the
// request handlers then stop before sending.
bool CSetupDlg::ReadControls() {
    return UpdateData(true);
}

// Overwrites every exchanged control with its field. Text typed since the last ReadControls is
// lost, so read first where it has to survive.
void CSetupDlg::ShowFields() {
    UpdateData(false);
}

void CSetupDlg::EnablePortControls(bool enable) {
    EnableDlgItem(IDC_PORT_LIST, enable);
    ShowFields();
}

void CSetupDlg::EnableLineSettingLists(bool enable) {
    for (const int id : {IDC_BAUD, IDC_DATA_BITS, IDC_STOP_BITS, IDC_PARITY})
        EnableDlgItem(id, enable);
}

bool CSetupDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    const QString about = LoadStringResource(IDS_ABOUTBOX);
    if (!about.isEmpty()) {
        AppendSystemMenuSeparator();
        AppendSystemMenuItem(IDM_ABOUTBOX, about);
    }

    // Icons come with their renderings for the screen's density.
    const double ratio = GetWindow()->devicePixelRatioF();
    if (!m_hIcon)
        m_hIcon = LoadIconResource(IDR_MAINFRAME, 0, 0, ratio);
    SetIcon(IconToQIcon(m_hIcon), true);
    SetIcon(IconToQIcon(m_hIcon), false);

    // Fed at once and at each new second: in between it would show the same.
    SetSecondTimer(TIMER_CLOCK);

    m_btnOpen.SubclassDlgItem(IDC_OPEN_PORT, this);
    m_btnOpen.SetIcon(IDI_OPEN_PORT, 0);
    m_btnOpen.SetColor(CIconButton::ColorBackOut, RGB(208, 100, 208), true);
    m_btnOpen.SetColor(CIconButton::ColorBackFocus, RGB(208, 208, 208), true);
    m_btnOpen.OffsetColor(CIconButton::ColorBackIn, 10, true);

    if (!m_hIconPortOpen)
        m_hIconPortOpen = LoadIconResource(IDI_PORT_OPEN, 0, 0, ratio);
    if (!m_hIconPortClosed)
        m_hIconPortClosed = LoadIconResource(IDI_PORT_CLOSED, 0, 0, ratio);
    ShowLamp(m_hIconPortClosed);

    RefreshPortList(m_portList);
    m_portList.UpdateToolTips();
    m_portList.SetCurSel(m_portList.GetCount() - 1);

    SetTimer(TIMER_PORT_SCAN, m_nPortScanMs);

    FillLineSettingLists();

    m_strCard1 = m_strCard2 = m_strCard3 = m_strCard4 = QStringLiteral("00");
    ShowFields();
    KeepCaptionsWhole();
    // The lamp tells the operator at a glance whether the port is open.
    ShowDlgItem(IDC_PORT_LAMP, true);
    m_announcer.Attach(*this);
    return true;
}

void CSetupDlg::KeepCaptionsWhole() {
    // Three-character labels are a pixel or two wider than their template
    // boxes in our font; wrapping would cut them in two, so they spread a
    // little to both sides instead.
    for (QWidget* control : GetControls()) {
        auto* label = qobject_cast<QLabel*>(control);
        if (!label || label->isHidden() || label->text().isEmpty())
            continue;
        // The two extra pixels are a margin. A text 38 wide in a label 36 wide needs 40: it grows
        // by 4, moves left by 2 and so gains 2 on each side.
        const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 2;
        if (needed <= label->width())
            continue;
        label->setWordWrap(false);
        const int grow = needed - label->width();
        label->setGeometry(label->x() - grow / 2, label->y(), needed, label->height());
    }
}

void CSetupDlg::FillLineSettingLists() {
    struct ListDefaults {
        int id;
        std::initializer_list<const char*> entries;
        const char* selected;
    };
    const ListDefaults lists[] = {
        {IDC_BAUD,
         {"1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000", "57600", "115200"},
         "9600"},
        {IDC_DATA_BITS, {"5", "6", "7", "8"}, "8"},
        {IDC_STOP_BITS, {"1", "2"}, "1"},
        // The list sorts them: Even, None, Odd, which the parity letters rely on.
        {IDC_PARITY, {"None", "Odd", "Even"}, "None"},
        {IDC_SENSOR_BAUD, {"2400", "4800", "9600", "38400", "57600", "115200"}, "9600"},
    };
    // Entries are all added before one is selected, because in a sorted list a later entry can
    // shift the position of an earlier one: "None" goes in first but ends at position 1.
    for (const ListDefaults& list : lists) {
        CComboBox combo(GetDlgItem(list.id));
        for (const char* entry : list.entries)
            combo.AddString(QString::fromUtf8(entry));
        SelectEntry(combo, list.selected);
    }
}

void CSetupDlg::ShowLamp(HICON icon) {
    if (!icon)
        return;
    QIcon& shown = icon == m_hIconPortOpen ? m_iconPortOpen : m_iconPortClosed;
    if (shown.isNull())
        shown = IconToQIcon(icon);
    // The blinking lamp says what it means, not which of its icons shows.
    m_portLamp.SetIcon(shown, m_bOpening ? QStringLiteral("串口正在打开")
                                         : PortStateText(icon == m_hIconPortOpen));
}

void CSetupDlg::OnOpenPort() {
    if (m_bOpening) {
        // A second press gives up the connection under way.
        m_comm.SetPortOpen(false);
        AbandonOpen();
    } else if (m_bPortOpen) {
        ClosePort();
    } else {
        OpenPort();
    }
}

void CSetupDlg::OpenPort() {
    if (m_comm.GetPortOpen())
        Message("该端口已经被打开或者被占用！");
    const short port = PortNumberOf(m_portList.GetWindowText());
    const QString settings = CComboBox(GetDlgItem(IDC_BAUD)).GetWindowText() + u',' +
                             ParityLetter(CComboBox(GetDlgItem(IDC_PARITY)).GetCurSel()) + u',' +
                             CComboBox(GetDlgItem(IDC_DATA_BITS)).GetWindowText() + u',' +
                             CComboBox(GetDlgItem(IDC_STOP_BITS)).GetWindowText();
    m_comm.SetCommPort(port);
    m_comm.SetInputMode(CMSComm::INPUT_MODE_BINARY);
    m_comm.SetGatherPeriod(RECEIVE_GATHER_MS);
    m_comm.SetInBufferSize(1024);
    m_comm.SetOutBufferSize(1024);
    m_comm.SetSettings(settings);
    if (m_comm.GetPortOpen()) {
        Message("该端口已经被打开或者被占用！");
    } else {
        // A local device opens at once; a network port connects on the event
        // loop, so the window goes on painting and can be told to give up.
        m_comm.StartPortOpen();
        if (!m_comm.GetPortOpen()) {
            BeginOpening();
            return;
        }
    }
    CompleteOpen();
}

void CSetupDlg::CompleteOpen() {
    m_comm.SetRThreshold(1);
    m_comm.SetInputLen(0);
    m_comm.GetInput();

    EnablePortControls(false);
    EnableLineSettingLists(false);
    ShowLamp(m_hIconPortOpen);
    SetDlgItemText(IDC_OPEN_PORT, QStringLiteral("关闭串口"));
    m_bPortOpen = 1;
    KillTimer(TIMER_PORT_SCAN);
    m_announcer.Say(PortStateText(true));
    // Said once, on opening: over raw TCP the four lists do not reach the line.
    if (const QString notice = m_comm.NetworkNotice(); !notice.isEmpty())
        AfxMessageBox(notice);
}

void CSetupDlg::BeginOpening() {
    m_bOpening = true;
    m_btnOpen.SetState(true);
    EnableDlgItem(IDC_PORT_LIST, false);
    EnableLineSettingLists(false);
    KillTimer(TIMER_PORT_SCAN);
    m_bLampLit = true;
    ShowLamp(m_hIconPortOpen);
    SetTimer(TIMER_LAMP_BLINK, TIMER_LAMP_BLINK_MS);
}

void CSetupDlg::EndOpening() {
    m_bOpening = false;
    KillTimer(TIMER_LAMP_BLINK);
    m_btnOpen.SetState(false);
}

void CSetupDlg::OnPortOpenEnded(const QString& error) {
    if (!m_bOpening)
        return;
    if (!error.isEmpty()) {
        AbandonOpen();
        // Shown as a refused open always is: the control's error box.
        throw CCommError(error);
    }
    EndOpening();
    CompleteOpen();
}

void CSetupDlg::AbandonOpen() {
    EndOpening();
    EnableDlgItem(IDC_PORT_LIST, true);
    EnableLineSettingLists(true);
    ShowLamp(m_hIconPortClosed);
    SetTimer(TIMER_PORT_SCAN, m_nPortScanMs);
}

void CSetupDlg::ClosePort() {
    m_comm.SetPortOpen(false);
    EnablePortControls(true);
    EnableLineSettingLists(true);
    ShowLamp(m_hIconPortClosed);
    SetDlgItemText(IDC_OPEN_PORT, QStringLiteral("打开串口"));
    m_bPortOpen = 0;
    SetTimer(TIMER_PORT_SCAN, m_nPortScanMs);
    m_announcer.Say(PortStateText(false));
}

void CSetupDlg::OnLinkLost() {
    // A loss reported after the port was closed needs no second closing and no message.
    if (!m_bPortOpen)
        return;
    // Echo what is still queued before the window changes mode under it.
    if (m_bInReceive) {
        // OnCommEvent sees this flag once its queue is empty and calls this method again.
        m_bLinkLostPending = true;
        return;
    }
    // The name, device and reason are read before ClosePort, while m_comm still stands for the
    // lost line.
    const QString name = ComPortName(m_comm.GetCommPort());
    const QString device = m_comm.DevicePath();
    // A network line says why: dropped, silent, or the server turned us away.
    const QString why = m_comm.LinkLostText();
    ClosePort();
    // Both values go into one arg call, which replaces the markers in a single pass: a percent
    // sign in the device path is not taken for a marker. The reason is appended afterwards and so
    // is not searched either.
    AfxMessageBox(QStringLiteral("串口 %1 的设备（%2）已断开，串口已关闭。请检查连接，"
                                 "或选择其他串口后重新打开。")
                      .arg(name, device) +
                  why);
}

// A request goes out by way of its hexadecimal text, kept in the send field,
// and back into bytes, so every request takes the road of the text one.
void CSetupDlg::SendRequest(std::span<const Byte> bytes) {
    SendRequestText(QString::fromStdString(BytesToHexText(bytes)));
}

void CSetupDlg::SendRequestText(const QString& text) {
    m_strSend = text;
    ByteVector bytes;
    HexTextToBytes(m_strSend.toStdString(), bytes);
    m_comm.SetOutput(bytes);
    m_announcer.RequestSent();
}

// Returns true when the caller has to stop, after telling the operator to open the port.
bool CSetupDlg::RefuseWhenClosed() {
    if (m_bPortOpen)
        return false;
    Message("请先打开串口！");
    return true;
}

void CSetupDlg::OnReadAddress() {
    if (RefuseWhenClosed())
        return;
    // OnReadCard asks for this flag. It is set as the request goes out, not when a reply arrives.
    m_bAddressRead = 1;
    SendRequestText(QString::fromUtf8(READ_ADDRESS_TEXT));
}

void CSetupDlg::OnReadCard() {
    if (!ReadControls())
        return;
    // Uses the address in the current address box, which the operator may have edited or a reply
    // may have filled in.
    const ByteVector request = BuildReadCardRequest(m_nCurAddress);
    if (RefuseWhenClosed())
        return;
    if (!m_bAddressRead) {
        Message("请先读地址！");
        return;
    }
    SendRequest(request);
}

void CSetupDlg::OnWriteAddress() {
    if (!ReadControls())
        return;
    if (RefuseWhenClosed())
        return;
    // The limits are those of one byte. The bounds themselves, 0 and 255, are accepted.
    if (m_nNewAddress < 0 || m_nNewAddress > 255) {
        Message("地址只能是0-255之间！");
        return;
    }
    SendRequest(BuildWriteAddressRequest(m_nNewAddress));
}

void CSetupDlg::OnSetBaud() {
    if (!ReadControls())
        return;
    if (RefuseWhenClosed())
        return;
    // The code is the list position plus one, so the first entry sends 1. Adding, removing or
    // reordering sensor baud entries changes the codes of those that follow.
    const int code = CComboBox(GetDlgItem(IDC_SENSOR_BAUD)).GetCurSel() + 1;
    SendRequest(BuildSetBaudRequest(code));
}

void CSetupDlg::OnWriteCard() {
    if (!ReadControls())
        return;
    if (RefuseWhenClosed()) {
        ShowFields();
        return;
    }
    QString* cards[] = {&m_strCard1, &m_strCard2, &m_strCard3, &m_strCard4};
    // The length rule counts the box's text as the GBK bytes it stands for:
    // "中1" is three characters there.
    CGbkCodec gbk;
    // A failed length test resets all four boxes to "00", not just the long one. An empty box
    // passes this test and the next, and is sent as 0.
    for (const QString* card : cards) {
        if (gbk.Encode(*card).size() > 2) {
            Message("写入错误！");
            for (QString* each : cards)
                *each = QStringLiteral("00");
            ShowFields();
            return;
        }
    }
    const QString joined = m_strCard1 + m_strCard2 + m_strCard3 + m_strCard4;
    for (const QChar c : joined) {
        // The range test has to come before the cast: U+0141 cut to a char is 0x41, the letter A,
        // and would pass as a hex digit. A two-byte character such as "中" passes the length test
        // and is stopped here.
        if (c.unicode() > 0x7F || !IsHexDigit(static_cast<char>(c.unicode()))) {
            Message("写入错误00-FF！");
            return;
        }
    }
    SendRequest(BuildWriteCardRequest(CardByteOf(m_strCard1), CardByteOf(m_strCard2),
                                      CardByteOf(m_strCard3), CardByteOf(m_strCard4)));
    ShowFields();
}

// Makes a group of check boxes behave like radio buttons and remembers the frame of the ticked
// one. Nothing is sent yet: the matching OK button sends the stored frame. Unticking a box returns
// early, so the frame chosen before stays stored.
void CSetupDlg::OnChoice(int& ticked, std::initializer_list<int*> others, StoredFrame& stored,
                         const StoredFrame& chosen) {
    ReadControls();
    if (!ticked)
        return;
    for (int* other : others)
        *other = 0;
    // A copy is needed, because the callers pass a temporary that ends with the call.
    stored = chosen;
    ShowFields();
}

void CSetupDlg::OnOutCardNo() {
    OnChoice(m_bOutCardNo, {&m_bOutData}, m_contentFrame,
             BuildOutputContentFrame(OUTPUT_CONTENT_CARD_NO));
}

void CSetupDlg::OnOutData() {
    OnChoice(m_bOutData, {&m_bOutCardNo}, m_contentFrame,
             BuildOutputContentFrame(OUTPUT_CONTENT_DATA));
}

void CSetupDlg::OnModeContinuous() {
    OnChoice(m_bModeContinuous, {&m_bModeSingle, &m_bModeAnswer}, m_modeFrame,
             BuildOutputModeFrame(OUTPUT_MODE_CONTINUOUS));
}

void CSetupDlg::OnModeSingle() {
    OnChoice(m_bModeSingle, {&m_bModeContinuous, &m_bModeAnswer}, m_modeFrame,
             BuildOutputModeFrame(OUTPUT_MODE_SINGLE));
}

void CSetupDlg::OnModeAnswer() {
    OnChoice(m_bModeAnswer, {&m_bModeContinuous, &m_bModeSingle}, m_modeFrame,
             BuildOutputModeFrame(OUTPUT_MODE_ANSWER));
}

void CSetupDlg::OnOutContentOK() {
    SendStoredFrame(m_contentFrame);
}

void CSetupDlg::OnOutModeOK() {
    SendStoredFrame(m_modeFrame);
}

// Shared by both OK buttons. The fields are shown before SendRequest puts the frame's hex text
// into m_strSend, so the send box keeps its present text for now.
void CSetupDlg::SendStoredFrame(const StoredFrame& frame) {
    if (RefuseWhenClosed())
        return;
    if (!ReadControls())
        return;
    ShowFields();
    SendRequest(frame);
}

// Appends at the back while OnCommEvent removes from the front, so bytes keep their order of
// arrival even when a nested event adds some.
void CSetupDlg::TakeInput() {
    const ByteVector bytes = m_comm.GetInput();
    m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
}

void CSetupDlg::OnCommEvent() {
    // Raised again inside a message box of the running event: only take the
    // bytes; the running event echoes them in order when the box closes. Reading
    // the controls here would put the older receive text over the echoes so far.
    if (m_bInReceive) {
        if (m_comm.GetCommEvent() == CMSComm::COM_EV_RECEIVE)
            TakeInput();
        return;
    }
    m_bInReceive = true;
    struct ReceiveScope {
        CSetupDlg& dlg;
        ~ReceiveScope() { dlg.m_bInReceive = false; }
    } scope{*this};

    // The two-way exchange of every field, only when it can differ from
    // exchanging the receive box alone: a control changed since the last one
    // (or a command ran), a control holds text the reading refused, or a
    // reply changed a field. Otherwise each control already shows its field,
    // and reading or writing it again would change nothing.
    const bool exchange = ControlsChangedSinceExchange();
    if (exchange)
        ReadControls();
    else
        ExchangeReceive(true);
    const int newAddressAtStart = m_nNewAddress;
    if (m_comm.GetCommEvent() == CMSComm::COM_EV_RECEIVE)
        TakeInput();
    else if (m_pending.empty())
        return;
    bool replied = false;
    while (m_nPendingAt < m_pending.size() || m_comm.InBufferCount() > 0) {
        if (m_nPendingAt == m_pending.size())
            TakeInput();
        replied |= ProcessReceived(newAddressAtStart);
    }
    m_pending.clear();
    m_nPendingAt = 0;
    if (exchange || replied || ControlsChangedSinceExchange())
        ShowFields();
    else
        ExchangeReceive(false);

    if (m_bLinkLostPending) {
        m_bLinkLostPending = false;
        m_bInReceive = false;
        OnLinkLost();
    }
}

void CSetupDlg::ExchangeReceive(bool saveAndValidate) {
    UpdateData(saveAndValidate,
               [this](CDataExchange* pDX) { DDX_Text(pDX, IDC_RECEIVE, m_strReceive); });
}

bool CSetupDlg::ProcessReceived(int newAddressAtStart) {
    // Every byte is echoed and then fed to the framer, in order; the bytes
    // up to one that completes a frame go as one piece, and the frame's effect
    // (or its checksum message) comes at that byte.
    const std::span<const Byte> bytes(m_pending.data() + m_nPendingAt,
                                      m_pending.size() - m_nPendingAt);
    std::size_t used = 0;
    const FeedReport report = m_framer.FeedChunk(bytes, used);
    m_strReceive.AppendBytes(bytes.first(used), ReceiveEchoGlyphs());
    // A message box below may take more bytes into m_pending: an index, not
    // the span, says where the next piece starts.
    m_nPendingAt += used;
    if (report.status == FeedStatus::ChecksumError) {
        Message("校验错误");
        return false;
    }
    if (report.status != FeedStatus::Frame)
        return false;
    const ReplyMeaning meaning = InterpretReply(report.Bytes());
    switch (meaning.kind) {
    case ReplyKind::AddressReply:
        m_nCurAddress = meaning.address;
        break;
    case ReplyKind::AddressWritten:
        m_nCurAddress = newAddressAtStart;
        break;
    case ReplyKind::CardData:
        m_nCurAddress = meaning.address;
        m_strCard1 = QString::fromStdString(meaning.cardTexts[0]);
        m_strCard2 = QString::fromStdString(meaning.cardTexts[1]);
        m_strCard3 = QString::fromStdString(meaning.cardTexts[2]);
        m_strCard4 = QString::fromStdString(meaning.cardTexts[3]);
        break;
    case ReplyKind::OtherShort:
        // A setting's answer changes no field, but it is spoken all the same.
        m_announcer.ReplyCompleted(report.Bytes(), meaning, m_nCurAddress);
        return false;
    }
    m_announcer.ReplyCompleted(report.Bytes(), meaning, m_nCurAddress);
    return true;
}

void CSetupDlg::OnClearReceive() {
    m_strReceive.clear();
    ShowFields();
}

void CSetupDlg::OnTimer(int id) {
    if (id == TIMER_CLOCK) {
        FeedClock();
    } else if (id == TIMER_LAMP_BLINK) {
        m_bLampLit = !m_bLampLit;
        ShowLamp(m_bLampLit ? m_hIconPortOpen : m_hIconPortClosed);
    } else if (id == TIMER_PORT_SCAN && m_portScanner.Scan()) {
        RescanPortList(m_portList, m_portScanner.Probe());
        m_portList.UpdateToolTips();
    }
    CDialog::OnTimer(id);
}

void CSetupDlg::FeedClock() {
    // Converted at every feed, so that a change of time zone shows by the
    // next second.
    const QTime time = QDateTime::fromSecsSinceEpoch(WallClockSecond(WallClockMSecs())).time();
    m_clock.SetBackColor(RGB(250, 200, 100));
    m_clock.SetDigitColor(RGB(0, 0, 255));
    m_clock.SetTime(time.hour(), time.minute(), time.second());
}

void CSetupDlg::OnSysCommand(UINT id) {
    if ((id & 0xFFF0u) == IDM_ABOUTBOX) {
        if (m_aboutBox)
            m_aboutBox();
        return;
    }
    // The close box and Alt+F4 are asked for on purpose: they end at once.
    if ((id & 0xFFF0u) == SC_CLOSE) {
        EndDialog(IDCANCEL);
        return;
    }
    CDialog::OnSysCommand(id);
}

void CSetupDlg::OnOK() {
    if (!ReadControls())
        return;
    if (ConfirmEnd())
        EndDialog(IDOK);
}

void CSetupDlg::OnCancel() {
    if (ConfirmEnd())
        EndDialog(IDCANCEL);
}

bool CSetupDlg::ConfirmEnd() {
    // Enter meant to apply a typed address, or Escape once more than the list
    // needed to close, must not drop the line and what it brought in.
    const auto* receive = qobject_cast<const CMultiLineEdit*>(GetDlgItem(IDC_RECEIVE));
    const bool holdsText = receive ? receive->TextLength() > 0 : !m_strReceive.isEmpty();
    if (!m_bPortOpen && !m_bOpening && !holdsText)
        return true;
    return AfxQuestionBox(QStringLiteral("确定要退出吗？")) == IDYES;
}
