"""Monitor classes and monitor interfaces with properties of every built-in type, predicates with
and without guards, read and written by a random script whose readings are worked out here."""
from .common import Piece, VALUE_TYPES, literal, randomValue, typeText, defaultValue

NAME = "monitors"


def make(context):
    r = context.random
    p = Piece()
    n = context.fresh("")
    gauge, meterI, meter = "gaugeM" + n, "meterI" + n, "meterM" + n
    types = VALUE_TYPES
    classTypes = [r.choice(types) for _ in range(r.randint(1, 3))]
    objectType = r.choice(types)
    guarded = r.random() < 0.5
    declared = "".join("    level%d : %s.\n" % (i, typeText(t)) for i, t in enumerate(classTypes))
    facts = "".join("    stored%d : %s := %s.\n" % (i, typeText(t), literal(t, defaultValue(t)))
                    for i, t in enumerate(classTypes))
    accessors = "".join("    level%d() = stored%d.\n    level%d(V) :- stored%d := V.\n" % (i, i, i, i)
                        for i in range(len(classTypes)))
    p.topLevel.append("""\
monitor class {gauge}
  properties
{declared}  predicates
    bump : (integer D).
    total : () -> integer.
end class {gauge}

implement {gauge}
  class facts
{facts}    sum : integer := 0.
  class predicates
    isOpen : () determ.
  clauses
{accessors}{guard}    bump(D) :- sum := sum + D.
    total() = sum.
    isOpen() :- sum < 1000000.
end implement {gauge}

monitor interface {meterI}
  properties
    reading : {otext}.
  predicates
    add : (integer D).
    count : () -> integer.
end interface {meterI}

class {meter} : {meterI}
  constructors
    new : (integer Start).
end class {meter}

implement {meter}
  facts
    stored : {otext} := {odefault}.
    n : integer := 0.
  clauses
    new(Start) :- n := Start.
    reading() = stored.
    reading(V) :- stored := V.
    add(D) :- n := n + D.
    count() = n.
end implement {meter}
""".format(gauge=gauge, meterI=meterI, meter=meter, declared=declared, facts=facts, accessors=accessors,
           guard="    bump guard isOpen.\n" if guarded else "", otext=typeText(objectType),
           odefault=literal(objectType, defaultValue(objectType))))
    p.spoils += [("    total() = sum.\n", "    total() = sum + \"1\".\n"),
                 ("    reading(V) :- stored := V.\n", "    reading(V) :- stored := V + V + [].\n"),
                 ("monitor interface %s\n  properties\n    reading" % meterI,
                  "monitor interface %s\n  properties\n    reading : ().\n    readingTwice" % meterI)]
    # The class's state lives for the run: each check starts from what the ones before left.
    state = {"sum": 0, "levels": [defaultValue(t) for t in classTypes]}
    for _ in range(r.randint(1, 3)):
        p.checks.append(script(r, state, classTypes, objectType, gauge, meter))
    return p


def script(r, state, classTypes, objectType, gauge, meter):
    goals, wrongs = [], []
    start = r.randint(-20, 20)
    goals.append("M = %s::new(%d)" % (meter, start))
    count, reading = start, defaultValue(objectType)
    for step in range(r.randint(2, 7)):
        what = r.choice(["set", "get", "bump", "total", "objectSet", "objectGet", "add", "count"])
        result = "R%d" % step
        if what == "set":
            i = r.randrange(len(classTypes))
            value = randomValue(r, classTypes[i])
            goals.append("%s::level%d := %s" % (gauge, i, literal(classTypes[i], value)))
            state["levels"][i] = value
        elif what == "get":
            i = r.randrange(len(classTypes))
            goals.append("%s = %s::level%d" % (result, gauge, i))
            wrongs.append("%s <> %s" % (result, literal(classTypes[i], state["levels"][i])))
        elif what == "bump":
            d = r.randint(-9, 9)
            goals.append("%s::bump(%d)" % (gauge, d))
            state["sum"] += d
        elif what == "total":
            goals.append("%s = %s::total()" % (result, gauge))
            wrongs.append("%s <> %d" % (result, state["sum"]))
        elif what == "objectSet":
            reading = randomValue(r, objectType)
            goals.append("M:reading := %s" % literal(objectType, reading))
        elif what == "objectGet":
            goals.append("%s = M:reading" % result)
            wrongs.append("%s <> %s" % (result, literal(objectType, reading)))
        elif what == "add":
            d = r.randint(-9, 9)
            goals.append("M:add(%d)" % d)
            count += d
        else:
            goals.append("%s = M:count()" % result)
            wrongs.append("%s <> %d" % (result, count))
    wrongs.append("M:count() <> %d" % count)
    return ", ".join(goals) + ",\n      (" + " ; ".join(wrongs) + ")"
