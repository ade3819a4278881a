#!/usr/bin/env python3
"""Threads that allocate at once, run many times: allocatingThreads.cvx (four threads started with
kernel32's CreateThread, each building and dropping lists of thousands of strings and checking
them) is built once (scripts/run --build) and run RUNS times under the emulator, JOBS at a time.
A run is right when it exits with 0; anything else (a damaged list, the C library's abort on a
corrupted malloc cache, exit 134, an unhandled exception, a run stopped after TIMEOUT seconds) is
counted by its kind, and the first lines of each kind's first output are shown.

A stress loop for a fault that shows in a few runs of a hundred, not a timed test: it prints how
many runs went wrong and of which kind, and exits with 1 when any did.

  bench/threadedAllocation/run.py [--runs 90] [--jobs 4] [--timeout 300] [--cvxexec CVXEXEC]
  (--cvxexec runs the image with another loader, an older build's for one)
"""
import argparse
import collections
import concurrent.futures
import os
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PROGRAM = os.path.join(ROOT, "bench", "threadedAllocation", "allocatingThreads.cvx")
CVXEXEC = os.path.join(ROOT, "build", "i386", "src", "cvxexec", "cvxexec")
WORK = os.path.join(ROOT, "build", "bench", "threadedAllocation")


def build():
    environment = dict(os.environ, CVX_RUN_DIR=WORK)
    environment.setdefault("CVX_RUN_JOBS", "4")
    made = subprocess.run([os.path.join(ROOT, "scripts", "run"), "--build", PROGRAM], env=environment,
                          capture_output=True, text=True)
    if made.returncode != 0:
        sys.exit("building the program failed:\n" + made.stdout + made.stderr)
    return made.stdout.strip().splitlines()[-1]


def kind_of(code, output):
    if code == 0:
        return "right"
    if code is None:
        return "stopped after the timeout"
    for mark in ("double free", "free(): ", "malloc(): ", "Unhandled exception", "Collecting from unknown thread"):
        if mark in output:
            return f"exit {code}: {mark.strip(': ')}"
    return f"exit {code}"


def run_once(cvxexec, image, timeout):
    try:
        ran = subprocess.run(["qemu-i386-static", cvxexec, image], capture_output=True, text=True,
                             errors="replace", timeout=timeout)
        return kind_of(ran.returncode, ran.stdout + ran.stderr), ran.stdout + ran.stderr
    except subprocess.TimeoutExpired:
        return kind_of(None, ""), ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=90)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--timeout", type=int, default=300)
    parser.add_argument("--cvxexec", default=CVXEXEC)
    arguments = parser.parse_args()
    image = build()
    kinds = collections.Counter()
    first_output = {}
    with concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
        for kind, output in pool.map(lambda _: run_once(arguments.cvxexec, image, arguments.timeout), range(arguments.runs)):
            kinds[kind] += 1
            first_output.setdefault(kind, output)
    wrong = arguments.runs - kinds["right"]
    print(f"{arguments.runs} runs, {kinds['right']} right, {wrong} wrong")
    for kind, count in sorted(kinds.items()):
        if kind == "right":
            continue
        print(f"  {count:4} {kind}")
        for line in first_output[kind].splitlines()[:4]:
            print(f"         {line}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
