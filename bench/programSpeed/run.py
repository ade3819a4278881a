#!/usr/bin/env python3
"""Generated-code speed: nrev (naive reverse of a 30-element list), tak(18, 12, 6), fib(20) and all
solutions of 8 queens, each repeated, in Corvex (compiled by cvxc, linked by cvxlink, run by cvxexec)
and in C (yardsticks.c, gcc -m32 -O2), all under qemu-i386-static; plus the start-up of an empty
Corvex program against a C hello (under cvxexec, and under cvxexec-full, which loads the kernel and
the run time as shared objects, for comparison). Prints the medians of several runs side by side
and their ratios (a benchmark: it prints, it never fails on a figure).

Each side's time per round is (median run - median start-up of that side) / rounds, so the C side
can run more rounds than the Corvex side and still be measured above the emulator's noise. Wall
clock is the figure the goals speak of; processor time (user + system of the run, every thread)
shows what parallel marking costs besides.

With --instructions the start-up row is measured a second way, repeatable on a loaded machine:
the host instructions the emulator runs to start and end each program (valgrind's callgrind
counts them; the emulator's translation of every guest instruction run for the first time is
most of a start-up).

Uses build/host (cvxc, cvxlink) and build/i386 (cvxexec, the start-up object), which it builds.
  bench/programSpeed/run.py [--runs 5] [--scale 1.0] [--only nrev,tak,...] [--instructions]
"""
import argparse
import os
import re
import resource
import statistics
import subprocess
import sys
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
HERE = os.path.join(ROOT, "bench", "programSpeed")
HOST = os.path.join(ROOT, "build", "host")
I386 = os.path.join(ROOT, "build", "i386")
WORK = os.path.join(ROOT, "build", "bench", "programSpeed")
CVXC = os.path.join(HOST, "src", "cvxc", "cvxc")
CVXLINK = os.path.join(HOST, "src", "cvxlink", "cvxlink")
CVXEXEC = os.path.join(I386, "src", "cvxexec", "cvxexec")
CVXEXEC_FULL = os.path.join(I386, "src", "cvxexec", "cvxexec-full")
STARTUP = os.path.join(I386, "src", "startup", "cvxstartup.obj")

# name, Corvex rounds, C rounds, expected exit code, goal (at most this many times C)
BENCHMARKS = [
    ("nrev", 4000, 100000, 30, 20),
    ("tak", 40, 200, 7, 5),
    ("queens", 40, 600, 92, 25),
    ("fib", 300, 3000, 109, 20),
]
STARTUP_GOAL = 1.3


def run(command, **kwargs):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **kwargs)


def build_tools():
    env = dict(os.environ, CCACHE_BASEDIR=os.environ.get("CCACHE_BASEDIR", ROOT))
    run(["cmake", "--build", HOST, "-j3", "--target", "cvxc", "cvxlink"], env=env)
    run(["cmake", "--build", I386, "-j3", "--target", "cvxexec", "cvxexec-full", "cvxstartup"], env=env)


def import_libraries():
    for library in ("cvxkern", "cvxrun", "kernel32"):
        with open(f"{library}.def", "w") as out:
            subprocess.run(["qemu-i386-static", CVXEXEC, "--print-def", library], check=True, stdout=out)
        run([CVXLINK, "-TP", f"-DefToImportLib:{library}.dll", f"-l{library}.lib", f"{library}.def"])


def build_corvex(name, rounds):
    """The program NAME with ROUNDS in place of the word ROUNDS, compiled and linked; its image."""
    with open(os.path.join(HERE, f"{name}.cvx")) as source:
        text = source.read().replace("ROUNDS", str(rounds))
    with open(f"{name}.cvx", "w") as out:
        out.write(text)
    run([CVXC, "/L:STAT-", f"{name}.cvx"])
    run([CVXLINK, "-TP", "-SCUI", "-E_CVXStartUp@0", f"-O{name}.exe", STARTUP, f"{name}.obj",
         "cvxkern.lib", "cvxrun.lib", "kernel32.lib"])
    return ["qemu-i386-static", CVXEXEC, f"{name}.exe"]


def measure(command, expected, runs):
    """Median wall-clock and processor seconds of RUNS runs; each must exit with EXPECTED."""
    walls, processors = [], []
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        code = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        walls.append(time.perf_counter() - start)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        processors.append(after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
        if code != expected:
            sys.exit(f"{' '.join(command)} exited with {code}, expected {expected}")
    return statistics.median(walls), statistics.median(processors)


def emulator_instructions(command):
    """The host instructions that running COMMAND (under the emulator) takes, by callgrind."""
    result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    found = re.search(r"Collected : (\d+)", result.stderr)
    if not found:
        sys.exit(f"callgrind gave no count for {' '.join(command)}:\n{result.stderr[-2000:]}")
    return int(found.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5, help="runs of each program (default 5)")
    parser.add_argument("--scale", type=float, default=1.0, help="multiplies every round count")
    parser.add_argument("--only", default="", help="comma-separated benchmarks to run")
    parser.add_argument("--instructions", action="store_true",
                        help="also count the emulator's instructions for the start-up (valgrind)")
    options = parser.parse_args()
    only = set(filter(None, options.only.split(",")))

    build_tools()
    os.makedirs(WORK, exist_ok=True)
    os.chdir(WORK)
    import_libraries()
    run(["gcc", "-m32", "-O2", os.path.join(HERE, "yardsticks.c"), "-o", "yardsticks"])

    empty = build_corvex("empty", 0)
    full_empty = [CVXEXEC_FULL if part == CVXEXEC else part for part in empty]
    corvex_start = measure(empty, 0, options.runs)
    c_start = measure(["qemu-i386-static", "./yardsticks", "hello"], 0, options.runs)
    full_start = measure(full_empty, 0, options.runs)
    print(f"{'':10} {'Corvex':>22} {'C (gcc -m32 -O2)':>22} {'ratio':>7} {'cpu ratio':>9} {'goal':>5}")
    print(f"{'start-up':10} {corvex_start[0] * 1e3:18.1f} ms {c_start[0] * 1e3:18.1f} ms "
          f"{corvex_start[0] / c_start[0]:7.2f} {corvex_start[1] / c_start[1]:9.2f} {STARTUP_GOAL:5}")
    print(f"{'  (full)':10} {full_start[0] * 1e3:18.1f} ms {'':>21} "
          f"{full_start[0] / c_start[0]:7.2f} {full_start[1] / c_start[1]:9.2f}")
    if options.instructions:
        corvex_count = emulator_instructions(empty)
        c_count = emulator_instructions(["qemu-i386-static", "./yardsticks", "hello"])
        print(f"{'  (instr.)':10} {corvex_count / 1e6:19.1f}M {c_count / 1e6:20.1f}M "
              f"{corvex_count / c_count:7.2f} {'':>9} {STARTUP_GOAL:5}")
    for name, corvex_rounds, c_rounds, expected, goal in BENCHMARKS:
        if only and name not in only:
            continue
        corvex_rounds = max(1, round(corvex_rounds * options.scale))
        c_rounds = max(1, round(c_rounds * options.scale))
        corvex = measure(build_corvex(name, corvex_rounds), expected, options.runs)
        c = measure(["qemu-i386-static", "./yardsticks", name, str(c_rounds)], expected, options.runs)
        per_round = [[(t - s) / corvex_rounds for t, s in zip(corvex, corvex_start)],
                     [(t - s) / c_rounds for t, s in zip(c, c_start)]]
        ratio = [a / b if b > 0 else float("inf") for a, b in zip(*per_round)]
        print(f"{name:10} {per_round[0][0] * 1e6:15.1f} us/round {per_round[1][0] * 1e6:15.2f} us/round "
              f"{ratio[0]:7.1f} {ratio[1]:9.1f} {goal:5}")


if __name__ == "__main__":
    main()
