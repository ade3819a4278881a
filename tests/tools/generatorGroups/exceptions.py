"""Exceptions: try/catch/finally around errors raised in called predicates (errorExit, a division
by zero, an overflow, an error deep in a recursion), inside a collection and while backtracking,
cuts before, inside and after a try, nested tries and finally parts that record their runs.

Each piece writes a risky function that raises from a threshold on, and a few predicates of random
forms around it; every form knows here what it gives for an argument, and the checks call them.
"""
from .common import Piece, literal

NAME = "exceptions"


class Raised(Exception):
    pass


def make(context):
    r = context.random
    p = Piece()
    n = context.fresh("")
    risk, zero, deep = "riskE" + n, "zeroE" + n, "deepE" + n
    a, b, limit = r.randint(-5, 5), r.randint(-50, 50), r.randint(-10, 10)
    how = r.choice(["errorExit", "division", "overflow", "deep"])
    # The clause of the threshold and beyond raises (the raising value is its result, so that no
    # analysis may drop it as unused).
    raiseClause = {"errorExit": "%s(_) = 0 :- errorExit(%d)." % (risk, r.randint(1, 99)),
                   "division": "%s(X) = X div %s()." % (risk, zero),
                   # X is at least the threshold, so the product leaves the 32-bit range.
                   "overflow": "%s(X) = (X + 65536) * 65536." % risk,
                   "deep": "%s(X) = %s(3, X)." % (risk, deep)}[how]
    p.declarations += ["%s : (integer X) -> integer." % risk, "%s : () -> integer." % zero,
                       "%s : (integer N, integer X) -> integer." % deep]
    p.clauses += ["%s(X) = X * %s + %s :- X < %s, !." % (risk, literal("integer", a), literal("integer", b),
                                                         literal("integer", limit)),
                  raiseClause,
                  "%s() = 0." % zero,
                  "%s(0, X) = X div %s() :- !." % (deep, zero),
                  "%s(N, X) = 1 + %s(N - 1, X)." % (deep, deep)]

    def riskValue(x):
        if x < limit:
            return x * a + b
        raise Raised()

    forms = [guard, withFinally, collection, backtracking, cutBefore, nested, failingBody, loop, cutInside,
             cutInsideFinally, cutInsideNested, listHeadThenTry]
    p.spoils += [(raiseClause, raiseClause[:-1] + " :- try fail."),
                 ("%s() = 0." % zero, "%s() = 0 :- catch _ do succeed end try." % zero)]
    for _ in range(r.randint(2, 4)):
        form = r.choice(forms)
        name = context.fresh("tryE")
        form(r, p, name, risk, riskValue, limit)
    return p


def intArgument(r, limit):
    return r.choice([limit - 1, limit, limit + 1, r.randint(-20, 20)])


def listArgument(r, limit):
    return [intArgument(r, limit) for _ in range(r.randint(0, 4))]


def listText(values):
    return "[" + ", ".join(literal("integer", v) for v in values) + "]"


def checkCalls(r, p, name, evaluate, argument, text=lambda v: literal("integer", v)):
    for _ in range(r.randint(1, 3)):
        value = argument()
        p.checks.append("%s(%s) <> %s" % (name, text(value), literal("integer", evaluate(value))))


def guard(r, p, name, risk, riskValue, limit):
    fallback = r.randint(-100, 100)
    p.declarations.append("%s : (integer X) -> integer." % name)
    p.clauses.append("%s(X) = R :- try R = %s(X) catch _ do R = %s end try." % (name, risk, literal("integer", fallback)))

    def evaluate(x):
        try:
            return riskValue(x)
        except Raised:
            return fallback
    checkCalls(r, p, name, evaluate, lambda: intArgument(r, limit))


def withFinally(r, p, name, risk, riskValue, limit):
    """The finally part runs after the body, whether it raised or not; the catch outside it after."""
    trail = name + "Trail"
    p.facts.append("%s : integer* := []." % trail)
    p.declarations.append("%s : (integer X) -> integer." % name)
    p.clauses.append("""%s(X) = R :-
      try
        try %s := [1 | %s], R0 = %s(X), %s := [2 | %s] finally %s := [3 | %s] end try,
        R = R0
      catch _ do
        %s := [4 | %s], R = -1
      end try.""" % (name, trail, trail, risk, trail, trail, trail, trail, trail, trail))
    x = intArgument(r, limit)
    try:
        value, events = riskValue(x), [3, 2, 1]
    except Raised:
        value, events = -1, [4, 3, 1]
    p.checks.append("%s := [], V = %s(%s), (V <> %s ; %s <> %s)" % (
        trail, name, literal("integer", x), literal("integer", value), trail, listText(events)))


def collection(r, p, name, risk, riskValue, limit):
    p.declarations.append("%s : (integer* L) -> integer*." % name)
    p.clauses.append("%s(L) = R :- try R = [%s(X) || X = memberOf(L)] catch _ do R = [-7] end try." % (name, risk))
    for _ in range(r.randint(1, 2)):
        values = listArgument(r, limit)
        try:
            expected = [riskValue(x) for x in values]
        except Raised:
            expected = [-7]
        p.checks.append("%s(%s) <> %s" % (name, listText(values), listText(expected)))


def backtracking(r, p, name, risk, riskValue, limit):
    """Backtracking inside the try part reaches the risky call again; the cut after the try ends it."""
    test = r.randint(-30, 30)
    p.declarations.append("%s : (integer* L) -> integer." % name)
    p.clauses += ["%s(L) = R :- try X = memberOf(L), %s(X) > %s catch _ do X = -1 end try, !, R = X." %
                  (name, risk, literal("integer", test)),
                  "%s(_) = -2." % name]

    def evaluate(values):
        for x in values:
            try:
                if riskValue(x) > test:
                    return x
            except Raised:
                return -1
        return -2
    checkCalls(r, p, name, evaluate, lambda: listArgument(r, limit), listText)


def cutBefore(r, p, name, risk, riskValue, limit):
    k, fallback = r.randint(-10, 10), r.randint(-9, 9)
    p.declarations.append("%s : (integer X) -> integer." % name)
    p.clauses += ["%s(X) = R :- X > %s, !, try R = %s(X) catch _ do R = %s end try." %
                  (name, literal("integer", k), risk, literal("integer", fallback)),
                  "%s(X) = X." % name]

    def evaluate(x):
        if x <= k:
            return x
        try:
            return riskValue(x)
        except Raised:
            return fallback
    checkCalls(r, p, name, evaluate, lambda: intArgument(r, limit))


def nested(r, p, name, risk, riskValue, limit):
    """The inner catch raises again; the inner finally runs first, the outer catch takes the error."""
    trail = name + "Trail"
    p.facts.append("%s : integer* := []." % trail)
    p.declarations.append("%s : (integer X) -> integer." % name)
    p.clauses.append("""%s(X) = R :-
      try
        try
          try R = %s(X) finally %s := [1 | %s] end try
        catch _ do
          %s := [2 | %s], errorExit(2)
        end try
      catch _ do
        %s := [3 | %s], R = 0
      end try.""" % (name, risk, trail, trail, trail, trail, trail, trail))
    x = intArgument(r, limit)
    try:
        value, events = riskValue(x), [1]
    except Raised:
        value, events = 0, [3, 2, 1]
    p.checks.append("%s := [], V = %s(%s), (V <> %s ; %s <> %s)" % (
        trail, name, literal("integer", x), literal("integer", value), trail, listText(events)))


def failingBody(r, p, name, risk, riskValue, limit):
    """A try part that fails is no error: the clause fails; a catch part that fails fails too."""
    test = r.randint(-30, 30)
    p.declarations.append("%s : (integer X) -> integer." % name)
    p.clauses += ["%s(X) = 1 :- try %s(X) > %s catch _ do fail end try, !." % (name, risk, literal("integer", test)),
                  "%s(_) = 0." % name]

    def evaluate(x):
        try:
            return 1 if riskValue(x) > test else 0
        except Raised:
            return 0
    checkCalls(r, p, name, evaluate, lambda: intArgument(r, limit))


def loop(r, p, name, risk, riskValue, limit):
    """A try inside a failure-driven loop catches each round's error on its own."""
    total = name + "Total"
    p.facts.append("%s : integer := 0." % total)
    p.declarations.append("%s : (integer* L) -> integer." % name)
    p.clauses.append("""%s(L) = S :-
      %s := 0,
      foreach X = memberOf(L) do
        try %s := %s + %s(X) catch _ do %s := %s + 1000 end try
      end foreach,
      S = %s.""" % (name, total, total, total, risk, total, total, total))

    def evaluate(values):
        s = 0
        for x in values:
            try:
                s += riskValue(x)
            except Raised:
                s += 1000
        return s
    checkCalls(r, p, name, evaluate, lambda: listArgument(r, limit), listText)


def firstAbove(values, k, otherwise):
    return next((x for x in values if x > k), otherwise)


def cutInside(r, p, name, risk, riskValue, limit):
    """A cut inside the try part cuts the clause: the first element above K, else the next clause.
    An error before the cut would run the catch part and leave the next clause: the predicate is
    multi, though its one answer is all the checks see (the cut is reached, or the first clause
    fails)."""
    k = r.randint(-10, 10)
    p.declarations.append("%s : (integer* L) -> integer multi." % name)
    p.clauses += ["%s(L) = R :- try X = memberOf(L), X > %s, ! catch _ do X = 0 end try, R = X." %
                  (name, literal("integer", k)),
                  "%s(_) = -1." % name]
    checkCalls(r, p, name, lambda v: firstAbove(v, k, -1), lambda: listArgument(r, limit), listText)
    p.checks.append("lengthOf([V || V = %s(%s)]) <> 1" % (name, listText(listArgument(r, limit))))


def cutInsideFinally(r, p, name, risk, riskValue, limit):
    k = r.randint(-10, 10)
    p.declarations.append("%s : (integer* L) -> integer nondeterm." % name)
    p.clauses += ["%s(L) = X :- try X = memberOf(L), X > %s, ! finally succeed end try." % (name, literal("integer", k)),
                  "%s(_) = -1." % name]

    def evaluate(values):
        first = firstAbove(values, k, None)
        return [first] if first is not None else [-1]
    values = listArgument(r, limit)
    p.checks.append("[V || V = %s(%s)] <> %s" % (name, listText(values), listText(evaluate(values))))


def cutInsideNested(r, p, name, risk, riskValue, limit):
    k = r.randint(-10, 10)
    p.declarations.append("%s : (integer* L) -> integer nondeterm." % name)
    p.clauses += ["%s(L) = Y :- try try Y = memberOf(L), Y > %s, ! finally succeed end try catch _ do Y = 2 end try." %
                  (name, literal("integer", k)),
                  "%s(_) = 0." % name]
    values = listArgument(r, limit)
    first = firstAbove(values, k, None)
    p.checks.append("[V || V = %s(%s)] <> %s" % (name, listText(values), listText([first] if first is not None else [0])))


def listHeadThenTry(r, p, name, risk, riskValue, limit):
    """A clause that cuts on a list head, then one whose try part makes two calls."""
    head = r.choice([["begin"], ["end", "x"], []])
    headText = "[" + ", ".join('"' + h + '"' for h in head) + "]"
    x = intArgument(r, limit)
    p.declarations.append("%s : (string* L) -> integer." % name)
    p.clauses += ["%s(%s) = 1 :- !." % (name, headText),
                  "%s(_) = R :- try A = %s(%s), B = %s(%s), R = A + B catch _ do R = 9 end try." %
                  (name, risk, literal("integer", x), risk, literal("integer", x - 1))]
    try:
        other = riskValue(x) + riskValue(x - 1)
    except Raised:
        other = 9
    for argument in [head, ["month"], ["begin", "month"]]:
        expected = 1 if argument == head else other
        p.checks.append("%s([%s]) <> %d" % (name, ", ".join('"' + h + '"' for h in argument), expected))
