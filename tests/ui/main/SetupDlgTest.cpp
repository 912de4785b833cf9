/*
 * Drives the sensor setup window through its controls while a pseudo-terminal sensor sits at the
 * other end of the serial line, and checks the bytes on the wire, the control texts and the
 * message boxes. A click sends a request frame, the sensor model answers, and receive events echo
 * the reply and decode it into the fields, so tests wait for the expected echo before they look at
 * a decoded field. The window, the sensor and the recorded boxes are shared through the fixture. A
 * test that starts a second window drops the first one beforehand.
 */
#include "tests/ui/main/SetupWindowFixture.h"

#include "platform/window/CMultiLineEdit.h"
#include "platform/window/ControlProperties.h"
#include "platform/window/MessageBoxService.h"
#include "protocol/Frame.h"
#include "protocol/HexText.h"
#include "serial/ComNames.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {
// Turns UTF-8 literals into QString so that Chinese captions and messages compare character by
// character with what the controls hold.
QString S(const char* text) {
    return QString::fromUtf8(text);
}
} // namespace

// ---- start-up -------------------------------------------------------------

TEST_F(SetupWindow, StartsWithTheDefaults) {
    LinkPort(SENSOR_COM, m_sensor.SlavePath());
    Start();
    EXPECT_EQ(m_dlg->GetWindowText(), S("QLN-72T系列站点传感器设置软件 - 68协议"));
    EXPECT_EQ(Text(IDC_CUR_ADDRESS), "0");
    EXPECT_EQ(Text(IDC_NEW_ADDRESS), "0");
    for (const int id : {IDC_CARD1, IDC_CARD2, IDC_CARD3, IDC_CARD4})
        EXPECT_EQ(Text(id), "00") << id;
    EXPECT_EQ(Text(IDC_RECEIVE), "");
    for (const int id :
         {IDC_OUT_CARD_NO, IDC_OUT_DATA, IDC_MODE_CONTINUOUS, IDC_MODE_SINGLE, IDC_MODE_ANSWER})
        EXPECT_FALSE(Checked(id)) << id;
    EXPECT_EQ(ComboEntries(IDC_BAUD), QStringList({"1200", "2400", "4800", "9600", "14400", "19200",
                                                   "38400", "56000", "57600", "115200"}));
    EXPECT_EQ(ComboEntries(IDC_DATA_BITS), QStringList({"5", "6", "7", "8"}));
    EXPECT_EQ(ComboEntries(IDC_STOP_BITS), QStringList({"1", "2"}));
    // The list is in alphabetical order, so index 1 is "None". The parity positions in OpenCase
    // below depend on this order.
    EXPECT_EQ(ComboEntries(IDC_PARITY), QStringList({"Even", "None", "Odd"}));
    EXPECT_EQ(ComboEntries(IDC_SENSOR_BAUD),
              QStringList({"2400", "4800", "9600", "38400", "57600", "115200"}));
    EXPECT_EQ(Combo(IDC_BAUD)->currentText(), "9600");
    EXPECT_EQ(Combo(IDC_DATA_BITS)->currentText(), "8");
    EXPECT_EQ(Combo(IDC_STOP_BITS)->currentText(), "1");
    EXPECT_EQ(Combo(IDC_PARITY)->currentIndex(), 1);
    EXPECT_EQ(Combo(IDC_SENSOR_BAUD)->currentText(), "9600");
    EXPECT_EQ(Text(IDC_OPEN_PORT), S("打开串口"));
    EXPECT_TRUE(m_dlg->IsTimerRunning(TIMER_CLOCK));
    EXPECT_TRUE(m_dlg->IsTimerRunning(TIMER_PORT_SCAN));
    EXPECT_FALSE(m_dlg->IsPortOpen());
    EXPECT_EQ(m_dlg->GetWindow()->focusWidget(), m_dlg->GetDlgItem(IDC_PORT_LIST));
    // The About entry follows a separator at the end of the system menu.
    const QList<QAction*> actions = m_dlg->GetSystemMenu()->actions();
    // An assertion that stops the test, because the next line indexes size() - 2 and would run off
    // the front of a shorter list.
    ASSERT_GE(actions.size(), 2);
    EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());
    EXPECT_EQ(actions.back()->text(), S("关于 Tavolen(&A)..."));
    EXPECT_EQ(actions.back()->data().toUInt(), IDM_ABOUTBOX);
    ExpectNoBox();
}

TEST_F(SetupWindow, PortListIsSortedWithTheLastSelectedAndShowsDevices) {
    for (const int n : {1, 2, 10})
        LinkPort(n, m_sensor.SlavePath());
    Start();
    // The order is that of text, not of port numbers: "COM10" sorts before "COM2" because '1'
    // comes before '2'. The last entry, which start-up selects, is therefore COM2 and not the
    // highest number.
    EXPECT_EQ(ComboEntries(IDC_PORT_LIST), QStringList({"COM1", "COM10", "COM2"}));
    EXPECT_EQ(Combo(IDC_PORT_LIST)->currentText(), "COM2");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Combo(IDC_PORT_LIST)->itemData(i, Qt::ToolTipRole).toString(),
                  m_sensor.SlavePath());
    EXPECT_EQ(Combo(IDC_PORT_LIST)->toolTip(), m_sensor.SlavePath());
}

TEST_F(SetupWindow, NoPortGivesAnEmptyListAndOpeningIsRefused) {
    // No port is linked before the start, so the scan finds nothing and the list stays empty with
    // index -1. Opening then works with port number 0.
    Start();
    EXPECT_EQ(Combo(IDC_PORT_LIST)->count(), 0);
    EXPECT_EQ(Combo(IDC_PORT_LIST)->currentIndex(), -1);
    Click(IDC_OPEN_PORT);
    // Port 0: the control's own refusal, and the window stays closed. It says
    // first that no port was found, what to plug in and where to map one.
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes.front().startsWith(S("没有找到串口：请接上 USB 转串口适配器或串口线；")))
        << m_boxes.front().toStdString();
    EXPECT_TRUE(m_boxes.front().contains(S("端口目录 ") + m_dir.path()));
    EXPECT_TRUE(m_boxes.front().contains(S("。端口号 0 无效：")));
    EXPECT_FALSE(m_dlg->IsPortOpen());
    EXPECT_FALSE(m_dlg->Comm().GetPortOpen());
    EXPECT_EQ(Text(IDC_OPEN_PORT), S("打开串口"));
    EXPECT_TRUE(Combo(IDC_PORT_LIST)->isEnabled());
    EXPECT_TRUE(Combo(IDC_BAUD)->isEnabled());
    EXPECT_TRUE(m_dlg->IsTimerRunning(TIMER_PORT_SCAN));
    EXPECT_EQ(m_captions.front(), ApplicationName());
}

// ---- opening and closing ----------------------------------------------------

struct OpenCase {
    int parity;       // position in the parity list, -1: a typed text
    const char* baud; // typed into the baud box when not null
    const char* settings;
};

// Combines the window fixture with a parameter, so that every OpenCase runs against a freshly
// built window and sensor line.
class OpenSettings : public SetupWindow, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenSettings, PassesTheSettingsString) {
    LinkPort(SENSOR_COM, m_sensor.SlavePath());
    Start();
    if (GetParam().parity >= 0)
        Combo(IDC_PARITY)->setCurrentIndex(GetParam().parity);
    // A null baud keeps the start-up choice of 9600. Otherwise the text is typed into the editable
    // box and need not match a list entry.
    if (GetParam().baud)
        TypeInto(IDC_BAUD, S(GetParam().baud));
    Click(IDC_OPEN_PORT);
    ExpectNoBox();
    ASSERT_TRUE(m_dlg->IsPortOpen());
    EXPECT_EQ(m_dlg->Comm().GetCommPort(), SENSOR_COM);
    EXPECT_EQ(m_dlg->Comm().GetSettings().toStdString(), GetParam().settings);
    // The line works: a request reaches the sensor.
    ExpectNothingSent();
}

// The settings string reads baud, parity letter, data bits, stop bits. Parity positions 0, 1 and 2
// give e, n and o. The last case types 1500, which is not in the baud list, and expects it to
// reach the control unchanged.
INSTANTIATE_TEST_SUITE_P(Lines, OpenSettings,
                         ::testing::Values(OpenCase{1, nullptr, "9600,n,8,1"},
                                           OpenCase{0, nullptr, "9600,e,8,1"},
                                           OpenCase{2, nullptr, "9600,o,8,1"},
                                           OpenCase{1, "1500", "1500,n,8,1"}));

TEST_F(SetupWindow, OpenAndClosedModes) {
    StartOpen();
    for (const int id : {IDC_PORT_LIST, IDC_BAUD, IDC_DATA_BITS, IDC_STOP_BITS, IDC_PARITY})
        EXPECT_FALSE(m_dlg->GetDlgItem(id)->isEnabled()) << id;
    EXPECT_TRUE(m_dlg->GetDlgItem(IDC_SENSOR_BAUD)->isEnabled());
    EXPECT_EQ(Text(IDC_OPEN_PORT), S("关闭串口"));
    EXPECT_FALSE(m_dlg->IsTimerRunning(TIMER_PORT_SCAN));
    EXPECT_TRUE(m_dlg->IsTimerRunning(TIMER_CLOCK));

    // A reply that arrives while the port is open fills the receive box and sets the address to 5.
    // Both values are there to be checked again after closing and reopening.
    m_sensor.Send(Bytes({0x68, 0x04, 0x07, 0x05, 0x10}));
    WaitReceive("68 04 07 05 10 ");
    Click(IDC_OPEN_PORT);
    EXPECT_FALSE(m_dlg->IsPortOpen());
    EXPECT_FALSE(m_dlg->Comm().GetPortOpen());
    for (const int id : {IDC_PORT_LIST, IDC_BAUD, IDC_DATA_BITS, IDC_STOP_BITS, IDC_PARITY})
        EXPECT_TRUE(m_dlg->GetDlgItem(id)->isEnabled()) << id;
    EXPECT_EQ(Text(IDC_OPEN_PORT), S("打开串口"));
    EXPECT_TRUE(m_dlg->IsTimerRunning(TIMER_PORT_SCAN));

    // Reopening keeps the receive box and the fields.
    Click(IDC_OPEN_PORT);
    ASSERT_TRUE(m_dlg->IsPortOpen());
    EXPECT_EQ(Text(IDC_RECEIVE), "68 04 07 05 10 ");
    EXPECT_EQ(Text(IDC_CUR_ADDRESS), "5");
    ExpectNoBox();
}

TEST_F(SetupWindow, PortListFollowsLinksWhileClosedAndStandsStillWhileOpen) {
    LinkPort(SENSOR_COM, m_sensor.SlavePath());
    Start();
    CPtySensor other;
    LinkPort(2, other.SlavePath());
    // The list is refreshed by the port scan timer, so the new link shows up only after a while
    // and has to be waited for.
    EXPECT_TRUE(WaitFor([&] { return ComboEntries(IDC_PORT_LIST).contains("COM2"); }));
    EXPECT_EQ(Combo(IDC_PORT_LIST)->itemData(0, Qt::ToolTipRole).toString(), other.SlavePath());
    // COM2 takes the first place; the choice stays with COM3.
    EXPECT_EQ(Combo(IDC_PORT_LIST)->currentText(), "COM3");
    // An empty target removes the link again, and the next scan drops COM2 from the list.
    LinkPort(2, {});
    EXPECT_TRUE(WaitFor([&] { return ComboEntries(IDC_PORT_LIST) == QStringList({"COM3"}); }));
    EXPECT_EQ(Combo(IDC_PORT_LIST)->currentText(), "COM3");

    Click(IDC_OPEN_PORT);
    ASSERT_TRUE(m_dlg->IsPortOpen());
    LinkPort(6, other.SlavePath());
    EXPECT_FALSE(m_dlg->IsTimerRunning(TIMER_PORT_SCAN));
    // With the scan timer stopped, running the pending events must not bring COM6 into the list.
    // It appears only after the port is closed and scanning starts again.
    QCoreApplication::processEvents();
    EXPECT_EQ(ComboEntries(IDC_PORT_LIST), QStringList({"COM3"}));
    Click(IDC_OPEN_PORT);
    EXPECT_TRUE(WaitFor([&] { return ComboEntries(IDC_PORT_LIST).contains("COM6"); }));
    ExpectNoBox();
}

TEST_F(SetupWindow, ChosenPortThatGoesLeavesNothingChosenAndOpeningAsksForAPort) {
    CPtySensor other;
    LinkPort(SENSOR_COM, m_sensor.SlavePath());
    LinkPort(4, other.SlavePath());
    Start();
    // Start-up selects the last entry, COM4, so COM3 has to be chosen by hand before its link is
    // taken away.
    Combo(IDC_PORT_LIST)->setCurrentIndex(Combo(IDC_PORT_LIST)->findText("COM3"));
    LinkPort(SENSOR_COM, {});
    ASSERT_TRUE(WaitFor([&] { return ComboEntries(IDC_PORT_LIST) == QStringList({"COM4"}); }));
    // The list box alone would have moved the choice to COM4.
    EXPECT_EQ(Combo(IDC_PORT_LIST)->currentIndex(), -1);
    Click(IDC_OPEN_PORT);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes.front().contains(S("端口号 0 无效：请先在端口列表中选择一个串口")))
        << m_boxes.front().toStdString();
    EXPECT_FALSE(m_dlg->IsPortOpen());
    EXPECT_TRUE(other.Received().isEmpty());
}

TEST_F(SetupWindow, PulledAdapterClosesThePortAndSaysSo) {
    StartOpen();
    // The loss shows itself without any click: the window notices it while events run, reports the
    // port by name and goes back to its closed state, with the port scan running again.
    m_sensor.Unplug();
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.isEmpty(); }));
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes.front().contains("COM3")) << m_boxes.front().toStdString();
    EXPECT_FALSE(m_dlg->IsPortOpen());
    EXPECT_FALSE(m_dlg->Comm().GetPortOpen());
    EXPECT_EQ(Text(IDC_OPEN_PORT), S("打开串口"));
    EXPECT_TRUE(Combo(IDC_PORT_LIST)->isEnabled());
    EXPECT_TRUE(m_dlg->IsTimerRunning(TIMER_PORT_SCAN));
    // Empties the record of the unplug message, so that the check after the next click sees only
    // the box raised by that click.
    m_boxes.clear();
    // A command now is the closed window's plain refusal, not a hang or a crash.
    Click(IDC_READ_ADDRESS);
    ExpectBox("请先打开串口！");
    // Another port can be chosen and opened.
    CPtySensor spare;
    LinkPort(7, spare.SlavePath());
    ASSERT_TRUE(WaitFor([&] { return ComboEntries(IDC_PORT_LIST).contains("COM7"); }));
    Combo(IDC_PORT_LIST)->setCurrentIndex(Combo(IDC_PORT_LIST)->findText("COM7"));
    Click(IDC_OPEN_PORT);
    ExpectNoBox();
    EXPECT_TRUE(m_dlg->IsPortOpen());
    EXPECT_EQ(m_dlg->Comm().GetCommPort(), 7);
}

// ---- commands ---------------------------------------------------------------

TEST_F(SetupWindow, EverySendingButtonRefusesWhileClosed) {
    LinkPort(SENSOR_COM, m_sensor.SlavePath());
    Start();
    for (const int id : {IDC_READ_ADDRESS, IDC_READ_CARD, IDC_WRITE_ADDRESS, IDC_SET_BAUD,
                         IDC_WRITE_CARD, IDC_OUT_CONTENT_OK, IDC_OUT_MODE_OK}) {
        Click(id);
        SCOPED_TRACE(id);
        ExpectBox("请先打开串口！");
    }
    // Checked once after the loop, which covers all seven buttons: none of them may put a byte on
    // the line while the port is closed.
    EXPECT_TRUE(m_sensor.Received().isEmpty());
}

TEST_F(SetupWindow, AddressAndCardRequestsGoOutByteForByte) {
    // Address and card are put into the sensor model before the window opens, because the replies
    // expected below are built from them. The last byte of a frame is the sum of the bytes after
    // 68, cut to eight bits: 07+00+12+34+56+78 is 11B, which gives 1B.
    m_sensor.Model().SetAddress(0);
    m_sensor.Model().SetCard(7, {0x12, 0x34, 0x56, 0x78});
    StartOpen();
    Click(IDC_READ_CARD);
    ExpectBox("请先读地址！");
    // The request's text is kept until the next receive event reads the
    // hidden box it is bound to.
    Click(IDC_READ_ADDRESS);
    EXPECT_EQ(m_dlg->SendText(), "68 03 07 0A ");
    ExpectWire(Bytes({0x68, 0x03, 0x07, 0x0A}));
    WaitReceive("68 04 07 00 0B ");
    Click(IDC_READ_CARD);
    EXPECT_EQ(m_dlg->SendText(), "68 04 01 00 05");
    ExpectWire(Bytes({0x68, 0x04, 0x01, 0x00, 0x05}));
    WaitReceive("68 04 07 00 0B 68 07 00 12 34 56 78 1B ");

    struct AddressCase {
        const char* typed;
        QByteArray frame; // empty: refused
    };
    // 256 and -1 are integers and so get the range message rather than the one for text that is no
    // integer. 255 is the upper limit: 04+02+FF is 105, checksum 05. Blanks around the number and
    // a plus sign are accepted, so " +251 " sends FB.
    const AddressCase cases[] = {
        {"256", {}},
        {"-1", {}},
        {"255", Bytes({0x68, 0x04, 0x02, 0xFF, 0x05})},
        {" +251 ", Bytes({0x68, 0x04, 0x02, 0xFB, 0x01})},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(IDC_NEW_ADDRESS, S(c.typed));
        Click(IDC_WRITE_ADDRESS);
        // A refusal needs both checks: the box tells the operator, and the quiet line proves that
        // no frame went out despite it.
        if (c.frame.isEmpty()) {
            ExpectBox("地址只能是0-255之间！");
            ExpectNothingSent();
        } else {
            ExpectNoBox();
            ExpectWire(c.frame);
        }
    }
    // The sensor's acknowledgement sets the current address to the new one.
    EXPECT_TRUE(WaitFor([&] { return Text(IDC_CUR_ADDRESS) == "251"; }));
}

// The new address is read as an integer by each of these handlers, even those that do not use it.
// Text such as "12a" must therefore stop them before they send, with the focus put back on the
// offending box.
TEST_F(SetupWindow, ARefusedNewAddressEndsEverySendingHandler) {
    StartOpen();
    Click(IDC_READ_ADDRESS);
    ExpectWire(Bytes({0x68, 0x03, 0x07, 0x0A}));
    Type(IDC_NEW_ADDRESS, "7");
    Click(IDC_WRITE_ADDRESS);
    ExpectWire(Bytes({0x68, 0x04, 0x02, 0x07, 0x0D}));
    EXPECT_TRUE(WaitFor([&] { return Text(IDC_CUR_ADDRESS) == "7"; }));
    // Nothing goes out with the values read before, and the boxes keep what
    // the operator typed.
    for (const int id : {IDC_READ_CARD, IDC_WRITE_ADDRESS, IDC_SET_BAUD, IDC_WRITE_CARD,
                         IDC_OUT_CONTENT_OK, IDC_OUT_MODE_OK}) {
        SCOPED_TRACE(id);
        // Emptied on each round so that the wait at the end of the round matches exactly one reply
        // and not those of earlier buttons.
        Click(IDC_CLEAR_RECEIVE);
        Type(IDC_NEW_ADDRESS, "12a");
        Type(IDC_CARD1, "5");
        Click(id);
        ExpectBox("请键入一个整数。");
        EXPECT_EQ(m_dlg->GetWindow()->focusWidget(), m_dlg->GetDlgItem(IDC_NEW_ADDRESS));
        EXPECT_EQ(Text(IDC_NEW_ADDRESS), "12a");
        EXPECT_EQ(Text(IDC_CARD1), "5");
        // The reply to the proof request is read with a valid box.
        Type(IDC_NEW_ADDRESS, "7");
        ExpectNothingSent();
        // The sensor now answers with address 7, and 04+07+07 gives the checksum 12. Waiting for
        // it here keeps a late receive event from meeting the "12a" typed in the next round.
        WaitReceive("68 04 07 07 12 ");
        ExpectNoBox();
    }
}

// The code in the frame is the list index plus one: 9600 at index 2 sends 03, and 115200 at index
// 5 sends 06. Typed text leaves index -1, which gives 00.
TEST_F(SetupWindow, BaudRequestsFollowTheSensorBaudList) {
    StartOpen();
    Click(IDC_SET_BAUD);
    ExpectWire(Bytes({0x68, 0x04, 0x03, 0x03, 0x0A}));
    Combo(IDC_SENSOR_BAUD)->setCurrentIndex(5);
    Click(IDC_SET_BAUD);
    ExpectWire(Bytes({0x68, 0x04, 0x03, 0x06, 0x0D}));
    // Typed text selects no entry: code 0, still sent.
    TypeInto(IDC_SENSOR_BAUD, "1234");
    Click(IDC_SET_BAUD);
    ExpectWire(Bytes({0x68, 0x04, 0x03, 0x00, 0x07}));
    ExpectNoBox();
}

TEST_F(SetupWindow, WriteCardChecksTheBoxes) {
    StartOpen();
    // One digit, nothing, lower case and upper case: the frame must carry 01, 00, AB and FF. The
    // checksum is 07+06+01+00+AB+FF = 1B8, cut to B8.
    const QString typed[] = {"1", "", "ab", "FF"};
    const int boxes[] = {IDC_CARD1, IDC_CARD2, IDC_CARD3, IDC_CARD4};
    for (int i = 0; i < 4; ++i)
        Type(boxes[i], typed[i]);
    Click(IDC_WRITE_CARD);
    ExpectNoBox();
    EXPECT_EQ(m_dlg->SendText(), "68 07 06 01 00 ab ff b8");
    ExpectWire(Bytes({0x68, 0x07, 0x06, 0x01, 0x00, 0xAB, 0xFF, 0xB8}));

    Type(IDC_CARD3, "g1");
    Click(IDC_WRITE_CARD);
    ExpectBox("写入错误00-FF！");
    EXPECT_EQ(Text(IDC_CARD3), "g1");
    EXPECT_EQ(Text(IDC_CARD1), "1");
    ExpectNothingSent();

    // Too long counts GBK bytes: a Chinese character is two, one that GBK
    // lacks is one, as the "?" it becomes.
    struct LengthCase {
        const char* typed;
        const char* box;
    };
    const LengthCase lengths[] = {
        {"中", "写入错误00-FF！"},
        {"\u01751", "写入错误00-FF！"},
        {"\U0001F600a", "写入错误00-FF！"},
        {"中1", "写入错误！"},
        {"123", "写入错误！"},
    };
    for (const LengthCase& c : lengths) {
        SCOPED_TRACE(c.typed);
        Type(IDC_CARD2, S(c.typed));
        Click(IDC_WRITE_CARD);
        ExpectBox(c.box);
        // The two refusals leave different traces: text that is too long resets all four boxes to
        // "00", while text that is not hex stays for the operator to correct. The string_view
        // makes this a comparison of contents, not of pointers.
        if (std::string_view(c.box) == "写入错误！")
            for (const int id : boxes)
                EXPECT_EQ(Text(id), "00") << id;
        else
            EXPECT_EQ(Text(IDC_CARD2), S(c.typed));
        ExpectNothingSent();
    }

    // Relies on the last case of the loop, which was too long and left every box at "00". The
    // frame therefore carries four zero bytes, and its checksum is just 07+06 = 0D.
    Click(IDC_WRITE_CARD);
    ExpectWire(Bytes({0x68, 0x07, 0x06, 0x00, 0x00, 0x00, 0x00, 0x0D}));
}

TEST_F(SetupWindow, ChoiceBoxesStoreTheFramesTheirButtonsSend) {
    StartOpen();
    // Before any tick: payload and checksum 00.
    Click(IDC_OUT_CONTENT_OK);
    ExpectWire(Bytes({0x68, 0x04, 0x05, 0x00, 0x00}));
    Click(IDC_OUT_MODE_OK);
    ExpectWire(Bytes({0x68, 0x04, 0x04, 0x00, 0x00}));

    // The two content boxes exclude each other: ticking the second clears the first. The data
    // choice sends 01 and the card number choice 02, each with a proper checksum, such as 04+05+01
    // = 0A.
    Click(IDC_OUT_CARD_NO);
    Click(IDC_OUT_DATA);
    EXPECT_FALSE(Checked(IDC_OUT_CARD_NO));
    EXPECT_TRUE(Checked(IDC_OUT_DATA));
    Click(IDC_OUT_CONTENT_OK);
    ExpectWire(Bytes({0x68, 0x04, 0x05, 0x01, 0x0A}));
    Click(IDC_OUT_CARD_NO);
    Click(IDC_OUT_CONTENT_OK);
    ExpectWire(Bytes({0x68, 0x04, 0x05, 0x02, 0x0B}));

    const std::pair<int, QByteArray> modes[] = {
        {IDC_MODE_CONTINUOUS, Bytes({0x68, 0x04, 0x04, 0x01, 0x09})},
        {IDC_MODE_SINGLE, Bytes({0x68, 0x04, 0x04, 0x02, 0x0A})},
        {IDC_MODE_ANSWER, Bytes({0x68, 0x04, 0x04, 0x03, 0x0B})},
    };
    for (const auto& [id, frame] : modes) {
        Click(id);
        // Walks over all three mode boxes after each click, so that a box left ticked from the
        // round before is caught as well.
        for (const auto& [other, unused] : modes)
            EXPECT_EQ(Checked(other), other == id) << other;
        Click(IDC_OUT_MODE_OK);
        ExpectWire(frame);
    }
    // Clearing the box keeps the stored frame.
    Click(IDC_MODE_ANSWER);
    EXPECT_FALSE(Checked(IDC_MODE_ANSWER));
    Click(IDC_OUT_MODE_OK);
    ExpectWire(Bytes({0x68, 0x04, 0x04, 0x03, 0x0B}));
    ExpectNoBox();
}

TEST_F(SetupWindow, HiddenButtons) {
    StartOpen();
    for (const int id : {IDC_START_SYSTEM, IDC_HISTORY}) {
        Click(id);
        ExpectBox("这部分还没加！");
    }
    Click(IDC_SET_BAUD);
    // SendText keeps hex digits in the case the handler wrote them, here lower case, while the
    // read-address text uses upper case. Comparing the text is therefore stricter than comparing
    // the bytes.
    EXPECT_EQ(m_dlg->SendText(), "68 04 03 03 0a");
    Click(IDC_CLEAR_SEND);
    EXPECT_EQ(m_dlg->SendText(), "");
    EXPECT_EQ(Text(IDC_SEND_TEXT), "");
    // The personnel window runs modally; end it from inside its own run.
    bool personnelShown = false;
    // Must be queued before the click, because the click does not return until the modal window
    // has ended. The callback then runs inside that window's own event loop. Without it the test
    // would hang.
    QTimer::singleShot(0, [&] {
        WaitFor([&] { return QApplication::activeModalWidget() != nullptr; });
        CDialog* personnel = CDialog::FromWidget(QApplication::activeModalWidget());
        // Stays false if no modal window came up or if it was the setup window itself, so the
        // check after the click fails in either case.
        personnelShown = personnel && personnel != m_dlg.get();
        if (personnel)
            personnel->EndDialog(IDCANCEL);
    });
    Click(IDC_PERSONNEL);
    EXPECT_TRUE(personnelShown);
    // The cancel must end only the inner window. The setup window behind it keeps running.
    EXPECT_FALSE(m_dlg->IsEnded());
}

TEST_F(SetupWindow, OpenButtonIsTheIconButtonAndTheClockIsFed) {
    Start();
    QWidget* button = m_dlg->GetDlgItem(IDC_OPEN_PORT);
    auto* iconButton = dynamic_cast<CIconButton*>(AttachedController(button));
    ASSERT_NE(iconButton, nullptr);
    EXPECT_EQ(iconButton->GetColor(CIconButton::ColorBackOut), RGB(208, 100, 208));
    EXPECT_EQ(iconButton->GetColor(CIconButton::ColorBackFocus), RGB(208, 208, 208));
    auto* clock = dynamic_cast<CSegmentDisplay*>(AttachedController(m_dlg->GetDlgItem(IDC_CLOCK)));
    ASSERT_NE(clock, nullptr);
    // Six more buttons live with the window and take no control.
    CIconButton reference;
    // A default-built button serves as the yardstick: the spare buttons must have no widget, no
    // icon and the untouched default background, unlike the coloured open button above.
    for (const CIconButton& unattached : m_dlg->UnattachedButtons()) {
        EXPECT_EQ(unattached.GetWidget(), nullptr);
        EXPECT_EQ(unattached.GetIconEntry(0).hIcon, nullptr);
        EXPECT_EQ(unattached.GetColor(CIconButton::ColorBackOut),
                  reference.GetColor(CIconButton::ColorBackOut));
    }
    EXPECT_EQ(m_dlg->UnattachedButtons().size(), 6u);
}

namespace {
// How far the middle of a control's text ink lies below the middle of its
// box, in pixels; the frame rows and a combo's arrow are left out.
double TextDrop(QWidget* control) {
    const QImage image = control->grab().toImage();
    // Leaves out 20 pixels on the right of a combo box for its arrow, and 3 for other controls,
    // since dark pixels there would be taken for text.
    const int right = image.width() - (qobject_cast<QComboBox*>(control) ? 20 : 3);
    int top = -1, bottom = -1;
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 3; x < right; ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                // The first dark row found becomes the top and stays, while the bottom moves on
                // with each later one. Anything with a grey value below 128 counts as ink.
                top = top < 0 ? y : top;
                bottom = y;
            }
    // ASSERT macros need a function returning void, so this one only records the failure and goes
    // on. With no ink both rows are still -1, and the value returned is far outside the limit of
    // one pixel.
    EXPECT_GE(top, 0) << "no text in " << ControlId(control);
    // Positive means the text sits too low. In a box 24 rows high the middle is 11.5: ink in rows
    // 8 to 15 gives 0, ink in rows 9 to 16 gives 1.
    return (top + bottom) / 2.0 - (image.height() - 1) / 2.0;
}
} // namespace

TEST_F(SetupWindow, ComboTextsAreCentredInTheirFieldsAsEditTextIs) {
    // The port list needs at least one entry, or it would have no text to measure.
    LinkPort(SENSOR_COM, m_sensor.SlavePath());
    Start();
    EXPECT_LE(std::abs(TextDrop(m_dlg->GetDlgItem(IDC_NEW_ADDRESS))), 1.0);
    for (const int id :
         {IDC_PORT_LIST, IDC_BAUD, IDC_DATA_BITS, IDC_STOP_BITS, IDC_PARITY, IDC_SENSOR_BAUD})
        EXPECT_LE(std::abs(TextDrop(m_dlg->GetDlgItem(id))), 1.0) << id;
}

// ---- receiving ----------------------------------------------------------------

TEST_F(SetupWindow, RepliesInOneEventOrSplitOverTwo) {
    StartOpen();
    m_sensor.Send(Bytes({0x68, 0x04, 0x07, 0x05, 0x10}));
    WaitReceive("68 04 07 05 10 ");
    EXPECT_EQ(Text(IDC_CUR_ADDRESS), "5");

    // The frame is cut after its second byte. The decoder has to carry its state from one receive
    // event to the next to arrive at address 9.
    m_sensor.Send(Bytes({0x68, 0x04}));
    WaitReceive("68 04 07 05 10 68 04 ");
    m_sensor.Send(Bytes({0x07, 0x09, 0x14}));
    WaitReceive("68 04 07 05 10 68 04 07 09 14 ");
    EXPECT_EQ(Text(IDC_CUR_ADDRESS), "9");

    // Clearing between two halves: the frame still completes.
    m_sensor.Send(Bytes({0x68, 0x04, 0x07}));
    WaitReceive("68 04 07 05 10 68 04 07 09 14 68 04 07 ");
    Click(IDC_CLEAR_RECEIVE);
    EXPECT_EQ(Text(IDC_RECEIVE), "");
    // Completes the frame begun before the clearing: 04+07+0C is 17, so the address becomes 12.
    // Only the new bytes are echoed, which shows that decoding does not read the text of the
    // receive box.
    m_sensor.Send(Bytes({0x0C, 0x17}));
    WaitReceive("0C 17 ");
    EXPECT_EQ(Text(IDC_CUR_ADDRESS), "12");

    // Text the operator typed stays, the echo follows it.
    Type(IDC_RECEIVE, "note ");
    m_sensor.Send(Bytes({0x0A}));
    WaitReceive("note 0A ");
    ExpectNoBox();
}

TEST_F(SetupWindow, BadChecksumCardDataAndAddressWritten) {
    StartOpen();
    // 04+07+05 is 10, so the final 11 is wrong. The bytes are still echoed, but the address keeps
    // its start-up value of 0.
    m_sensor.Send(Bytes({0x68, 0x04, 0x07, 0x05, 0x11}));
    WaitReceive("68 04 07 05 11 ");
    ExpectBox("校验错误");
    EXPECT_EQ(Text(IDC_CUR_ADDRESS), "0");

    // A card reply also carries the sensor's address: 12 hex shows as 18. The card bytes are shown
    // in lower case, although the echo is in upper case.
    m_sensor.Send(Bytes({0x68, 0x07, 0x12, 0xAB, 0xCD, 0xEF, 0x01, 0x81}));
    WaitReceive("68 04 07 05 11 68 07 12 AB CD EF 01 81 ");
    EXPECT_EQ(Text(IDC_CUR_ADDRESS), "18");
    EXPECT_EQ(Text(IDC_CARD1), "ab");
    EXPECT_EQ(Text(IDC_CARD2), "cd");
    EXPECT_EQ(Text(IDC_CARD3), "ef");
    EXPECT_EQ(Text(IDC_CARD4), "01");

    Click(IDC_CLEAR_RECEIVE);
    Type(IDC_NEW_ADDRESS, "42");
    // Two acknowledgements in one burst, with FF and 00 in their address byte. The current address
    // must come from the new address box, 42, and not from the frame.
    m_sensor.Send(Bytes({0x68, 0x04, 0x02, 0xFF, 0x05, 0x68, 0x04, 0x02, 0x00, 0x06}));
    WaitReceive("68 04 02 FF 05 68 04 02 00 06 ");
    EXPECT_EQ(Text(IDC_CUR_ADDRESS), "42");
    ExpectNoBox();
}

TEST_F(SetupWindow, BytesArrivingWhileTheChecksumBoxIsOpenAreHandledInOrder) {
    StartOpen();
    const QByteArray later =
        Bytes({0x68, 0x04, 0x07, 0x07, 0x12, 0x68, 0x07, 0x21, 0x0A, 0xFF, 0x00, 0x68, 0x76});
    const QByteArray last = Bytes({0x68, 0x04, 0x07, 0x33, 0x3E});
    int nested = 0;
    // Runs while the message box is up, in the middle of a receive event. The counter limits the
    // sending to the first box, so a second one could not start the bursts again.
    m_onBox = [&](const MessageBoxRequest&) {
        if (nested++ > 0)
            return;
        // The box comes at the bad checksum byte: the bytes up to it are
        // echoed, the one after it is not yet.
        EXPECT_EQ(m_dlg->ReceiveTextLength(), 5 * 3);
        // While the box is open: two more bursts, each its own receive event.
        m_sensor.Send(later);
        // Waits until the first burst has been taken in before the second is sent, otherwise the
        // two could arrive as one event. The comparison allows for more, since a byte of the
        // interrupted event may also be pending.
        EXPECT_TRUE(WaitFor([&] { return m_dlg->PendingByteCount() >= later.size(); }));
        m_sensor.Send(last);
        EXPECT_TRUE(
            WaitFor([&] { return m_dlg->PendingByteCount() >= later.size() + last.size(); }));
        // The echo so far exists only in the window's stored text. The control itself is filled
        // after the box has closed.
        EXPECT_EQ(Text(IDC_RECEIVE), "");
    };
    m_sensor.Send(Bytes({0x68, 0x04, 0x07, 0x05, 0x11, 0x01}));
    // Once the box closes, everything is echoed and decoded without more input.
    WaitReceive("68 04 07 05 11 01 68 04 07 07 12 68 07 21 0A FF 00 68 76 68 04 07 33 3E ");
    // Exactly one box means the nested input raised no checksum error of its own. Address 51 is 33
    // hex from the last burst, so the bursts were decoded in the order they came.
    EXPECT_EQ(m_boxes, QStringList({S("校验错误")}));
    EXPECT_EQ(Text(IDC_CUR_ADDRESS), "51");
    EXPECT_EQ(m_dlg->PendingByteCount(), 0);
}

namespace {
// Builds the expected echo with the same function from the protocol code, which spares the long
// bursts below a hand-written text. Each byte takes three characters.
QString EchoText(const QByteArray& bytes) {
    std::string text;
    for (const char b : bytes)
        AppendReceiveEcho(text, static_cast<Byte>(b));
    return QString::fromStdString(text);
}
} // namespace

TEST_F(SetupWindow, ReceiveEventsLeaveTheOperatorsViewCaretAndSelection) {
    StartOpen();
    auto* box = qobject_cast<CMultiLineEdit*>(m_dlg->GetDlgItem(IDC_RECEIVE));
    ASSERT_NE(box, nullptr);
    QByteArray burst;
    // The values run from 0 to 250 and repeat. The start byte 68 is replaced by 69, so no frame
    // can begin and no field or message box gets in the way. The 3000 bytes give 9000 characters,
    // enough to scroll.
    for (int i = 0; i < 3000; ++i)
        burst.append(static_cast<char>(i % 251 == 0x68 ? 0x69 : i % 251));
    QString echo = EchoText(burst);
    m_sensor.Send(burst);
    WaitReceive(echo);
    // Nobody scrolled: the first row stays in view.
    EXPECT_EQ(box->FirstVisibleRow(), 0);

    // Scrolled to the middle, a selection made: both stay through events.
    QScrollBar* bar = box->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    // The scroll value is used as a row number here, so the selection starts just below the top
    // visible row and spans several rows. Its ends are kept as text positions, which stay valid
    // because new bytes are added behind them.
    box->SetSelection(box->RowStart(scrolled + 1) + 3, box->RowStart(scrolled + 4));
    const qsizetype from = box->SelectionStart();
    const qsizetype to = box->SelectionEnd();
    m_sensor.Send(Bytes({0x0A, 0xFF}));
    echo += "0A FF ";
    WaitReceive(echo);
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(box->SelectionStart(), from);
    EXPECT_EQ(box->SelectionEnd(), to);

    // The caret put inside the text stays there, and what is typed lands there.
    box->setFocus();
    box->SetCursorPosition(30);
    m_sensor.Send(Bytes({0x01}));
    echo += "01 ";
    WaitReceive(echo);
    EXPECT_EQ(box->CursorPosition(), 30);
    QTest::keyClicks(box, "mark ");
    m_sensor.Send(Bytes({0x02}));
    // The typed text goes in at position 30, after the first ten bytes of the echo, and moves the
    // caret by its five characters to 35. The new byte must still land at the very end.
    echo.insert(30, "mark ");
    echo += "02 ";
    WaitReceive(echo);
    EXPECT_EQ(box->CursorPosition(), 35);

    // Scrolled to the end, the view follows the newest bytes.
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    // The same burst as before, but now the view starts at the end. Whether it follows new bytes
    // depends on where the operator left it.
    m_sensor.Send(burst);
    echo += EchoText(burst);
    WaitReceive(echo);
    EXPECT_EQ(bar->value(), bar->maximum());

    // Cleared: the first row again.
    Click(IDC_CLEAR_RECEIVE);
    m_sensor.Send(burst);
    WaitReceive(EchoText(burst));
    EXPECT_EQ(box->FirstVisibleRow(), 0);
    ExpectNoBox();
}

// A receive event exchanges every field only when that can differ from
// exchanging the receive box alone; what the operator or a command changed
// in between is read and shown as before.
TEST_F(SetupWindow, ReceiveEventsExchangeTheFieldsThatChanged) {
    StartOpen();
    m_sensor.Send(Bytes({0x01, 0x02}));
    WaitReceive("01 02 ");
    // Typed into a card box between events, then a reply that shows fields:
    // the typed text is read first, so it is what is shown again.
    Type(IDC_CARD2, "ab");
    // This reply makes the window write its fields back to the controls. If the card box were not
    // read beforehand, its old content would replace the typed "ab".
    m_sensor.Send(Bytes({0x68, 0x04, 0x07, 0x05, 0x10}));
    WaitReceive("01 02 68 04 07 05 10 ");
    EXPECT_EQ(Text(IDC_CUR_ADDRESS), "5");
    EXPECT_EQ(Text(IDC_CARD2), "ab");
    // A command that fills the send field without showing it: the next
    // receive event reads the hidden box over it, as every event did.
    Click(IDC_READ_ADDRESS);
    EXPECT_EQ(m_dlg->SendText(), QString::fromUtf8(READ_ADDRESS_TEXT));
    EXPECT_TRUE(WaitFor([&] { return m_dlg->SendText().isEmpty(); }));
    ExpectNoBox();
}

TEST_F(SetupWindow, NonIntegerNewAddressDuringReceiveEvents) {
    StartOpen();
    Type(IDC_NEW_ADDRESS, "x1");
    const QByteArray later = Bytes({0x68, 0x04, 0x07, 0x07, 0x12});
    // Sends a second reply while the complaint about "x1" is still on the screen. The size check
    // keeps later boxes from sending it again.
    m_onBox = [&](const MessageBoxRequest&) {
        if (m_boxes.size() > 1)
            return;
        m_sensor.Send(later);
        EXPECT_TRUE(WaitFor([&] { return m_dlg->PendingByteCount() >= later.size(); }));
    };
    m_sensor.Send(Bytes({0x68, 0x04, 0x07, 0x05, 0x10}));
    WaitReceive("68 04 07 05 10 68 04 07 07 12 ");
    // The new address box still holds "x1" when the second reply is handled, yet the operator is
    // told only once. Both replies are decoded, so the address ends at 7.
    EXPECT_EQ(m_boxes, QStringList({S("请键入一个整数。")}));
    EXPECT_EQ(Text(IDC_CUR_ADDRESS), "7");
}

// ---- keyboard, close, system menu ---------------------------------------------

TEST_F(SetupWindow, EnterNeedsAnIntegerAndEndsAtOnceWhenNothingWouldBeLost) {
    Start();
    QWidget* edit = m_dlg->GetDlgItem(IDC_NEW_ADDRESS);
    edit->setFocus();
    Type(IDC_NEW_ADDRESS, "12a");
    QTest::keyClick(edit, Qt::Key_Return);
    ExpectBox("请键入一个整数。");
    EXPECT_FALSE(m_dlg->IsEnded());
    Type(IDC_NEW_ADDRESS, "12");
    QTest::keyClick(edit, Qt::Key_Return);
    ExpectNoBox();
    EXPECT_TRUE(m_dlg->IsEnded());
    EXPECT_EQ(m_dlg->GetResult(), IDOK);

    // With the port open a refused box still only says so: no question follows.
    m_dlg.reset();
    StartOpen();
    Type(IDC_NEW_ADDRESS, "12a");
    // Fetched again because the earlier pointer belonged to the window that was just destroyed.
    edit = m_dlg->GetDlgItem(IDC_NEW_ADDRESS);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    ExpectBox("请键入一个整数。");
    EXPECT_FALSE(m_dlg->IsEnded());
    EXPECT_TRUE(m_dlg->IsPortOpen());
}

TEST_F(SetupWindow, EnterAndEscapeAskBeforeLosingAnOpenPortOrReceivedText) {
    struct Stop {
        const char* kind;
        int id;
    };
    const Stop stops[] = {{"edit", IDC_NEW_ADDRESS},
                          {"list", IDC_PORT_LIST},
                          {"check box", IDC_OUT_CARD_NO},
                          {"receive box", IDC_RECEIVE}};
    const QString held = QStringLiteral("68 04 07 05 10 ");
    // Four controls, port open or closed, text held or not, and two keys make 32 rounds, each with
    // a new window. The kinds of control differ because each could treat Enter or Escape in its
    // own way, the receive box above all.
    for (const Stop& stop : stops) {
        for (const bool open : {false, true}) {
            for (const bool full : {false, true}) {
                for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
                    SCOPED_TRACE(std::string(stop.kind) + (open ? ", open" : ", closed") +
                                 (full ? ", text held" : ", box empty") +
                                 (key == Qt::Key_Return ? ", Enter" : ", Escape"));
                    m_dlg.reset();
                    // Has to be set back in each round, since the round before ended with the
                    // answer yes.
                    m_nQuestionAnswer = IDNO;
                    open ? StartOpen() : Start();
                    if (full)
                        Type(IDC_RECEIVE, held);
                    QWidget* control = m_dlg->GetDlgItem(stop.id);
                    control->setFocus();
                    const int result = key == Qt::Key_Return ? IDOK : IDCANCEL;
                    QTest::keyClick(control, key);
                    // With the port closed and the receive box empty there is nothing to lose, so
                    // the window ends without a question. This holds for 8 of the 32 rounds.
                    if (!open && !full) {
                        ExpectNoBox();
                        EXPECT_TRUE(m_dlg->IsEnded());
                        EXPECT_EQ(m_dlg->GetResult(), result);
                        continue;
                    }
                    ExpectBox("确定要退出吗？");
                    EXPECT_EQ(m_lastBox.buttons, MessageButtons::YesNo);
                    EXPECT_EQ(m_lastBox.defaultButton, IDNO);
                    // 否 leaves everything as it was.
                    EXPECT_FALSE(m_dlg->IsEnded());
                    EXPECT_EQ(m_dlg->IsPortOpen(), open);
                    EXPECT_EQ(m_dlg->Comm().GetPortOpen(), open);
                    EXPECT_EQ(Text(IDC_RECEIVE), full ? held : QString());
                    m_nQuestionAnswer = IDYES;
                    // The same key again in the same window, which the first answer left running.
                    // Only the answer differs now, and the result must still tell Enter from
                    // Escape.
                    QTest::keyClick(control, key);
                    ExpectBox("确定要退出吗？");
                    EXPECT_TRUE(m_dlg->IsEnded());
                    EXPECT_EQ(m_dlg->GetResult(), result);
                }
            }
        }
    }
}

TEST_F(SetupWindow, CloseBoxAndAltF4EndAtOnceWithThePortOpenAndTextHeld) {
    StartOpen();
    Type(IDC_RECEIVE, "68 ");
    // Unlike Enter and Escape, closing the window itself asks nothing, although both reasons for
    // the question are present here.
    m_dlg->GetWindow()->close();
    ExpectNoBox();
    EXPECT_TRUE(m_dlg->IsEnded());
    EXPECT_EQ(m_dlg->GetResult(), IDCANCEL);

    m_dlg.reset();
    StartOpen();
    Type(IDC_RECEIVE, "68 ");
    // The system menu's close entry, which carries Alt+F4.
    EXPECT_TRUE(m_dlg->TriggerSystemMenuItem(SC_CLOSE));
    ExpectNoBox();
    EXPECT_TRUE(m_dlg->IsEnded());
}

TEST_F(SetupWindow, AboutEntryOpensTheAboutBoxForItsCommandOnly) {
    int about = 0;
    m_about = [&] { ++about; };
    Start();
    EXPECT_TRUE(m_dlg->TriggerSystemMenuItem(IDM_ABOUTBOX));
    EXPECT_EQ(about, 1);
    // Only the low four bits are free: 0x1F is still the About entry.
    QAction* entry = m_dlg->GetSystemMenu()->actions().back();
    // Clearing the low four bits of 0x1F leaves 0x10, which still matches the About command. 0x20
    // stays 0x20 and must open nothing, so the counter stops at 2.
    entry->setData(0x1Fu);
    entry->trigger();
    EXPECT_EQ(about, 2);
    entry->setData(0x20u);
    entry->trigger();
    EXPECT_EQ(about, 2);
    EXPECT_FALSE(m_dlg->IsEnded());
}

// ---- screenshots ------------------------------------------------------------

TEST_F(SetupWindow, RendersScreenshotsAfterStartAndAfterACardReply) {
    // Mixed values, with a letter pair and a leading zero, so that the second picture shows how
    // card bytes are formatted.
    m_sensor.Model().SetCard(7, {0x12, 0xAB, 0x0A, 0xFF});
    LinkPort(SENSOR_COM, m_sensor.SlavePath());
    Start();
    // The active window, as the operator sees it: the focus on the port list.
    m_dlg->GetWindow()->activateWindow();
    // Activation is carried out by the window system and takes time. A picture taken earlier could
    // lack the focus frame.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg->GetWindow()));
    // The pictures are written next to the test program, so the place does not depend on the
    // directory the tests are started from.
    const QDir out(QCoreApplication::applicationDirPath());
    EXPECT_TRUE(m_dlg->GetWindow()->grab().save(out.filePath("main.png")));
    Click(IDC_OPEN_PORT);
    Click(IDC_READ_ADDRESS);
    WaitReceive("68 04 07 01 0C ");
    Click(IDC_READ_CARD);
    // The receive box adds up, so the expected text holds both replies. The card checksum is
    // 07+01+12+AB+0A+FF = 1CE, cut to CE. The second picture must wait for this, or the card boxes
    // could still show "00".
    WaitReceive("68 04 07 01 0C 68 07 01 12 AB 0A FF CE ");
    EXPECT_EQ(Text(IDC_CARD2), "ab");
    EXPECT_TRUE(m_dlg->GetWindow()->grab().save(out.filePath("main-card.png")));
    ExpectNoBox();
}
