// The main window and the personnel window as assistive technology reads them
// through Qt's accessibility interfaces (the bus test reads the real program).

#include "tests/ui/main/SetupWindowFixture.h"

#include "ui/personnel/CPersonnelDlg.h"

#include <QAccessible>

namespace {
// The expected texts are UTF-8 literals; this makes them comparable with the strings Qt returns.
QString S(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

// Reads role, name and description through the interface a screen reader would use. The port is
// linked but not opened, so the lamp is expected to say that it is closed.
TEST_F(SetupWindow, EveryControlIsNamedAsThePersonReadingTheWindowWould) {
    LinkPort(SENSOR_COM, m_sensor.SlavePath());
    Start();
    // A null description means that it is not checked, while an empty one requires that the
    // control has none.
    struct Case {
        int id;
        QAccessible::Role role;
        const char* name;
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
        // Names the control's id in a failure message, since all cases share the same checks.
        SCOPED_TRACE(c.id);
        QAccessibleInterface* control =
            QAccessible::queryAccessibleInterface(m_dlg->GetDlgItem(c.id));
        // Ends the test here, because the checks below would use a null pointer.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->role(), c.role);
        EXPECT_EQ(control->text(QAccessible::Name), S(c.name));
        if (c.description) {
            EXPECT_EQ(control->text(QAccessible::Description), S(c.description));
        }
    }
    // The two lists that both show 9600 are told apart by name; the value stays.
    QAccessibleInterface* baud = QAccessible::queryAccessibleInterface(Combo(IDC_BAUD));
    // The name must not take the place of the value: the list is called "波特率" and still reports
    // 9600 as its value.
    EXPECT_EQ(baud->text(QAccessible::Value), "9600");
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(m_dlg->GetDlgItem(IDC_CUR_ADDRESS))
                    ->state()
                    .readOnly);
}

// (That a screen reader hears the change is read through the bus.)
TEST_F(SetupWindow, ThePortLampSaysWhetherThePortIsOpen) {
    // The port is open at first and the click closes it. The same interface is asked both times,
    // so its name has to follow the port's state and not be fixed when the window is made.
    StartOpen();
    QAccessibleInterface* lamp =
        QAccessible::queryAccessibleInterface(m_dlg->GetDlgItem(IDC_PORT_LAMP));
    EXPECT_EQ(lamp->text(QAccessible::Name), S("串口已打开"));
    EXPECT_EQ(lamp->text(QAccessible::Description), S("参数初始化"));
    Click(IDC_OPEN_PORT);
    EXPECT_EQ(lamp->text(QAccessible::Name), S("串口已关闭"));
}

// Needs neither the main window nor a sensor: the dialog is created on its own and destroyed at
// the end. An early failed assertion leaves that to the dialog's destructor.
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
    // Rows and columns count from 0, so column 3 is the last of four and cell (0, 1) is the second
    // cell of the first row.
    EXPECT_EQ(table->columnDescription(3), S("最近使用时间"));
    EXPECT_EQ(table->cellAt(0, 1)->text(QAccessible::Name), S("阿吴"));
    dlg.DestroyWindow();
}
