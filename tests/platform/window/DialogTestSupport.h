/*
 * Shared support for the dialog tests: a template to build dialogs from, a recorder for message
 * boxes and two helpers that run the event loop. A test passes TestTemplate to a CDialog, creates
 * it, and calls ShowActive if it needs focus or key input. A CRecordedBoxes object, alive for the
 * length of a test, keeps message boxes from waiting for a user and stores what they asked. The
 * functions are inline because several test files include this header.
 */
#pragma once

#include "platform/res/DialogBuilders.h"
#include "platform/window/CDialog.h"
#include "platform/window/MessageBoxService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <vector>

// Control ids of the test template.
enum TestIds {
    ID_SORTED_LIST = 1000,
    ID_SORTED_COMBO = 1001,
    ID_NUMBER_A = 1002,
    ID_NUMBER_B = 1003,
    ID_CHECK = 1004,
    ID_NAME = 1005,
    ID_BUTTON_1 = 1006,
    ID_BUTTON_2 = 1007,
    ID_HIDDEN_EDIT = 1008,
    ID_NOTES = 1009,
    ID_LIST = 1010,
    ID_ICON = 1011,
    ID_HOSTED = 1012,
    ID_PLAIN_COMBO = 1013,
    ID_CLOCK = 1014,
};

// A small dialog with one control of every kind, in a known tab order.
inline DialogTemplate TestTemplate() {
    using K = DialogItemClass;
    constexpr DWORD V = WS_VISIBLE;
    constexpr DWORD T = WS_TABSTOP;
    using dlg::Item;
    // WS_MINIMIZEBOX without a maximize box and WS_EX_APPWINDOW are what the window flag checks in
    // the layout test rely on.
    DialogTemplate t =
        dlg::Frame(900, "测试", "宋体", 9, 389, 256,
                   WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT,
                   WS_EX_APPWINDOW);
    // The order of the items is the tab order, and one test picks a label by its index, so a new
    // item belongs at the end unless those tests change with it. Items without V start hidden; the
    // hidden edit keeps T so that tabbing past it can be tested.
    t.items = {
        Item(IDC_STATIC, K::Button, "参数", 13, 7, 99, 129, WS_CHILD | V | BS_GROUPBOX),
        Item(ID_SORTED_LIST, K::ComboBox, "", 53, 21, 46, 101,
             WS_CHILD | V | T | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL),
        Item(IDC_STATIC, K::Static, "串口号", 29, 21, 23, 13, WS_CHILD | V | SS_CENTER),
        Item(ID_SORTED_COMBO, K::ComboBox, "", 53, 98, 46, 66,
             WS_CHILD | V | T | CBS_DROPDOWN | CBS_SORT),
        Item(ID_NUMBER_A, K::Edit, "", 68, 170, 29, 12,
             WS_CHILD | V | T | WS_BORDER | ES_AUTOHSCROLL),
        Item(ID_NUMBER_B, K::Edit, "", 68, 190, 29, 12,
             WS_CHILD | V | T | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY),
        Item(ID_CHECK, K::Button, "默认输出卡号", 161, 169, 64, 10,
             WS_CHILD | V | T | BS_AUTOCHECKBOX),
        Item(ID_NAME, K::Edit, "", 165, 222, 19, 14, WS_CHILD | V | T | WS_BORDER | ES_CENTER),
        Item(ID_BUTTON_1, K::Button, "读地址", 102, 167, 43, 15, WS_CHILD | V | T | BS_PUSHBUTTON),
        Item(ID_BUTTON_2, K::Button, "写地址", 102, 187, 43, 15, WS_CHILD | V | T | BS_PUSHBUTTON),
        Item(IDOK, K::Button, "确定", 226, 169, 31, 23, WS_CHILD | V | T | BS_DEFPUSHBUTTON),
        Item(ID_HIDDEN_EDIT, K::Edit, "", 10, 240, 40, 12, WS_CHILD | T | WS_BORDER),
        Item(IDC_STATIC, K::Static, "当前&的地址", 21, 173, 41, 8, WS_CHILD | V | SS_LEFT),
        Item(ID_NOTES, K::Edit, "", 138, 19, 230, 96,
             WS_CHILD | V | T | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL),
        Item(ID_LIST, K::ListView, "List1", 280, 120, 100, 40,
             WS_CHILD | V | T | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS),
        Item(ID_ICON, K::Static, "128", 101, 13, 20, 20, WS_CHILD | V | SS_ICON),
        Item(ID_HOSTED, K::ActiveX, "", 106, 74, 25, 25, WS_CHILD | V | T),
        Item(ID_PLAIN_COMBO, K::ComboBox, "", 25, 223, 46, 66, WS_CHILD | V | T | CBS_DROPDOWN),
        Item(ID_CLOCK, K::Static, "", 6, 143, 9, 8, WS_CHILD | SS_LEFT),
    };
    return t;
}

// Records every message box and answers it at once; restores the previous
// answerer when it goes.
class CRecordedBoxes {
public:
    CRecordedBoxes() {
        // The answerer captures this, so the recorder must stay at one address while it is
        // installed.
        m_previous = SetMessageBoxAnswerer([this](const MessageBoxRequest& request) {
            m_boxes.push_back(request);
            return 1;
        });
    }
    // Recorders may be nested if they are destroyed in reverse order, as locals are; otherwise an
    // earlier answerer would be put back too soon.
    ~CRecordedBoxes() { SetMessageBoxAnswerer(m_previous); }
    // The reference is valid only while the recorder lives, and a further box can move the
    // elements.
    const std::vector<MessageBoxRequest>& Boxes() const { return m_boxes; }

private:
    std::vector<MessageBoxRequest> m_boxes;
    MessageBoxAnswerer m_previous;
};

// Polls the condition with the event loop running until it holds or the
// deadline passes.
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // limit of 0, and it gets a last test after the final wait.
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        // Waiting through qWait lets timers and queued events run; a plain sleep would block the
        // very work the condition may depend on.
        QTest::qWait(5);
    }
    return true;
}

// Shows the dialog's window and makes it the active one.
inline bool ShowActive(CDialog& dialog) {
    dialog.ShowWindow(true);
    QWidget* window = dialog.GetWindow();
    window->activateWindow();
    // Activation is asynchronous, so wait for it. False means the window did not become active in
    // time, and focus checks would then be meaningless.
    return QTest::qWaitForWindowActive(window);
}
