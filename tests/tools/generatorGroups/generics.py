"""Generic interfaces, classes and predicates instantiated with the built-in types, and supports
relations between generic interfaces.

Each piece declares a generic interface of a store (holdI{@T}), one that supports it (peekI{@T}),
a generic class of a stack over an object fact (stackG{@T}), a class that implements the store for
one chosen type (fixedG : holdI{T}), a generic domain of pairs and generic class predicates of
gen. A check puts values of the type into a store, takes some back and reads what is left through
the store's own interface, the one it supports and the generic predicates.
"""
from .common import Piece, VALUE_TYPES, literal, randomValue, typeText

NAME = "generics"


def make(context):
    r = context.random
    p = Piece()
    n = context.fresh("")
    holdI, peekI, stack, fixed = "holdI" + n, "peekI" + n, "stackG" + n, "fixedG" + n
    typ = r.choice(VALUE_TYPES)
    ttext = typeText(typ)
    p.topLevel.append("""\
interface {holdI}{{@T}}
  predicates
    put : (@T X).
    take : () -> @T determ.
    items : () -> @T*.
    size : () -> integer.
end interface {holdI}

interface {peekI}{{@T}} supports {holdI}{{@T}}
  predicates
    peek : () -> @T determ.
end interface {peekI}

class {stack}{{@T}} : {peekI}{{@T}}
  constructors
    new : ().
    newWith : (@T* Items).
end class {stack}

implement {stack}{{@T}}
  facts
    kept : @T* := [].
  clauses
    new().
    newWith(Items) :- kept := Items.
    put(X) :- kept := [X | kept].
    take() = X :- [X | Rest] = kept, kept := Rest.
    peek() = X :- [X | _] = kept.
    items() = kept.
    size() = count(kept).
  class predicates
    count : (A* L) -> integer.
  clauses
    count([]) = 0.
    count([_ | T]) = 1 + count(T).
end implement {stack}

class {fixed} : {holdI}{{{ttext}}}
  constructors
    new : ().
end class {fixed}

implement {fixed}
  facts
    kept : {ttext}* := [].
    counted : integer := 0.
  clauses
    new().
    put(X) :- kept := [X | kept], counted := counted + 1.
    take() = X :- [X | Rest] = kept, kept := Rest, counted := counted - 1.
    items() = kept.
    size() = counted.
end implement {fixed}
""".format(holdI=holdI, peekI=peekI, stack=stack, fixed=fixed, ttext=ttext))
    pair, swap, drain, lastG, fill = "pairG" + n, "swapG" + n, "drainG" + n, "lastG" + n, "fillG" + n
    p.domains.append("%s{A, B} = %s(A First, B Second)." % (pair, pair))
    p.declarations += [
        "%s : (%s{A, B} P) -> %s{B, A}." % (swap, pair, pair),
        "%s : (%s{A} H) -> A*." % (drain, holdI),
        "%s : (A* L) -> A determ." % lastG,
        "%s : (%s{A} H, A* L)." % (fill, holdI),
    ]
    p.clauses += [
        "%s(%s(A, B)) = %s(B, A)." % (swap, pair, pair),
        "%s(H) = [X | %s(H)] :- X = H:take(), !." % (drain, drain),
        "%s(_) = []." % drain,
        "%s([X]) = X :- !." % lastG,
        "%s([_ | T]) = %s(T)." % (lastG, lastG),
        "%s(_, []) :- !." % fill,
        "%s(H, [X | T]) :- H:put(X), %s(H, T)." % (fill, fill),
    ]
    # An element of another type: a number where the type is not one, a string where it is.
    alien = '"spoilt"' if typ in ("integer", "unsigned", "integer64", "unsigned64", "real") else "1.5"
    p.spoils += [("put(X) :- kept := [X | kept], counted", "put(X) :- kept := [%s, X | kept], counted" % alien),
                 ("class %s : %s{%s}" % (fixed, holdI, ttext), "class %s : %s{%s, %s}" % (fixed, holdI, ttext, ttext)),
                 ("%s(%s(A, B)) = %s(B, A)." % (swap, pair, pair), "%s(%s(A, B)) = %s(A, B)." % (swap, pair, pair))]
    for _ in range(r.randint(1, 3)):
        p.checks.append(script(r, typ, n, holdI, peekI, stack, fixed, pair, swap, drain, lastG, fill))
    return p


def script(r, typ, n, holdI, peekI, stack, fixed, pair, swap, drain, lastG, fill):
    lit = lambda v: literal(typ, v)  # noqa: E731
    ttext = typeText(typ)
    kind = r.choice(["stack", "stackWith", "fixed"])
    goals, wrongs, kept = [], [], []
    if kind == "stackWith":
        kept = [randomValue(r, typ) for _ in range(r.randint(0, 3))]
        goals.append("S = %s{%s}::newWith([%s])" % (stack, ttext, ", ".join(lit(v) for v in kept)))
    elif kind == "stack":
        goals.append("S = %s{%s}::new()" % (stack, ttext))
    else:
        goals.append("S = %s::new()" % fixed)
    for step in range(r.randint(1, 6)):
        what = r.choice(["put", "fill", "take", "size", "items", "peek", "view", "last", "pair"])
        reading = "R%d" % step
        if what == "put":
            v = randomValue(r, typ)
            goals.append("S:put(%s)" % lit(v))
            kept.insert(0, v)
        elif what == "fill":
            values = [randomValue(r, typ) for _ in range(r.randint(0, 3))]
            goals.append("%s(S, [%s])" % (fill, ", ".join(lit(v) for v in values)))
            for v in values:
                kept.insert(0, v)
        elif what == "take":
            if kept:
                goals.append("%s = S:take()" % reading)
                wrongs.append("%s <> %s" % (reading, lit(kept.pop(0))))
            else:
                goals.append("if _ = S:take() then %s = 1 else %s = 0 end if" % (reading, reading))
                wrongs.append("%s <> 0" % reading)
        elif what == "size":
            goals.append("%s = S:size()" % reading)
            wrongs.append("%s <> %d" % (reading, len(kept)))
        elif what == "items":
            goals.append("%s = S:items()" % reading)
            wrongs.append("%s <> [%s]" % (reading, ", ".join(lit(v) for v in kept)))
        elif what == "peek" and kind != "fixed":
            goals.append("if X%d = S:peek() then %s = [X%d] else %s = [] end if" % (step, reading, step, reading))
            wrongs.append("%s <> [%s]" % (reading, lit(kept[0]) if kept else ""))
        elif what == "view":
            goals.append("H%d = convert(%s{%s}, S), %s = H%d:items()" % (step, holdI, ttext, reading, step))
            wrongs.append("%s <> [%s]" % (reading, ", ".join(lit(v) for v in kept)))
        elif what == "last":
            goals.append("if X%d = %s(S:items()) then %s = [X%d] else %s = [] end if" % (step, lastG, reading, step, reading))
            wrongs.append("%s <> [%s]" % (reading, lit(kept[-1]) if kept else ""))
        else:
            other = r.choice(["integer", "string", "pt"])
            w = randomValue(r, other)
            v = kept[0] if kept else randomValue(r, typ)
            goals.append("%s = %s(%s(%s, %s))" % (reading, swap, pair, lit(v), literal(other, w)))
            wrongs.append("%s <> %s(%s, %s)" % (reading, pair, literal(other, w), lit(v)))
    goals.append("D = %s(S)" % drain)
    wrongs.append("D <> [%s]" % ", ".join(lit(v) for v in kept))
    return ", ".join(goals) + ",\n      (" + " ; ".join(wrongs) + ")"
