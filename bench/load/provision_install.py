#!/usr/bin/python3
"""A station install as an installer does it: qln72t provision on four
qln72t-sim ports, 20 sensors from the factory plugged in one after another
(each port's next sensor at an irregular moment after the last one was set up,
some on two ports within a few milliseconds), the run ending by itself when
the addresses are used up. Checks that the 20 addresses are distinct, that the
log's rows agree with the results, and measures the whole install and each
sensor's set-up (from its plug to its result line).

    /usr/bin/python3 bench/load/provision_install.py [--build build] [--runs 3]
        [--peer OTHER_BUILD] [--no-log]

With --peer, the same install runs with that build's qln72t (and its
simulator) too, one run of each in turn, so the figures stand side by side.
"""
import argparse
import csv
import json
import os
import random
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PORTS = [5, 6, 7, 8]
FIRST, LAST = 10, 29


def install(build, seed, log_dir, with_log=True):
    rng = random.Random(seed)
    port_dir = tempfile.mkdtemp(prefix="qln-install-")
    env = dict(os.environ, QLN72T_PORT_DIR=port_dir, LC_ALL="C.UTF-8")
    env.pop("LANGUAGE", None)
    sims = {}
    for com in PORTS:
        sim = subprocess.Popen(
            [os.path.join(build, "sim/qln72t-sim"), "--port-dir", port_dir, "--com", str(com),
             "--replug-address", "1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
        sim.stdout.readline()
        sims["COM%d" % com] = sim
    log = os.path.join(log_dir, "station-%d.csv" % seed)
    if os.path.exists(log):
        os.remove(log)
    args = [os.path.join(build, "cli/qln72t"), "--json"]
    for com in PORTS:
        args += ["--port", "COM%d" % com]
    args += ["provision", "--first", str(FIRST), "--last", str(LAST), "--set-baud", "38400",
             "--output-mode", "answer", "-q"] + (["--log", log] if with_log else [])
    started = time.monotonic()
    cli = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                           text=True)
    plugged = {name: started for name in sims}  # the first sensors are there at the start
    timers = []

    def plug(port):
        plugged[port] = time.monotonic()
        sims[port].send_signal(signal.SIGUSR1)

    setups = []
    sensors = []
    for line in cli.stdout:
        obj = json.loads(line)
        if obj.get("kind") != "sensor":
            continue
        sensors.append(obj)
        setups.append(time.monotonic() - plugged[obj["port"]])
        if len(sensors) >= LAST - FIRST + 1:
            break
        # The next sensor: mostly 50-300 ms later, now and then within 16 ms
        # of another port's.
        delay = rng.choice([0.0, 0.005, 0.016]) if rng.random() < 0.25 else rng.uniform(0.05, 0.3)
        timer = threading.Timer(delay, plug, args=(obj["port"],))
        timer.start()
        timers.append(timer)
    rest = cli.stdout.read()
    for timer in timers:
        timer.cancel()
    cli.wait(timeout=30)
    total = time.monotonic() - started
    for sim in sims.values():
        sim.terminate()
        sim.wait()
    given = [s.get("new_address") for s in sensors]
    ok = all(s.get("result") == "ok" for s in sensors)
    logged = sorted(given)
    if with_log:
        with open(log, newline="") as f:
            rows = [r for r in csv.reader(f)][1:]
        logged = sorted(int(r[3]) for r in rows if r[5] != "pending")
    return {
        "code": cli.returncode,
        "distinct": len(set(given)) == len(given) == LAST - FIRST + 1,
        "all_ok": ok,
        "log_agrees": logged == sorted(given),
        "summary": "summary" in rest,
        "total_s": total,
        "setup_ms": statistics.median(setups) * 1000,
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--peer")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--no-log", action="store_true", help="run without --log")
    opts = parser.parse_args()
    builds = [("this", opts.build)] + ([("peer", opts.peer)] if opts.peer else [])
    log_dir = tempfile.mkdtemp(prefix="qln-install-logs-", dir="/var/tmp")
    results = {name: [] for name, _ in builds}
    for run in range(opts.runs):
        for name, build in builds:
            r = install(build, run, log_dir, not opts.no_log)
            results[name].append(r)
            print("%s run %d: %s" % (name, run, json.dumps(r)), flush=True)
    for name, rs in results.items():
        good = all(r["code"] == 0 and r["distinct"] and r["all_ok"] and r["log_agrees"]
                   for r in rs)
        print("%s: %s, install %.2f s (median), set-up %.1f ms per sensor (median)" %
              (name, "right every time" if good else "WRONG", statistics.median(
                  r["total_s"] for r in rs), statistics.median(r["setup_ms"] for r in rs)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
