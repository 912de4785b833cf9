#!/usr/bin/env python3
"""Runs a serial program on a virtual screen against a pseudo-terminal and
measures what receiving costs it.

Programs: the tool (build/app/qln72t-setup); the plain reader (plain_reader.c
beside this script: read() of 64 KB into nothing, the pty's own speed); and,
when installed, CuteCom and gtkterm for comparison (their modem-line calls are
made to succeed on the pty by the LD_PRELOAD shim beside this script).
--program takes several, comma-separated (tool,reader): they run one after
the other in the same run, each on its own display and pty with the same
stream, and the summary gives each one's figures over the reader's.

Modes:
  rate     a random stream at the 115200-baud rate (11,520 bytes a second)
  flat     the same stream as fast as the program takes it
  card     the simulated sensor's continuous output (an 8-byte card frame every
           --interval ms, 200 by default)
  idle     nothing arrives; the port open (--closed: the tool's port closed)
  startup  exec to the main window's first expose, and RSS then (10 runs)

Every --sample seconds it prints CPU seconds (all threads, from
/proc/PID/task/*/schedstat), the wake-ups (voluntary context switches of all
threads, from /proc/PID/task/*/status; a thread that ended keeps its last count), RSS and the bytes taken in so far
(written minus what still waits in the pty). For the tool it then copies the receive box
through the clipboard and checks that every byte arrived once, in order.

The stream never holds the frame start 0x68, so no reply frame (and no
checksum message box) comes out of it.

--wrap runs the tool under another program, such as heaptrack
(--wrap "heaptrack -o /tmp/card"); CPU and RSS are then the tool's own.

Needs Xvfb, xdotool and xclip; a C compiler for the shim.
Example: bench/load/receive_load.py --program tool --mode rate --bytes 10M
"""

import argparse
import fcntl
import shlex
import json
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import termios
import threading
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RATE_115200 = 11520  # 8N1: ten bits a byte
TOOL_TITLE = "QLN-72T"
TOOL_COM = 3


def parse_size(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    if text[-1:].upper() in units:
        return int(float(text[:-1]) * units[text[-1:].upper()])
    return int(text)


def stream_bytes(size, seed=1):
    rnd = random.Random(seed)
    # In blocks: one call cannot make more than 256 MB.
    data = bytearray()
    while len(data) < size:
        data += rnd.randbytes(min(1 << 26, size - len(data)))
    return bytes(data.replace(b"\x68", b"\x69"))


# What each thread showed when last read, so that a thread that ends (a pool
# thread that expires, say) keeps what it used instead of taking it off the sum.
_TASKS = {}


def _task_sum(pid, kind, read_task):
    seen = _TASKS.setdefault((pid, kind), {})
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            try:
                seen[task] = read_task(f"/proc/{pid}/task/{task}")
            except (FileNotFoundError, ProcessLookupError, ValueError):
                pass
    except (FileNotFoundError, ProcessLookupError):
        pass
    return sum(seen.values())


def _task_cpu_ns(path):
    with open(f"{path}/schedstat") as f:
        return int(f.read().split()[0])


def _task_voluntary_switches(path):
    with open(f"{path}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    """CPU time of every thread the process has had since it was first read."""
    return _task_sum(pid, "cpu", _task_cpu_ns) / 1e9


def wakeups(pid):
    """Voluntary context switches of every thread: each is a sleep that a
    wake-up ended."""
    return _task_sum(pid, "wakeups", _task_voluntary_switches)


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except FileNotFoundError:
        pass
    return 0


def queued(fd):
    buf = bytearray(4)
    fcntl.ioctl(fd, termios.FIONREAD, buf)
    return int.from_bytes(buf, sys.byteorder)


class Display:
    """An Xvfb server of its own."""

    def __init__(self):
        for n in range(70, 200):
            if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
                break
        self.name = f":{n}"
        self.proc = subprocess.Popen(
            ["Xvfb", self.name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 10
        while not os.path.exists(f"/tmp/.X11-unix/X{n}"):
            if time.time() > deadline:
                raise RuntimeError("Xvfb did not start")
            time.sleep(0.05)
        time.sleep(0.2)

    def env(self, base=None):
        env = dict(base or os.environ)
        env["DISPLAY"] = self.name
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("QT_QPA_PLATFORM", None)
        return env

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def xdotool(display, *args, check=True):
    return subprocess.run(["xdotool", *args], env=display.env(), capture_output=True,
                          text=True, check=check)


def find_window(display, title, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        out = xdotool(display, "search", "--onlyvisible", "--name", title, check=False).stdout.split()
        if out:
            return out[0]
        time.sleep(0.005)
    raise RuntimeError(f"no window named {title}")


def holds(pid, path):
    try:
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                if os.readlink(f"/proc/{pid}/fd/{fd}") == path:
                    return True
            except OSError:
                pass
    except FileNotFoundError:
        pass
    return False


def find_descendant(root, exe):
    """The process below root (a wrapper) that runs exe."""
    deadline = time.time() + 30
    while time.time() < deadline:
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                if os.path.realpath(f"/proc/{pid}/exe") != os.path.realpath(exe):
                    continue
                parent = int(pid)
                while parent > 1:
                    if parent == root:
                        return int(pid)
                    with open(f"/proc/{parent}/stat") as f:
                        parent = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, ValueError, IndexError):
                continue
        time.sleep(0.05)
    raise RuntimeError(f"no {exe} below process {root}")


def build_reader(work):
    out = os.path.join(work, "plain_reader")
    subprocess.run(["cc", "-O2", "-o", out, os.path.join(HERE, "plain_reader.c")], check=True)
    return out


def build_shim(work):
    out = os.path.join(work, "tiocm_shim.so")
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", out,
                    os.path.join(HERE, "tiocm_shim.c"), "-ldl"], check=True)
    return out


class Program:
    """One program on its own display, with a pty or the simulator as its port."""

    def __init__(self, kind, build, display, work, slave_path, open_port=True, wrap=None):
        self.kind = kind
        self.display = display
        self.slave_path = slave_path
        env = display.env()
        env["HOME"] = work
        env["XDG_CONFIG_HOME"] = os.path.join(work, "config")
        env["XDG_RUNTIME_DIR"] = work
        if kind == "tool":
            ports = os.path.join(work, "ports")
            os.makedirs(ports, exist_ok=True)
            link = os.path.join(ports, f"COM{TOOL_COM}")
            if not os.path.lexists(link):
                os.symlink(slave_path, link)
            env["QLN72T_PORT_DIR"] = ports
            cmd = shlex.split(wrap or "") + [os.path.join(build, "app", "qln72t-setup")]
            self.title = TOOL_TITLE
        elif kind == "reader":
            cmd = [build_reader(work), slave_path]
            self.title = None
        elif kind == "gtkterm":
            env["LD_PRELOAD"] = build_shim(work)
            # gtkterm 1.2.1 opens no port at all unless it finds a configuration
            # file; its [default] section names the port.
            os.makedirs(env["XDG_CONFIG_HOME"], exist_ok=True)
            with open(os.path.join(env["XDG_CONFIG_HOME"], ".gtktermrc"), "w") as f:
                f.write(f"[default]\nport\t= {slave_path}\nspeed\t= 115200\nbits\t= 8\n"
                        "stopbits\t= 1\nparity\t= none\nflow\t= none\nfont\t= \"Monospace, 10\"\n")
            cmd = ["gtkterm", "-p", slave_path, "-s", "115200", "-L"]
            self.title = "GTKTerm"
        elif kind == "cutecom":
            env["LD_PRELOAD"] = build_shim(work)
            conf = os.path.join(env["XDG_CONFIG_HOME"], "CuteCom")
            os.makedirs(conf, exist_ok=True)
            with open(os.path.join(conf, "CuteCom5.conf"), "w") as f:
                f.write("[sessions]\n"
                        "1\\name=Default\n"
                        f"1\\Device={slave_path}\n"
                        "1\\BaudRate=115200\n"
                        "1\\DataBits=8\n1\\StopBits=1\n1\\Parity=0\n1\\FlowControl=0\n"
                        "1\\OpenMode=3\n"
                        f"1\\LogFileLocation={work}/cutecom.log\n"
                        "size=1\n")
            cmd = ["cutecom"]
            self.title = "CuteCom"
        else:
            raise ValueError(kind)
        self.t_exec = time.time()
        self.proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(work, f"{kind}.err"), "w"))
        self.window = find_window(display, self.title) if self.title else None
        self.t_window = time.time()
        # Only the tool runs under --wrap.
        wrapped = wrap and kind == "tool"
        self.own_pid = find_descendant(self.proc.pid, cmd[-1]) if wrapped else self.proc.pid
        if open_port:
            self.open_port()

    def open_port(self):
        if self.kind == "reader":
            pass
        elif self.kind == "tool":
            # The focus starts on the port list; the open button is the next stop.
            xdotool(self.display, "windowfocus", "--sync", self.window)
            xdotool(self.display, "key", "Tab", "space")
        elif self.kind == "cutecom":
            # The session's Device shows in the device box; Open is Alt+O.
            xdotool(self.display, "windowfocus", "--sync", self.window)
            xdotool(self.display, "key", "alt+o")
        deadline = time.time() + 20
        while not holds(self.pid, self.slave_path):
            if time.time() > deadline:
                raise RuntimeError(f"{self.kind} did not open {self.slave_path}")
            time.sleep(0.05)

    @property
    def pid(self):
        return self.own_pid

    def receive_text(self):
        """The tool's receive box, through the clipboard."""
        xdotool(self.display, "windowfocus", "--sync", self.window)
        # From the open button the next stop is the receive box.
        xdotool(self.display, "key", "Tab", "ctrl+a", "ctrl+c")
        deadline = time.time() + 300
        while True:
            out = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.display.env(),
                                 capture_output=True, timeout=600)
            if out.stdout or time.time() > deadline:
                return out.stdout.decode("ascii", "replace")
            time.sleep(1)

    def close(self):
        if self.own_pid != self.proc.pid:
            # A wrapper waits for the tool, which ends on the signal and lets
            # the wrapper write what it recorded.
            try:
                os.kill(self.own_pid, signal.SIGTERM)
                self.proc.wait(120)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                pass
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        # A terminated CuteCom leaves its UUCP lock of the pty behind.
        lock = f"/run/lock/LCK..{self.slave_path[len('/dev/'):].replace('/', '_')}"
        try:
            with open(lock) as f:
                if f.readline().strip() == str(self.proc.pid):
                    os.remove(lock)
        except OSError:
            pass


class Feeder(threading.Thread):
    def __init__(self, master, data, rate):
        super().__init__(daemon=True)
        self.master, self.data, self.rate = master, data, rate
        self.written = 0
        self.done = False

    def run(self):
        start = time.monotonic()
        step = 115 if self.rate else 65536
        while self.written < len(self.data):
            if self.rate:
                due = start + (self.written + step) / self.rate
                pause = due - time.monotonic()
                if pause > 0:
                    time.sleep(pause)
            chunk = self.data[self.written:self.written + step]
            try:
                self.written += os.write(self.master, chunk)
            except OSError:  # the run is over and the pty closed
                return
        self.done = True


def sample_loop(prog, sample, stop, feeder=None, slave_fd=None, log=print):
    rows = []
    t0 = time.time()
    cpu0 = cpu_seconds(prog.pid)
    wake0 = wakeups(prog.pid)
    rss0 = rss_kb(prog.pid)
    rows.append(dict(t=0.0, cpu=0.0, wakeups=0, rss_kb=rss0, intake=0, written=0))
    next_row = time.time() + sample
    while True:
        # Looks often whether the stream is all in, so the intake rate is not
        # rounded to whole samples; a row is kept every `sample` seconds.
        time.sleep(0.05)
        written = feeder.written if feeder else 0
        finished = feeder is not None and feeder.done and queued(slave_fd) == 0
        if time.time() < next_row and not finished:
            continue
        next_row += sample
        intake = written - queued(slave_fd) if feeder else 0
        row = dict(t=round(time.time() - t0, 2), cpu=round(cpu_seconds(prog.pid) - cpu0, 4),
                   wakeups=wakeups(prog.pid) - wake0, rss_kb=rss_kb(prog.pid), intake=intake,
                   written=written)
        rows.append(row)
        log(f"{prog.kind:8} t={row['t']:7.1f}s cpu={row['cpu']:8.3f}s wakeups={row['wakeups']:7d} "
            f"rss={row['rss_kb'] / 1024:7.1f}MB intake={intake / 1e6:8.3f}MB")
        if prog.proc.poll() is not None:
            log(f"{prog.kind} exited with {prog.proc.returncode}")
            break
        if stop(row):
            break
    return rows


def per_kb(rows, first, last):
    cpu = rows[last]["cpu"] - rows[first]["cpu"]
    kb = (rows[last]["intake"] - rows[first]["intake"]) / 1024
    return cpu / kb if kb > 0 else float("nan")


def summarise(kind, mode, rows, sample, total=None):
    s = dict(program=kind, mode=mode, seconds=rows[-1]["t"], cpu_s=rows[-1]["cpu"],
             rss_start_mb=rows[0]["rss_kb"] / 1024, rss_end_mb=rows[-1]["rss_kb"] / 1024)
    if mode in ("rate", "flat"):
        intake = rows[-1]["intake"]
        s["intake_bytes"] = intake
        s["intake_MBps"] = intake / 1e6 / rows[-1]["t"] if rows[-1]["t"] else 0
        s["cpu_s_per_kb"] = rows[-1]["cpu"] / (intake / 1024) if intake else float("nan")
        n = max(1, int(round(60 / sample)))
        if len(rows) > 2 * n:
            s["cpu_per_kb_first_min"] = per_kb(rows, 0, n)
            s["cpu_per_kb_last_min"] = per_kb(rows, len(rows) - 1 - n, len(rows) - 1)
            s["last_over_first_min"] = s["cpu_per_kb_last_min"] / s["cpu_per_kb_first_min"]
        if len(rows) > 2:
            s["last_over_first_5s"] = per_kb(rows, len(rows) - 2, len(rows) - 1) / per_kb(rows, 0, 1)
        s["rss_growth_per_byte"] = ((rows[-1]["rss_kb"] - rows[0]["rss_kb"]) * 1024 / intake
                                    if intake else float("nan"))
        s["backlog_bytes"] = rows[-1]["written"] - rows[-1]["intake"]
        if total and rows[-1]["intake"] >= total:
            s["kept_up"] = True
        elif mode == "rate":
            # A run cut short by --seconds keeps up when at most a second of
            # the stream still waits at its end.
            s["kept_up"] = s["backlog_bytes"] <= RATE_115200
    if mode == "card":
        n = max(1, int(round(300 / sample)))
        if len(rows) > 2 * n:
            first = rows[n]["cpu"] - rows[0]["cpu"]
            last = rows[-1]["cpu"] - rows[-1 - n]["cpu"]
            s["cpu_first_5min"] = first
            s["cpu_last_5min"] = last
            s["last_over_first_5min"] = last / first if first else float("nan")
    if mode == "idle":
        s["idle_core_percent"] = 100 * rows[-1]["cpu"] / rows[-1]["t"]
        s["idle_wakeups_per_s"] = rows[-1]["wakeups"] / rows[-1]["t"]
    return s


def run_stream(args, work, display, log):
    master, slave = os.openpty()
    tty.setraw(slave)
    termios.tcsetattr(slave, termios.TCSANOW, termios.tcgetattr(slave))
    slave_path = os.ttyname(slave)
    prog = Program(args.program, args.build, display, work, slave_path, wrap=args.wrap)
    time.sleep(1)
    total = args.bytes
    data = stream_bytes(total)
    feeder = Feeder(master, data, RATE_115200 if args.mode == "rate" else None)
    feeder.start()
    deadline = time.time() + args.seconds if args.seconds else None

    def stop(row):
        if row["intake"] >= total:
            return True
        return deadline is not None and time.time() >= deadline

    rows = sample_loop(prog, args.sample, stop, feeder, slave, log)
    summary = summarise(args.program, args.mode, rows, args.sample, total)
    if args.program == "tool" and rows[-1]["intake"] >= total and not args.no_check:
        time.sleep(2)
        text = prog.receive_text()
        expected = "".join(f"{b:02X} " for b in data)
        summary["order_check"] = "ok" if text == expected else (
            f"MISMATCH: got {len(text)} characters, expected {len(expected)}; first difference at "
            f"{next((i for i, (a, b) in enumerate(zip(text, expected)) if a != b), min(len(text), len(expected)))}")
        log(f"order check: {summary['order_check']}")
    prog.close()
    os.close(master)
    os.close(slave)
    return summary, rows


def run_card(args, work, display, log):
    ports = os.path.join(work, "ports")
    os.makedirs(ports, exist_ok=True)
    sim = subprocess.Popen([os.path.join(args.build, "sim", "qln72t-sim"), "--port-dir", ports,
                            "--com", str(TOOL_COM), "--card", "12345678", "--continuous",
                            "--interval", str(args.interval)], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
    slave_path = sim.stdout.readline().strip()
    prog = Program(args.program, args.build, display, work, slave_path, wrap=args.wrap)
    deadline = time.time() + (args.seconds or 3600)
    sent_at_start = sim_bytes_sent(sim)
    t_first = time.time() - prog.t_exec
    rows = sample_loop(prog, args.sample, lambda row: time.time() >= deadline, log=log)
    t_last = time.time() - prog.t_exec
    sent = sim_bytes_sent(sim) - sent_at_start
    prog.close()
    sim.terminate()
    sim.wait()
    s = summarise(args.program, "card", rows, args.sample)
    s["interval_ms"] = args.interval
    s["received_bytes"] = sent
    if sent:
        s["rss_growth_per_byte"] = (rows[-1]["rss_kb"] - rows[0]["rss_kb"]) * 1024 / sent
        heap = heap_growth(args.wrap, t_first, t_last)
        if heap is not None:
            s["heap_growth_bytes"] = heap
            s["heap_growth_per_byte"] = heap / sent
    return s, rows


def heap_growth(wrap, t_first, t_last, window=10):
    """Under heaptrack: the heap still allocated at the end of the samples
    minus that at their start, each the median of the snapshots in `window`
    seconds there (times since the tool started)."""
    words = shlex.split(wrap or "")
    if not words or os.path.basename(words[0]) != "heaptrack" or "-o" not in words:
        return None
    out = words[words.index("-o") + 1]
    found = [f for f in (out + ".zst", out + ".gz", out) if os.path.exists(f)]
    if not found:
        return None
    massif = out + ".massif"
    subprocess.run(["heaptrack_print", "-f", found[0], "-M", massif, "-p", "0", "-a", "0",
                    "-T", "0", "-l", "0"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    snaps, t = [], None
    with open(massif) as f:
        for line in f:
            if line.startswith("time="):
                t = float(line.split("=")[1])
            elif line.startswith("mem_heap_B=") and t is not None:
                snaps.append((t, int(line.split("=")[1])))
    start = [b for t, b in snaps if t_first <= t <= t_first + window]
    end = [b for t, b in snaps if t_last - window <= t <= t_last]
    if not start or not end:
        return None
    return statistics.median(end) - statistics.median(start)


def sim_bytes_sent(sim):
    """What the simulator has written so far, from its stats line."""
    sim.send_signal(signal.SIGUSR2)
    for line in sim.stdout:
        if line.startswith("stats "):
            return int(line.split("sent=")[1].split()[0])
    return 0


def run_idle(args, work, display, log):
    master, slave = os.openpty()
    tty.setraw(slave)
    slave_path = os.ttyname(slave)
    prog = Program(args.program, args.build, display, work, slave_path,
                   open_port=not args.closed, wrap=args.wrap)
    time.sleep(5)
    deadline = time.time() + (args.seconds or 600)
    rows = sample_loop(prog, args.sample, lambda row: time.time() >= deadline, log=log)
    prog.close()
    os.close(master)
    os.close(slave)
    s = summarise(args.program, "idle", rows, args.sample)
    s["port"] = "closed" if args.closed else "open"
    return s, rows


def run_startup(args, work, display, log):
    master, slave = os.openpty()
    tty.setraw(slave)
    slave_path = os.ttyname(slave)
    times, rss = [], []
    for i in range(args.runs):
        prog = Program(args.program, args.build, display, work, slave_path, open_port=False)
        times.append(prog.t_window - prog.t_exec)
        time.sleep(1)
        rss.append(rss_kb(prog.pid) / 1024)
        log(f"{prog.kind} run {i + 1}: {times[-1]:.3f} s to the window, RSS {rss[-1]:.1f} MB")
        prog.close()
        time.sleep(0.3)
    os.close(master)
    os.close(slave)
    return dict(program=args.program, mode="startup", build=args.build,
                startup_median_s=statistics.median(times), startup_runs=times,
                rss_start_median_mb=statistics.median(rss)), []


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--program", default="tool",
                   help="tool, reader, cutecom or gtkterm; several comma-separated run in turn")
    p.add_argument("--mode", choices=["rate", "flat", "card", "idle", "startup"], default="rate")
    p.add_argument("--bytes", type=parse_size, default=parse_size("10M"))
    p.add_argument("--seconds", type=float, default=0, help="stop after this long (0: mode default)")
    p.add_argument("--sample", type=float, default=5)
    p.add_argument("--closed", action="store_true", help="idle: leave the tool's port closed")
    p.add_argument("--interval", type=int, default=200, help="card: ms between frames")
    p.add_argument("--wrap", help="run the tool under this command, e.g. \"heaptrack -o FILE\"")
    p.add_argument("--runs", type=int, default=10)
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--no-check", action="store_true", help="skip the clipboard check of the echo")
    p.add_argument("--out", help="write the summary and samples here as JSON")
    args = p.parse_args()
    args.build = os.path.abspath(args.build)
    programs = args.program.split(",")
    for program in programs:
        if program not in ("tool", "reader", "cutecom", "gtkterm"):
            sys.exit(f"receive_load: no program {program}")
    for tool in ["Xvfb", "xdotool"] + (["xclip"] if "tool" in programs else []) + [
            p for p in programs if p in ("cutecom", "gtkterm")]:
        if not shutil.which(tool):
            sys.exit(f"receive_load: {tool} is not installed")

    log = lambda text: print(text, flush=True)
    results = []
    for program in programs:
        args.program = program
        work = tempfile.mkdtemp(prefix=f"qln-load-{program}-")
        display = Display()
        try:
            run = {"rate": run_stream, "flat": run_stream, "card": run_card, "idle": run_idle,
                   "startup": run_startup}[args.mode]
            summary, rows = run(args, work, display, log)
        finally:
            display.close()
        log(json.dumps(summary, indent=1))
        results.append(dict(summary=summary, samples=rows))
        shutil.rmtree(work, ignore_errors=True)
    reader = next((r["summary"] for r in results if r["summary"]["program"] == "reader"), None)
    if reader and len(results) > 1:
        for r in results:
            s = r["summary"]
            if s is reader:
                continue
            ratios = {}
            if reader.get("intake_MBps"):
                ratios["intake_over_reader"] = s.get("intake_MBps", 0) / reader["intake_MBps"]
            if reader.get("cpu_s_per_kb"):
                ratios["cpu_per_kb_over_reader"] = s.get("cpu_s_per_kb", 0) / reader["cpu_s_per_kb"]
            s.update(ratios)
            log(f"{s['program']} / reader: " + json.dumps(ratios))
    if args.out:
        with open(args.out, "w") as f:
            json.dump(results if len(results) > 1 else results[0], f, indent=1)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(1))
    main()
