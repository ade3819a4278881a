"""Anonymous predicates that capture variables: functions made by a predicate from its arguments
(numbers, a compound term), composed, curried (an anonymous predicate inside another), kept in a
fact and in lists, and tests made from captured limits. Their bodies are random arithmetic over
the argument and the captured values, evaluated here as the core's expressions are."""
from .common import Piece, literal

NAME = "closures"

TYPES = ["integer", "unsigned", "integer64", "unsigned64"]


def make(context):
    r = context.random
    core = context.expressions()
    p = Piece()
    n = context.fresh("")
    typ = r.choice(TYPES)
    other = r.choice(TYPES)
    fn, test = "fnC" + n, "testC" + n
    make_, compose, curry, above, stored, apply, filt, ptValue = ("makeC" + n, "composeC" + n, "curryC" + n,
                                                                   "aboveC" + n, "storedC" + n, "applyC" + n,
                                                                   "filterC" + n, "ptValueC" + n)
    p.domains += ["%s = (%s X) -> %s." % (fn, typ, typ), "%s = (%s X) determ." % (test, typ),
                  "%sMaker = (%s X) -> %s." % (fn, typ, fn)]
    p.facts.append("%s : %s := erroneous." % (stored, fn))
    # The samples: the captured values and the arguments the checks pass.
    samples = []
    for _ in range(r.randint(2, 4)):
        samples.append({"X": core.value(typ), "C": core.value(typ), "D": core.value(other),
                        "Y": core.value(typ)})
    scope = {"X": typ, "C": typ, "D": other}
    body = core.expression(typ, scope, samples, 3)
    used = [v for v in ("C", "D") if v in body.text]
    p.declarations += [
        "%s : (%s C, %s D) -> %s." % (make_, typ, other, fn),
        "%s : (%s F, %s G) -> %s." % (compose, fn, fn, fn),
        "%s : (%s C) -> %sMaker." % (curry, typ, fn),
        "%s : (%s Limit) -> %s." % (above, typ, test),
        "%s : (%s* Fs, %s X) -> %s*." % (apply, fn, typ, typ),
        "%s : (%s T, %s* L) -> %s*." % (filt, test, typ, typ),
        "%s : (pt P) -> integer." % ptValue,
    ]
    p.clauses += [
        "%s(%s, %s) = { (%s) = %s }." % (make_, "C" if "C" in used else "_C", "D" if "D" in used else "_D",
                                         "X" if "X" in body.text else "_X", body.text),
        "%s(F, G) = { (X) = F(G(X)) }." % compose,
        "%s(C) = { (X) = { (Y) = X + C + Y } }." % curry,
        "%s(Limit) = { (X) :- X > Limit }." % above,
        "%s([], _) = []." % apply,
        "%s([F | Fs], X) = [F(X) | %s(Fs, X)]." % (apply, apply),
        "%s(_, []) = []." % filt,
        "%s(T, [H | Rest]) = [H | %s(T, Rest)] :- T(H), !." % (filt, filt),
        "%s(T, [_ | Rest]) = %s(T, Rest)." % (filt, filt),
        "%s(pt(A, _)) = A :- !." % ptValue,
        "%s(_) = 0." % ptValue,
    ]
    p.spoils += [("%s(F, G) = { (X) = F(G(X)) }." % compose, "%s(F, G) = { (X) = F(G) }." % compose),
                 ("%s(Limit) = { (X) :- X > Limit }." % above, "%s(Limit) = { (X) = X > Limit }." % above)]

    def made(env):
        return lambda x: body.evaluate(dict(env, X=x))
    lit = lambda v: literal(typ, v)  # noqa: E731
    for env in samples:
        what = r.choice(["call", "compose", "stored", "list", "curry", "filter", "captureTerm"])
        f = made(env)
        call = "%s(%s, %s)" % (make_, lit(env["C"]), literal(other, env["D"]))
        try:
            if what == "call":
                p.checks.append("F = %s, F(%s) <> %s" % (call, lit(env["X"]), lit(f(env["X"]))))
            elif what == "compose":
                inner = f(env["X"])
                p.checks.append("F = %s(%s, %s), F(%s) <> %s" % (compose, call, call, lit(env["X"]),
                                                                 lit(check(typ, f(inner)))))
            elif what == "stored":
                p.checks.append("%s := %s, %s(%s) <> %s" % (stored, call, stored, lit(env["X"]), lit(f(env["X"]))))
            elif what == "list":
                p.checks.append("%s([%s, { (V) = V }], %s) <> [%s, %s]" % (apply, call, lit(env["X"]),
                                                                          lit(f(env["X"])), lit(env["X"])))
            elif what == "curry":
                value = check(typ, check(typ, env["X"] + env["C"]) + env["Y"])
                p.checks.append("G = %s(%s), H = G(%s), H(%s) <> %s" % (curry, lit(env["C"]), lit(env["X"]),
                                                                       lit(env["Y"]), lit(value)))
            elif what == "filter":
                values = [env["X"], env["Y"], env["C"]]
                p.checks.append("%s(%s(%s), [%s]) <> [%s]" % (filt, above, lit(env["C"]), ", ".join(map(lit, values)),
                                                            ", ".join(lit(v) for v in values if v > env["C"])))
            else:
                k = r.randint(-50, 50)
                p.checks.append('P = pt(%d, "p"), G = { (V) = V + convert(%s, %s(P) + %d) }, G(%s) <> %s' % (
                    k, typ, ptValue, 100, lit(env["X"]), lit(check(typ, env["X"] + k + 100))))
        except (Reject, context.reject):
            continue
    return p


class Reject(Exception):
    pass


RANGES = {"integer": (-(1 << 31), (1 << 31) - 1), "unsigned": (0, (1 << 32) - 1),
          "integer64": (-(1 << 63), (1 << 63) - 1), "unsigned64": (0, (1 << 64) - 1)}


def check(typ, value):
    low, high = RANGES[typ]
    if not low <= value <= high:
        raise Reject()
    return value
