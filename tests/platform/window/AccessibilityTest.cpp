// What assistive technology reads of a dialog's controls, through Qt's
// accessibility interfaces: names from the label on the left or the group box,
// descriptions from the group box, read-only edits, empty statics left out.

#include "DialogTestSupport.h"

#include "platform/window/AccessibleNames.h"
#include "platform/window/CAnnouncer.h"
#include "tests/support/FocusMarkMeasure.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {
// The ids run on from 2000 without gaps, so the number a trace prints leads back to a control:
// 2005 is ID_BYTE_A, 2013 is ID_HIDDEN_EDIT. A new id goes at the end, or the later numbers shift.
// Labels and group boxes share IDC_STATIC, so a test cannot fetch a particular one by its id.
enum Ids {
    ID_PORT = 2000,
    ID_BAUD,
    ID_ADDRESS,
    ID_READONLY,
    ID_FREE,
    ID_BYTE_A,
    ID_BYTE_B,
    ID_BYTE_C,
    ID_INNER,
    ID_OTHER_BOX,
    ID_OK_ONE,
    ID_OK_TWO,
    ID_EMPTY,
    ID_HIDDEN_EDIT,
};

// Rows of a window in the ways the rule has to read them: a list before its
// label in template order, a label with a mnemonic, a label that lies in
// another box, boxes inside boxes, several unlabelled boxes in one group.
DialogTemplate NamingTemplate() {
    using namespace dlg;
    // An item without V is a hidden one: the last two labels and ID_HIDDEN_EDIT spell out WS_CHILD
    // alone.
    constexpr DWORD V = WS_CHILD | WS_VISIBLE;
    constexpr DWORD T = WS_TABSTOP;
    DialogTemplate t = Frame(901, "命名", "宋体", 9, 300, 200,
                             WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    // The four numbers are x, y, width and height, and the expected names rest on them. The box
    // "参数" covers x 13 to 112 and y 7 to 67, so both lists lie in it. "外面" ends at x 200, just
    // left of the box "写卡" at 205. ID_INNER lies in both nested boxes, while ID_OK_ONE at x 100 is
    // past the inner one, which ends at 90. Moving an item can change what several tests expect.
    t.items = {
        Combo(ID_PORT, 53, 21, 46, 101, V | T | CBS_DROPDOWNLIST),
        Static(IDC_STATIC, "串口号", 29, 21, 23, 13, V | SS_CENTER),
        Combo(ID_BAUD, 53, 39, 46, 73, V | T | CBS_DROPDOWN),
        Static(IDC_STATIC, "波特&率", 29, 40, 24, 13, V | SS_CENTER),
        Button(IDC_STATIC, "参数", 13, 7, 99, 60, V | BS_GROUPBOX),
        Static(IDC_STATIC, "当前的地址", 21, 83, 41, 8, V | SS_LEFT),
        Edit(ID_ADDRESS, 68, 80, 29, 12, V | T | WS_BORDER),
        // The label on the right of an edit does not name it.
        Edit(ID_READONLY, 120, 80, 29, 12, V | T | WS_BORDER | ES_READONLY),
        Static(IDC_STATIC, "单位", 152, 83, 20, 8, V | SS_LEFT),
        // A label on the same row but outside the box.
        Static(IDC_STATIC, "外面", 180, 110, 20, 8, V | SS_LEFT),
        Button(IDC_STATIC, "写卡", 205, 100, 90, 27, V | BS_GROUPBOX),
        Edit(ID_BYTE_B, 240, 110, 19, 12, V | T | WS_BORDER),
        Edit(ID_BYTE_A, 215, 110, 19, 12, V | T | WS_BORDER),
        Edit(ID_BYTE_C, 265, 110, 19, 12, V | T | WS_BORDER),
        Button(IDC_STATIC, "外框", 5, 130, 150, 60, V | BS_GROUPBOX),
        Button(IDC_STATIC, "内框", 10, 140, 80, 40, V | BS_GROUPBOX),
        Edit(ID_INNER, 20, 155, 40, 12, V | T | WS_BORDER),
        Button(ID_OK_ONE, "确定", 100, 150, 40, 14, V | T | BS_PUSHBUTTON),
        Button(IDC_STATIC, "其他", 160, 130, 130, 60, V | BS_GROUPBOX),
        Button(ID_OK_TWO, "确定", 170, 150, 40, 14, V | T | BS_PUSHBUTTON),
        Edit(ID_OTHER_BOX, 220, 150, 40, 12, V | T | WS_BORDER),
        Edit(ID_FREE, 200, 20, 40, 12, V | T | WS_BORDER),
        Static(ID_EMPTY, "", 129, 40, 8, 8, V | SS_LEFT),
        // Hidden: read beside hidden and shown alike, but a shown edit never
        // takes a hidden label.
        Static(IDC_STATIC, "隐藏", 170, 20, 20, 8, WS_CHILD | SS_LEFT),
        Static(IDC_STATIC, "隐藏二", 160, 40, 30, 8, WS_CHILD | SS_LEFT),
        Edit(ID_HIDDEN_EDIT, 200, 38, 40, 12, WS_CHILD | T | WS_BORDER),
    };
    return t;
}

// GoogleTest builds a new fixture for each test, so texts, entries and focus changed in one test
// do not reach the next. The dialog is constructed from the template first and its controls exist
// only after Create in SetUp. Tests that depend on focus or on open pop-ups call ShowActive
// themselves.
class AccessibleNames : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the bodies can use the controls
    // without checking Create again.
    void SetUp() override { ASSERT_TRUE(m_dlg.Create()); }

    // The interface is looked up anew at each call, and Qt keeps ownership of it, so callers must
    // not delete it.
    QAccessibleInterface* Of(int id) const {
        return QAccessible::queryAccessibleInterface(m_dlg.GetDlgItem(id));
    }

    CDialog m_dlg{NamingTemplate()};
};

// A name comes from the control's own text, else from a label on its left, else from its group
// box. A box that already gave the name is not repeated as the description, so ID_INNER has "内框"
// and an empty description. The two "确定" buttons keep their text and are told apart by their
// boxes. ID_FREE at y 20 ignores the hidden label on its row, while the hidden edit at y 38 takes
// "隐藏二".
TEST_F(AccessibleNames, ControlsWithoutTextTakeTheLabelOnTheirLeftOrTheirGroupBox) {
    struct Case {
        int id;
        const char* name;
        const char* description;
    } const cases[] = {
        {ID_PORT, "串口号", "参数"},    {ID_BAUD, "波特率", "参数"}, // without the mnemonic's "&"
        {ID_ADDRESS, "当前的地址", ""}, {ID_READONLY, "", ""},       // its label is on its right
        {ID_BYTE_A, "写卡 1", ""},      {ID_BYTE_B, "写卡 2", ""},   {ID_BYTE_C, "写卡 3", ""},
        {ID_INNER, "内框", ""},         {ID_OK_ONE, "确定", "外框"}, {ID_OK_TWO, "确定", "其他"},
        {ID_OTHER_BOX, "其他", ""},     {ID_FREE, "", ""},           {ID_HIDDEN_EDIT, "隐藏二", ""},
    };
    // The three edits in "写卡" are numbered from left to right: x 215, 240 and 265 give 1, 2 and 3,
    // although the template lists the middle one first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        QAccessibleInterface* control = Of(c.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->text(QAccessible::Name), QString::fromUtf8(c.name));
        EXPECT_EQ(control->text(QAccessible::Description), QString::fromUtf8(c.description));
    }
}

// The chosen entry must not take the place of the name. The tool tip is added to the description
// behind the box's title and a full-width colon, so neither of the two is lost.
TEST_F(AccessibleNames, AListKeepsItsValueAsTheValueAndAToolTipAfterItsBox) {
    auto* port = qobject_cast<QComboBox*>(m_dlg.GetDlgItem(ID_PORT));
    port->addItems({QStringLiteral("COM1"), QStringLiteral("COM3")});
    port->setCurrentIndex(1);
    port->setToolTip(QStringLiteral("/dev/ttyUSB0"));
    // This list is editable (CBS_DROPDOWN) and has no entries here, so its value can come only
    // from the edit field.
    auto* baud = qobject_cast<QComboBox*>(m_dlg.GetDlgItem(ID_BAUD));
    baud->setEditText(QStringLiteral("9600"));

    EXPECT_EQ(Of(ID_PORT)->role(), QAccessible::ComboBox);
    EXPECT_EQ(Of(ID_PORT)->text(QAccessible::Name), QStringLiteral("串口号"));
    EXPECT_EQ(Of(ID_PORT)->text(QAccessible::Value), QStringLiteral("COM3"));
    EXPECT_EQ(Of(ID_PORT)->text(QAccessible::Description), QStringLiteral("参数：/dev/ttyUSB0"));
    EXPECT_EQ(Of(ID_BAUD)->text(QAccessible::Value), QStringLiteral("9600"));
    // The opened list and the edit field stay its children.
    ASSERT_EQ(Of(ID_BAUD)->childCount(), 2);
    // Child 0 is the opened list and child 1 the edit field. The port list has no edit field and
    // therefore one child.
    EXPECT_EQ(Of(ID_BAUD)->child(1)->object(), baud->lineEdit());
    EXPECT_EQ(Of(ID_BAUD)->indexOfChild(Of(ID_BAUD)->child(0)), 0);
    EXPECT_EQ(Of(ID_PORT)->childCount(), 1);
}

TEST_F(AccessibleNames, AReadOnlyEditIsReadOnlyAndItsTextCanBeReadButNotChanged) {
    m_dlg.SetDlgItemText(ID_READONLY, QStringLiteral("12"));
    m_dlg.SetDlgItemText(ID_ADDRESS, QStringLiteral("7"));
    QAccessibleInterface* readOnly = Of(ID_READONLY);
    EXPECT_TRUE(readOnly->state().readOnly);
    EXPECT_FALSE(readOnly->state().editable);
    ASSERT_NE(readOnly->textInterface(), nullptr);
    EXPECT_EQ(readOnly->textInterface()->text(0, 2), QStringLiteral("12"));
    // Without this interface a client has no insert or delete call to use. Setting the value is a
    // second way in, which is why it is tried separately below.
    EXPECT_EQ(readOnly->editableTextInterface(), nullptr);
    readOnly->setText(QAccessible::Value, QStringLiteral("99"));
    EXPECT_EQ(m_dlg.GetDlgItemText(ID_READONLY), QStringLiteral("12"));

    QAccessibleInterface* editable = Of(ID_ADDRESS);
    EXPECT_FALSE(editable->state().readOnly);
    EXPECT_TRUE(editable->state().editable);
    ASSERT_NE(editable->editableTextInterface(), nullptr);
    // Offset 1 is behind the "7", so the edit then holds "75". The dialog and the accessible value
    // must both show the change.
    editable->editableTextInterface()->insertText(1, QStringLiteral("5"));
    EXPECT_EQ(m_dlg.GetDlgItemText(ID_ADDRESS), QStringLiteral("75"));
    EXPECT_EQ(editable->text(QAccessible::Value), QStringLiteral("75"));
}

TEST_F(AccessibleNames, AnEmptyStaticIsNotAmongTheWindowsChildrenUntilItShowsText) {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_dlg.GetWindow());
    QWidget* empty = m_dlg.GetDlgItem(ID_EMPTY);
    // Asks the window afresh at each call, so the same lambda serves before and after the static
    // gets its text.
    const auto listed = [&] {
        for (int i = 0; i < window->childCount(); ++i)
            if (window->child(i)->object() == empty)
                return true;
        return false;
    };
    EXPECT_FALSE(listed());
    // The lookup by child has to agree with the list by index, or a client walking up from the
    // static would find a parent that does not list it.
    EXPECT_EQ(window->indexOfChild(QAccessible::queryAccessibleInterface(empty)), -1);
    // Every other control on the screen is there, in order; the hidden ones,
    // which the operator never meets, are not.
    const auto shown = std::count_if(m_dlg.GetControls().begin(), m_dlg.GetControls().end(),
                                     [](const QWidget* control) { return !control->isHidden(); });
    // The empty static is not hidden, so it is counted in shown and taken off again by the 1.
    // isHidden looks at the control's own state; isVisible would also depend on whether the dialog
    // is on the screen.
    EXPECT_EQ(window->childCount(), static_cast<int>(shown) - 1);
    EXPECT_EQ(window->indexOfChild(Of(ID_HIDDEN_EDIT)), -1);
    // Index to child and back must give the same number, with no gap where a control was left out.
    for (int i = 0; i < window->childCount(); ++i)
        EXPECT_EQ(window->indexOfChild(window->child(i)), i);

    // The child list follows the text at once: the dialog is not created again and the same window
    // interface is asked.
    m_dlg.SetDlgItemText(ID_EMPTY, QStringLiteral("有字"));
    EXPECT_TRUE(listed());
}

// Works on the template alone and creates no window. It has a suite name of its own because
// GoogleTest does not allow TEST and TEST_F in one suite.
TEST(AccessibleNaming, TheRuleReadsPositionsNotTemplateOrder) {
    // The same template with its items reversed names every control alike.
    DialogTemplate forward = NamingTemplate();
    DialogTemplate reversed = forward;
    std::reverse(reversed.items.begin(), reversed.items.end());
    const std::vector<AccessibleNaming> a = NameTemplateControls(forward);
    std::vector<AccessibleNaming> b = NameTemplateControls(reversed);
    // The namings come in the order of the template's items, so the second result is turned round
    // to set the same control at the same index in both.
    std::reverse(b.begin(), b.end());
    // Has to be fatal, since the loop indexes b by the size of a.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].name, b[i].name) << i;
        EXPECT_EQ(a[i].description, b[i].description) << i;
    }
}
} // namespace

TEST_F(AccessibleNames, EveryTabStopShowsItsFocusAroundItAndLeavesItsOwnPixels) {
    ASSERT_TRUE(ShowActive(m_dlg));
    QWidget* window = m_dlg.GetWindow();
    const std::vector<QWidget*> stops = TabStops(window);
    // The template has twelve visible tab stops; the hidden edit has WS_TABSTOP too but is not
    // shown. The lower bound keeps the check below from passing on an empty or nearly empty list.
    ASSERT_GE(stops.size(), 10u);
    ExpectEveryStopMarked(window, stops);
}

TEST_F(AccessibleNames, TheFocusMarkFollowsItsControlAndLeavesWithTheFocus) {
    ASSERT_TRUE(ShowActive(m_dlg));
    auto* mark = m_dlg.GetWindow()->findChild<CFocusMark*>();
    ASSERT_NE(mark, nullptr);
    QWidget* edit = m_dlg.GetDlgItem(ID_ADDRESS);
    edit->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(mark->isVisible());
    // No events are processed between the move and the comparison, so the mark has to follow
    // during the move itself.
    edit->move(edit->pos() + QPoint(10, 5));
    // The mark reaches out by the gap and its own line on every side. With a margin of 3, for
    // example, an edit 60 wide would get a mark 66 wide, starting 3 further left.
    const int margin = CFocusMark::GAP + CFocusMark::WIDTH;
    EXPECT_EQ(mark->geometry(), edit->geometry().adjusted(-margin, -margin, margin, margin));
    // The focus inside an editable list is the list's.
    auto* baud = qobject_cast<QComboBox*>(m_dlg.GetDlgItem(ID_BAUD));
    baud->lineEdit()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(mark->Target(), baud);
    // Not a control of the window's: no mark, and none on the bus.
    mark->Follow(nullptr);
    EXPECT_FALSE(mark->isVisible());
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_dlg.GetWindow());
    EXPECT_EQ(window->indexOfChild(QAccessible::queryAccessibleInterface(mark)), -1);
}

TEST_F(AccessibleNames, TheWindowMenuByKeyboardOpensOnItsFirstEntryAndNamesNoKeys) {
    ASSERT_TRUE(ShowActive(m_dlg));
    QMenu* menu = m_dlg.GetSystemMenu();
    m_dlg.ShowSystemMenu(m_dlg.GetWindow()->mapToGlobal(QPoint(10, 10)), true);
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
    // The entry expected to be active is the first that can be chosen; separators and disabled
    // entries before it are passed over.
    QAction* first = nullptr;
    for (QAction* action : menu->actions())
        if (!first && !action->isSeparator() && action->isEnabled())
            first = action;
    EXPECT_EQ(menu->activeAction(), first);
    QAccessibleInterface* items = QAccessible::queryAccessibleInterface(menu);
    bool closeSeen = false;
    for (int i = 0; i < items->childCount(); ++i) {
        const QString name = items->child(i)->text(QAccessible::Name);
        // In a menu text the tab divides the caption from the key. The key belongs in the
        // Accelerator text, so that it is not read as part of the name.
        EXPECT_FALSE(name.contains(u'\t')) << name.toStdString();
        if (name.startsWith(QStringLiteral("关闭"))) {
            closeSeen = true;
            EXPECT_EQ(items->child(i)->text(QAccessible::Accelerator), QStringLiteral("Alt+F4"));
        }
    }
    // Without this the test would pass even if no entry began with "关闭" and the accelerator was
    // never compared.
    EXPECT_TRUE(closeSeen);
    menu->hide();
    // By mouse it opens with nothing chosen.
    m_dlg.ShowSystemMenu(m_dlg.GetWindow()->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
    EXPECT_EQ(menu->activeAction(), nullptr);
    menu->hide();
}

TEST_F(AccessibleNames, AListShowsItsChosenEntrySelectedAndNoneFocusedOnceClosed) {
    ASSERT_TRUE(ShowActive(m_dlg));
    auto* port = qobject_cast<QComboBox*>(m_dlg.GetDlgItem(ID_PORT));
    port->addItems({QStringLiteral("COM1"), QStringLiteral("COM3")});
    port->setCurrentIndex(1);
    port->setFocus();
    // The list is opened and closed once because its view has the focus while open, and an entry
    // could go on reporting it afterwards.
    port->showPopup();
    ASSERT_TRUE(WaitFor([&] { return port->view()->isVisible(); }));
    port->hidePopup();
    ASSERT_TRUE(WaitFor([&] { return !port->view()->isVisible(); }));
    // Child 0 is the list's view, which can still be read while it is closed.
    QAccessibleTableInterface* items = Of(ID_PORT)->child(0)->tableInterface();
    ASSERT_NE(items, nullptr);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(items->cellAt(row, 0)->state().focused);
        // Only row 1 was chosen, so "COM3" is selected and "COM1" is not.
        EXPECT_EQ(items->cellAt(row, 0)->state().selected, row == 1);
    }
    // Still the box's own choice, and the keys still move it.
    EXPECT_EQ(port->currentIndex(), 1);
    // Up goes from index 1 to index 0 with the list closed. The interface fetched before the key
    // press must report the new selection.
    QTest::keyClick(port, Qt::Key_Up);
    EXPECT_EQ(port->currentText(), QStringLiteral("COM1"));
    EXPECT_TRUE(items->cellAt(0, 0)->state().selected);
}

TEST_F(AccessibleNames, AnAnnouncementIsANotificationThatAppearsEachTimeAndShowsNothing) {
    CAnnouncer* announcer = CAnnouncer::Of(m_dlg.GetWindow());
    // A window has one announcer, so a second request returns the same object and the count runs
    // on.
    EXPECT_EQ(CAnnouncer::Of(m_dlg.GetWindow()), announcer);
    EXPECT_EQ(announcer->Current(), nullptr);
    announcer->Announce(QStringLiteral("串口已打开"));
    CAnnouncement* first = announcer->Current();
    announcer->Announce(QStringLiteral("串口已打开"));
    CAnnouncement* second = announcer->Current();
    // The same text again is a new appearance; the one before stays readable.
    ASSERT_NE(first, second);
    EXPECT_EQ(announcer->Count(), 2);
    QAccessibleInterface* said = QAccessible::queryAccessibleInterface(second);
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->role(), QAccessible::Notification);
    EXPECT_EQ(said->text(QAccessible::Name), QStringLiteral("串口已打开"));
    EXPECT_FALSE(said->state().invisible);
    // The earlier announcement must still exist here, as its state and name are read after the
    // second one was made. It turns invisible but keeps its text for a client that asks late.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(first)->state().invisible);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(first)->text(QAccessible::Name),
              QStringLiteral("串口已打开"));
    // Not a control of the window's, and no pixels.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_dlg.GetWindow());
    EXPECT_EQ(window->indexOfChild(said), -1);
    // The announcement hangs below the application and not below the window, which keeps it out of
    // the window's child list.
    EXPECT_EQ(said->parent()->role(), QAccessible::Application);
    EXPECT_TRUE(said->rect().isEmpty());
}
