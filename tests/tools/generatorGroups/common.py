"""What every group of generated constructs shares: the piece of program a group writes, the
values of the built-in types with their literal texts, and the faults whose shapes are left out.

A group's `make(context)` returns a Piece: declarations written before the goal's class (interfaces,
classes and their implementations), domains, facts, predicates and clauses of the goal's class
`gen`, and checks. A check is a goal that succeeds only when the program computed something other
than the value the group worked out while writing it; run() gives the check's number then. A piece
also names spoils: replacements in its own text, each of which makes the program one the language
rejects (for --wrong).
"""
import random

# Faults of the compiler whose shapes the groups leave out (unless asked to write them) until the
# mend lands; the name is the one a group asks `context.allows` about.
OPEN_FAULTS = {}


class Piece:
    def __init__(self):
        self.topLevel = []      # interfaces, classes and implementations before class gen
        self.domains = []       # domain lines of class gen's declaration
        self.facts = []         # class fact lines of gen's implementation
        self.declarations = []  # class predicate declarations of gen's implementation
        self.clauses = []       # clauses of gen's implementation
        self.checks = []        # goals that succeed when the program is wrong
        self.spoils = []        # (old, new): replacing old in the program text makes it wrong


class Context:
    """The group's random source, fresh names and the faults whose shapes are still left out."""

    def __init__(self, seed, openFaults, expressions, reject):
        self.seed = seed
        self.random = random.Random(seed)
        self.openFaults = set(openFaults)
        # A maker of the core's generator of arithmetic expressions (with their evaluation) that
        # draws from a random source of its own, and the exception of an expression left unwritten.
        self.makeExpressions = expressions
        self.reject = reject
        self.counter = 0

    def expressions(self):
        return self.makeExpressions(self.seed + "/expressions")

    def fresh(self, prefix):
        self.counter += 1
        return prefix + str(self.counter)

    def allows(self, fault):
        return fault not in self.openFaults


# ---- values of the built-in types and their literal texts --------------------------------------

WORDS = ["", "a", "ab", "B", "pear", "Apple", "zoo", "x y", "\u0141\u00f3d\u017a", "na\u00efve", "\u0436\u0443\u043a"]
CHARS = ["a", "Z", "0", " ", "~", "\u00e9", "\u0141", "\u0436", "\u20ac"]
RANGES = {
    "integer": (-(1 << 31), (1 << 31) - 1),
    "unsigned": (0, (1 << 32) - 1),
    "integer64": (-(1 << 63) + 1, (1 << 63) - 1),
    "unsigned64": (0, (1 << 64) - 1),
}
# Every built-in type a generic is instantiated with; `pt` is a compound domain of class gen.
VALUE_TYPES = ["integer", "unsigned", "integer64", "unsigned64", "real", "char", "string", "symbol", "integer*",
               "string*", "pt"]
PT_DOMAIN = "pt = pt(integer X, string S); origin."


def randomValue(r, typ):
    if typ in RANGES:
        low, high = RANGES[typ]
        pick = r.random()
        if pick < 0.6:
            return r.randint(max(low, -100), min(high, 100))
        if pick < 0.85:
            return r.randint(max(low, -(1 << 20)), min(high, 1 << 30))
        return r.choice([low, high, r.randint(low, high)])
    if typ == "real":
        return r.randint(-4000, 4000) / 8.0
    if typ == "char":
        return r.choice(CHARS)
    if typ in ("string", "symbol"):
        return r.choice(WORDS)
    if typ == "integer*":
        return [r.randint(-50, 50) for _ in range(r.randint(0, 4))]
    if typ == "string*":
        return [r.choice(WORDS) for _ in range(r.randint(0, 3))]
    if typ == "pt":
        return ("origin",) if r.random() < 0.25 else ("pt", r.randint(-50, 50), r.choice(WORDS))
    raise ValueError(typ)


def stringText(value):
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


def realText(value):
    text = repr(float(value))
    if "e" in text:
        mantissa, exponent = text.split("e")
        if "." not in mantissa:
            mantissa += ".0"
        text = mantissa + "e" + str(int(exponent))
    elif "." not in text:
        text += ".0"
    return "(" + text + ")" if value < 0 else text


def literal(typ, value, scope="gen::"):
    """The text of a value of a built-in type: scope qualifies the functors of gen's domains where
    the text is written outside class gen."""
    if typ in RANGES:
        return "(" + str(value) + ")" if value < 0 else str(value)
    if typ == "real":
        return realText(value)
    if typ == "char":
        return "'" + value + "'"
    if typ == "string":
        return stringText(value)
    if typ == "symbol":
        return "convert(symbol, " + stringText(value) + ")"
    if typ == "integer*":
        return "[" + ", ".join(literal("integer", v) for v in value) + "]"
    if typ == "string*":
        return "[" + ", ".join(stringText(v) for v in value) + "]"
    if typ == "pt":
        if value[0] == "origin":
            return scope + "origin"
        return scope + "pt(" + literal("integer", value[1]) + ", " + stringText(value[2]) + ")"
    raise ValueError(typ)


def typeText(typ, scope="gen::"):
    return scope + typ if typ == "pt" else typ


def defaultValue(typ):
    return {"real": 0.0, "char": "a", "string": "", "symbol": "", "integer*": [], "string*": [],
            "pt": ("origin",)}.get(typ, 0)


def termText(typ, value):
    """What toString writes for a value (strings in quotes)."""
    if typ in RANGES:
        return str(value)
    if typ == "string":
        return '"' + value + '"'
    if typ == "integer*":
        return "[" + ",".join(str(v) for v in value) + "]"
    if typ == "string*":
        return "[" + ",".join('"' + v + '"' for v in value) + "]"
    if typ == "pt":
        # A functor without arguments is written with empty parentheses.
        return "origin()" if value[0] == "origin" else 'pt(%d,"%s")' % (value[1], value[2])
    raise ValueError(typ)
