"""A screen-reader user's session with the real program, and what they must
hear at each step: the outcomes the window tells (a notification on the
accessibility bus) and the message boxes (alerts). AccessibilityBusTest.py
checks the table on the bus events that a screen reader speaks;
scripts/orca-session.sh runs the same session under Orca and checks what Orca
said. The simulated sensor has address 1 and the card 12 34 56 78.
"""

import os
import signal
import subprocess
import time

import pyatspi
from gi.repository import GLib

CARD = "读卡 12 34 56 78"
MODE_ANSWER = "输出模式设置 FF"
MODE_BOX = "输出模式设置"

# (step, what the operator does, what must be heard, in this order). An
# expected text starting with "alert:" is a message box whose text holds the
# rest. The actions press a control (role, name, description or None) with the
# space bar once it has the focus, stop the sensor, or answer a message box.
STEPS = [
    ("open", [("press", "push button", "打开串口", None)], ["串口已打开"]),
    ("read address", [("press", "push button", "读地址", None)], ["当前的地址 1"]),
    # The same answer again is said again.
    ("read address again", [("press", "push button", "读地址", None)], ["当前的地址 1"]),
    ("read card", [("press", "push button", "读卡", None)], [CARD]),
    # A card streamed every 200 ms is said once, not five times a second.
    (
        "streamed card",
        [
            ("press", "check box", "扫描连续输出", None),
            ("press", "push button", "确定", MODE_BOX),
            ("wait", 2.0),
        ],
        [MODE_ANSWER, CARD],
    ),
    (
        "answer mode",
        [("press", "check box", "应答式输出", None), ("press", "push button", "确定", MODE_BOX)],
        [MODE_ANSWER],
    ),
    # Each setting's answer; the new-address box holds 0.
    ("write address", [("press", "push button", "写地址", None)], ["当前的地址 0"]),
    ("set baud", [("press", "push button", "设置波特率", None)], ["设置波特率 FF"]),
    (
        "output content",
        [("press", "check box", "默认输出卡号", None), ("press", "push button", "确定", "输出内容设置")],
        ["输出内容设置 FF"],
    ),
    ("write card", [("press", "push button", "写入", None)], ["写入 FF"]),
    ("close", [("press", "push button", "关闭串口", None)], ["串口已关闭"]),
    ("open again", [("press", "push button", "打开串口", None)], ["串口已打开"]),
    (
        "port vanishes",
        [("stop sensor",)],
        ["串口已关闭", "alert:的设备（"],
    ),
    (
        "refused open",
        [("answer box",), ("wait for empty list",), ("press", "push button", "打开串口", None)],
        ["alert:端口号 0 无效"],
    ),
]

# How often a streamed value may be said within the streamed step.
STREAMED_AT_MOST = {"streamed card": {CARD: 1}}


# The roles the windows use, by role id: the words AT-SPI itself gives an id
# differ between its releases ("push button", later "button").
ROLE_NAMES = {
    pyatspi.ROLE_PANEL: "panel",
    pyatspi.ROLE_COMBO_BOX: "combo box",
    pyatspi.ROLE_LABEL: "label",
    pyatspi.ROLE_IMAGE: "image",
    pyatspi.ROLE_PUSH_BUTTON: "push button",
    pyatspi.ROLE_TEXT: "text",
    pyatspi.ROLE_CHECK_BOX: "check box",
    pyatspi.ROLE_TABLE: "table",
    pyatspi.ROLE_ALERT: "alert",
    pyatspi.ROLE_NOTIFICATION: "notification",
}


def role(control):
    """The control's role in this test's words, or AT-SPI's for another one."""
    found = control.getRole()
    return ROLE_NAMES.get(found, "%s (role %d)" % (control.getRoleName(), found))


def turn(seconds):
    """Lets bus events arrive for a while."""
    end = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < end:
        while context.iteration(False):
            pass
        time.sleep(0.05)


def wait_for(what, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        found = what()
        if found:
            return found
        turn(0.1)
    return None


def find(dialog, wanted, name, description=None):
    for control in dialog:
        if (
            control is not None
            and role(control) == wanted
            and control.name == name
            and (description is None or control.description == description)
        ):
            return control
    return None


def alerts(app):
    """The texts of the message boxes that are open now."""
    texts = []
    for window in app:
        if window is None or role(window) != "alert":
            continue
        parts = []
        for child in window:
            if child is not None and role(child) == "label" and child.name:
                parts.append(child.name)
        texts.append(" ".join(parts) or window.name)
    return texts


def key(name):
    subprocess.run(["xdotool", "key", name], check=False)


class Session:
    """Runs the steps; heard() gives what was heard since the last mark()."""

    def __init__(self, app, dialog, sensor_pid, heard, mark):
        self.app = app
        self.dialog = dialog
        self.sensor_pid = sensor_pid
        self.heard = heard
        self.mark = mark
        self.failures = []

    def fail(self, text):
        self.failures.append(text)

    def press(self, role, name, description):
        control = wait_for(lambda: find(self.dialog, role, name, description), 10)
        if not control:
            self.fail("no %s %r to press" % (role, name))
            return
        control.queryComponent().grabFocus()
        if not wait_for(lambda: control.getState().contains(pyatspi.STATE_FOCUSED), 5):
            self.fail("%s %r did not take the focus" % (role, name))
            return
        # The screen reader hears the focus arrive before the key.
        turn(0.3)
        key("space")

    def act(self, action):
        kind = action[0]
        if kind == "press":
            self.press(*action[1:])
        elif kind == "wait":
            turn(action[1])
        elif kind == "stop sensor":
            os.kill(self.sensor_pid, signal.SIGTERM)
        elif kind == "answer box":
            if not wait_for(lambda: alerts(self.app), 10):
                self.fail("no message box to answer")
                return
            key("Return")
            if not wait_for(lambda: not alerts(self.app), 10):
                self.fail("the message box stayed")
            # With no window manager nobody hands the keyboard back.
            windows = subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--pid", str(self.app.get_process_id())],
                capture_output=True, text=True, check=False, timeout=10,
            ).stdout.split()
            for window in windows[:1]:
                subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False, timeout=10)
        elif kind == "wait for empty list":
            ports = find(self.dialog, "combo box", "串口号")
            if not ports or not wait_for(lambda: ports.queryText().characterCount == 0, 10):
                self.fail("the port list still shows a port")

    def run(self, settle=None):
        """Returns [(step, heard)] and leaves failures in self.failures. With
        settle, each step lasts that many seconds after its actions and heard
        is not looked at until the end: heard(start, end) then gives what was
        heard between two times (a log that is written late)."""
        record = []
        for step, actions, expected in STEPS:
            self.mark()
            began = time.time()
            for action in actions:
                self.act(action)
            if settle is None:
                wait_for(lambda: self.holds(self.heard(), expected), 10)
                turn(0.5)
                record.append((step, self.heard()))
            else:
                # A step that waits already lets the speech out meanwhile.
                waited = sum(action[1] for action in actions if action[0] == "wait")
                turn(max(1.0, settle - waited))
                record.append((step, (began, time.time())))
        return record

    def judge(self, record):
        """Checks what was heard at each step against the table."""
        for (step, heard), (_, _, expected) in zip(record, STEPS):
            if not self.holds(heard, expected):
                self.fail("%s: expected %r, heard %r" % (step, expected, heard))
            for text, most in STREAMED_AT_MOST.get(step, {}).items():
                times = sum(1 for said in heard if text in said)
                if times > most:
                    self.fail("%s: %r heard %d times, at most %d" % (step, text, times, most))

    @staticmethod
    def holds(heard, expected):
        """Every expected text is heard, in this order."""
        at = 0
        for text in expected:
            wanted = text[len("alert:"):] if text.startswith("alert:") else text
            while at < len(heard) and wanted not in heard[at]:
                at += 1
            if at == len(heard):
                return False
            at += 1
        return True
