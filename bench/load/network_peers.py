#!/usr/bin/python3
"""Open time and read-address round trip through ser2net, for this tool's
network line (bench/network_bench, CMSComm as the window and qln72t use it)
and for pyserial (python3-serial, a peer measured, not a dependency), in the
same run against the same server: qln72t-sim on a pty, ser2net -n on free
ports of 127.0.0.1 with an RFC 2217 and a raw TCP accepter, chardelay off.

    /usr/bin/python3 bench/load/network_peers.py [--build build] [--opens 20] [--trips 200]

pyserial's rfc2217 client waits for an answer to every SET-CONTROL; ser2net
never answers DTR and RTS on a pty, so pyserial is given ign_set_control
(without it, its open fails after its network timeout).
"""
import argparse
import json
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time

READ_ADDRESS = bytes([0x68, 0x03, 0x07, 0x0A])


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.2):
            return True
    except OSError:
        return False


def start_server(build, folder):
    sim = subprocess.Popen([f"{build}/sim/qln72t-sim", "--port-dir", folder, "--com", "1",
                            "--address", "7"], stdout=subprocess.PIPE, text=True)
    pty = sim.stdout.readline().strip()
    rfc, raw = free_port(), free_port()
    config = os.path.join(folder, "ser2net.yaml")
    with open(config, "w") as f:
        for i, accepter in enumerate((f"telnet(rfc2217),tcp,127.0.0.1,{rfc}",
                                      f"tcp,127.0.0.1,{raw}")):
            f.write(f"connection: &c{i}\n  accepter: {accepter}\n"
                    f"  connector: serialdev,{pty},9600n81,local\n"
                    f"  options:\n    chardelay: false\n")
    server = subprocess.Popen(["ser2net", "-n", "-c", config, "-P",
                               os.path.join(folder, "ser2net.pid")],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # A probe connection takes the port for a moment; wait for it to be let go.
    deadline = time.time() + 10
    while not (os.path.exists(os.path.join(folder, "ser2net.pid"))) and time.time() < deadline:
        time.sleep(0.05)
    time.sleep(0.5)
    return sim, server, f"rfc2217://127.0.0.1:{rfc}", f"socket://127.0.0.1:{raw}"


def ours(build, rfc, raw, opens, trips):
    env = dict(os.environ, QLN_BENCH_RFC2217=rfc, QLN_BENCH_SOCKET=raw)
    out = subprocess.run([f"{build}/bench/network_bench", "--benchmark_format=json"],
                         env=env, capture_output=True, text=True, check=True).stdout
    figures = {}
    for b in json.loads(out)["benchmarks"]:
        kind = "open" if b["name"].startswith("BM_Open") else "trip"
        url = "rfc2217" if "/rfc2217/" in b["name"] else "socket"
        figures[(kind, url)] = b["real_time"]
    return figures


def pyserial(rfc, raw, opens, trips):
    import serial
    figures = {}
    for url, name in ((rfc + "?ign_set_control", "rfc2217"), (raw, "socket")):
        times = []
        for _ in range(opens):
            time.sleep(0.3)
            start = time.perf_counter()
            port = serial.serial_for_url(url, baudrate=9600, timeout=2)
            times.append((time.perf_counter() - start) * 1000)
            port.close()
        figures[("open", name)] = statistics.mean(times)
        time.sleep(0.3)
        port = serial.serial_for_url(url, baudrate=9600, timeout=2)
        start = time.perf_counter()
        for _ in range(trips):
            port.write(READ_ADDRESS)
            if len(port.read(5)) != 5:
                sys.exit("pyserial: no reply")
        figures[("trip", name)] = (time.perf_counter() - start) * 1000 / trips
        port.close()
        time.sleep(0.3)
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--opens", type=int, default=20)
    parser.add_argument("--trips", type=int, default=200)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="qln72t-net.") as folder:
        sim, server, rfc, raw = start_server(args.build, folder)
        try:
            mine = ours(args.build, rfc, raw, args.opens, args.trips)
            theirs = pyserial(rfc, raw, args.opens, args.trips)
        finally:
            for p in (server, sim):
                p.terminate()
                p.wait(10)
    print(f"{'':28}{'this tool':>12}{'pyserial':>12}")
    for kind, label in (("open", "open, ms (mean)"), ("trip", "round trip, ms (mean)")):
        for url in ("rfc2217", "socket"):
            print(f"{label + ' ' + url:28}{mine[(kind, url)]:12.3f}{theirs[(kind, url)]:12.3f}")


if __name__ == "__main__":
    main()
