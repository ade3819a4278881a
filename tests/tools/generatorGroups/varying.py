"""Varying arguments: class predicates and object predicates called with 0 to 6 varying
arguments of one type, ellipses forwarded to another predicate, read with fromEllipsis and
captured by an anonymous predicate."""
from .common import Piece, literal, randomValue

NAME = "varying"

# The types of varying arguments and how a list of their `any` values is folded to an integer.
TYPES = ["integer", "unsigned", "integer64", "string", "real"]


def make(context):
    r = context.random
    p = Piece()
    n = context.fresh("")
    typ = r.choice(TYPES)
    fold, vsum, vfwd, vcount, vkeep, ident = ("foldV" + n, "sumV" + n, "forwardV" + n, "countV" + n, "keepV" + n,
                                              "idV" + n)
    logI, logger = "logI" + n, "loggerV" + n
    p.domains.append("thunkV%s = () -> integer." % n)
    p.declarations += [
        "%s : (any* L) -> integer." % fold,
        "%s : (integer Base, ...) -> integer." % vsum,
        "%s : (integer Base, ...) -> integer." % vfwd,
        "%s : (...) -> integer." % vcount,
        "%s : (...) -> thunkV%s." % (vkeep, n),
        "%s : (%s X) -> %s." % (ident, typ, typ),
    ]
    element = {"integer": "convert(integer, A)", "unsigned": "convert(integer, convert(unsigned, A))",
               "integer64": "convert(integer, convert(integer64, A) div 1000000)",
               "string": "weight(convert(string, A))",
               "real": "weight(convert(real, A))"}[typ]

    def folding(fold, weight):
        """The clauses of a fold of the values' weights (and of the weight of a string)."""
        clauses = ["%s([]) = 0." % fold,
                   "%s([A | T]) = %s * 3 + %s(T)." % (fold, element.replace("weight", weight), fold)]
        if typ == "string":
            clauses += ['%s("") = 1 :- !.' % weight, "%s(_) = 2." % weight]
        if typ == "real":
            clauses += ["%s(R) = 1 :- R > 0.0, !." % weight, "%s(_) = 2." % weight]
        return clauses
    p.clauses += folding(fold, "weightV" + n) + [
        "%s(B, ...) = B + %s(fromEllipsis(...))." % (vsum, fold),
        "%s(B, ...) = %s(B * 2, ...)." % (vfwd, vsum),
        "%s(...) = lengthOf(fromEllipsis(...))." % vcount,
        "%s(...) = { () = %s(fromEllipsis(...)) }." % (vkeep, fold),
        "%s(X) = X." % ident,
    ]
    if typ in ("string", "real"):
        p.declarations.append("weightV%s : (%s S) -> integer." % (n, typ))
    p.topLevel.append("""\
interface {logI}
  predicates
    logIt : (integer Base, ...) -> integer.
    countIt : (...) -> integer.
end interface {logI}

class {logger} : {logI}
  constructors
    new : (integer Scale).
end class {logger}

implement {logger}
  facts
    scale : integer := 1.
  class predicates
    fold : (any* L) -> integer.
    count : (any* L) -> integer.
{weightDeclaration}  clauses
    new(S) :- scale := S.
    logIt(B, ...) = B * scale + fold(fromEllipsis(...)).
    countIt(...) = count(fromEllipsis(...)).
    count([]) = 0.
    count([_ | T]) = 1 + count(T).
{folding}
end implement {logger}
""".format(logI=logI, logger=logger, folding="\n".join("    " + c for c in folding("fold", "weight")),
           weightDeclaration="    weight : (%s S) -> integer.\n" % typ if typ in ("string", "real") else ""))

    def weight(v):
        if typ == "string":
            return 1 if v == "" else 2
        if typ == "integer64":
            return v // 1000000
        if typ == "real":
            return 1 if v > 0 else 2
        return v

    def value():
        if typ == "integer64":
            return r.randint(-(1 << 40), 1 << 40)
        if typ == "unsigned":
            return r.randint(0, 1 << 20)
        if typ == "real":
            return r.randint(-800, 800) / 8.0
        return randomValue(r, typ) if typ == "string" else r.randint(-1000, 1000)

    def arguments():
        values = [value() for _ in range(r.randint(0, 6))]
        # Literals of the type where their type is certain, calls of the identity otherwise.
        texts = [literal(typ, v) if typ in ("string", "real") and r.random() < 0.5 else
                 "%s(%s)" % (ident, literal(typ, v)) for v in values]
        return values, texts

    def folded(values):
        return sum(weight(v) * 3 for v in values)
    p.spoils += [("%s(...) = lengthOf(fromEllipsis(...))." % vcount, "%s(...) = lengthOf(fromEllipsis(...), 1)." % vcount),
                 ("%s(B, ...) = %s(B * 2, ...)." % (vfwd, vsum), "%s(B, ...) = %s(..., B * 2)." % (vfwd, vsum))]
    for _ in range(r.randint(2, 4)):
        what = r.choice(["sum", "forward", "count", "keep", "fromList", "object", "objectCount"])
        values, argumentTexts = arguments()
        texts = ", ".join(argumentTexts)
        comma = ", " if texts else ""
        base = r.randint(-50, 50)
        if what == "sum":
            p.checks.append("%s(%d%s%s) <> %d" % (vsum, base, comma, texts, base + folded(values)))
        elif what == "forward":
            p.checks.append("%s(%d%s%s) <> %d" % (vfwd, base, comma, texts, base * 2 + folded(values)))
        elif what == "fromList":
            # The varying arguments made from a list of `any` values.
            anys = ", ".join("toAny(%s)" % t for t in argumentTexts)
            p.checks.append("%s(%d, toEllipsis([%s])) <> %d" % (vsum, base, anys, base + folded(values)))
        elif what == "count":
            p.checks.append("%s(%s) <> %d" % (vcount, texts, len(values)))
        elif what == "keep":
            p.checks.append("F = %s(%s), _ = %s(1, 2, 3), F() <> %d" % (vkeep, texts, vkeep, folded(values)))
        elif what == "object":
            scale = r.randint(-5, 5)
            p.checks.append("L = %s::new(%d), L:logIt(%d%s%s) <> %d" % (logger, scale, base, comma, texts,
                                                                        base * scale + folded(values)))
        else:
            p.checks.append("L = %s::new(1), L:countIt(%s) <> %d" % (logger, texts, len(values)))
    return p
