"""The real program as a screen reader sees it, through the accessibility bus
(AT-SPI): what each control of the main window and of the personnel window is
called, which edits may be changed, the port lamp's state and the personnel
list as a table. Runs inside its own D-Bus session (dbus-run-session) on a
virtual screen; AccessibilityBusTest.sh sets up both and the simulated sensor.
"""

import os
import subprocess
import sys
import time

import pyatspi
import SpokenSession
from gi.repository import GLib

TOOL = os.environ["DRIVE_TOOL"]
LOG = os.environ["DRIVE_LOG"]

# Every control of the main window that is on the screen, as
# (role, name, description, editable), the role as role() spells it; the
# description of a control inside a group box is the box's caption, unless its
# name came from it already.
SETTINGS = "参数设置（参数修改后传感器需要重新上电才能生效）"
MAIN_WINDOW = [
    ("panel", "参数初始化", "", False),
    ("panel", "接收区", "", False),
    ("panel", SETTINGS, "", False),
    ("panel", "地址设置", SETTINGS, False),
    ("panel", "波特率设置", SETTINGS, False),
    ("panel", "输出内容设置", SETTINGS, False),
    ("panel", "输出模式设置", SETTINGS, False),
    ("panel", "写卡 四位十六进制数", SETTINGS, False),
    ("combo box", "串口号", "参数初始化：%DEVICE%", False),
    ("label", "串口号", "参数初始化", False),
    ("image", "串口已关闭", "参数初始化", False),
    ("push button", "打开串口", "参数初始化", False),
    ("combo box", "波特率", "参数初始化", True),
    ("label", "波特率", "参数初始化", False),
    ("combo box", "数据位", "参数初始化", True),
    ("label", "数据位", "参数初始化", False),
    ("combo box", "停止位", "参数初始化", True),
    ("label", "停止位", "参数初始化", False),
    ("combo box", "校验位", "参数初始化", True),
    ("label", "校验位", "参数初始化", False),
    ("text", "接收区", "", True),
    ("push button", "清除接收", "", False),
    ("label", "当前的地址", "地址设置", False),
    ("text", "当前的地址", "地址设置", False),
    ("push button", "读地址", "地址设置", False),
    ("label", "更改的地址", "地址设置", False),
    ("text", "更改的地址", "地址设置", True),
    ("push button", "写地址", "地址设置", False),
    ("combo box", "波特率设置", "", True),
    ("push button", "设置波特率", "波特率设置", False),
    ("check box", "默认输出卡号", "输出内容设置", False),
    ("check box", "默认输出数据", "输出内容设置", False),
    ("push button", "确定", "输出内容设置", False),
    ("check box", "扫描连续输出", "输出模式设置", False),
    ("check box", "扫描单次输出", "输出模式设置", False),
    ("check box", "应答式输出", "输出模式设置", False),
    ("push button", "确定", "输出模式设置", False),
    ("text", "写卡 四位十六进制数 1", "", True),
    ("text", "写卡 四位十六进制数 2", "", True),
    ("text", "写卡 四位十六进制数 3", "", True),
    ("text", "写卡 四位十六进制数 4", "", True),
    ("push button", "写入", "写卡 四位十六进制数", False),
    ("push button", "读卡", SETTINGS, False),
]

PERSONNEL_WINDOW = [
    ("panel", "人员基本信息", "", False),
    ("table", "人员基本信息", "", False),
    ("push button", "增加", "", False),
    ("push button", "修改", "", False),
    ("push button", "删除", "", False),
    ("push button", "查找", "", False),
    ("push button", "保存", "", False),
    ("push button", "关闭", "", False),
]

failures = []


def fail(text):
    failures.append(text)
    print("FAIL: " + text, file=sys.stderr)


def wait_for(what, seconds=20):
    end = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < end:
        found = what()
        if found:
            return found
        # Events from the bus arrive while the loop turns.
        while context.iteration(False):
            pass
        time.sleep(0.1)
    return None


renamed = []


role = SpokenSession.role


def on_name_change(event):
    renamed.append((role(event.source), event.source.name))


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def window(app, name):
    for child in app:
        if child is not None and child.name == name and child.getState().contains(
            pyatspi.STATE_SHOWING
        ):
            return child
    return None


def listing(dialog):
    """The controls a screen reader meets in the window: the ones on the screen."""
    rows = []
    for control in dialog:
        if not control.getState().contains(pyatspi.STATE_SHOWING):
            continue
        rows.append(
            (
                role(control),
                control.name,
                control.description,
                control.getState().contains(pyatspi.STATE_EDITABLE),
            )
        )
    return rows


def compare(title, seen, expected):
    missing = [row for row in expected if row not in seen]
    extra = [row for row in seen if row not in expected]
    for row in missing:
        fail("%s: no control %r" % (title, row))
    for row in extra:
        fail("%s: unexpected control %r" % (title, row))
    if len(seen) != len(expected) and not missing and not extra:
        fail("%s: %d controls, expected %d" % (title, len(seen), len(expected)))


def find(dialog, kind, name):
    for control in dialog:
        if role(control) == kind and control.name == name:
            return control
    return None


def press(control):
    action = control.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == "Press":
            action.doAction(i)
            return
    fail("%s %r has no press action" % (role(control), control.name))


def main():
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    with open(LOG, "w") as log:
        tool = subprocess.Popen([TOOL], env=environment, stdout=log, stderr=subprocess.STDOUT)
    try:
        app = wait_for(lambda: application(tool.pid))
        if not app:
            fail("the program did not appear on the accessibility bus")
            return
        main_window = wait_for(lambda: window(app, "QLN-72T系列站点传感器设置软件 - 68协议"))
        if not main_window:
            fail("no main window on the bus")
            return
        device = os.environ["DRIVE_DEVICE"]
        expected = [
            (kind, name, description.replace("%DEVICE%", device), editable)
            for kind, name, description, editable in MAIN_WINDOW
        ]
        compare("main window", listing(main_window), expected)
        port_list = find(main_window, "combo box", "串口号")
        if port_list and not port_list.getState().contains(pyatspi.STATE_FOCUSED):
            fail("the port list does not have the focus at start")
        current = find(main_window, "text", "当前的地址")
        if current:
            if not current.getState().contains(pyatspi.STATE_READ_ONLY):
                fail("the current address is not reported read-only")
            if current.queryText().getText(0, -1) != "0":
                fail("the current address does not read 0")

        # The lamp says the port is open once it is, and closed again, and a
        # screen reader is told each time.
        pyatspi.Registry.registerEventListener(
            on_name_change, "object:property-change:accessible-name"
        )
        open_button = find(main_window, "push button", "打开串口")
        if open_button:
            press(open_button)
            if not wait_for(lambda: find(main_window, "image", "串口已打开"), 10):
                fail("the port lamp does not say that the port is open")
            if not wait_for(lambda: ("image", "串口已打开") in renamed, 5):
                fail("no name change was announced for the lamp: %r" % renamed)
            press(find(main_window, "push button", "关闭串口"))
            if not wait_for(lambda: find(main_window, "image", "串口已关闭"), 10):
                fail("the port lamp does not say that the port is closed again")
            if not wait_for(lambda: ("image", "串口已关闭") in renamed, 5):
                fail("no name change was announced for the closed lamp: %r" % renamed)

        # Only what the operator can meet is on the bus.
        for control in main_window:
            if not control.getState().contains(pyatspi.STATE_SHOWING):
                fail("a hidden control is on the bus: %s %r" % (control.getRoleName(), control.name))
        run_spoken_session(app, main_window)
    finally:
        tool.kill()
        tool.wait()
    check_personnel_window()


def run_spoken_session(app, main_window):
    """The spoken outcomes, on the bus events a screen reader speaks."""
    said = []
    seen_alerts = []

    def on_showing(event):
        if event.detail1 and role(event.source) == "notification":
            said.append(event.source.name)

    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    # Nothing hidden speaks up: the hidden send box changes on every request.
    hidden_changes = []

    def on_text_change(event):
        if not event.source.getState().contains(pyatspi.STATE_SHOWING):
            hidden_changes.append(event.source.name)

    pyatspi.Registry.registerEventListener(on_text_change, "object:text-changed")
    start = [0]

    def heard():
        for text in SpokenSession.alerts(app):
            if text not in seen_alerts:
                seen_alerts.append(text)
                said.append(text)
        return said[start[0]:]

    def mark():
        start[0] = len(said)

    session = SpokenSession.Session(
        app, main_window, int(os.environ["DRIVE_SIM_PID"]), heard, mark
    )
    record = session.run()
    session.judge(record)
    for step, what in record:
        print("%s: %s" % (step, " | ".join(what)))
    for text in session.failures:
        fail("spoken outcomes: " + text)
    if hidden_changes:
        fail("hidden controls told of text changes: %r" % sorted(set(hidden_changes)))


def check_personnel_window():
    """The personnel window, which the main window offers no way to, alone."""
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    with open(LOG + ".personnel", "w") as log:
        probe = subprocess.Popen(
            [os.environ["PERSONNEL_PROBE"]], env=environment, stdout=log, stderr=subprocess.STDOUT
        )
    try:
        app = wait_for(lambda: application(probe.pid))
        personnel = app and wait_for(lambda: window(app, "人员管理"), 10)
        if not personnel:
            fail("the personnel window did not open")
            return
        compare("personnel window", listing(personnel), PERSONNEL_WINDOW)
        table = find(personnel, "table", "人员基本信息")
        if table:
            cells = table.queryTable()
            if (cells.nRows, cells.nColumns) != (4, 4):
                fail("the personnel table is %d x %d, expected 4 x 4" % (cells.nRows, cells.nColumns))
            headers = [cells.getColumnHeader(c).name for c in range(cells.nColumns)]
            if headers != ["卡号", "姓名", "权限", "最近使用时间"]:
                fail("the personnel table's column headers are %r" % headers)
            if cells.nRows and cells.nColumns > 1 and cells.getAccessibleAt(0, 1).name != "阿吴":
                fail("the personnel table's first name is %r" % cells.getAccessibleAt(0, 1).name)
    finally:
        probe.kill()
        probe.wait()


main()
if failures:
    sys.exit(1)
print("accessibility bus: both windows as expected")
