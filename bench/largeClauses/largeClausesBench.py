#!/usr/bin/env python3
"""One large clause through the whole compile: a list literal of integers, a list of strings, a
list written cell by cell, a list of functor values, a sum of terms, a conjunction of conjuncts
that each make a new variable, one unification repeated, and anonymous predicates nested in one
another, each at two or more sizes, each value passed to a predicate so that every phase keeps it.
Per shape and size it prints the compile's processor time (user + system) and peak resident memory
(getrusage of the child), and the growth from the smallest size to the largest of the time and of
the memory per element (1.0 is linear). Times are the best of RUNS runs (the machines are shared:
waiting is not work), peaks the smallest. With --reference, a second compiler (the one before a
change) compiles every case in the same run, and its time and peak are printed beside the first's.
The goal: growth within 1.3 for every shape that compiles at both sizes. A sum is one group of
overloaded operators for the type solver: its counted work grows about as n log n (test
LargeClauses.ALongSumIsTypedWithWorkInProportionToItsLength) and 50,000 terms compile, while its
time still grows faster (a reduction looks for each variable it puts back in the whole of the
group's list of variables; the lists of operators and of variables are lent to each search step in
place). The conjunction of new variables is one isle too, through the shared variable's type: its
time still grows faster than its length (see the README's limits).
Not a test: it reports, it does not judge.

  bench/largeClauses/largeClausesBench.py [--cvxc CVXC] [--reference CVXC] [--runs RUNS] [--shapes TEXT]
  (defaults: build/host/src/cvxc/cvxc, none, 3, every shape; --shapes keeps the shapes whose name
  holds the text)"""
import argparse
import os
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

HEAD = """class count
  domains
    pair = p(integer, integer).
  predicates
    len : (integer* L) -> integer N.
    slen : (string* L) -> integer N.
    plen : (pair* L) -> integer N.
    use : (integer X).
end class count

implement count
  clauses
    len([]) = 0 :- !.
    len([_ | T]) = len(T) + 1.
    slen([]) = 0 :- !.
    slen([_ | T]) = slen(T) + 1.
    plen([]) = 0 :- !.
    plen([_ | T]) = plen(T) + 1.
    use(_).
end implement count

goal
"""


def lines(items, per_line=20):
    return ",\n    ".join(", ".join(items[k:k + per_line]) for k in range(0, len(items), per_line))


SHAPES = [
    # (name, sizes from the smallest, goal body for a size)
    ("integer list", (20000, 100000),
     lambda n: "  _ = count::len([" + lines([str(k) for k in range(n)]) + "]).\n"),
    ("string list", (20000, 100000),
     lambda n: "  _ = count::slen([" + lines(['"s%d"' % k for k in range(n)]) + "]).\n"),
    # The parser keeps a cell written as [H | T] on its stack: 33,000 is near its bound.
    ("list cell by cell", (6600, 33000),
     lambda n: "  _ = count::len(" + "".join("[%d | " % k for k in range(n)) + "[]" + "]" * n + ").\n"),
    ("list of functor values", (20000, 100000),
     lambda n: "  _ = count::plen([" + lines(["count::p(%d, %d)" % (k, k) for k in range(n)], 10) + "]).\n"),
    ("sum", (6000, 24000),
     lambda n: "  X0 = 1, X1 = 2, X2 = 3,\n  count::use(" +
     lines(["X%d" % (k % 3) for k in range(n)]).replace(", ", " + ").replace(",\n", " +\n") + ").\n"),
    # A conjunction whose every conjunct makes a new variable from the same one, and the same
    # unification written again and again.
    ("conjunction of new variables", (5000, 10000, 20000, 50000),
     lambda n: "  X = 1,\n" + "".join("  V%d = X + %d,\n" % (k, k) for k in range(n)) + "  count::use(X).\n"),
    ("repeated unification", (5000, 10000, 20000, 50000), lambda n: "  X = 1,\n" * n + "  count::use(X).\n"),
    # Anonymous functions nested in one another, up to the compiler's limit of the nesting.
    ("nested anonymous predicates", (250, 1000),
     lambda n: "  X = " + "{ = " * n + "1" + " }" * n + ",\n  _ = X.\n"),
]


def measure(command, work):
    """(processor seconds, peak resident bytes, exit code) of one run of `command`."""
    process = subprocess.Popen(command, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024, os.waitstatus_to_exitcode(status)


def best(cvxc, source, work, runs):
    """(processor seconds, peak resident bytes, exit code) of the best of `runs` compiles."""
    results = [measure([cvxc, "/L:STAT-", source], work) for _ in range(runs)]
    return min(r[0] for r in results), min(r[1] for r in results), results[0][2]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cvxc", default=os.path.join(ROOT, "build", "host", "src", "cvxc", "cvxc"))
    parser.add_argument("--reference", help="a second compiler measured beside the first")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--shapes", default="", help="only the shapes whose name holds this text")
    args = parser.parse_args()
    compilers = [args.cvxc] + ([args.reference] if args.reference else [])
    with tempfile.TemporaryDirectory(prefix="largeClauses-") as work:
        for name, sizes, body in SHAPES:
            if args.shapes not in name:
                continue
            results = {}  # (compiler's place, size) -> (seconds, peak, exit code)
            for size in sizes:
                source = os.path.join(work, "large.cvx")
                with open(source, "w") as f:
                    f.write(HEAD + body(size))
                columns = []
                for which, cvxc in enumerate(compilers):
                    seconds, peak, code = results[which, size] = best(cvxc, source, work, args.runs)
                    columns.append("%7.2f s %8.1f MB  exit code %d" % (seconds, peak / 1e6, code))
                print("%-24s %7d: %s" % (name, size, "   | reference:".join(columns)))
                sys.stdout.flush()
            small, large = sizes[0], sizes[-1]
            growths = []
            for which in range(len(compilers)):
                (t1, m1, c1), (t2, m2, c2) = results[which, small], results[which, large]
                if c1 == 0 and c2 == 0:
                    scale = large / small
                    growths.append("time %.2f, memory per element %.2f" % (t2 / t1 / scale, m2 / m1 / scale))
                else:
                    growths.append("-")
            print("%-24s growth: %s" % (name, "   | reference: ".join(growths)))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
