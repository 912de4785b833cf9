#!/usr/bin/python3
"""qln72t monitor under a flood of valid replies from an RFC 2217 server: the
most RSS it reached above its RSS once the flood began, and the time from
SIGINT (Ctrl+C) to its exit.

    /usr/bin/python3 bench/load/monitor_flood.py [--build build] [--megabytes 1024]
        [--output null|file] [--json] [--seconds 0]

The server is this script: it agrees to BINARY, SGA and COM-PORT, confirms
every COM-PORT request as asked, and then sends --megabytes of read-address
replies (68 04 07 07 12) as fast as the client takes them. The monitor's
output goes to /dev/null or to a file in a temporary folder. SIGINT is sent
once the flood is all sent (or after --seconds, when given), while the client
still has the tail of it to read.
"""
import argparse
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from receive_load import rss_kb  # noqa: E402

IAC, SB, SE, WILL, WONT, DO, DONT = 255, 250, 240, 251, 252, 253, 254
COM_PORT = 44
REPLY = bytes([0x68, 0x04, 0x07, 0x07, 0x12])
CHUNK = REPLY * 13108  # about 64 KiB


class Server:
    def __init__(self, megabytes):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]
        self.total = megabytes * 1024 * 1024
        self.lock = threading.Lock()
        self.agreed = threading.Event()
        self.flood_started = threading.Event()
        self.flood_done = threading.Event()
        self.sent = 0
        self.conn = None
        threading.Thread(target=self.serve, daemon=True).start()

    def send(self, data):
        with self.lock:
            self.conn.sendall(data)

    def answer(self):
        # Reads the client's telnet: agrees to every option and confirms each
        # COM-PORT request with the server's code; data is ignored.
        buf = b""
        while True:
            try:
                data = self.conn.recv(65536)
            except OSError:
                return
            if not data:
                return
            buf += data
            out = b""
            while True:
                i = buf.find(bytes([IAC]))
                if i < 0 or i + 1 >= len(buf):
                    buf = buf[i:] if i >= 0 else b""
                    break
                verb = buf[i + 1]
                if verb in (WILL, DO, WONT, DONT):
                    if i + 2 >= len(buf):
                        buf = buf[i:]
                        break
                    option = buf[i + 2]
                    reply = {WILL: DO, DO: WILL, WONT: DONT, DONT: WONT}[verb]
                    out += bytes([IAC, reply, option])
                    buf = buf[i + 3:]
                elif verb == SB:
                    end = buf.find(bytes([IAC, SE]), i)
                    if end < 0:
                        buf = buf[i:]
                        break
                    sub = buf[i + 2:end]
                    if len(sub) >= 2 and sub[0] == COM_PORT:
                        out += bytes([IAC, SB, COM_PORT, sub[1] + 100]) + sub[2:] + bytes([IAC, SE])
                        if sub[1] == 12:  # the purge comes last at open
                            self.agreed.set()
                    buf = buf[end + 2:]
                else:
                    buf = buf[i + 2:]
            if out:
                self.send(out)

    def serve(self):
        self.conn, _ = self.listener.accept()
        threading.Thread(target=self.answer, daemon=True).start()
        self.agreed.wait()
        self.flood_started.set()
        try:
            while self.sent < self.total:
                self.send(CHUNK)
                self.sent += len(CHUNK)
        except OSError:
            pass
        self.flood_done.set()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--megabytes", type=int, default=1024)
    parser.add_argument("--output", choices=("null", "file"), default="null")
    parser.add_argument("--json", action="store_true")
    parser.add_argument("--seconds", type=float, default=0)
    args = parser.parse_args()
    server = Server(args.megabytes)
    with tempfile.TemporaryDirectory(prefix="qln72t-flood.") as folder:
        out_path = os.devnull if args.output == "null" else os.path.join(folder, "monitor.out")
        command = [f"{args.build}/cli/qln72t", "monitor", "--port",
                   f"rfc2217://127.0.0.1:{server.port}"] + (["--json"] if args.json else [])
        with open(out_path, "wb") as out:
            client = subprocess.Popen(command, stdout=out, stderr=subprocess.PIPE)
            if not server.flood_started.wait(10):
                client.kill()
                sys.exit("the client never finished opening: " + client.stderr.read().decode())
            start_rss = rss_kb(client.pid)
            peak = start_rss
            began = time.monotonic()
            while client.poll() is None:
                peak = max(peak, rss_kb(client.pid))
                if server.flood_done.is_set() or (args.seconds and
                                                  time.monotonic() - began >= args.seconds):
                    break
                time.sleep(0.05)
            flood_s = time.monotonic() - began
            interrupted = time.monotonic()
            client.send_signal(2)
            while client.poll() is None:
                peak = max(peak, rss_kb(client.pid))
                time.sleep(0.005)
            stopped = time.monotonic() - interrupted
        written = os.path.getsize(out_path) if args.output == "file" else 0
    print(f"output to {args.output}{' (json)' if args.json else ''}: "
          f"{server.sent / 1048576:.0f} MB sent in {flood_s:.1f} s; "
          f"RSS at the flood's start {start_rss / 1024:.1f} MB, peak {peak / 1024:.1f} MB "
          f"(+{(peak - start_rss) / 1024:.1f} MB); SIGINT to exit {stopped * 1000:.0f} ms; "
          f"exit status {client.returncode}"
          + (f"; {written / 1048576:.0f} MB written" if written else ""))


if __name__ == "__main__":
    main()
