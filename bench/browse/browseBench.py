#!/usr/bin/env python3
"""Phase 17 against phase 1 on a generated source of 1,000 classes (about 100,000 lines): the
processor time that /DEBug:FULL adds to a syntax-only run and to a full run, against the time of
the syntax-only run itself (phase 1 and 2; the goal for phase 17 is at most 0.3 of phase 1), then
an unchanged second run, which must write no interface or class scope file (goal: at most 0.1 of
phase 1), and the scope-file bytes per source line. Best of RUNS runs each (more runs give
steadier figures on a loaded machine). Not a test: it reports, it does not judge.

  bench/browse/browseBench.py [CVXC [CLASSES [RUNS]]]   (default build/host/src/cvxc/cvxc, 1000, 3)"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def source(classes):
    lines = []
    for c in range(classes):
        lines.append("interface reader%d" % c)
        lines.append("  predicates")
        for p in range(10):
            lines.append("    get%d : (integer Key) -> string Value." % p)
        lines.append("end interface reader%d" % c)
        lines.append("")
        lines.append("class store%d : reader%d" % (c, c))
        lines.append("  predicates")
        for p in range(20):
            lines.append("    put%d : (integer Key, string Value) [deprecated]." % p)
        lines.append("end class store%d" % c)
        lines.append("")
        lines.append("implement store%d" % c)
        lines.append("  clauses")
        for p in range(20):
            lines.append("    put%d(Key, Value) :-" % p)
            lines.append("      succeed.")
        for p in range(10):
            lines.append("    get%d(Key) = \"v\"." % p)
        lines.append("end implement store%d" % c)
        lines.append("")
    return "\n".join(lines) + "\n"


def cpu_seconds(cvxc, work, *args):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run([cvxc, *args], cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


RUNS = 3


def best(cvxc, work, *args, prepare=None):
    times = []
    for _ in range(RUNS):
        if prepare:
            prepare()
        times.append(cpu_seconds(cvxc, work, *args))
    return min(times)


def main():
    cvxc = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build/host/src/cvxc/cvxc"))
    classes = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    global RUNS
    RUNS = int(sys.argv[3]) if len(sys.argv) > 3 else RUNS
    work = tempfile.mkdtemp(prefix="cvx-browse-bench-")
    try:
        text = source(classes)
        with open(os.path.join(work, "big.cvx"), "w") as f:
            f.write(text)
        line_count = text.count("\n")
        out = os.path.join(work, "out")

        def empty_out():
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)

        empty_out()
        debug = ["/DEBug:FULL", "/DEBUGDir:out"]
        print("source: %d lines, %d classes" % (line_count, classes))
        for label, mode in (("syntax-only", ["/SYNTAXONLY"]), ("full", [])):
            base = best(cvxc, work, *mode, "big.cvx")
            first = best(cvxc, work, *mode, *debug, "big.cvx", prepare=empty_out)
            stamps = {n: os.stat(os.path.join(out, n)).st_mtime_ns for n in os.listdir(out)}
            second = best(cvxc, work, *mode, *debug, "big.cvx")
            rewritten = [n for n in os.listdir(out) if n.endswith(("_i.Scope", "_cl.Scope"))
                         and os.stat(os.path.join(out, n)).st_mtime_ns != stamps.get(n)]
            scope_bytes = sum(os.path.getsize(os.path.join(out, n)) for n in os.listdir(out) if n.endswith(".Scope"))
            if label == "syntax-only":
                phase1 = base
            print("%s: run %.3f s; phase 17 %.3f s (%.2f of phase 1), unchanged second run %.3f s (%.2f of phase 1)"
                  % (label, base, first - base, (first - base) / phase1, second - base, (second - base) / phase1))
            print("  interface and class scope files rewritten by the second run: %d; scope-file bytes per line: %.1f"
                  % (len(rewritten), scope_bytes / line_count))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
