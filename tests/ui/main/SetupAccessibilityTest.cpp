// The main window and the personnel window as assistive technology reads them
// through Qt's accessibility interfaces (the bus test reads the real program).

#include "tests/ui/main/SetupWindowFixture.h"

#include "tests/support/FocusMarkMeasure.h"
#include "ui/personnel/CPersonnelDlg.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QItemSelectionModel>
#include <QTest>
#include <algorithm>

namespace {
QString S(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

// The two buttons that read 确定 are told apart only by their descriptions, 输出内容设置 and 输出模式设置, so
// name and description have to be kept together in this table.
TEST_F(SetupWindow, EveryControlIsNamedAsThePersonReadingTheWindowWould) {
    LinkPort(SENSOR_COM, m_sensor.SlavePath());
    Start();
    struct Case {
        int id;
        QAccessible::Role role;
        const char* name;
        // Null means the description is not checked, as for the port list; an empty string is a
        // check that the control has none.
        const char* description;
    } const cases[] = {
        {IDC_PORT_LIST, QAccessible::ComboBox, "串口号", nullptr},
        {IDC_BAUD, QAccessible::ComboBox, "波特率", "参数初始化"},
        {IDC_DATA_BITS, QAccessible::ComboBox, "数据位", "参数初始化"},
        {IDC_STOP_BITS, QAccessible::ComboBox, "停止位", "参数初始化"},
        {IDC_PARITY, QAccessible::ComboBox, "校验位", "参数初始化"},
        {IDC_SENSOR_BAUD, QAccessible::ComboBox, "波特率设置", ""},
        {IDC_CUR_ADDRESS, QAccessible::EditableText, "当前的地址", "地址设置"},
        {IDC_NEW_ADDRESS, QAccessible::EditableText, "更改的地址", "地址设置"},
        {IDC_CARD1, QAccessible::EditableText, "写卡 四位十六进制数 1", ""},
        {IDC_CARD2, QAccessible::EditableText, "写卡 四位十六进制数 2", ""},
        {IDC_CARD3, QAccessible::EditableText, "写卡 四位十六进制数 3", ""},
        {IDC_CARD4, QAccessible::EditableText, "写卡 四位十六进制数 4", ""},
        {IDC_RECEIVE, QAccessible::EditableText, "接收区", ""},
        {IDC_OUT_CONTENT_OK, QAccessible::Button, "确定", "输出内容设置"},
        {IDC_OUT_MODE_OK, QAccessible::Button, "确定", "输出模式设置"},
        {IDC_PORT_LAMP, QAccessible::Graphic, "串口已关闭", "参数初始化"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QAccessibleInterface* control =
            QAccessible::queryAccessibleInterface(m_dlg->GetDlgItem(c.id));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->role(), c.role);
        EXPECT_EQ(control->text(QAccessible::Name), S(c.name));
        if (c.description) {
            EXPECT_EQ(control->text(QAccessible::Description), S(c.description));
        }
    }
    // The two lists that both show 9600 are told apart by name; the value stays.
    QAccessibleInterface* baud = QAccessible::queryAccessibleInterface(Combo(IDC_BAUD));
    EXPECT_EQ(baud->text(QAccessible::Value), "9600");
    // The role cannot show this: the current and the new address are both EditableText, and only
    // the state says that the first takes no typing.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(m_dlg->GetDlgItem(IDC_CUR_ADDRESS))
                    ->state()
                    .readOnly);
}

// (That a screen reader hears the change is read through the bus.)
TEST_F(SetupWindow, ThePortLampSaysWhetherThePortIsOpen) {
    StartOpen();
    QAccessibleInterface* lamp =
        QAccessible::queryAccessibleInterface(m_dlg->GetDlgItem(IDC_PORT_LAMP));
    EXPECT_EQ(lamp->text(QAccessible::Name), S("串口已打开"));
    EXPECT_EQ(lamp->text(QAccessible::Description), S("参数初始化"));
    // StartOpen left the port open, so this press closes it. The interface fetched before is read
    // again and must give the new name, not a remembered one.
    Click(IDC_OPEN_PORT);
    EXPECT_EQ(lamp->text(QAccessible::Name), S("串口已关闭"));
}

// A reply frame of length byte 4 with its checksum.
QByteArray ShortReply(int kind, int data) {
    // The checksum is the low byte of the sum of length, kind and data; the leading 0x68 is not
    // counted. ShortReply(0x09, 0x0A) sums 04 + 09 + 0A = 17, and ShortReply(0x03, 0xFF) sums to
    // 0x106 and sends 06. The length 4 counts itself, kind, data and checksum.
    return Bytes({0x68, 0x04, kind, data, (0x04 + kind + data) & 0xFF});
}

TEST_F(SetupWindow, EveryOutcomeIsToldInTheWindowsOwnWords) {
    m_sensor.Model().SetAddress(1);
    StartOpen();
    COutcomeAnnouncer& said = m_dlg->Announcer();
    EXPECT_EQ(said.LastSaid(), S("串口已打开"));
    // An answer is said each time, also when it is the same as the last.
    for (int time = 0; time < 2; ++time) {
        // Both rounds say the same words, so LastSaid alone could not tell a second saying from
        // the first; the count can.
        const int before = said.SaidCount();
        Click(IDC_READ_ADDRESS);
        ASSERT_TRUE(WaitFor([&] { return said.SaidCount() == before + 1; }));
        EXPECT_EQ(said.LastSaid(), S("当前的地址 1"));
    }
    // Each kind of reply, as the sensor may send it on its own.
    Type(IDC_NEW_ADDRESS, QStringLiteral("7"));
    // Kind 0x02 depends on its data: FF tells the new address as the current one, here the 7 typed
    // just above, while 00 is told as 写地址 00. Kind 0x09 is told as the whole frame in hex.
    struct Case {
        QByteArray frame;
        const char* words;
    } const cases[] = {
        {Bytes({0x68, 0x07, 0x12, 0xAB, 0xCD, 0xEF, 0x01, 0x81}), "读卡 ab cd ef 01"},
        {ShortReply(0x03, 0xFF), "设置波特率 FF"},
        {ShortReply(0x04, 0xFF), "输出模式设置 FF"},
        {ShortReply(0x05, 0xFF), "输出内容设置 FF"},
        {ShortReply(0x06, 0xFF), "写入 FF"},
        {ShortReply(0x02, 0xFF), "当前的地址 7"},
        {ShortReply(0x02, 0x00), "写地址 00"},
        {ShortReply(0x09, 0x0A), "接收区 68 04 09 0A 17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        m_sensor.Send(c.frame);
        // Neighbouring rows have different words, so the wait cannot be met by what the row before
        // left behind.
        ASSERT_TRUE(WaitFor([&] { return said.LastSaid() == S(c.words); }));
    }
    // A bad checksum has its message box and nothing else.
    const int before = said.SaidCount();
    // The sum is 04 + 07 + 05 = 10, and the frame carries 11. Waiting for the box first shows that
    // the frame has been dealt with, so an unchanged count means silence.
    m_sensor.Send(Bytes({0x68, 0x04, 0x07, 0x05, 0x11}));
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.isEmpty(); }));
    EXPECT_EQ(said.SaidCount(), before);
    m_boxes.clear();
    Click(IDC_OPEN_PORT);
    EXPECT_EQ(said.LastSaid(), S("串口已关闭"));
}

TEST_F(SetupWindow, AStreamedValueIsSaidWhenItChangesAndOtherwiseOncePerPeriod) {
    StartOpen();
    COutcomeAnnouncer& said = m_dlg->Announcer();
    // The four equal frames below must arrive within these 300 ms to count as one saying; the 350
    // ms wait further down is long enough to pass the period.
    said.SetRepeatMs(300);
    const QByteArray card = Bytes({0x68, 0x07, 0x12, 0xAB, 0xCD, 0xEF, 0x01, 0x81});
    const QByteArray other = Bytes({0x68, 0x07, 0x12, 0x11, 0x22, 0x33, 0x44, 0xC3});
    const int start = said.SaidCount();
    const auto sendAndWait = [&](const QByteArray& frame) {
        const qsizetype length = m_dlg->ReceiveTextLength();
        m_sensor.Send(frame);
        // The receive area grows by three characters a byte, two hex digits and a space: 24 for
        // these 8-byte frames. Waiting for that makes an unchanged count mean that the value was
        // kept quiet, not that the frame is still on its way.
        ASSERT_TRUE(
            WaitFor([&] { return m_dlg->ReceiveTextLength() == length + 3 * frame.size(); }));
    };
    for (int i = 0; i < 4; ++i)
        sendAndWait(card);
    EXPECT_EQ(said.SaidCount(), start + 1);
    sendAndWait(other);
    EXPECT_EQ(said.SaidCount(), start + 2);
    EXPECT_EQ(said.LastSaid(), S("读卡 11 22 33 44"));
    sendAndWait(other);
    EXPECT_EQ(said.SaidCount(), start + 2);
    // Once the period is over, the same value is said again.
    QTest::qWait(350);
    sendAndWait(other);
    EXPECT_EQ(said.SaidCount(), start + 3);
}

TEST_F(SetupWindow, ThePortListReadsItsShownPortAndNothingWhenItShowsNone) {
    LinkPort(SENSOR_COM, m_sensor.SlavePath());
    LinkPort(1, m_sensor.SlavePath());
    Start();
    QComboBox* ports = Combo(IDC_PORT_LIST);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(ports);
    ASSERT_NE(list->textInterface(), nullptr);
    // Asked anew at each call, since the selection moves with the shown port and is empty at the
    // end.
    const auto selectedRows = [&] { return ports->view()->selectionModel()->selectedRows(); };
    EXPECT_EQ(list->text(QAccessible::Value), S("COM3"));
    EXPECT_EQ(list->textInterface()->text(0, 4), S("COM3"));
    ASSERT_EQ(selectedRows().size(), 1);
    EXPECT_EQ(selectedRows()[0].row(), ports->currentIndex());
    // Down in the closed list is told.
    ports->setFocus();
    m_dlg->GetWindow()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg->GetWindow()));
    // COM1 stands above COM3, so one Up shows it without opening the list.
    QTest::keyClick(ports, Qt::Key_Up);
    EXPECT_EQ(ports->currentText(), S("COM1"));
    EXPECT_EQ(m_dlg->Announcer().LastSaid(), S("COM1"));
    EXPECT_EQ(selectedRows()[0].row(), ports->currentIndex());
    // Both ports go: nothing shown, nothing selected, and no empty text said.
    LinkPort(1, QString());
    LinkPort(SENSOR_COM, QString());
    ASSERT_TRUE(WaitFor([&] { return ports->count() == 0; }));
    EXPECT_EQ(list->text(QAccessible::Value), QString());
    EXPECT_EQ(list->textInterface()->characterCount(), 0);
    EXPECT_TRUE(selectedRows().isEmpty());
    // Had the emptied list been announced, the last words said would now be empty.
    EXPECT_FALSE(m_dlg->Announcer().LastSaid().isEmpty());
}

TEST_F(SetupWindow, EveryTabStopShowsItsFocusAroundIt) {
    LinkPort(SENSOR_COM, m_sensor.SlavePath());
    Start();
    QWidget* window = m_dlg->GetWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const std::vector<QWidget*> stops = TabStops(window);
    // The icon button is among them.
    EXPECT_NE(std::find(stops.begin(), stops.end(), m_dlg->GetDlgItem(IDC_OPEN_PORT)), stops.end());
    // A control that becomes a tab stop, or stops being one, changes this number.
    EXPECT_EQ(stops.size(), 27u);
    ExpectEveryStopMarked(window, stops);
}

TEST_F(SetupWindow, OnlyWhatIsShownIsAmongTheWindowsChildren) {
    Start();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_dlg->GetWindow());
    for (int i = 0; i < window->childCount(); ++i) {
        auto* control = qobject_cast<QWidget*>(window->child(i)->object());
        ASSERT_NE(control, nullptr) << i;
        EXPECT_FALSE(control->isHidden()) << control->accessibleName().toStdString();
    }
    // These controls exist in the dialog but are hidden; indexOfChild gives -1 for what is not
    // among the window's children.
    for (const int hidden : {IDC_SEND_TEXT, IDC_PERSONNEL, IDC_HEX_RECEIVE, IDC_CLOCK})
        EXPECT_EQ(
            window->indexOfChild(QAccessible::queryAccessibleInterface(m_dlg->GetDlgItem(hidden))),
            -1)
            << hidden;
}

TEST(PersonnelAccessibility, TheListIsANamedTableOfRowsAndColumns) {
    CPersonnelDlg dlg;
    ASSERT_TRUE(dlg.Create());
    QAccessibleInterface* list =
        QAccessible::queryAccessibleInterface(dlg.GetDlgItem(IDC_PERSONNEL_LIST));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::Table);
    EXPECT_EQ(list->text(QAccessible::Name), S("人员基本信息"));
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 4);
    EXPECT_EQ(table->columnCount(), 4);
    // Rows and columns count from 0: column 3 is the fourth and last, and cell (0, 1) is the
    // second column of the first row.
    EXPECT_EQ(table->columnDescription(3), S("最近使用时间"));
    EXPECT_EQ(table->cellAt(0, 1)->text(QAccessible::Name), S("阿吴"));
    dlg.DestroyWindow();
}
