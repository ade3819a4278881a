#!/usr/bin/env python3
"""Works out the expected results of regularExpressions19.cvx with Python's own re module: for each
pattern and subject, whether the whole subject matches, the longest matching prefix, and the
positions where some match starts. The patterns are the program's terms written in re's syntax."""
import re
import sys

cases = [
    ("a(b|c)*d", ["abcbd", "ad", "abx", "abcbdd"]),
    ("[0-9]+(\\.[0-9]+)?", ["3.14", "42", "7.", ".5", "12345"]),
    ("(ab|a)(bc|c)", ["abc", "abbc", "ac"]),
    ("x?y+z*", ["y", "xyyzz", "xz", "yyyx"]),
    ("(a|b)*abb", ["abb", "aababb", "abab", "babbabb"]),
    ("[a-z]+@[a-z]+\\.(com|org)", ["ann@mail.com", "bo@x.org", "c@d.net", "@e.com"]),
    (".*(ab)+.*", ["xxababyy", "ba", "ab"]),
    ("(a*)*b", ["aaab", "b", "aaa"]),
]
full = []
longest = []
starts = []
for pattern, subjects in cases:
    for s in subjects:
        full.append(1 if re.fullmatch(pattern, s) else 0)
        longest.append(max([k for k in range(len(s) + 1) if re.fullmatch(pattern, s[:k])], default=-1))
        starts.append([i for i in range(len(s) + 1) if any(re.fullmatch(pattern, s[i:j]) for j in range(i, len(s) + 1))])
print("whole matches:", full, "count", sum(full))
print("longest prefixes:", longest)
print("match starts:", starts)
# With --table it writes the case clauses of the program.
if "--table" in sys.argv:
    i = 0
    for p, (pattern, subjects) in enumerate(cases, 1):
        for s in subjects:
            chars = "[" + ", ".join("'%s'" % c for c in s) + "]"
            print("    case(%d, %s, %d, %d, %s)." % (p, chars, full[i], longest[i], starts[i]))
            i += 1
