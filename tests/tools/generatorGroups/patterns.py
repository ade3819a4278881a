"""Clause heads with list and compound patterns followed by cuts, with every kind of body after
the cut: arithmetic, a call on the rest of the list, recursion, if-then-else, a collection, a fact
update, a try (when its fault is mended) and fail. The clauses are matched here in order, as the
program does, to work out each call's result."""
import re

from .common import Piece, literal, stringText, WORDS

NAME = "patterns"


class NoMatch(Exception):
    pass


def match(pattern, value, env):
    kind = pattern[0]
    if kind == "any":
        return
    if kind == "var":
        if pattern[1] in env:
            if env[pattern[1]] != value:
                raise NoMatch()
        else:
            env[pattern[1]] = value
        return
    if kind == "lit":
        if value != pattern[1]:
            raise NoMatch()
        return
    if kind == "list":
        elements, tail = pattern[1], pattern[2]
        if not isinstance(value, list) or len(value) < len(elements) or (tail is None and len(value) != len(elements)):
            raise NoMatch()
        for p, v in zip(elements, value):
            match(p, v, env)
        if tail is not None:
            match(tail, value[len(elements):], env)
        return
    if kind == "origin":
        if value != ("origin",):
            raise NoMatch()
        return
    if kind == "pt":
        if value[0] != "pt":
            raise NoMatch()
        match(pattern[1], value[1], env)
        match(pattern[2], value[2], env)
        return
    raise ValueError(kind)


def headText(pattern, used=None):
    """The text of a pattern; a variable outside used (when given) is written as _."""
    text = lambda p: headText(p, used)  # noqa: E731
    kind = pattern[0]
    if kind == "any":
        return "_"
    if kind == "var":
        return pattern[1] if used is None or pattern[1] in used else "_"
    if kind == "lit":
        return stringText(pattern[1]) if isinstance(pattern[1], str) else literal("integer", pattern[1])
    if kind == "list":
        if not pattern[1] and pattern[2] is not None:
            return text(pattern[2])
        inner = ", ".join(text(p) for p in pattern[1])
        if pattern[2] is not None:
            inner += " | " + text(pattern[2])
        return "[" + inner + "]"
    if kind == "origin":
        return "origin"
    return "pt(" + text(pattern[1]) + ", " + text(pattern[2]) + ")"


def make(context):
    r = context.random
    p = Piece()
    name = context.fresh("patP")
    elementKind = r.choice(["integer", "pt"])
    count = name + "Count"
    p.facts.append("%s : integer := 0." % count)
    argumentType = "integer*" if elementKind == "integer" else "pt*"
    clauses, evaluators = [], []
    canFail = False
    for i in range(r.randint(2, 5)):
        names = iter("ABCDEFG")
        intVars = []

        def intPattern():
            pick = r.random()
            if pick < 0.2:
                return ("any",)
            if pick < 0.4:
                return ("lit", r.randint(-3, 3))
            if pick < 0.5 and intVars:
                return ("var", r.choice(intVars))  # a repeated variable: its values must be equal
            v = next(names, None)
            if v is None:
                return ("any",)
            intVars.append(v)
            return ("var", v)

        def element():
            if elementKind == "integer":
                return intPattern()
            if r.random() < 0.15:
                return ("origin",)
            s = ("lit", r.choice(WORDS[:5])) if r.random() < 0.3 else ("any",)
            return ("pt", intPattern(), s)
        elements = [element() for _ in range(r.randint(0, 3))]
        tail = None if r.random() < 0.35 else (("var", "T") if r.random() < 0.7 else ("any",))
        head = ("list", elements, tail)
        guard = None
        if intVars and r.random() < 0.5:
            v = r.choice(intVars)
            k = r.randint(-3, 3)
            guard = (v, k)
        bodies = ["value", "ifthenelse", "fact"]
        if tail == ("var", "T"):
            # Recursion on the rest only where the head takes an element off the list.
            bodies += ["tailCall", "collection"] + (["recursion"] if elements else [])
        bodies += ["try", "fail"]
        body = r.choice(bodies)
        canFail = canFail or body == "fail"
        constant = r.randint(-20, 20)
        total = " + ".join(intVars + [literal("integer", constant)])
        sel = name + "Elements" if elementKind == "pt" else "sumOf"
        bodyText = {
            "value": ("R = %s" % total, lambda env, c=constant, vs=list(intVars): sum(env[v] for v in vs) + c),
            "ifthenelse": (("if %s > %s then R = %s else R = %s end if" %
                            (intVars[0], literal("integer", constant), intVars[0], literal("integer", constant)))
                           if intVars else "R = %s" % literal("integer", constant),
                           lambda env, c=constant, vs=list(intVars): (env[vs[0]] if env[vs[0]] > c else c) if vs else c),
            "fact": ("%s := %s + 1, R = %s" % (count, count, total),
                     lambda env, c=constant, vs=list(intVars): sum(env[v] for v in vs) + c),
            "tailCall": ("R = %s(T) + %s" % (sel, literal("integer", constant)),
                         lambda env, c=constant: elementsSum(env["T"]) + c),
            "recursion": ("R = %s(T) + 1" % name, None),
            "collection": ("R = lengthOf([X || X = memberOf(T)]) * %s" % literal("integer", constant),
                           lambda env, c=constant: len(env["T"]) * c),
            "try": ("try A1 = %s(%s), A2 = lengthOf(%s), R = A1 + A2 catch _ do R = 0 end try" %
                    (sel, "T" if tail == ("var", "T") else "[]", "T" if tail == ("var", "T") else "[1]"),
                    lambda env, withRest=tail == ("var", "T"): (elementsSum(env["T"]) + len(env["T"])) if withRest else 1),
            "fail": ("fail", lambda env: None),
        }[body]
        guardText = "%s > %s, " % (guard[0], literal("integer", guard[1])) if guard else ""
        # Variables of the head that the clause does not use are written as anonymous ones.
        used = set(re.findall(r"\b[A-Z]\w*", guardText + bodyText[0]))
        used |= {v for v in intVars if headText(head).count(v) > 1}
        clauseText = "%s(%s) = R :- %s!, %s." % (name, headText(head, used), guardText, bodyText[0])
        clauses.append(clauseText)
        evaluators.append((head, guard, body, bodyText[1]))
    clauses.append("%s(_) = %s." % (name, literal("integer", -99)))
    mode = " determ" if canFail else ""
    p.declarations.append("%s : (%s L) -> integer%s." % (name, argumentType, mode))
    p.clauses += clauses
    if elementKind == "pt":
        p.declarations.append("%sElements : (pt* L) -> integer." % name)
        p.clauses += ["%sElements([]) = 0." % name,
                      "%sElements([pt(X, _) | T]) = X + %sElements(T) :- !." % (name, name),
                      "%sElements([_ | T]) = %sElements(T)." % (name, name)]

    def elementsSum(values):
        return sum(v[1] if isinstance(v, tuple) and v[0] == "pt" else (0 if isinstance(v, tuple) else v)
                   for v in values)

    def evaluate(value):
        for head, guard, body, run in evaluators:
            env = {}
            try:
                match(head, value, env)
            except NoMatch:
                continue
            if guard and not env[guard[0]] > guard[1]:
                continue
            if body == "recursion":
                inner = evaluate(env["T"])
                return None if inner is None else inner + 1
            return run(env)
        return -99

    # (A goal without effects before a fail is dropped before its types are checked: the spoils
    # go where nothing drops them.)
    p.spoils += [("%s : (%s L)" % (name, argumentType), "%s : (real L)" % name),
                 (clauses[-1], clauses[-1].replace("(_)", "(_, _)"))]
    for _ in range(r.randint(2, 4)):
        value = argument(r, elementKind, evaluators)
        expected = evaluate(value)
        valueText = "[" + ", ".join(literal(elementKind, v, "") for v in value) + "]"
        if canFail:
            p.checks.append("if V = %s(%s) then R = [V] else R = [] end if, R <> [%s]" %
                            (name, valueText, "" if expected is None else literal("integer", expected)))
        else:
            p.checks.append("%s(%s) <> %s" % (name, valueText, literal("integer", expected)))
    return p


def argument(r, elementKind, evaluators):
    """A list that often fits one of the clause heads: its elements are small numbers, so that
    literal and repeated elements of the patterns match now and then."""
    length = r.choice([0, 1, 2, 3, 4, r.randint(0, 6)])
    if elementKind == "integer":
        return [r.randint(-3, 3) for _ in range(length)]
    return [("origin",) if r.random() < 0.15 else ("pt", r.randint(-3, 3), r.choice(WORDS[:5])) for _ in range(length)]
