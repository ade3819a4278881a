#!/usr/bin/env python3
"""The whole compile against memory and the front end: the generated program of
generateProgram.py at 20,000 and 100,000 lines compiled with /DEBUG:NONE, each in a process of
its own. Per size it prints the peak resident memory per source line (getrusage of the child),
the system time's share of the compile's processor time (user + system), and the compile's
processor time against that of `cvxc /syntax` on the same file; then the growth from 20,000 to
100,000 lines of the time and the memory per line (1.0 is linear); and last `cvxc /syntax` on
the front-end benchmark's 200,000-line clause file (`frontEnd_bench --write`): its peak memory
per source byte. With --files, also 1,000 and 10,000 small files (one module of the program
each) compiled in one run: the peak of each run and what the run holds more per file (flat is 0). Times are the best of RUNS runs (the machines are shared: waiting is not work),
peaks the smallest. The goals: at most 1.5 KB a line, system time at most 15 %, the compile at
most 20 times /syntax, growth within 1.2, /syntax at most 10 bytes per source byte.
Not a test: it reports, it does not judge.

  bench/wholeCompile/wholeCompileBench.py [--cvxc CVXC] [--frontend FRONTEND_BENCH] [--runs RUNS] [--files]
  (defaults: build/host/src/cvxc/cvxc, build/host/bench/frontEnd/frontEnd_bench, 3)"""
import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import generateProgram  # noqa: E402


def measure(command, work):
    """(user seconds, system seconds, peak resident bytes, exit code) of one run of `command`.
    GNU time starts it and reports its peak: a child forked from this interpreter counts the
    interpreter's resident pages (some 20 MB once the programs are generated) in its peak until it
    execs, which hid what a run of small files holds below that floor. The times are the rusage of
    GNU time, which holds those of the command it waited for at a finer grain than its report."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".time") as report:
        process = subprocess.Popen(["/usr/bin/time", "-o", report.name, "-f", "%M"] + command, cwd=work,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        # A failed command adds a line before the format's.
        peak_kb = int(report.read().split("\n")[-2])
    return usage.ru_utime, usage.ru_stime, peak_kb * 1024, process.returncode


def best(command, work, runs):
    """The run of least processor time among `runs`, and the least peak among them."""
    results = [measure(command, work) for _ in range(runs)]
    failed = [r for r in results if r[3] != 0]
    if failed:
        sys.exit("%s ended with exit code %d" % (" ".join(command), failed[0][3]))
    fastest = min(results, key=lambda r: r[0] + r[1])
    return fastest[0], fastest[1], min(r[2] for r in results)


def many_files(cvxc, work):
    """1,000 and 10,000 small files compiled in one run each: peaks and the growth per file."""
    peaks = {}
    for count in (1000, 10000):
        names = []
        for k in range(count):
            name = os.path.join(work, "module%d.cvx" % k)
            if not os.path.exists(name):
                with open(name, "w") as f:
                    f.write(generateProgram.MODULE.format(k=k))
            names.append(name)
        command_file = os.path.join(work, "files%d.txt" % count)
        with open(command_file, "w") as f:
            f.write("\n".join(names) + "\n")
        user, system, peak, code = measure([cvxc, "/L:STAT-", "/DEBUG:NONE", "@" + command_file], work)
        if code != 0:
            sys.exit("%d files: exit code %d" % (count, code))
        peaks[count] = peak
        print("%6d small files in one run: %.1f s (system %.0f%%), peak %.1f MB" %
              (count, user + system, 100 * system / (user + system), peak / 2**20))
    print("held per file from 1,000 to 10,000 files: %.1f KB" % ((peaks[10000] - peaks[1000]) / 9000 / 1024))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cvxc", default=os.path.join(ROOT, "build", "host", "src", "cvxc", "cvxc"))
    parser.add_argument("--frontend", default=os.path.join(ROOT, "build", "host", "bench", "frontEnd", "frontEnd_bench"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--files", action="store_true", help="also 1,000 and 10,000 small files in one run")
    options = parser.parse_args()
    cvxc = os.path.abspath(options.cvxc)

    per_line = {}
    with tempfile.TemporaryDirectory(prefix="wholeCompile.") as work:
        print("%9s %10s %11s %11s %10s %10s %9s" %
              ("lines", "compile s", "system", "/syntax s", "ratio", "peak MB", "KB/line"))
        for lines in (20000, 100000):
            source = os.path.join(work, "program%d.cvx" % lines)
            text = generateProgram.program(lines)
            with open(source, "w") as f:
                f.write(text)
            counted = text.count("\n")
            user, system, peak = best([cvxc, source, "/DEBUG:NONE"], work, options.runs)
            s_user, s_system, _ = best([cvxc, source, "/syntax"], work, options.runs)
            whole = user + system
            print("%9d %10.2f %10.0f%% %11.3f %10.1f %10.1f %9.2f" %
                  (counted, whole, 100 * system / whole, s_user + s_system, whole / (s_user + s_system),
                   peak / 2**20, peak / 1024 / counted))
            per_line[lines] = (whole / counted, peak / counted)
        print("growth 20,000 -> 100,000 lines: time per line x%.2f, memory per line x%.2f" %
              (per_line[100000][0] / per_line[20000][0], per_line[100000][1] / per_line[20000][1]))

        if options.files:
            many_files(cvxc, work)

        clauses = os.path.join(work, "clauses.cvx")
        if not os.access(options.frontend, os.X_OK):
            print("front-end clause file: %s not built (cmake --build build/host --target frontEnd_bench)" %
                  options.frontend)
            return 0
        subprocess.run([options.frontend, "--write", clauses, "200000"], check=True, stdout=subprocess.DEVNULL)
        size = os.path.getsize(clauses)
        s_user, s_system, s_peak = best([cvxc, clauses, "/syntax"], work, options.runs)
        print("cvxc /syntax on the 200,000-line clause file: %.2f s, peak %.1f MB, %.1f bytes per source byte" %
              (s_user + s_system, s_peak / 2**20, s_peak / size))
    return 0


if __name__ == "__main__":
    sys.exit(main())
