"""Interfaces and classes with objects: constructors, object facts, inheritance, delegation,
properties of every built-in type, object predicates and predicate values of objects.

Each piece declares an interface of counting predicates (countI) and one that supports it with a
scaling predicate and a property (fullI), a base class with object facts, a class that inherits the
base and overrides total(), and a proxy that delegates countI to a held base object. A check runs a
random script of calls on one object of each kind and compares what it reads with the script's
simulation here.
"""
from .common import Piece, VALUE_TYPES, literal, randomValue, typeText, defaultValue

NAME = "objects"


class Simulated:
    """An object of one of the three classes, as the script changes it."""

    def __init__(self, kind, shape, start, bonus):
        self.kind, self.shape, self.acc, self.bonus = kind, shape, start, bonus
        self.label = None

    def add(self, d):
        self.acc += d * self.shape["addFactor"]

    def total(self):
        if self.kind == "derived":
            return self.scaled(self.shape["derivedK"]) + self.bonus
        return self.acc + self.shape["totalConstant"]

    def scaled(self, k):
        if self.kind == "proxy":
            return (self.acc + self.shape["totalConstant"]) * k - 1
        return self.acc * k + self.shape["scaleConstant"]


def make(context):
    r = context.random
    p = Piece()
    n = context.fresh("")
    countI, fullI = "countI" + n, "fullI" + n
    base, derived, proxy = "baseO" + n, "derivedO" + n, "proxyO" + n
    propertyType = r.choice(VALUE_TYPES)
    shape = {"addFactor": r.randint(1, 3), "totalConstant": r.randint(-5, 5), "scaleConstant": r.randint(-9, 9),
             "derivedK": r.randint(1, 3)}
    ptext = typeText(propertyType)
    default = literal(propertyType, defaultValue(propertyType))
    ownAccessors = r.random() < 0.5
    if ownAccessors:
        propertyFacts = ("    stored : %s := %s.\n    writes : integer := 0.\n" % (ptext, default))
        propertyClauses = "    label() = stored.\n    label(V) :- stored := V, writes := writes + 1.\n"
    else:
        propertyFacts = "    label : %s := %s.\n" % (ptext, default)
        propertyClauses = ""
    p.topLevel.append("""\
interface {countI}
  predicates
    add : (integer D).
    total : () -> integer.
end interface {countI}

interface {fullI} supports {countI}
  properties
    label : {ptext}.
  predicates
    scaled : (integer K) -> integer.
end interface {fullI}

class {base} : {fullI}
  constructors
    new : (integer Start).
end class {base}

implement {base}
  facts
    acc : integer := 0.
{propertyFacts}  clauses
    new(Start) :- acc := Start.
    add(D) :- acc := acc + D * {addFactor}.
    total() = acc + {totalConstant}.
    scaled(K) = acc * K + {scaleConstant}.
{propertyClauses}end implement {base}

class {derived} : {fullI}
  constructors
    new : (integer Start, integer Bonus).
end class {derived}

implement {derived}
  inherits {base}
  facts
    bonus : integer := 0.
  clauses
    new(Start, Bonus) :- {base}::new(Start), bonus := Bonus.
    total() = scaled({derivedK}) + bonus.
end implement {derived}

class {proxy} : {fullI}
  constructors
    new : (integer Start).
end class {proxy}

implement {proxy}
  delegate
    interface {countI} to held
  facts
    held : {countI} := erroneous.
{propertyFacts}  clauses
    new(Start) :- held := {base}::new(Start).
    scaled(K) = held:total() * K - 1.
{propertyClauses}end implement {proxy}
""".format(countI=countI, fullI=fullI, base=base, derived=derived, proxy=proxy, ptext=ptext,
           propertyFacts=propertyFacts, propertyClauses=propertyClauses,
           **{k: literal("integer", v) for k, v in shape.items()}))
    apply, sumTotals = "applyAdd" + n, "sumTotals" + n
    p.declarations += ["%s : (addFunction%s F, integer D)." % (apply, n),
                       "%s : (%s* L) -> integer." % (sumTotals, countI)]
    p.domains.append("addFunction%s = (integer D)." % n)
    p.clauses += ["%s(F, D) :- F(D)." % apply,
                  "%s([]) = 0." % sumTotals,
                  "%s([O | T]) = O:total() + %s(T)." % (sumTotals, sumTotals)]
    p.spoils += [("add(D) :- acc := acc + D", "add(D) :- acc := acc + \"D\" + D"),
                 ("    new(Start) :- acc := Start.\n", "    new(Start, _) :- acc := Start.\n"),
                 ("held := %s::new(Start)" % base, "held := %s::new(Start, 1)" % base),
                 ("total() = scaled(", "total() = scaledNot(")]
    for _ in range(r.randint(1, 3)):
        p.checks.append(script(r, shape, propertyType, n, base, derived, proxy, countI, apply, sumTotals))
    return p


def script(r, shape, propertyType, n, base, derived, proxy, countI, apply, sumTotals):
    """One check: objects made, changed by a random script whose readings are kept in variables as
    it goes, then compared with the simulation's readings (the check succeeds at the first one that
    differs)."""
    objects, goals, wrongs = [], [], []
    for i in range(r.randint(1, 3)):
        kind = r.choice(["base", "derived", "proxy"])
        start, bonus = r.randint(-20, 20), r.randint(-20, 20)
        name = "O%d" % i
        cls = {"base": base, "derived": derived, "proxy": proxy}[kind]
        goals.append("%s = %s::new(%d%s)" % (name, cls, start, ", %d" % bonus if kind == "derived" else ""))
        objects.append((name, Simulated(kind, shape, start, bonus)))
    for step in range(r.randint(1, 6)):
        name, obj = r.choice(objects)
        what = r.choice(["add", "addValue", "addThrough", "label", "total", "scaled", "convert", "sum"])
        d = r.randint(-10, 10)
        reading = "R%d" % step
        if what == "add":
            goals.append("%s:add(%d)" % (name, d))
            obj.add(d)
        elif what == "addValue":
            goals.append("F%d = %s:add, F%d(%d)" % (step, name, step, d))
            obj.add(d)
        elif what == "addThrough":
            goals.append("%s(%s:add, %d)" % (apply, name, d))
            obj.add(d)
        elif what == "label":
            value = randomValue(r, propertyType)
            goals.append("%s:label := %s" % (name, literal(propertyType, value)))
            goals.append("%s = %s:label" % (reading, name))
            wrongs.append("%s <> %s" % (reading, literal(propertyType, value)))
        elif what == "total":
            goals.append("%s = %s:total()" % (reading, name))
            wrongs.append("%s <> %d" % (reading, obj.total()))
        elif what == "scaled":
            k = r.randint(-3, 3)
            goals.append("G%d = %s:scaled, %s = G%d(%d)" % (step, name, reading, step, k))
            wrongs.append("%s <> %d" % (reading, obj.scaled(k)))
        elif what == "convert":
            goals.append("C%d = convert(%s, %s), %s = C%d:total()" % (step, countI, name, reading, step))
            wrongs.append("%s <> %d" % (reading, obj.total()))
        else:
            goals.append("%s = %s([%s])" % (reading, sumTotals, ", ".join(o for o, _ in objects)))
            wrongs.append("%s <> %d" % (reading, sum(o.total() for _, o in objects)))
    name, obj = r.choice(objects)
    wrongs.append("%s:total() <> %d" % (name, obj.total()))
    return ", ".join(goals) + ",\n      (" + " ; ".join(wrongs) + ")"
