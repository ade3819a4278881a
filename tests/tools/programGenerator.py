#!/usr/bin/env python3
"""Writes random, well-typed Corvex programs together with the exit code they must give.

Each program is a class of generated predicates over integer, unsigned, 64-bit and real
arithmetic, lists, compound terms, class facts and control (if-then-else, backtracking with cuts,
recursion, comprehensions), the pieces of some groups of constructs (generatorGroups: objects,
generics, exceptions, monitors, patterns, varying arguments, values, texts, closures, modes), and
a goal whose `run()` compares each predicate's result on chosen arguments, and each group's
readings, with the value this script computes for it: the exit code is the number of the first
check that gives the wrong answer, or 100 when every check holds. Every generated operation is
evaluated here while it is written, and an operation whose value would leave its type's range
(or divide by zero) is not written, so the programs never depend on overflow checks.

With --wrong the program is spoilt by one small mistake (a type error, an unbound variable, a
missing clause, a wrong determinism, a wrong arity, an unknown name); its expected result is then
a diagnostic with a position, never an internal error.

usage: programGenerator.py --seed N [--out FILE] [--wrong] [--groups G,...] [--without G,...]
                          [--open-faults]   (prints the expected result)
"""
import argparse
import random
import re
import sys

import generatorGroups

INT, UNS, I64, U64, REAL = "integer", "unsigned", "integer64", "unsigned64", "real"
RANGES = {
    INT: (-(1 << 31), (1 << 31) - 1),
    UNS: (0, (1 << 32) - 1),
    I64: (-(1 << 63), (1 << 63) - 1),
    U64: (0, (1 << 64) - 1),
}
INTEGRAL = [INT, UNS, I64, U64]
SUCCESS = 100
# A call of a generated predicate (its result type is declared); convert names a type as well.
CALL = re.compile(r"\b(?!convert\()[a-z_]\w*\(")


# The largest magnitude a real value reached while a check's expected result was computed: the
# tolerance of the check grows with it, since the program may round intermediate values otherwise.
realScale = [1.0]


class Reject(Exception):
    """An operation whose value leaves its type or divides by zero: it is not written."""


def check(typ, value):
    if typ == REAL:
        if value != value or abs(value) > 1e12:
            raise Reject()
        realScale[0] = max(realScale[0], abs(value))
        return value
    low, high = RANGES[typ]
    if not low <= value <= high:
        raise Reject()
    return value


def floorDiv(a, b):
    if b == 0:
        raise Reject()
    return a // b


def truncDiv(a, b):
    if b == 0:
        raise Reject()
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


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


def literalText(typ, value):
    if typ == REAL:
        return realText(value)
    return "(" + str(value) + ")" if value < 0 else str(value)


# ---- expressions: each node knows its Corvex text and evaluates itself in an environment --------


class Node:
    """signedReading: an unsigned value that the overload search may compute in the signed type
    of its family (a difference, or an operation or variable that holds one). parts: the operands
    of an arithmetic operation."""

    def __init__(self, typ, text, evaluate, signedReading=False, parts=()):
        self.typ, self.text, self.evaluate, self.signedReading = typ, text, evaluate, signedReading
        self.parts = parts


def checkSigned64Throughout(node, env):
    """A 64-bit operation computed in integer64 hands that type down through the arithmetic under
    it: every operation there is computed in integer64 too and every other operand is converted to
    it with the range check, so each of their values must be an integer64 one."""
    pending = [node]
    while pending:
        part = pending.pop()
        if part.evaluate(env) > RANGES[I64][1]:
            raise Reject()
        pending.extend(part.parts)


def literal(typ, value):
    return Node(typ, literalText(typ, value), lambda env: value)


def variable(typ, name):
    return Node(typ, name, lambda env: env[name])


BINARY = {
    "+": lambda a, b: a + b,
    "-": lambda a, b: a - b,
    "*": lambda a, b: a * b,
    "div": floorDiv,
    "mod": lambda a, b: a - floorDiv(a, b) * b,
    "quot": truncDiv,
    "rem": lambda a, b: a - truncDiv(a, b) * b,
}


def realDivide(a, b):
    if abs(b) < 0.5:
        raise Reject()
    return a / b


def binary(op, left, right):
    typ = left.typ
    if typ == REAL:
        fn = realDivide if op == "/" else BINARY[op]
    else:
        fn = BINARY[op]
    return Node(typ, "(" + left.text + " " + op + " " + right.text + ")",
                lambda env: check(typ, fn(left.evaluate(env), right.evaluate(env))), parts=(left, right))


def negate(operand):
    typ = operand.typ
    return Node(typ, "-" + operand.text, lambda env: check(typ, -operand.evaluate(env)))


def conversion(typ, operand):
    def evaluate(env):
        value = operand.evaluate(env)
        return check(REAL, float(value)) if typ == REAL else check(typ, value)
    return Node(typ, "convert(" + typ + ", " + operand.text + ")", evaluate)


def call(function, arguments):
    text = function.name + "(" + ", ".join(a.text for a in arguments) + ")"
    return Node(function.result, text, lambda env: function.apply([a.evaluate(env) for a in arguments]))


class Function:
    """A generated predicate: a function of typed arguments whose clauses this script also runs."""

    def __init__(self, name, parameters, result):
        self.name, self.parameters, self.result = name, parameters, result
        self.declaration, self.clauses, self.body = "", [], None
        self.helpers = []
        # Only arithmetic functions are called from expressions: they are total for every argument.
        self.callable = False

    def apply(self, values):
        return self.body(values)


# ---- the program generator ---------------------------------------------------------------------


class Generator:
    def __init__(self, seed, avoidKnown=True):
        self.random = random.Random(seed)
        self.functions = []
        self.facts = []
        self.avoidKnown = avoidKnown
        self.counter = 0
        # The locals of the function being written that hold a value of two readings.
        self.signedLocals = set()

    def fresh(self, prefix):
        self.counter += 1
        return prefix + str(self.counter)

    def value(self, typ):
        r = self.random
        if typ == REAL:
            return r.choice([r.randint(-40, 40) / 4.0, r.uniform(-1000, 1000), r.randint(-9, 9) * 1.5])
        low, high = RANGES[typ]
        pick = r.random()
        if pick < 0.6:
            low2, high2 = max(low, -100), min(high, 100)
            return r.randint(low2, high2)
        if pick < 0.85:
            bound = {INT: 1 << 20, UNS: 1 << 24, I64: 1 << 40, U64: 1 << 44}[typ]
            return r.randint(max(low, -bound), min(high, bound))
        return r.randint(low, high)

    # An expression of a type over the variables of env (name -> type), valid at every environment
    # of samples (the places where it is evaluated). Operations whose value leaves the type are
    # tried again, and after a few tries a variable or a literal stands instead.
    def expression(self, typ, scope, samples, depth):
        r = self.random
        for _ in range(8):
            try:
                node = self.tryExpression(typ, scope, samples, depth)
                for env in samples:
                    node.evaluate(env)
                return node
            except Reject:
                depth = max(0, depth - 1)
        return self.leaf(typ, scope)

    @classmethod
    def typed(cls, node):
        """An unsigned binding of literals only gets its type named: a variable bound to literals
        only (in one binding or in both branches of an if-then-else) takes the first type that
        holds their values, integer or integer64 where they fit, so that 3 * V overflows there."""
        if not cls.literalOnly(node) or node.typ not in (UNS, U64):
            return node
        return Node(node.typ, "convert(" + node.typ + ", " + node.text + ")", node.evaluate)

    def signedSafe(self, node, left, right):
        """An unsigned operation with an operand of literals only is resolved for the signed row of
        its family, so its operands and its value must stay within that signed type: past it the
        language's answer is a range error or an overflow, which the evaluator does not model. Its
        signed value makes an unsigned operation around it take a signed row as well."""
        if not self.avoidKnown or node.typ not in (UNS, U64) or not (self.literalOnly(left) or self.literalOnly(right)):
            return node
        highest = RANGES[INT if node.typ == UNS else I64][1]

        def evaluate(env, inner=node.evaluate):
            if node.typ == U64:
                checkSigned64Throughout(node, env)
            elif left.evaluate(env) > highest or right.evaluate(env) > highest:
                raise Reject()
            value = inner(env)
            if value > highest:
                raise Reject()
            return value
        return Node(node.typ, node.text, evaluate, signedReading=True, parts=node.parts)

    @staticmethod
    def signedReadings(node, op, left, right):
        """A difference of two unsigned values has a second reading whose result is the signed
        type of its family, and the overload search takes it where the first fitting comparison
        around it is a signed one (a difference compared with a literal is an integer); a sum or
        product with such a value then takes the mixed row whose result is signed too, and so
        does a variable bound to one. Such values stay within the signed range, where both
        readings agree. A type named by a conversion or a declaration ends the second reading.
        A 64-bit operation in its signed reading is computed in integer64 down to its leaves,
        whose values are converted with the range check (there is no wider type to compute in)."""
        if node.typ not in (UNS, U64) or not (op == "-" or left.signedReading or right.signedReading):
            return node
        highest = RANGES[INT if node.typ == UNS else I64][1]

        def evaluate(env, inner=node.evaluate):
            if node.typ == U64:
                checkSigned64Throughout(node, env)
            value = inner(env)
            if value > highest:
                raise Reject()
            return value
        return Node(node.typ, node.text, evaluate, signedReading=True, parts=node.parts)

    @staticmethod
    def literalOnly(node):
        """Literals and operators only: no variable and no call."""
        return not any(c.isupper() for c in node.text) and not CALL.search(node.text)

    def leaf(self, typ, scope):
        names = [n for n, t in scope.items() if t == typ]
        if names and self.random.random() < 0.7:
            name = self.random.choice(names)
            node = variable(typ, name)
            node.signedReading = name in self.signedLocals
            return node
        return literal(typ, self.value(typ))

    def tryExpression(self, typ, scope, samples, depth):
        r = self.random
        if depth <= 0 or r.random() < 0.2:
            return self.leaf(typ, scope)
        pick = r.random()
        if pick < 0.6:
            ops = ["+", "-", "*", "/"] if typ == REAL else ["+", "-", "*", "+", "-", "div", "mod", "quot", "rem"]
            op = r.choice(ops)
            left = self.expression(typ, scope, samples, depth - 1)
            right = self.expression(typ, scope, samples, depth - 1)
            node = self.signedSafe(binary(op, left, right), left, right)
            return self.signedReadings(node, op, left, right)
        if pick < 0.7 and typ in (INT, I64, REAL):
            return negate(self.expression(typ, scope, samples, depth - 1))
        if pick < 0.85:
            source = r.choice([t for t in INTEGRAL if t != typ] + ([REAL] if False else []))
            if typ == REAL:
                source = r.choice(INTEGRAL)
            return conversion(typ, self.expression(source, scope, samples, depth - 1))
        callees = [f for f in self.functions if f.result == typ and f.callable]
        if callees:
            callee = r.choice(callees)
            arguments = [self.expression(t, scope, samples, depth - 1) for t in callee.parameters]
            return call(callee, arguments)
        return self.leaf(typ, scope)

    def condition(self, scope, samples, depth):
        """A test over the scope: comparisons joined by and, or and not."""
        r = self.random
        pick = r.random()
        if depth > 0 and pick < 0.2:
            a, b = self.condition(scope, samples, depth - 1), self.condition(scope, samples, depth - 1)
            return ("(" + a[0] + ", " + b[0] + ")", lambda env: a[1](env) and b[1](env))
        if depth > 0 and pick < 0.35:
            a, b = self.condition(scope, samples, depth - 1), self.condition(scope, samples, depth - 1)
            # A disjunction leaves a backtrack point, which a condition may not: it is written
            # under a negation, which removes it.
            return ("not((not(" + a[0] + "), not(" + b[0] + ")))", lambda env: a[1](env) or b[1](env))
        if depth > 0 and pick < 0.45:
            a = self.condition(scope, samples, depth - 1)
            return ("not(" + a[0] + ")", lambda env: not a[1](env))
        # Reals are not compared: a program may round them otherwise than this script.
        typ = r.choice(sorted(set(t for t in scope.values() if t != REAL)) or [INT])
        left = self.expression(typ, scope, samples, 2)
        right = self.expression(typ, scope, samples, 1)
        op = r.choice(["<", "<=", ">", ">=", "=", "<>"])
        compare = {"<": lambda a, b: a < b, "<=": lambda a, b: a <= b, ">": lambda a, b: a > b,
                   ">=": lambda a, b: a >= b, "=": lambda a, b: a == b, "<>": lambda a, b: a != b}[op]
        return (left.text + " " + op + " " + right.text,
                lambda env: compare(left.evaluate(env), right.evaluate(env)))

    # ---- kinds of generated predicates ----------------------------------------------------------

    def argumentsFor(self, parameters):
        return [self.value(t) for t in parameters]

    def samplesFor(self, parameters, names, count=3):
        return [dict(zip(names, self.argumentsFor(parameters))) for _ in range(count)]

    def arithmeticFunction(self):
        """A function whose body binds locals, branches with if-then-else and returns a value."""
        r = self.random
        name = self.fresh("arith")
        parameters = [r.choice(INTEGRAL + [REAL]) for _ in range(r.randint(1, 3))]
        result = r.choice(INTEGRAL + [REAL])
        names = ["A" + str(i) for i in range(len(parameters))]
        function = Function(name, parameters, result)
        samples = self.samplesFor(parameters, names)
        scope = dict(zip(names, parameters))
        self.signedLocals = set()
        steps = []  # (text, run(env))
        for i in range(r.randint(1, 4)):
            local = "V" + str(i)
            typ = r.choice(INTEGRAL + [REAL])
            if r.random() < 0.35:
                test = self.condition(scope, samples, 1)
                yes = self.typed(self.expression(typ, scope, samples, 2))
                no = self.typed(self.expression(typ, scope, samples, 2))
                text = ("if " + test[0] + " then " + local + " = " + yes.text + " else " + local + " = " +
                        no.text + " end if")

                def run(env, test=test, yes=yes, no=no, local=local):
                    env[local] = yes.evaluate(env) if test[1](env) else no.evaluate(env)
                signed = yes.signedReading or no.signedReading
            else:
                node = self.typed(self.expression(typ, scope, samples, 3))
                text = local + " = " + node.text

                def run(env, node=node, local=local):
                    env[local] = node.evaluate(env)
                signed = node.signedReading
            for env in samples:
                run(env)
            steps.append((text, run))
            scope[local] = typ
            if signed:
                self.signedLocals.add(local)
        final = self.expression(result, scope, samples, 3)
        unusedParameters = [n for n in names if not any(n in s[0] for s in steps) and n not in final.text]
        shownNames = ["_" + n if n in unusedParameters else n for n in names]
        function.declaration = (name + " : (" + ", ".join(t + " " + n for t, n in zip(parameters, names)) +
                                ") -> " + result + ".")
        body = ",\n      ".join(s[0] for s in steps)
        function.clauses = [name + "(" + ", ".join(shownNames) + ") = " + final.text + " :-\n      " + body + "."]

        def apply(values):
            env = dict(zip(names, values))
            for _, run in steps:
                run(env)
            return final.evaluate(env)
        function.body = apply
        function.callable = True
        return function

    def loopFunction(self):
        """A recursive accumulation: acc := step(acc, i) for i from 0 below n."""
        r = self.random
        name = self.fresh("loop")
        typ = r.choice(INTEGRAL + [REAL])
        function = Function(name, [INT, typ], typ)
        count = r.randint(0, 12)
        start = self.value(typ)
        scope = {"I": INT, "Acc": typ}
        # The step must stay in range for every iteration of the calls the program makes.
        for _ in range(10):
            step = self.expression(typ, scope, [{"I": 0, "Acc": start}], 2)
            try:
                self.runLoop(step, count, start)
                break
            except Reject:
                continue
        else:
            step = variable(typ, "Acc")
        function.declaration = name + " : (integer N, " + typ + " Start) -> " + typ + "."
        helper = name + "_step"
        function.helpers = [helper + " : (integer I, integer N, " + typ + " Acc) -> " + typ + "."]
        function.clauses = [
            name + "(N, Start) = " + helper + "(0, N, Start).",
            helper + "(I, N, Acc) = Acc :- I >= N, !.",
            helper + "(I, N, " + ("Acc" if "Acc" in step.text else "_Acc") + ") = " + helper +
            "(I + 1, N, " + step.text + ").",
        ]

        def apply(values):
            return self.runLoop(step, values[0], values[1])
        function.body = apply
        function.fixedArguments = [count, start]
        return function

    def runLoop(self, step, count, start):
        acc = start
        for i in range(count):
            acc = step.evaluate({"I": i, "Acc": acc})
        return acc

    def listFunction(self):
        """Builds a list from its arguments (literal, comprehension, recursion) and folds it."""
        r = self.random
        name = self.fresh("list")
        typ = r.choice([INT, UNS, I64, U64, REAL])
        parameters = [typ] * r.randint(1, 3)
        names = ["A" + str(i) for i in range(len(parameters))]
        function = Function(name, parameters, INT)
        samples = self.samplesFor(parameters, names)
        scope = dict(zip(names, parameters))
        elements = [self.expression(typ, scope, samples, 1) for _ in range(r.randint(1, 5))]
        limit = self.value(typ)
        fold = r.choice(["length", "countAbove", "maxIndex", "reverseFirst", "comprehension"])
        listText = "[" + ", ".join(e.text for e in elements) + "]"
        tail = "L" + name
        lines = []
        if fold == "length":
            text = "lengthOf(" + listText + " ++ " + listText + ")"  # placeholder, replaced below
            text = "lengthOf(appendOf(" + listText + ", " + listText + "))"

            def value(items):
                return 2 * len(items)
        elif fold == "countAbove":
            text = "countAbove(" + listText + ", " + literalText(typ, limit) + ")"

            def value(items):
                return sum(1 for x in items if x > limit)
        elif fold == "maxIndex":
            text = "maxIndex(" + listText + ")"

            def value(items):
                best = 0
                for i, x in enumerate(items):
                    if x > items[best]:
                        best = i
                return best
        elif fold == "reverseFirst":
            text = "positionOf(reverseOf(" + listText + "), " + literalText(typ, limit) + ")"

            def value(items):
                rev = list(reversed(items))
                return rev.index(limit) if limit in rev else -1
        else:
            text = "lengthOf([X || X = memberOf(" + listText + "), X <= " + literalText(typ, limit) + "])"

            def value(items):
                return sum(1 for x in items if x <= limit)
        function.declaration = (name + " : (" + ", ".join(t + " " + n for t, n in zip(parameters, names)) +
                                ") -> integer.")
        unused = [n for n in names if n not in listText]
        shown = ["_" + n if n in unused else n for n in names]
        function.clauses = [name + "(" + ", ".join(shown) + ") = " + text + "."]
        function.listType = typ

        def apply(values):
            env = dict(zip(names, values))
            return value([e.evaluate(env) for e in elements])
        function.body = apply
        return function

    def termFunction(self):
        """Builds a tree of compound terms from its arguments and folds it by pattern matching."""
        r = self.random
        name = self.fresh("term")
        typ = r.choice([INT, I64, REAL])
        domain = {INT: "itree", I64: "ltree", REAL: "rtree"}[typ]
        prefix = domain[0]
        parameters = [typ, typ]
        names = ["A0", "A1"]
        function = Function(name, parameters, typ)
        samples = self.samplesFor(parameters, names)
        scope = dict(zip(names, parameters))

        def tree(depth):
            if depth == 0 or r.random() < 0.3:
                e = self.expression(typ, scope, samples, 1)
                return (prefix + "leaf(" + e.text + ")", ("leaf", e))
            a, b = tree(depth - 1), tree(depth - 1)
            return (prefix + "node(" + a[0] + ", " + b[0] + ")", ("node", a[1], b[1]))
        text, shape = tree(3)
        fold = r.choice(["sum", "leftmost", "depth"])
        function.declaration = name + " : (" + typ + " A0, " + typ + " A1) -> " + typ + "."
        call = {"sum": domain + "Sum", "leftmost": domain + "Leftmost", "depth": domain + "Depth"}[fold]

        def evaluate(shape, env):
            if shape[0] == "leaf":
                v = shape[1].evaluate(env)
                return {"sum": v, "leftmost": v, "depth": 1 if typ != REAL else 1.0}[fold]
            a, b = evaluate(shape[1], env), evaluate(shape[2], env)
            if fold == "sum":
                return check(typ, a + b)
            if fold == "leftmost":
                return a
            return check(typ, 1 + max(a, b))

        for env in samples:
            evaluate(shape, env)
        unused = [n for n in names if n not in text]
        shown = ["_" + n if n in unused else n for n in names]
        function.clauses = [name + "(" + ", ".join(shown) + ") = " + call + "(" + text + ")."]

        def apply(values):
            return evaluate(shape, dict(zip(names, values)))
        function.body = apply
        return function

    def factFunction(self):
        """Asserts facts built from its arguments, retracts some and sums what is left."""
        r = self.random
        name = self.fresh("fact")
        keys = [r.randint(0, 5) for _ in range(r.randint(1, 6))]
        function = Function(name, [INT], INT)
        clauses = ["retractAll(entry(_, _))"]
        ops = []
        for i, k in enumerate(keys):
            how = r.choice(["asserta", "assertz", "assert"])
            clauses.append(how + "(entry(" + str(k) + ", B + " + str(i) + "))")
            ops.append((how, k, i))
        removed = r.randint(0, 5)
        clauses.append("retractAll(entry(" + str(removed) + ", _))")
        firstOnly = r.random() < 0.5
        if firstOnly:
            clauses.append("entry(_, First), !")
            result = "First"
        else:
            clauses.append("Total = sumEntries()")
            result = "Total"
        function.declaration = name + " : (integer B) -> integer determ."
        function.determ = True
        function.clauses = [name + "(B) = " + result + " :-\n      " + ",\n      ".join(clauses) + "."]

        def apply(values):
            b = values[0]
            store = []
            for how, k, i in ops:
                if how == "asserta":
                    store.insert(0, (k, b + i))
                else:
                    store.append((k, b + i))
            store = [e for e in store if e[0] != removed]
            if firstOnly:
                if not store:
                    return None
                return store[0][1]
            return sum(v for _, v in store)
        function.body = apply
        function.fixedArguments = [r.randint(-1000, 1000)]
        return function

    def searchFunction(self):
        """Backtracks over a range with a test and a cut, or collects the solutions."""
        r = self.random
        name = self.fresh("search")
        function = Function(name, [INT, INT], INT)
        names = ["Lo", "Hi"]
        scope = {"X": INT, "Lo": INT, "Hi": INT}
        modulus = r.randint(2, 7)
        rest = r.randint(0, modulus - 1)
        kind = r.choice(["first", "count", "sumSquares", "last"])
        test = "X mod " + str(modulus) + " = " + str(rest)
        if kind == "first":
            body = name + "(Lo, Hi) = X :- X = between(Lo, Hi), " + test + ", !.\n    " + name + "(_, _) = -1."
        elif kind == "count":
            body = name + "(Lo, Hi) = lengthOf([X || X = between(Lo, Hi), " + test + "])."
        elif kind == "sumSquares":
            body = name + "(Lo, Hi) = sumOf([X * X || X = between(Lo, Hi), " + test + "])."
        else:
            body = (name + "(Lo, Hi) = Last :-\n      Found = [X || X = between(Lo, Hi), " + test +
                    "],\n      if Found = [] then Last = -1 else Last = lastOf(Found) end if.")
        function.declaration = name + " : (integer Lo, integer Hi) -> integer."
        function.clauses = [body]

        def apply(values):
            lo, hi = values
            xs = [x for x in range(lo, hi + 1) if x % modulus == rest]
            if kind == "first":
                return xs[0] if xs else -1
            if kind == "count":
                return len(xs)
            if kind == "sumSquares":
                return check(INT, sum(x * x for x in xs))
            return xs[-1] if xs else -1
        function.body = apply
        lo = r.randint(-30, 30)
        function.fixedArguments = [lo, lo + r.randint(-2, 40)]
        return function

    def generate(self, count):
        kinds = [self.arithmeticFunction, self.arithmeticFunction, self.loopFunction, self.listFunction,
                 self.termFunction, self.factFunction, self.searchFunction]
        while len(self.functions) < count:
            kind = self.random.choice(kinds)
            try:
                function = kind()
            except Reject:
                continue
            self.functions.append(function)
        checks = []
        for function in self.functions:
            for _ in range(2):
                arguments = getattr(function, "fixedArguments", None) or self.argumentsFor(function.parameters)
                realScale[0] = 1.0
                try:
                    expected = function.apply(arguments)
                except Reject:
                    continue
                checks.append((function, arguments, expected, realScale[0]))
        return checks


LIBRARY_DECLARATIONS = """\
    lengthOf : (A* L) -> integer.
    appendOf : (A* L, A* M) -> A*.
    reverseOf : (A* L) -> A*.
    reverseInto : (A* L, A* R) -> A*.
    memberOf : (A* L) -> A nondeterm.
    countAbove : (A* L, A Limit) -> integer.
    maxIndex : (A* L) -> integer.
    maxIndexFrom : (A* L, integer I, integer Best, A BestValue) -> integer.
    positionOf : (A* L, A X) -> integer.
    positionFrom : (A* L, A X, integer I) -> integer.
    lastOf : (integer* L) -> integer.
    sumOf : (integer* L) -> integer.
    between : (integer Lo, integer Hi) -> integer nondeterm.
    sumEntries : () -> integer.
    sumEntriesFrom : (integer* L) -> integer.
    near : (real X, real E, real T) determ.
    itreeSum : (itree T) -> integer.
    itreeLeftmost : (itree T) -> integer.
    itreeDepth : (itree T) -> integer.
    ltreeSum : (ltree T) -> integer64.
    ltreeLeftmost : (ltree T) -> integer64.
    ltreeDepth : (ltree T) -> integer64.
    rtreeSum : (rtree T) -> real.
    rtreeLeftmost : (rtree T) -> real.
    rtreeDepth : (rtree T) -> real.
"""

LIBRARY_CLAUSES = """\
    lengthOf([]) = 0.
    lengthOf([_ | T]) = 1 + lengthOf(T).
    appendOf([], M) = M.
    appendOf([H | T], M) = [H | appendOf(T, M)].
    reverseOf(L) = reverseInto(L, []).
    reverseInto([], R) = R.
    reverseInto([H | T], R) = reverseInto(T, [H | R]).
    memberOf([H | _]) = H.
    memberOf([_ | T]) = memberOf(T).
    countAbove([], _) = 0.
    countAbove([H | T], Limit) = 1 + countAbove(T, Limit) :- H > Limit, !.
    countAbove([_ | T], Limit) = countAbove(T, Limit).
    maxIndex([]) = -1.
    maxIndex([H | T]) = maxIndexFrom(T, 1, 0, H).
    maxIndexFrom([], _, Best, _) = Best.
    maxIndexFrom([H | T], I, _, BestValue) = maxIndexFrom(T, I + 1, I, H) :- H > BestValue, !.
    maxIndexFrom([_ | T], I, Best, BestValue) = maxIndexFrom(T, I + 1, Best, BestValue).
    positionOf(L, X) = positionFrom(L, X, 0).
    positionFrom([], _, _) = -1.
    positionFrom([X | _], X, I) = I :- !.
    positionFrom([_ | T], X, I) = positionFrom(T, X, I + 1).
    lastOf([]) = 0.
    lastOf([X]) = X :- !.
    lastOf([_ | T]) = lastOf(T).
    sumOf([]) = 0.
    sumOf([H | T]) = H + sumOf(T).
    between(Lo, Hi) = Lo :- Lo <= Hi.
    between(Lo, Hi) = between(Lo + 1, Hi) :- Lo < Hi.
    sumEntries() = sumEntriesFrom([V || entry(_, V)]).
    sumEntriesFrom(L) = sumOf(L).
    near(X, E, T) :- X - E <= T, E - X <= T.
    itreeSum(ileaf(V)) = V.
    itreeSum(inode(L, R)) = itreeSum(L) + itreeSum(R).
    itreeLeftmost(ileaf(V)) = V.
    itreeLeftmost(inode(L, _)) = itreeLeftmost(L).
    itreeDepth(ileaf(_)) = 1.
    itreeDepth(inode(L, R)) = 1 + D :- A = itreeDepth(L), B = itreeDepth(R), if A > B then D = A else D = B end if.
    ltreeSum(lleaf(V)) = V.
    ltreeSum(lnode(L, R)) = ltreeSum(L) + ltreeSum(R).
    ltreeLeftmost(lleaf(V)) = V.
    ltreeLeftmost(lnode(L, _)) = ltreeLeftmost(L).
    ltreeDepth(lleaf(_)) = 1.
    ltreeDepth(lnode(L, R)) = 1 + D :- A = ltreeDepth(L), B = ltreeDepth(R), if A > B then D = A else D = B end if.
    rtreeSum(rleaf(V)) = V.
    rtreeSum(rnode(L, R)) = rtreeSum(L) + rtreeSum(R).
    rtreeLeftmost(rleaf(V)) = V.
    rtreeLeftmost(rnode(L, _)) = rtreeLeftmost(L).
    rtreeDepth(rleaf(_)) = 1.0.
    rtreeDepth(rnode(L, R)) = 1.0 + D :- A = rtreeDepth(L), B = rtreeDepth(R), if A > B then D = A else D = B end if.
"""

HEADER = """\
% Generated by tests/tools/programGenerator.py --seed {seed}{wrong}: run() gives the number of the
% first check whose result differs from the one the generator computed, {success} when none does.
class exit
  predicates
    set : (unsigned Code) procedure (i) language stdcall as "?SetApplicationExitCode@Kernel@CVX@@YGXI@Z".
end class exit

implement exit
  resolve
    set externally
end implement exit

class gen
  domains
    itree = ileaf(integer V); inode(itree L, itree R).
    ltree = lleaf(integer64 V); lnode(ltree L, ltree R).
    rtree = rleaf(real V); rnode(rtree L, rtree R).
    {ptDomain}
{domains}  predicates
    run : () -> unsigned.
end class gen

{topLevel}implement gen
  class facts
    entry : (integer Key, integer Value).
{facts}  class predicates
"""


def identityName(typ):
    return "id_" + typ


def groupPieces(seed, groups, openFaults, core):
    """The pieces of the groups a program takes: each group's own random source comes from the
    seed and the group's name, so that leaving a group out changes no other group's piece."""
    pieces = []
    for name in groups:
        context = generatorGroups.Context("%d/%s" % (seed, name), openFaults,
                                          lambda s: Generator(s, core.avoidKnown), Reject)
        pieces.append(generatorGroups.GROUPS[name].make(context))
    return pieces


def groupsOf(seed, chosen):
    """The groups of a seed's program: every core program holds the class predicates of numbers,
    lists, terms, facts and control; of the chosen groups it takes three that turn with the seed
    (so that any run of consecutive seeds reaches each group) and the others at random."""
    names = [n for n in generatorGroups.ORDER if n in chosen]
    if len(names) <= 3:
        return names
    r = random.Random(seed * 31 + 7)
    first = seed % len(names)
    taken = [names[(first + i) % len(names)] for i in range(3)]
    taken += [n for n in names if n not in taken and r.random() < 0.15]
    return [n for n in names if n in taken]


def program(seed, count, avoidKnown=True, groups=None, openFaults=None):
    """The text of the program of a seed and its expected exit code. groups: the names of the groups
    of constructs it may take (every group when None); openFaults: the shapes of the faults it
    leaves out (those of generatorGroups.OPEN_FAULTS when None)."""
    generator = Generator(seed, avoidKnown)
    checks = generator.generate(count)
    chosen = generatorGroups.ORDER if groups is None else groups
    faults = generatorGroups.OPEN_FAULTS if openFaults is None else openFaults
    pieces = groupPieces(seed, groupsOf(seed, chosen), faults, generator)
    fields = {"domains": "", "topLevel": "", "facts": ""}
    for piece in pieces:
        fields["domains"] += "".join("    " + d + "\n" for d in piece.domains)
        fields["topLevel"] += "".join(t + "\n" for t in piece.topLevel)
        fields["facts"] += "".join("    " + f + "\n" for f in piece.facts)
    lines = [HEADER.format(seed=seed, wrong="", success=SUCCESS, ptDomain=generatorGroups.PT_DOMAIN, **fields)]
    lines.append(LIBRARY_DECLARATIONS)
    for typ in INTEGRAL + [REAL]:
        lines.append("    " + identityName(typ) + " : (" + typ + " X) -> " + typ + ".\n")
    for function in generator.functions:
        lines.append("    " + function.declaration + "\n")
        for helper in function.helpers:
            lines.append("    " + helper + "\n")
    for piece in pieces:
        lines += ["    " + d + "\n" for d in piece.declarations]
    lines.append("  clauses\n")
    lines.append(LIBRARY_CLAUSES)
    for typ in INTEGRAL + [REAL]:
        lines.append("    " + identityName(typ) + "(X) = X.\n")
    for function in generator.functions:
        for clause in function.clauses:
            lines.append("    " + clause + "\n")
    for piece in pieces:
        lines += ["    " + c + "\n" for c in piece.clauses]
    number = 0
    for function, arguments, expected, scale in checks:
        number += 1
        # Arguments go through an identity function half of the time, so that both the folding of
        # constants and the code for values known only at run time are checked.
        texts = []
        for typ, value in zip(function.parameters, arguments):
            text = literalText(typ, value)
            if generator.random.random() < 0.5:
                text = identityName(typ) + "(" + text + ")"
            texts.append(text)
        callText = function.name + "(" + ", ".join(texts) + ")"
        if getattr(function, "determ", False):
            if expected is None:
                lines.append("    run() = %d :- _ = %s, !.\n" % (number, callText))
            else:
                lines.append("    run() = %d :- not(%s = %s), !.\n" % (number, callText, literalText(INT, expected)))
        elif function.result == REAL:
            tolerance = 1e-9 * scale
            lines.append("    run() = %d :- not(near(%s, %s, %s)), !.\n" %
                         (number, callText, realText(expected), realText(tolerance)))
        else:
            lines.append("    run() = %d :- %s <> %s, !.\n" % (number, callText, literalText(function.result, expected)))
    for piece in pieces:
        for wrong in piece.checks:
            number += 1
            if number >= SUCCESS:
                break
            lines.append("    run() = %d :-\n      %s,\n      !.\n" % (number, wrong))
    lines.append("    run() = %d.\n" % SUCCESS)
    lines.append("end implement gen\n\ngoal\n  exit::set(gen::run()).\n")
    spoils = [s for piece in pieces for s in piece.spoils]
    return "".join(lines), SUCCESS, spoils


def addGroupOptions(parser):
    """The options that choose the groups and the faults' shapes, shared with runGeneratedPrograms."""
    parser.add_argument("--groups", help="the groups of constructs to take, separated by commas (default: all of " +
                        ", ".join(generatorGroups.ORDER) + ")")
    parser.add_argument("--without", default="", help="groups to leave out, separated by commas")
    parser.add_argument("--open-faults", action="store_true",
                        help="also write the shapes of the faults not mended yet (" +
                        ", ".join(sorted(generatorGroups.OPEN_FAULTS)) + ")")
    parser.add_argument("--known-faults", action="store_true",
                        help="also write the arithmetic shapes whose range errors the evaluator does not model")


def groupChoice(options):
    """The groups and the left-out fault shapes that the options ask for."""
    groups = generatorGroups.ORDER if not options.groups else options.groups.split(",")
    without = [g for g in options.without.split(",") if g]
    unknown = [g for g in list(groups) + without if g not in generatorGroups.GROUPS]
    if unknown:
        raise SystemExit("unknown group: " + ", ".join(unknown))
    return [g for g in groups if g not in without], set() if options.open_faults else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("--predicates", type=int, default=6)
    parser.add_argument("--out")
    parser.add_argument("--wrong", action="store_true")
    addGroupOptions(parser)
    options = parser.parse_args()
    groups, openFaults = groupChoice(options)
    text, expected, spoils = program(options.seed, options.predicates, not options.known_faults, groups, openFaults)
    if options.wrong:
        text, expected = spoil(text, options.seed, spoils)
    if options.out:
        with open(options.out, "w") as out:
            out.write(text)
    else:
        sys.stdout.write(text)
    print(expected, file=sys.stderr if not options.out else sys.stdout)


def spoil(text, seed, spoils=()):
    """Spoils a valid program by one small mistake; the expected result becomes 'diagnostic'. Half
    of the spoilt programs whose groups offer spoils take one of those (a mistake in an object, a
    generic, a try, a monitor, a pattern, ...), the others a mistake in the checks."""
    r = random.Random(seed * 7919 + 1)
    usable = [(old, new) for old, new in spoils if old in text]
    if usable and r.random() < 0.5:
        old, new = r.choice(usable)
        return text.replace(old, new, 1).replace(" --seed ", " --wrong --seed ", 1), "diagnostic"
    lines = text.split("\n")
    clauseLines = [i for i, l in enumerate(lines) if l.startswith("    run() = ") and ":-" in l]
    kinds = ["type", "unbound", "missing", "determinism", "arity", "unknown", "string"]
    kind = r.choice(kinds)
    if kind == "type" and clauseLines:
        i = r.choice(clauseLines)
        lines[i] = lines[i].replace(":-", ":- \"text\" + 1 = 2,", 1)
    elif kind == "unbound" and clauseLines:
        i = r.choice(clauseLines)
        lines[i] = lines[i].replace(":-", ":- Unknown > 3,", 1)
    elif kind == "missing":
        # The clauses of a library predicate disappear.
        victims = [i for i, l in enumerate(lines) if l.startswith("    lengthOf(")]
        for i in reversed(victims):
            del lines[i]
    elif kind == "determinism":
        i = lines.index("    run() = %d." % SUCCESS)
        del lines[i]
    elif kind == "arity" and clauseLines:
        i = r.choice(clauseLines)
        lines[i] = lines[i].replace(":-", ":- lengthOf([1], [2]) = 1,", 1)
    elif kind == "unknown" and clauseLines:
        i = r.choice(clauseLines)
        lines[i] = lines[i].replace(":-", ":- noSuchPredicate(1),", 1)
    else:
        i = lines.index("    run() = %d." % SUCCESS)
        lines[i] = "    run() = \"%d\"." % SUCCESS
    return "\n".join(lines).replace(" --seed ", " --wrong --seed ", 1), "diagnostic"


if __name__ == "__main__":
    main()
