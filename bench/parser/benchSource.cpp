// The generated benchmark source: five kinds of sections repeated with names of their own, so
// that every token kind, keyword context and nesting the parser meets in ordinary code is
// exercised, and the translation meets no clash of names.
#include "benchSource.h"

namespace cvx::bench {

std::u16string generateSource(int lines, int& produced) {
  std::u16string s = u"implement bench\n  open core, list\n";
  produced = 2;
  int n = 0;
  while (produced < lines) {
    // A name of its own for every section, so that no two declarations or clause families clash.
    std::u16string i = std::u16string(u"p") + char16_t(u'a' + n % 26);
    for (int rest = n; rest > 0; rest /= 10) i += char16_t(u'0' + rest % 10);
    switch (n % 5) {
    case 0:
      s += u"domains\n  d" + i + u" = f(integer X, string Y); g; h(real*).\n";
      produced += 2;
      break;
    case 1:
      s += u"class predicates\n  " + i + u" : (integer X, string Y) -> integer determ (i,o) [inline].\n";
      produced += 2;
      break;
    case 2:
      s += u"clauses\n  " + i +
           u"(X, Y) = Z :-\n    Z = X * 2 + Y div 3 - 1,\n"
           u"    if Z > 10 then stdio::write(\"big\", Z) else fail end if.\n";
      produced += 4;
      break;
    case 3:
      s += u"clauses\n  " + i +
           u"(L) :-\n    % a comment line\n    M = [ E + 1 || E = getMember_nd(L) ],\n"
           u"    foreach X = getMember_nd(M) do console::write(X), nl() end foreach.\n";
      produced += 5;
      break;
    case 4:
      s += u"facts\n  " + i +
           u"_fact : (string Name, unsigned Count) nondeterm.\n"
           u"clauses\n  " +
           i + u"_r() :- F = { (A) = A + 1 }, _ = F(2), try q() catch _ do succeed end try.\n";
      produced += 4;
      break;
    }
    ++n;
  }
  s += u"end implement bench\n";
  produced += 1;
  return s;
}

} // namespace cvx::bench
