/*
 * Builds the test template as real Qt widgets and checks them against Windows dialog behaviour.
 * The layout tests follow template units through the font's base units to pixels, then look at
 * styles, visibility and tab order. The combo and list tests wrap a dialog's widget in CComboBox
 * or CListCtrl and check the return values and selection rules of the Windows calls. Each test
 * creates its own dialog, and Create must succeed before a control is looked up. Tests that send
 * keys or read the focus also need ShowActive first.
 */
#include "DialogTestSupport.h"

#include "platform/window/CComboBox.h"
#include "platform/window/CListCtrl.h"
#include "platform/window/ControlProperties.h"
#include "platform/window/DialogUnits.h"

#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

// Horizontal values scale by base width / 4 and vertical ones by base height / 8. Left, top, width
// and height are each rounded separately: with base 6 × 12, x 53 gives 79.5 and so 80, while width
// 46 gives exactly 69.
TEST(DialogUnits, ConvertsAsTheDialogManagerDoes) {
    struct Case {
        QRect dlu;
        QSize base;
        QRect pixels;
    };
    const Case cases[] = {
        {{0, 0, 389, 256}, {6, 12}, {0, 0, 584, 384}}, // 583.5 rounds up
        {{53, 21, 46, 101}, {6, 12}, {80, 32, 69, 152}},
        {{29, 21, 23, 13}, {7, 13}, {51, 34, 40, 21}},
        {{1, 1, 1, 1}, {6, 12}, {2, 2, 2, 2}}, // 1.5 rounds away from zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapDialogRect(c.dlu, c.base), c.pixels) << c.dlu.x() << "," << c.dlu.y();
    // -6 / 4 is -1.5, which rounds away from zero to -2; plain integer division would give -1.
    EXPECT_EQ(MulDiv(-6, 1, 4), -2);
}

TEST(DialogLayout, GeometryComesFromTheTemplateFont) {
    CDialog dialog(TestTemplate());
    ASSERT_TRUE(dialog.Create());
    QWidget* window = dialog.GetWindow();
    // Every pixel value below depends on this font's metrics, so a missing font stops the test
    // here instead of failing each number. Only the first eight characters are compared, which
    // allows for suffixes in the family name.
    ASSERT_EQ(QFontInfo(window->font()).family().left(8), QStringLiteral("AR PL UM"))
        << "the Song-style font of set-up is needed for the known metrics";
    // 宋体 9 pt maps to AR PL UMing at 12 pixels: 6 × 12 base units.
    EXPECT_EQ(dialog.GetBaseUnits(), QSize(6, 12));
    // 389 × 6 / 4 = 583.5, rounded to 584, and 256 × 12 / 8 = 384.
    EXPECT_EQ(window->size(), QSize(584, 384));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()); // not resizable
    EXPECT_EQ(window->windowTitle(), QStringLiteral("测试"));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    // The mask removes the button hints and leaves the window type alone.
    EXPECT_EQ((window->windowFlags() & Qt::WindowType_Mask), Qt::Window); // own task-bar entry

    // From 102, 167, 43, 15 in template units: 153, 250.5, 64.5 and 22.5, with the halves rounded
    // up.
    EXPECT_EQ(dialog.GetDlgItem(ID_BUTTON_1)->geometry(), QRect(153, 251, 65, 23));
    EXPECT_EQ(dialog.GetDlgItem(ID_NUMBER_A)->geometry(), QRect(102, 255, 44, 18));
    // A combo's template height includes its list; the field keeps its own height.
    const QRect list = dialog.GetDlgItem(ID_SORTED_LIST)->geometry();
    EXPECT_EQ(list.topLeft(), QPoint(80, 32));
    EXPECT_EQ(list.width(), 69);
    // 152 is the template's 101 units in pixels, the height with the list dropped down.
    EXPECT_LT(list.height(), 152);
}

TEST(DialogLayout, KindsStylesAndHiddenControls) {
    CDialog dialog(TestTemplate());
    ASSERT_TRUE(dialog.Create());
    EXPECT_TRUE(qobject_cast<QPushButton*>(dialog.GetDlgItem(ID_BUTTON_1)));
    auto* number = qobject_cast<QLineEdit*>(dialog.GetDlgItem(ID_NUMBER_B));
    ASSERT_TRUE(number);
    EXPECT_TRUE(number->isReadOnly());
    EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.GetDlgItem(ID_NAME))->alignment() & Qt::AlignHCenter,
              Qt::AlignHCenter);
    // CBS_DROPDOWNLIST allows choosing only, while CBS_DROPDOWN adds an edit field.
    EXPECT_FALSE(qobject_cast<QComboBox*>(dialog.GetDlgItem(ID_SORTED_LIST))->isEditable());
    EXPECT_TRUE(qobject_cast<QComboBox*>(dialog.GetDlgItem(ID_SORTED_COMBO))->isEditable());
    // Hidden controls exist but are not shown; the hosted control never is.
    ASSERT_TRUE(dialog.GetDlgItem(ID_HIDDEN_EDIT));
    // isHidden asks about the control's own state. isVisible would be false for every control
    // here, because the window has not been shown.
    EXPECT_TRUE(dialog.GetDlgItem(ID_HIDDEN_EDIT)->isHidden());
    EXPECT_TRUE(dialog.GetDlgItem(ID_HOSTED)->isHidden());
    EXPECT_FALSE(ControlStyle(dialog.GetDlgItem(ID_HIDDEN_EDIT)) & WS_VISIBLE);
    // A label without SS_NOPREFIX drops the '&' from what it shows, not from its text.
    auto* label = qobject_cast<QLabel*>(dialog.GetControls()[12]);
    // This label shares IDC_STATIC with others, so it is fetched by its place in the template,
    // counted from 0. Inserting an item before it shifts the index.
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("当前的地址"));
    EXPECT_EQ(GetWindowText(label), QStringLiteral("当前&的地址"));

    QPixmap red(32, 32);
    red.fill(Qt::red);
    dialog.SetDlgItemIcon(ID_ICON, QIcon(red));
    auto* icon = qobject_cast<QLabel*>(dialog.GetDlgItem(ID_ICON));
    // The template's 20 × 20 units would be 30 × 30 pixels; the label takes the icon's size
    // instead.
    EXPECT_EQ(icon->size(), QSize(32, 32));
    EXPECT_EQ(icon->pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
}

TEST(DialogLayout, TabOrderIsTemplateOrder) {
    CDialog dialog(TestTemplate());
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(ShowActive(dialog));
    // Initial focus: the first tab stop.
    EXPECT_EQ(QApplication::focusWidget(), dialog.GetDlgItem(ID_SORTED_LIST));
    // Starts after the first tab stop and ends on it, so the wrap is covered. The hidden edit and
    // the hosted control have WS_TABSTOP but are skipped because they are not shown.
    const std::vector<int> expected = {
        ID_SORTED_COMBO, ID_NUMBER_A, ID_NUMBER_B, ID_CHECK, ID_NAME,        ID_BUTTON_1,
        ID_BUTTON_2,     IDOK,        ID_NOTES,    ID_LIST,  ID_PLAIN_COMBO, ID_SORTED_LIST};
    std::vector<int> byTab;
    std::vector<int> byQuery;
    QWidget* at = dialog.GetDlgItem(ID_SORTED_LIST);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Two walks run side by side: one asks the dialog for the next stop, the other presses Tab
        // and sees where focus lands. Both must give the same order.
        at = dialog.GetNextDlgTabItem(at);
        byQuery.push_back(ControlId(at));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // Focus may rest on a widget inside a control, so climb to the direct child of the window,
        // which carries the control id.
        while (focus && focus->parentWidget() != dialog.GetWindow())
            focus = focus->parentWidget();
        byTab.push_back(ControlId(focus));
    }
    EXPECT_EQ(byTab, expected);
    EXPECT_EQ(byQuery, expected);
    // Backwards from the notes, the hidden edit between them is passed over and the OK button is
    // reached.
    EXPECT_EQ(dialog.GetNextDlgTabItem(dialog.GetDlgItem(ID_NOTES), true), dialog.GetDlgItem(IDOK));
}

TEST(ComboBox, SortedEntriesKeepCaseBlindAscendingOrder) {
    CDialog dialog(TestTemplate());
    ASSERT_TRUE(dialog.Create());
    for (int id : {ID_SORTED_LIST, ID_SORTED_COMBO}) {
        CComboBox combo(dialog.GetDlgItem(id));
        // AddString returns the index where the entry landed, not the count: "Even" goes in at 0
        // and moves "None" and "Odd" down.
        EXPECT_EQ(combo.AddString(QStringLiteral("None")), 0);
        EXPECT_EQ(combo.AddString(QStringLiteral("Odd")), 1);
        EXPECT_EQ(combo.AddString(QStringLiteral("Even")), 0);
        EXPECT_EQ(combo.AddString(QStringLiteral("even")), 1); // equal texts: after the first
        EXPECT_EQ(combo.AddString(QStringLiteral("F")), 2);
        // Index 5 is one past the last entry and reads as an empty string.
        const QStringList texts = {combo.GetLBText(0), combo.GetLBText(1), combo.GetLBText(2),
                                   combo.GetLBText(3), combo.GetLBText(4), combo.GetLBText(5)};
        EXPECT_EQ(texts, (QStringList{"Even", "even", "F", "None", "Odd", ""}));
        EXPECT_EQ(combo.GetCurSel(), -1) << "adding selects nothing";
        EXPECT_EQ(combo.FindStringExact(-1, QStringLiteral("NONE")), 3);
        // The whole text must match; a prefix is not enough.
        EXPECT_EQ(combo.FindStringExact(-1, QStringLiteral("Non")), CB_ERR);
        // The search begins after the given index, so -1 starts at the first entry and 0 starts at
        // the second.
        EXPECT_EQ(combo.FindStringExact(0, QStringLiteral("EVEN")), 1);
        EXPECT_EQ(combo.FindStringExact(1, QStringLiteral("EVEN")), 0); // wraps
        EXPECT_EQ(combo.SetCurSel(3), 3);
        EXPECT_EQ(combo.GetWindowText(), QStringLiteral("None"));
        // An index out of range is an error and also clears the selection made before.
        EXPECT_EQ(combo.SetCurSel(9), CB_ERR);
        EXPECT_EQ(combo.GetCurSel(), -1);
        // DeleteString returns the number of entries left.
        EXPECT_EQ(combo.DeleteString(0), 4);
        EXPECT_EQ(combo.GetCount(), 4);
    }
    // Without CBS_SORT the entries stay in the order they were added.
    CComboBox plain(dialog.GetDlgItem(ID_PLAIN_COMBO));
    for (const char* baud : {"9600", "1200", "115200"})
        plain.AddString(QString::fromUtf8(baud));
    EXPECT_EQ(plain.GetLBText(0), QStringLiteral("9600"));
    EXPECT_EQ(plain.GetLBText(2), QStringLiteral("115200"));
}

TEST(ComboBox, TypingIntoAnEditableBoxLeavesNoEntrySelected) {
    CDialog dialog(TestTemplate());
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(ShowActive(dialog));
    CComboBox combo(dialog.GetDlgItem(ID_PLAIN_COMBO));
    combo.AddString(QStringLiteral("9600"));
    combo.AddString(QStringLiteral("19200"));
    combo.SetCurSel(1);
    auto* edit = combo.GetWidget()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    // The typed text replaces the selected "19200" and matches no entry, so the current selection
    // must be dropped as well.
    QTest::keyClicks(edit, QStringLiteral("1500"));
    EXPECT_EQ(combo.GetCurSel(), -1);
    EXPECT_EQ(combo.GetWindowText(), QStringLiteral("1500"));
    EXPECT_EQ(combo.GetCount(), 2);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(combo.GetCount(), 2) << "Enter adds nothing to the list";
}

TEST(ListCtrl, ReportListOperations) {
    CDialog dialog(TestTemplate());
    ASSERT_TRUE(dialog.Create());
    CListCtrl list(dialog.GetDlgItem(ID_LIST));
    ASSERT_TRUE(list.IsAttached());
    list.SetExtendedStyle(list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    EXPECT_TRUE(list.GetWidget()->showGrid());
    // A Windows colour value holds blue in the high byte and red in the low one, the reverse of
    // the usual RGB hex notation.
    list.SetBkColor(0xFFF7F7u);   // RGB(247, 247, 255)
    list.SetTextColor(0xFF0000u); // RGB(0, 0, 255)
    list.SetTextBkColor(0xFFF7F7u);
    EXPECT_EQ(list.GetWidget()->palette().color(QPalette::Base), QColor(247, 247, 255));
    EXPECT_EQ(list.GetWidget()->palette().color(QPalette::Text), QColor(0, 0, 255));
    EXPECT_EQ(list.InsertColumn(0, QStringLiteral("卡号"), LVCFMT_LEFT, 120), 0);
    EXPECT_EQ(list.InsertColumn(1, QStringLiteral("姓名"), LVCFMT_LEFT, 90), 1);
    EXPECT_EQ(list.GetWidget()->columnWidth(0), 120);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(list.InsertItem(row, QString::number(row)), row);
        list.SetItemText(row, 1, QStringLiteral("名%1").arg(row));
    }
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(2, 1), QStringLiteral("名2"));
    // The text background was set before any row existed, so cells added later must take it too.
    EXPECT_EQ(list.GetWidget()->item(1, 1)->background().color(), QColor(247, 247, 255));
    // Position 0 means that nothing is selected.
    EXPECT_EQ(list.GetFirstSelectedItemPosition(), 0);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), -1);

    // The first argument after the row gives the new bits, the second says which bits may change.
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED); // single selection: replaces
    int position = list.GetFirstSelectedItemPosition();
    // GetNextSelectedItem returns the row and advances position, which becomes 0 when no selected
    // row follows.
    EXPECT_EQ(list.GetNextSelectedItem(position), 2);
    EXPECT_EQ(position, 0);

    // Row 2 is the selected one, and Qt could move the selection to a neighbour when it goes.
    EXPECT_TRUE(list.DeleteItem(2));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), -1) << "no row selected in place of it";
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_FALSE(list.DeleteItem(5));
}
