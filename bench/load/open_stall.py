#!/usr/bin/env python3
"""The longest stall of the window's event loop while it opens a network port
whose server takes the connection and never answers (so the open runs to its
3 s limit). The real program runs on an Xvfb of its own with COM5 mapped to
rfc2217://127.0.0.1:PORT of such a server; wm_ping (built here from
wm_ping.c) pings the window (_NET_WM_PING, answered from its event loop) the
whole time, and "打开串口" is pressed from the keyboard part-way through.

    bench/load/open_stall.py [--build build] [--also-build LABEL=DIR] [--screenshot PNG]

--also-build measures another build (an older commit, say) the same way in the
same run; --screenshot saves the screen a second into the open.
Needs Xvfb, xdotool, a C compiler and the X11 headers.
"""

import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
from receive_load import Display, find_window, xdotool  # noqa: E402

TITLE = "QLN-72T"
BEFORE_S = 0.8  # pinged before the press: the loop's ordinary answer time
AFTER_S = 4.0   # pinged after it: the 3 s limit, the message box that follows


class SilentServer:
    """Takes every connection on 127.0.0.1 and says nothing."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.port = self.sock.getsockname()[1]
        self.held = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.held.append(conn)


def measure(build, work, label, pinger, server, screenshot):
    folder = os.path.join(work, label, "ports")
    os.makedirs(folder)
    for n in range(1, 17):
        target = f"rfc2217://127.0.0.1:{server.port}" if n == 5 else "/nonexistent/qln-port"
        os.symlink(target, os.path.join(folder, f"COM{n}"))
    display = Display()
    env = display.env()
    env.update(HOME=os.path.join(work, label), XDG_CONFIG_HOME=os.path.join(work, label, "config"),
               XDG_RUNTIME_DIR=os.path.join(work, label), QLN72T_PORT_DIR=folder, LC_ALL="C.UTF-8")
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
    prog = subprocess.Popen([os.path.join(build, "app", "qln72t-setup")], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = find_window(display, TITLE)
        time.sleep(0.5)
        ping = subprocess.Popen([pinger, window, str(BEFORE_S + AFTER_S)], env=env,
                                stdout=subprocess.PIPE, text=True)
        time.sleep(BEFORE_S)
        xdotool(display, "windowfocus", "--sync", window)
        pressed = time.monotonic()
        # The focus starts on the port list; the open button is the next stop.
        xdotool(display, "key", "Tab", "space")
        if screenshot:
            time.sleep(1.0)
            subprocess.run(["import", "-window", "root", screenshot], env=env, check=True)
        out, _ = ping.communicate(timeout=AFTER_S + 30)
    finally:
        prog.terminate()
        prog.wait()
        display.close()
    rows = []
    for line in out.splitlines():
        parts = line.split()
        rows.append((float(parts[0]), float(parts[1])))
    if not rows:
        raise RuntimeError(f"{label}: no ping answered")
    # The ping clock started when wm_ping did; the press came BEFORE_S later.
    before = [rt for at, rt in rows if at + rt < BEFORE_S - 0.05]
    during = [rt for at, rt in rows if at + rt >= BEFORE_S - 0.05]
    return {
        "label": label,
        "pings": len(rows),
        "before_max_ms": 1000 * max(before) if before else float("nan"),
        "during_max_ms": 1000 * max(during) if during else float("nan"),
        "during_pings": len(during),
    }


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--also-build", action="append", default=[], metavar="LABEL=DIR")
    p.add_argument("--screenshot")
    args = p.parse_args()
    for tool in ("Xvfb", "xdotool", "cc"):
        if not shutil.which(tool):
            print(f"open_stall: {tool} is needed", file=sys.stderr)
            return 2
    work = tempfile.mkdtemp(prefix="qln-open-stall-")
    try:
        pinger = os.path.join(work, "wm_ping")
        subprocess.run(["cc", "-O2", "-o", pinger, os.path.join(HERE, "wm_ping.c"), "-lX11"],
                       check=True)
        server = SilentServer()
        builds = [("this build", args.build)]
        for extra in args.also_build:
            label, _, build = extra.partition("=")
            builds.append((label, build))
        results = []
        for i, (label, build) in enumerate(builds):
            results.append(measure(os.path.abspath(build), work, f"run{i}", pinger, server,
                                   args.screenshot if i == 0 else None))
            results[-1]["label"] = label
        print("| build | pings | longest answer before the press, ms | longest answer from the press on, ms |")
        print("|---|---|---|---|")
        for r in results:
            print(f"| {r['label']} | {r['pings']} | {r['before_max_ms']:.1f} | {r['during_max_ms']:.1f} |")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
