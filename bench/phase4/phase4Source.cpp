// The valid program the phase-4 benchmarks analyse (see phase4Source.h).
#include "phase4Source.h"

#include "benchSource.h"

#include <algorithm>

namespace cvx::bench {

std::u16string decimalText(int n) {
  std::u16string text;
  do text.insert(text.begin(), char16_t(u'0' + n % 10));
  while ((n /= 10) != 0);
  return text;
}

namespace {

// The name the generated implementation gives its section n.
std::u16string sectionName(int n) {
  std::u16string name = std::u16string(u"p") + char16_t(u'a' + n % 26);
  for (int rest = n; rest > 0; rest /= 10) name += char16_t(u'0' + rest % 10);
  return name;
}

// What the implementation generated for `implementationLines` wanted lines calls and defines, so that the
// program is valid: the class it implements declares the predicates its clauses define, the
// classes it opens and qualifies declare what it calls, and the local class predicates get
// clauses (`localClauses`, placed before the implementation's end).
std::u16string implementedDeclarations(int implementationLines, std::u16string& localClauses, int& produced) {
  std::u16string s = u"interface bench\nend interface bench\nclass bench : bench\n  predicates\n";
  localClauses = u"clauses\n";
  produced = 4;
  int lines = 2;
  for (int n = 0; lines < implementationLines; ++n) {
    const std::u16string i = sectionName(n);
    static constexpr int sectionLines[] = {2, 2, 4, 5, 4};
    lines += sectionLines[n % 5];
    switch (n % 5) {
    case 1:
      localClauses += u"  " + i + u"(X, \"\") = X.\n";
      break;
    case 2:
      s += u"    " + i + u" : (integer X, integer Y) -> integer determ.\n";
      ++produced;
      break;
    case 3:
      s += u"    " + i + u" : (integer* L).\n";
      ++produced;
      break;
    case 4:
      s += u"    " + i + u"_r : ().\n";
      ++produced;
      break;
    }
  }
  s += u"end class bench\n"
       u"class core\n  predicates\n    nl : ().\n    q : ().\nend class core\n"
       u"class list\n  predicates\n    getMember_nd : (integer* L) -> integer M nondeterm.\nend class list\n"
       u"class stdio\n  predicates\n    write : (...).\nend class stdio\n"
       u"class console\n  predicates\n    write : (...).\nend class console\n";
  produced += 17;
  return s;
}

// About one line in eight of further declarations: supports chains of 50 interfaces, and classes
// of constants, numeric domains and synonyms.
std::u16string declarations(int lines, int& produced) {
  std::u16string s;
  produced = 0;
  for (int n = 0; produced < lines / 8; ++n) {
    const std::u16string i = decimalText(n);
    if (n % 50 == 0) {
      s += u"interface s" + i + u"\nend interface s" + i + u"\n";
    } else {
      s += u"interface s" + i + u" supports s" + decimalText(n - 1) + u"\nend interface s" + i + u"\n";
    }
    s += u"class k" + i + u"\n  constants\n    c" + i + u" = " + i + u" * 2 + 1.\n  domains\n    r" + i +
         u" = [0 .. " + i + u"] bitsize 32.\n    l" + i + u" = integer*.\n  predicates\n    q" + i +
         u" : (l" + i + u", r" + i + u").\nend class k" + i + u"\n";
    produced += 12;
  }
  return s;
}

} // namespace

std::u16string phase4Source(int wanted, int& lines) {
  int declarationLines = 0, implementedLines = 0, implementationLines = 0;
  std::u16string source = declarations(wanted, declarationLines);
  std::u16string implementation = bench::generateSource(wanted * 7 / 8, implementationLines);
  std::u16string localClauses;
  source += implementedDeclarations(wanted * 7 / 8, localClauses, implementedLines);
  implementation.insert(implementation.rfind(u"end implement"), localClauses);
  source += implementation;
  const int localClauseLines = static_cast<int>(std::count(localClauses.begin(), localClauses.end(), u'\n'));
  lines = declarationLines + implementedLines + implementationLines + localClauseLines;
  return source;
}

} // namespace cvx::bench
