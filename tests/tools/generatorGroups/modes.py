"""Predicates of every determinism: determ tests that may fail, nondeterm generators whose answers
are collected or walked by foreach, multi predicates with a first answer and more, failure
predicates that drive a loop and erroneous ones caught by a try."""
from .common import Piece, literal

NAME = "modes"


def make(context):
    r = context.random
    p = Piece()
    n = context.fresh("")
    find, divisors, steps, atLeast, addAll, never, acc, walk = (
        "findM" + n, "divisorsM" + n, "stepsM" + n, "atLeastM" + n, "addAllM" + n, "neverM" + n, "accM" + n,
        "walkM" + n)
    step = r.randint(1, 4)
    extra = r.randint(-5, 5)
    p.facts.append("%s : integer := 0." % acc)
    p.declarations += [
        "%s : (integer X, integer* L) determ." % find,
        "%s : (integer N) -> integer nondeterm." % divisors,
        "%s : (integer Lo, integer Hi) -> integer nondeterm." % steps,
        "%s : (integer N) -> integer multi." % atLeast,
        "%s : (integer* L) failure." % addAll,
        "%s : (unsigned Code) erroneous." % never,
        "%s : (integer Lo, integer Hi) -> integer." % walk,
        "%sFirst : (integer N) -> integer." % atLeast,
    ]
    p.clauses += [
        "%s(X, [X | _]) :- !." % find,
        "%s(X, [_ | T]) :- %s(X, T)." % (find, find),
        "%s(N) = D :- D = between(1, N), N mod D = 0." % divisors,
        "%s(Lo, Hi) = Lo :- Lo <= Hi." % steps,
        "%s(Lo, Hi) = %s(Lo + %d, Hi) :- Lo + %d <= Hi." % (steps, steps, step, step),
        "%s(_) = %s." % (atLeast, literal("integer", extra)),
        "%s(N) = X :- X = between(1, N)." % atLeast,
        "%s(L) :- X = memberOf(L), %s := %s + X, fail." % (addAll, acc, acc),
        "%s(Code) :- errorExit(Code)." % never,
        "%sFirst(N) = X :- X = %s(N), !." % (atLeast, atLeast),
        "%s(Lo, Hi) = S :- %s := 0, foreach X = %s(Lo, Hi) do %s := %s + X end foreach, S = %s." % (
            walk, acc, steps, acc, acc, acc),
    ]
    p.spoils += [("%s : (integer N) -> integer multi." % atLeast, "%s : (integer N) -> integer procedure." % atLeast),
                 ("%s : (integer X, integer* L) determ." % find, "%s : (integer X, integer* L) procedure." % find),
                 ("%s(Code) :- errorExit(Code)." % never, "%s(Code) :- Code > 1." % never)]

    def stepsOf(lo, hi):
        return list(range(lo, hi + 1, step))
    for _ in range(r.randint(2, 5)):
        what = r.choice(["find", "divisors", "steps", "atLeast", "first", "failure", "erroneous", "walk", "notFound"])
        if what in ("find", "notFound"):
            values = [r.randint(-5, 5) for _ in range(r.randint(0, 5))]
            x = r.randint(-5, 5)
            test = "%s(%s, %s)" % (find, literal("integer", x), listText(values))
            p.checks.append("not(%s)" % test if x in values else test)
        elif what == "divisors":
            k = r.randint(1, 60)
            p.checks.append("[D || D = %s(%d)] <> %s" % (divisors, k, listText([d for d in range(1, k + 1)
                                                                                 if k % d == 0])))
        elif what == "steps":
            lo = r.randint(-10, 10)
            hi = lo + r.randint(-2, 15)
            p.checks.append("[X || X = %s(%s, %s)] <> %s" % (steps, literal("integer", lo), literal("integer", hi),
                                                            listText(stepsOf(lo, hi))))
        elif what == "atLeast":
            k = r.randint(-2, 6)
            p.checks.append("[X || X = %s(%s)] <> %s" % (atLeast, literal("integer", k),
                                                        listText([extra] + list(range(1, k + 1)))))
        elif what == "first":
            k = r.randint(-2, 6)
            p.checks.append("%sFirst(%s) <> %s" % (atLeast, literal("integer", k), literal("integer", extra)))
        elif what == "failure":
            values = [r.randint(-9, 9) for _ in range(r.randint(0, 5))]
            p.checks.append("%s := 0, (%s(%s) ; succeed), %s <> %d" % (acc, addAll, listText(values), acc,
                                                                       sum(values)))
        elif what == "erroneous":
            p.checks.append("try %s(%d), R = 0 catch _ do R = 1 end try, R <> 1" % (never, r.randint(1, 50)))
        else:
            lo = r.randint(-10, 10)
            hi = lo + r.randint(-2, 15)
            p.checks.append("%s(%s, %s) <> %d" % (walk, literal("integer", lo), literal("integer", hi),
                                                  sum(stepsOf(lo, hi))))
    return p


def listText(values):
    return "[" + ", ".join(literal("integer", v) for v in values) + "]"
