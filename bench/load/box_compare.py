#!/usr/bin/env python3
"""Drives the receive box of this tree and of an earlier tree side by side, in
one run on one virtual screen, and prints what each action did and what it
cost in each.

The driver (bench/BoxCompare.cpp) is built with this tree, and against the
earlier tree's build folder here; build that tree's window and protocol libraries first:
  git worktree add /tmp/old 7705673 && cmake -S /tmp/old -B /tmp/old/build \\
      -DCMAKE_BUILD_TYPE=Release && cmake --build /tmp/old/build --target qln_platform_window qln_protocol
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


# The driver against another tree's window library and the libraries it needs.
OTHER_TREE_CMAKE = """cmake_minimum_required(VERSION 3.22)
project(box_compare CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
add_executable(box_compare {source})
target_include_directories(box_compare PRIVATE {tree})
target_link_libraries(box_compare PRIVATE
    {build}/platform/window/libqln_platform_window.a
    {build}/platform/res/libqln_platform_res.a
    {build}/platform/draw/libqln_platform_draw.a
    {build}/protocol/libqln_protocol.a
    Qt6::Widgets Qt6::Test)
"""


def build_driver(tree, build, out):
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "CMakeLists.txt"), "w") as f:
        f.write(OTHER_TREE_CMAKE.format(source=os.path.join(ROOT, "bench", "BoxCompare.cpp"),
                                        tree=tree, build=build))
    subprocess.run(["cmake", "-S", out, "-B", os.path.join(out, "build"),
                    "-DCMAKE_BUILD_TYPE=Release"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", os.path.join(out, "build"), "-j", "4"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(out, "build", "box_compare")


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
        "new": os.path.join(os.path.abspath(args.build), "bench", "box_compare"),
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
