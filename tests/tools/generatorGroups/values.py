"""Values of the universal type `any` made of every kind of value (constants included) and read
back, and enumerations: successors, ordinals, comparison by declaration order, lists of
enumeration values, their texts and terms read from text."""
from .common import Piece, VALUE_TYPES, literal, randomValue, typeText

NAME = "values"


def make(context):
    r = context.random
    p = Piece()
    n = context.fresh("")
    constants = ["first", "second", "third", "fourth", "fifth", "sixth"][:r.randint(2, 6)]
    names = [c + "En" + n for c in constants]
    colour = "colourEn" + n
    p.domains.append("%s = %s." % (colour, "; ".join(names)))
    nextE, ordE, fromE = "nextEn" + n, "ordinalEn" + n, "fromEn" + n
    p.declarations += ["%s : (%s C) -> %s." % (nextE, colour, colour),
                       "%s : (%s C) -> integer." % (ordE, colour),
                       "%s : (integer I) -> %s determ." % (fromE, colour)]
    for i, name in enumerate(names):
        p.clauses.append("%s(%s) = %s." % (nextE, name, names[(i + 1) % len(names)]))
    for i, name in enumerate(names):
        p.clauses.append("%s(%s) = %d." % (ordE, name, i))
    for i, name in enumerate(names):
        p.clauses.append("%s(%d) = %s :- !." % (fromE, i, name))
    p.clauses.append("%s(I) = %s(I - %d) :- I >= %d." % (fromE, fromE, len(names), len(names)))
    p.spoils += [("%s(%s) = %s." % (nextE, names[0], names[1 % len(names)]), "%s(%s) = 1." % (nextE, names[0])),
                 ("%s = %s." % (colour, "; ".join(names)), "%s = %s; %s." % (colour, "; ".join(names), names[0]))]
    for _ in range(r.randint(1, 3)):
        enumerationCheck(r, p, names, colour, nextE, ordE, fromE)
    anyChecks(context, p, n, names, colour)
    return p


def enumerationCheck(r, p, names, colour, nextE, ordE, fromE):
    i, steps = r.randrange(len(names)), r.randint(0, 9)
    what = r.choice(["next", "ordinal", "compare", "list", "text", "term", "from"])
    a, b = names[i], names[r.randrange(len(names))]
    if what == "next":
        call = a
        for _ in range(steps):
            call = "%s(%s)" % (nextE, call)
        p.checks.append("%s <> %s" % (call, names[(i + steps) % len(names)]))
    elif what == "ordinal":
        p.checks.append("%s(%s) <> %d" % (ordE, a, i))
    elif what == "compare":
        j = names.index(b)
        p.checks.append("not(%s < %s)" % (a, b) if i < j else "%s < %s" % (a, b))
    elif what == "list":
        chosen = [r.randrange(len(names)) for _ in range(r.randint(0, 5))]
        text = "[" + ", ".join(names[c] for c in chosen) + "]"
        p.checks.append("[%s(C) || C = memberOf(%s)] <> [%s]" % (ordE, text, ", ".join(str(c) for c in chosen)))
    elif what == "text":
        # A functor without arguments is written with empty parentheses.
        p.checks.append('toString(%s) <> "%s()"' % (a, a))
    elif what == "term":
        p.checks.append("toTerm(%s, toString(%s)) <> %s" % (colour, a, a))
    else:
        k = r.randint(0, 3 * len(names))
        p.checks.append("%s(%d) <> %s" % (fromE, k, names[k % len(names)]))


# Kinds of values made `any`: the built-in types, an enumeration and boolean.
def anyChecks(context, p, n, names, colour):
    r = context.random
    identities = {}
    # A conversion names a list type by a domain.
    listDomains = {"integer*": "numbersAn" + n, "string*": "wordsAn" + n}
    p.domains += ["%s = %s." % (name, typ) for typ, name in listDomains.items()]
    for _ in range(r.randint(2, 4)):
        kind = r.choice(VALUE_TYPES + ["enumeration", "boolean"])
        if kind == "enumeration":
            value, typ, text = None, colour, r.choice(names)
        elif kind == "boolean":
            value, typ, text = None, "boolean", r.choice(["true", "false"])
        else:
            value = randomValue(r, kind)
            typ, text = listDomains.get(kind, typeText(kind, "")), literal(kind, value, "")
        # The identity of the value's type hands it over at run time.
        if typ not in identities:
            identities[typ] = "idAn%s_%d" % (n, len(identities))
            p.declarations.append("%s : (%s X) -> %s." % (identities[typ], typ, typ))
            p.clauses.append("%s(X) = X." % identities[typ])
        ident = identities[typ]
        # A constant made `any` is laid out at compile time; through the identity it is made at run
        # time. A literal number alone does not fix its type, nor does a list of them: a conversion
        # names the number's type, and a list goes through the identity.
        constant = kind != "integer*" and r.random() < 0.5
        if not constant:
            made = "toAny(%s(%s))" % (ident, text)
        elif kind in ("integer", "unsigned", "integer64", "unsigned64"):
            made = "toAny(convert(%s, %s))" % (typ, text)
        else:
            made = "toAny(%s)" % text
        how = r.choice(["convert", "list", "compare"])
        if how == "convert":
            p.checks.append("A = %s, convert(%s, A) <> %s" % (made, typ, text))
        elif how == "list":
            p.checks.append("L = [%s, toAny(%s(%s))], [convert(%s, X) || X = memberOf(L)] <> [%s, %s]" %
                            (made, ident, text, typ, text, text))
        else:
            p.checks.append("A = %s, B = toAny(%s(%s)), convert(%s, A) <> convert(%s, B)" %
                            (made, ident, text, typ, typ))
