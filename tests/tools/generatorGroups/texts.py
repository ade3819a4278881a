"""Strings, symbols and characters: comparison by code units (characters above 0xFF included),
strings in clause heads, sorting, symbols made from strings and compared, texts of terms written
by toString and read back by toTerm."""
from .common import Piece, WORDS, CHARS, literal, randomValue, stringText, termText

NAME = "texts"


def utf16(text):
    return [unit for ch in text for unit in ([ord(ch)] if ord(ch) < 0x10000 else
                                             [0xD800 + ((ord(ch) - 0x10000) >> 10), 0xDC00 + ((ord(ch) - 0x10000) & 0x3FF)])]


def make(context):
    r = context.random
    p = Piece()
    n = context.fresh("")
    sort, insert, kindOf, sym, idS, idC = ("sortT" + n, "insertT" + n, "kindT" + n, "symT" + n, "idT" + n,
                                           "idCharT" + n)
    # Domains that name list types, for toTerm.
    lists = {"integer*": "numbersT" + n, "string*": "wordsT" + n}
    keys = r.sample(WORDS, r.randint(2, 4))
    p.declarations += ["%s : (A* L) -> A*." % sort,
                       "%s : (A X, A* Sorted) -> A*." % insert,
                       "%s : (string S) -> integer." % kindOf,
                       "%s : (string S) -> symbol." % sym,
                       "%s : (string S) -> string." % idS,
                       "%s : (char C) -> char." % idC]
    p.clauses += ["%s([]) = []." % sort,
                  "%s([H | T]) = %s(H, %s(T))." % (sort, insert, sort),
                  "%s(X, [H | T]) = [H | %s(X, T)] :- X > H, !." % (insert, insert),
                  "%s(X, L) = [X | L]." % insert]
    p.clauses += ["%s(%s) = %d :- !." % (kindOf, stringText(k), i + 1) for i, k in enumerate(keys)]
    p.clauses += ["%s(_) = 0." % kindOf, "%s(S) = convert(symbol, S)." % sym, "%s(S) = S." % idS, "%s(C) = C." % idC]
    p.spoils += [("%s(S) = convert(symbol, S)." % sym, "%s(S) = S." % sym),
                 ("%s(_) = 0." % kindOf, "%s(_) = \"0\"." % kindOf)]
    for _ in range(r.randint(2, 5)):
        what = r.choice(["sortStrings", "sortSymbols", "sortChars", "compare", "kind", "symbolEqual", "toString",
                         "toTerm"])
        if what in ("sortStrings", "sortSymbols"):
            words = [r.choice(WORDS) for _ in range(r.randint(0, 5))]
            ordered = sorted(words, key=utf16)
            if what == "sortStrings":
                p.checks.append("%s([%s]) <> [%s]" % (sort, ", ".join("%s(%s)" % (idS, stringText(w)) for w in words),
                                                      ", ".join(stringText(w) for w in ordered)))
            else:
                p.checks.append("%s([%s]) <> [%s]" % (sort, ", ".join("%s(%s)" % (sym, stringText(w)) for w in words),
                                                      ", ".join("%s(%s)" % (sym, stringText(w)) for w in ordered)))
        elif what == "sortChars":
            chars = [r.choice(CHARS) for _ in range(r.randint(0, 5))]
            p.checks.append("%s([%s]) <> [%s]" % (sort, ", ".join(literal("char", c) for c in chars),
                                                  ", ".join(literal("char", c) for c in sorted(chars))))
        elif what == "compare":
            op = r.choice(["<", "<=", ">", ">=", "=", "<>"])
            if r.random() < 0.5:
                a, b = r.choice(WORDS), r.choice(WORDS)
                left, right = "%s(%s)" % (idS, stringText(a)), stringText(b)
            else:
                a, b = r.choice(CHARS), r.choice(CHARS)
                left, right = "%s(%s)" % (idC, literal("char", a)), literal("char", b)
            holds = {"<": a < b, "<=": a <= b, ">": a > b, ">=": a >= b, "=": a == b, "<>": a != b}[op]
            test = "%s %s %s" % (left, op, right)
            p.checks.append("not(%s)" % test if holds else test)
        elif what == "kind":
            word = r.choice(WORDS)
            p.checks.append("%s(%s(%s)) <> %d" % (kindOf, idS, stringText(word),
                                                  keys.index(word) + 1 if word in keys else 0))
        elif what == "symbolEqual":
            a, b = r.choice(WORDS), r.choice(WORDS)
            test = "%s(%s) = %s(%s)" % (sym, stringText(a), sym, stringText(b))
            p.checks.append(test if a != b else "not(%s)" % test)
        elif what == "toString":
            typ = r.choice(["integer", "string", "integer*", "string*", "pt"])
            value = randomValue(r, typ)
            p.checks.append("toString(%s) <> %s" % (literal(typ, value, ""), stringText(termText(typ, value))))
        else:
            typ = r.choice(["integer*", "string*", "pt"])
            value = randomValue(r, typ)
            typeName = lists.get(typ, "pt")
            p.checks.append("toTerm(%s, %s(%s)) <> %s" % (typeName, idS, stringText(termText(typ, value)),
                                                          literal(typ, value, "")))
    p.domains += ["%s = integer*." % lists["integer*"], "%s = string*." % lists["string*"]]
    return p
