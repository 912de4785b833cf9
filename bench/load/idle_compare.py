#!/usr/bin/env python3
"""Idle cost side by side: the tool with its port open and with it closed,
CuteCom and gtkterm with their port open, each on its own Xvfb and pty, all
in one run over the same span (receive_load.py --mode idle for each, started
a few seconds apart). CPU from /proc/PID/task/*/schedstat, wake-ups from the
voluntary context switches of all threads.

--build names the tool's build (default build/); --also-build adds another
build of the tool (an older commit, say) to the same run, open and closed.

Example: bench/load/idle_compare.py --seconds 180
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--seconds", type=float, default=180)
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--also-build", action="append", default=[], metavar="LABEL=DIR")
    args = p.parse_args()

    runs = [("tool", "open", "this build", args.build), ("tool", "closed", "this build", args.build)]
    for extra in args.also_build:
        label, _, build = extra.partition("=")
        runs += [("tool", "open", label, build), ("tool", "closed", label, build)]
    for peer in ("cutecom", "gtkterm"):
        if shutil.which(peer):
            runs.append((peer, "open", "", ""))
        else:
            print(f"idle_compare: {peer} is not installed, left out", file=sys.stderr)

    work = tempfile.mkdtemp(prefix="qln-idle-")
    procs = []
    for i, (program, port, label, build) in enumerate(runs):
        out = os.path.join(work, f"{i}.json")
        cmd = [sys.executable, os.path.join(HERE, "receive_load.py"), "--program", program,
               "--mode", "idle", "--seconds", str(args.seconds), "--sample", "30", "--out", out]
        if port == "closed":
            cmd.append("--closed")
        if build:
            cmd += ["--build", os.path.abspath(build)]
        log = open(os.path.join(work, f"{i}.log"), "w")
        procs.append((subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT), out, log))
        # Each picks a free display number once the one before has taken its own.
        time.sleep(3)
    failed = False
    rows = []
    for (proc, out, log), (program, port, label, _) in zip(procs, runs):
        proc.wait()
        log.close()
        if proc.returncode != 0 or not os.path.exists(out):
            print(f"idle_compare: {program} {port} failed; see {log.name}", file=sys.stderr)
            failed = True
            continue
        with open(out) as f:
            s = json.load(f)["summary"]
        rows.append((program + (f" ({label})" if label else ""), port, s["seconds"],
                     s["idle_core_percent"], s["idle_wakeups_per_s"]))
    print("| program | port | seconds | CPU, % of a core | wake-ups a second |")
    print("|---|---|---|---|---|")
    for name, port, seconds, cpu, wake in rows:
        print(f"| {name} | {port} | {seconds:.0f} | {cpu:.3f} | {wake:.2f} |")
    if not failed:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
