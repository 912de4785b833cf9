/*
 * Sends real Qt key and mouse events to a dialog and checks what comes out: commands, system
 * commands, the modal result, button styles and popup menus. CKeyDialog logs the ids that reach it
 * and exchanges one number, which lets a test tell OK, which reads the box, from Cancel, which
 * does not. CStyleRecorder logs the style changes sent to an owner-drawn button as the focus
 * moves. Keys go to the focused widget in most tests, so a dialog has to be shown and active
 * before the first key is sent.
 */
#include "DialogTestSupport.h"

#include "platform/window/CButton.h"
#include "platform/window/CDataExchange.h"

#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
class CKeyDialog : public CDialog {
public:
    CKeyDialog() : CDialog(TestTemplate()) {
        // The handler captures this and writes to m_commands, so it is valid only while this
        // object stays where it was built.
        MapCommand(ID_BUTTON_1, [this] { m_commands.push_back(ID_BUTTON_1); });
    }
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, ID_NUMBER_A, m_nA); }
    void OnSysCommand(UINT id) override {
        // Logged before the base class acts, because its handling of SC_CLOSE ends the dialog.
        m_sysCommands.push_back(id);
        CDialog::OnSysCommand(id);
    }
    int m_nA = 0;
    std::vector<int> m_commands;
    std::vector<UINT> m_sysCommands;
};

// Records the style messages of the dialog manager, and answers the dialog
// code of a push button as an owner-drawn push button must.
class CStyleRecorder : public CButton {
public:
    // The button type is a number in the low bits, not a set of flags, so the whole mask is
    // cleared before BS_OWNERDRAW goes in.
    void PreSubclassWindow() override { ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW); }
    UINT OnGetDlgCode() override {
        // An owner-drawn type leaves no room in the style for "default", so the answer comes from
        // m_bDefault, which OnSetStyle keeps.
        return CButton::OnGetDlgCode() | (m_bDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    }
    LRESULT OnSetStyle(DWORD style, bool redraw) override {
        m_styles.push_back(style);
        // Only types 0 (push button) and 1 (default push button) decide the flag; a higher type
        // leaves it as it was.
        if ((style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON)
            m_bDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        // OR-ing in BS_OWNERDRAW (0xB) cannot clear bit 2, so that bit is masked out first.
        // Whatever type is asked for, the low four bits end as 0xB: a request for 1 gives 0xB.
        return CButton::OnSetStyle((style & ~0x14u) | BS_OWNERDRAW, redraw);
    }
    bool m_bDefault = false;
    std::vector<DWORD> m_styles;
};

// Null while no widget of the application has the focus. Tab moves the focus, so the tests ask
// again before every key instead of keeping the pointer.
QWidget* Focused() {
    return QApplication::focusWidget();
}
} // namespace

TEST(Keyboard, EnterOffAButtonIsOkAndNeedsTheExchangeToGetThrough) {
    CRecordedBoxes boxes;
    CKeyDialog dialog;
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(ShowActive(dialog));
    // "12a" is no integer: the exchange fails, one message box is recorded and the dialog stays
    // open.
    dialog.SetDlgItemText(ID_NUMBER_A, QStringLiteral("12a"));
    dialog.GotoDlgCtrl(dialog.GetDlgItem(ID_NUMBER_A));
    QTest::keyClick(Focused(), Qt::Key_Return);
    EXPECT_FALSE(dialog.IsEnded());
    ASSERT_EQ(boxes.Boxes().size(), 1u);

    dialog.SetDlgItemText(ID_NUMBER_A, QStringLiteral("12"));
    dialog.GotoDlgCtrl(dialog.GetDlgItem(ID_CHECK)); // a check box is not a push button
    // Qt gives the keypad's Enter a key code of its own, apart from Key_Return, so both have to
    // lead to OK.
    QTest::keyClick(Focused(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(dialog.IsEnded());
    EXPECT_EQ(dialog.GetResult(), IDOK);
    EXPECT_EQ(dialog.m_nA, 12);
}

TEST(Keyboard, EnterInAMultiLineEditWithoutWantReturnIsOk) {
    CKeyDialog dialog;
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(ShowActive(dialog));
    dialog.GotoDlgCtrl(dialog.GetDlgItem(ID_NOTES));
    QTest::keyClick(Focused(), Qt::Key_Return);
    EXPECT_EQ(dialog.GetResult(), IDOK);
}

TEST(Keyboard, EnterOnAPushButtonClicksIt) {
    CKeyDialog dialog;
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(ShowActive(dialog));
    dialog.GotoDlgCtrl(dialog.GetDlgItem(ID_BUTTON_1));
    QTest::keyClick(Focused(), Qt::Key_Return);
    // Comparing the whole list also catches a second click from the same key press.
    EXPECT_EQ(dialog.m_commands, std::vector<int>{ID_BUTTON_1});
    EXPECT_FALSE(dialog.IsEnded());
}

TEST(Keyboard, EscapeAndTheCloseBoxCancel) {
    {
        CKeyDialog dialog;
        ASSERT_TRUE(dialog.Create());
        ASSERT_TRUE(ShowActive(dialog));
        // This text would hold back an OK, so the dialog can end here only by a path that skips
        // the exchange.
        dialog.SetDlgItemText(ID_NUMBER_A, QStringLiteral("not a number"));
        QTest::keyClick(Focused(), Qt::Key_Escape);
        EXPECT_EQ(dialog.GetResult(), IDCANCEL) << "Cancel does not exchange";
    }
    {
        CKeyDialog dialog;
        ASSERT_TRUE(dialog.Create());
        ASSERT_TRUE(ShowActive(dialog));
        dialog.GetWindow()->close(); // what the window manager's close box does
        // Closing the window has to pass through OnSysCommand exactly once, and the cancel follows
        // from there.
        EXPECT_EQ(dialog.m_sysCommands, std::vector<UINT>{SC_CLOSE});
        EXPECT_EQ(dialog.GetResult(), IDCANCEL);
        EXPECT_FALSE(dialog.GetWindow()->isVisible());
    }
}

TEST(Keyboard, DoModalRunsANestedLoopUntilEscape) {
    CKeyDialog dialog;
    bool sawWindow = false;
    // DoModal blocks, so the key press is queued beforehand and runs inside its nested loop. The
    // window may not be visible yet when the timer fires, hence the wait.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitFor([&] { return dialog.GetWindow() && dialog.GetWindow()->isVisible(); }));
        // Sampled here because the window no longer exists once DoModal returns.
        sawWindow = QApplication::activeModalWidget() == dialog.GetWindow();
        QTest::keyClick(dialog.GetWindow(), Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(dialog.GetWindow(), nullptr) << "the window goes with the modal run";
    // The same object runs again from a fresh window.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitFor([&] { return dialog.GetWindow() && dialog.GetWindow()->isVisible(); }));
        dialog.SetDlgItemText(ID_NUMBER_A, QStringLiteral("5"));
        dialog.GotoDlgCtrl(dialog.GetDlgItem(ID_NUMBER_A));
        QTest::keyClick(dialog.GetDlgItem(ID_NUMBER_A), Qt::Key_Return);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_nA, 5);
}

TEST(DefaultButton, FocusHandsTheDefaultOverOnTab) {
    CKeyDialog dialog;
    ASSERT_TRUE(dialog.Create());
    CStyleRecorder first;
    CStyleRecorder second;
    // Attached before the dialog is shown, so the recorder would also see a style set while
    // showing. The one-entry list after the first Tab proves there was none.
    ASSERT_TRUE(first.SubclassDlgItem(ID_BUTTON_1, &dialog));
    ASSERT_TRUE(second.SubclassDlgItem(ID_BUTTON_2, &dialog));
    ASSERT_TRUE(ShowActive(dialog));
    auto* ok = qobject_cast<QPushButton*>(dialog.GetDlgItem(IDOK));
    // Focus elsewhere: the template's default button is the default.
    EXPECT_EQ(dialog.GetDefaultButton(), ok);
    EXPECT_TRUE(ok->isDefault());

    dialog.GotoDlgCtrl(dialog.GetDlgItem(ID_NAME));
    QTest::keyClick(Focused(), Qt::Key_Tab); // onto button 1
    ASSERT_EQ(Focused(), first.GetWidget());
    EXPECT_EQ(first.m_styles, std::vector<DWORD>{BS_DEFPUSHBUTTON});
    EXPECT_TRUE(first.m_bDefault);
    EXPECT_FALSE(ok->isDefault());
    EXPECT_EQ(first.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW) << "stays owner-drawn";

    QTest::keyClick(Focused(), Qt::Key_Tab); // onto button 2
    // The extra parentheses keep the macro from taking the comma inside the braces as an argument
    // separator.
    EXPECT_EQ(first.m_styles, (std::vector<DWORD>{BS_DEFPUSHBUTTON, BS_PUSHBUTTON}));
    EXPECT_FALSE(first.m_bDefault);
    EXPECT_EQ(second.m_styles, std::vector<DWORD>{BS_DEFPUSHBUTTON});

    QTest::keyClick(Focused(), Qt::Key_Tab); // onto OK
    EXPECT_EQ(second.m_styles, (std::vector<DWORD>{BS_DEFPUSHBUTTON, BS_PUSHBUTTON}));
    EXPECT_TRUE(ok->isDefault());

    QTest::keyClick(Focused(), Qt::Key_Tab); // onto the notes: OK stays the default
    EXPECT_EQ(dialog.GetDefaultButton(), ok);
    // Leaving OK for a control that is no push button sends nothing more to button 1; its two
    // entries are from gaining and losing the default.
    EXPECT_EQ(first.m_styles.size(), 2u);

    // A click moves the focus and the default too.
    QTest::mouseClick(second.GetWidget(), Qt::LeftButton);
    EXPECT_EQ(second.m_styles.back(), BS_DEFPUSHBUTTON);
    EXPECT_FALSE(ok->isDefault());
}

// Shift+F10 and the Menu key, the desktop's keys for a context menu: the
// window's menu at the focused control, but an edit box's own edit menu.
TEST(Keyboard, TheContextMenuKeysOpenTheWindowsMenuAtTheFocusedControlOrAnEditsOwnMenu) {
    CKeyDialog dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(ShowActive(dlg));
    QMenu* systemMenu = dlg.GetSystemMenu();
    struct Case {
        int id;
        bool ownMenu; // an edit box: its own edit menu
    } const cases[] = {
        {ID_SORTED_LIST, false}, {ID_BUTTON_1, false}, {ID_CHECK, false},       {ID_LIST, false},
        {ID_NUMBER_A, true},     {ID_NOTES, true},     {ID_SORTED_COMBO, true},
    };
    // Two keys on seven controls make fourteen popups, all from one dialog.
    for (const bool menuKey : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.id << (menuKey ? " Menu" : " Shift+F10"));
            QWidget* control = dlg.GetDlgItem(c.id);
            dlg.GotoDlgCtrl(control);
            ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != nullptr; }));
            // The Menu key enters at the native window and finds the focused control from there,
            // while Shift+F10 is delivered straight to the focused widget.
            if (menuKey)
                QTest::keyClick(dlg.GetWindow()->windowHandle(), Qt::Key_Menu);
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
            ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
            QWidget* popup = QApplication::activePopupWidget();
            EXPECT_EQ(popup == systemMenu, !c.ownMenu);
            if (!c.ownMenu) {
                // At the control: its top-left corner lies inside the control.
                const QRect at(control->mapToGlobal(QPoint(0, 0)), control->size());
                EXPECT_TRUE(at.contains(popup->geometry().topLeft()))
                    << popup->geometry().x() << "," << popup->geometry().y();
            }
            // The popup has to be gone before the next round, or the wait above would succeed at
            // once with the old menu.
            popup->hide();
            ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        }
    }
    // Opening and hiding the menu without a choice must not count as a system command.
    EXPECT_TRUE(dlg.m_sysCommands.empty());
    dlg.DestroyWindow();
}
