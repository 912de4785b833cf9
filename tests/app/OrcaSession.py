"""The screen-reader user's session (SpokenSession.py) under Orca: what Orca
says, read from its debug log, must hold the table at every step. Runs inside
its own D-Bus session on a virtual screen; scripts/orca-session.sh sets up
both and the simulated sensor, and prints what Orca said at each step.
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__))))
import SpokenSession
from SpokenSession import wait_for

TOOL = os.environ["DRIVE_TOOL"]
DIR = os.environ["DRIVE_DIR"]
# Orca's debug log: "HH:MM:SS.micro - SPEECH OUTPUT: 'text'{voice}".
SPOKEN = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*)'")


def said_by_orca(debug_file):
    """[(seconds since midnight, local time; text)]"""
    said = []
    try:
        with open(debug_file, encoding="utf-8", errors="replace") as log:
            for line in log:
                m = SPOKEN.match(line)
                if m:
                    at = int(m.group(1)) * 3600 + int(m.group(2)) * 60 + float(m.group(3))
                    said.append((at, re.sub(r"'\s*\{.*$", "", m.group(4)).strip()))
    except FileNotFoundError:
        pass
    return said


def seconds_of_day(at):
    t = time.localtime(at)
    return t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec + (at % 1)


def stop(orca):
    """Orca writes out its log as it stops, but may not end by itself."""
    orca.terminate()
    try:
        orca.wait(10)
    except subprocess.TimeoutExpired:
        orca.kill()
        orca.wait()


def application(pid):
    import pyatspi

    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def main_window(app):
    for child in app:
        if child is not None and child.name == "QLN-72T系列站点传感器设置软件 - 68协议":
            return child
    return None


def main():
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    debug_file = os.path.join(DIR, "orca.debug")
    tool_log = open(os.path.join(DIR, "tool.log"), "w")
    tool = subprocess.Popen([TOOL], env=environment, stdout=tool_log, stderr=subprocess.STDOUT)
    orca = None
    try:
        app = wait_for(lambda: application(tool.pid), 20)
        dialog = app and wait_for(lambda: main_window(app), 20)
        if not dialog:
            print("FAIL: the program did not appear on the accessibility bus", file=sys.stderr)
            return 1
        orca = subprocess.Popen(
            ["orca", "-u", os.path.join(DIR, "orca-prefs"), "--debug-file", debug_file],
            stdout=open(os.path.join(DIR, "orca.out"), "w"),
            stderr=subprocess.STDOUT,
        )
        # Orca writes its log in blocks: the start shows once the log grows.
        if not wait_for(lambda: os.path.exists(debug_file) and os.path.getsize(debug_file), 30):
            print("FAIL: Orca did not start", file=sys.stderr)
            return 1
        SpokenSession.turn(5)
        session = SpokenSession.Session(
            app, dialog, int(os.environ["DRIVE_SIM_PID"]), lambda: [], lambda: None
        )
        steps = session.run(settle=3)
        stop(orca)
        orca = None
        said = said_by_orca(debug_file)
        record = []
        for step, (began, ended) in steps:
            start, end = seconds_of_day(began), seconds_of_day(ended)
            record.append((step, [text for at, text in said if start <= at < end]))
        session.judge(record)
        for step, what in record:
            print("%-20s %s" % (step + ":", " | ".join(what)))
        for text in session.failures:
            print("FAIL: " + text, file=sys.stderr)
        return 1 if session.failures else 0
    finally:
        if orca:
            stop(orca)
        tool.kill()
        tool.wait()


sys.exit(main())
