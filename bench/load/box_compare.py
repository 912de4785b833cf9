#!/usr/bin/env python3
"""Drives the receive box of this tree and of an earlier tree side by side, in
one run on one virtual screen, and prints what each action did and what it
cost in each.

The driver (bench/box_compare) is built against each tree's own build folder;
build the earlier tree's window library first, for example:
  git worktree add /tmp/old 7705673 && cmake -S /tmp/old -B /tmp/old/build \\
      -DCMAKE_BUILD_TYPE=Release && cmake --build /tmp/old/build --target qln_platform_window
Example: bench/load/box_compare.py --old /tmp/old --sizes 1 50
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from receive_load import ROOT, Display  # noqa: E402


def build_driver(tree, build, out):
    subprocess.run(["cmake", "-S", os.path.join(ROOT, "bench", "box_compare"), "-B", out,
                    "-DCMAKE_BUILD_TYPE=Release", f"-DQLN_TREE={tree}", f"-DQLN_TREE_BUILD={build}"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", out, "-j", "4"], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(out, "box_compare")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--old", required=True, help="the earlier source tree")
    p.add_argument("--old-build", help="its build folder (default: OLD/build)")
    p.add_argument("--build", default=os.path.join(ROOT, "build"))
    p.add_argument("--sizes", nargs="+", type=float, default=[1, 50], help="megabytes received")
    p.add_argument("--out", help="write every result here as JSON")
    args = p.parse_args()
    work = tempfile.mkdtemp(prefix="qln-box-compare-")
    drivers = {
        "old": build_driver(os.path.abspath(args.old), os.path.abspath(args.old_build or
                                                                        os.path.join(args.old, "build")),
                            os.path.join(work, "old")),
        "new": build_driver(ROOT, os.path.abspath(args.build), os.path.join(work, "new")),
    }
    display = Display()
    results = []
    try:
        for size in args.sizes:
            for name, driver in drivers.items():
                env = display.env()
                env["XDG_RUNTIME_DIR"] = work
                out = subprocess.run([driver, str(size)], env=env, capture_output=True, text=True,
                                     check=True, timeout=3600)
                result = json.loads(out.stdout.strip().splitlines()[-1])
                result["which"] = name
                results.append(result)
                print(f"{name} {size:g} MB done", file=sys.stderr, flush=True)
    finally:
        display.close()

    for size in args.sizes:
        old = next(r for r in results if r["which"] == "old" and r["megabytes"] == size)
        new = next(r for r in results if r["which"] == "new" and r["megabytes"] == size)
        print(f"\n### {size:g} MB received\n")
        print("| action | old ms | new ms | new / old |\n|---|---|---|---|")
        for action in old["ms"]:
            o, n = old["ms"][action], new["ms"].get(action, float("nan"))
            print(f"| {action} | {o:.3f} | {n:.3f} | {n / o if o else float('nan'):.2f} |")
        print("\n| what was seen | old | new |\n|---|---|---|")
        for key in old["seen"]:
            print(f"| {key} | {json.dumps(old['seen'][key])} | {json.dumps(new['seen'].get(key))} |")
    if args.out:
        with open(args.out, "w") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
