// The generated program of the type-analysis benchmark (see typeAnalysisSource.h).
#include "typeAnalysisSource.h"

namespace cvx::bench {
namespace {

std::u16string decimal(int n) {
  std::u16string text;
  do text.insert(text.begin(), char16_t(u'0' + n % 10));
  while ((n /= 10) != 0);
  return text;
}

// The clauses of family n (predicate `name`, declared (integer X, integer R) procedure (i,o));
// `lines` grows by the lines written. The first goal of the first clause calls the family before
// it (`previous`, empty for the first family), so that every predicate is used.
std::u16string family(int n, const std::u16string& name, const std::u16string& previous, int& lines) {
  const std::u16string k = decimal(n % 97 + 2);
  std::u16string head = u"    " + name + u"(X, R) :-\n";
  if (!previous.empty()) {
    head += u"        " + previous + u"(X, _),\n";
    ++lines;
  }
  switch (n % 4) {
  case 0: // integer arithmetic; the overloaded show is chosen by its argument's type
    lines += 8;
    return head + u"        A = X * " + k + u" + 1,\n        B = A - X div " + k +
           u",\n        show(A),\n        show(\"" + name + u"\"),\n        C = B * B + " + k +
           u",\n        show(C),\n        R = C + A.\n";
  case 1: // lists of integers
    lines += 6;
    return head + u"        L = [X, X + " + k + u", " + k +
           u"],\n        [H | T] = L,\n        show(H),\n        N = len(T),\n        R = N + H.\n";
  case 2: // facts: assert, call, cut; a second clause for when the call fails
    lines += 7;
    return head + u"        assert(counter(X, \"" + name +
           u"\")),\n        counter(X, Name),\n        show(Name),\n        !,\n        R = X + " + k +
           u".\n    " + name + u"(X, X).\n";
  default: // 64-bit and real arithmetic in wider variables
    lines += 8;
    return head + u"        hasDomain(integer64, W),\n        W = X * " + k +
           u" + X,\n        hasDomain(real, F),\n        F = X / " + k +
           u",\n        show(F),\n        show(W),\n        R = convert(integer, W mod " + k + u").\n";
  }
}

} // namespace

std::u16string typeAnalysisSource(int wanted, int& lines) {
  std::u16string declarations, clauses, previous;
  lines = 0;
  for (int n = 0; lines < wanted; ++n) {
    const std::u16string name = u"p" + decimal(n);
    declarations += u"    " + name + u" : (integer X, integer R) procedure (i,o).\n";
    ++lines;
    clauses += family(n, name, previous, lines);
    previous = name;
  }
  std::u16string s = u"class bench\n  predicates\n    run : ().\nend class bench\n\n"
                     u"implement bench\n  class facts\n    counter : (integer Index, string Name).\n"
                     u"  class predicates\n"
                     u"    show : (integer X).\n    show : (string S).\n    show : (integer64 W).\n"
                     u"    show : (real R).\n"
                     u"    len : (integer* L) -> integer.\n";
  s += declarations;
  s += u"  clauses\n    run() :- " + previous +
       u"(1, _).\n    show(_).\n    len([]) = 0.\n    len([_ | T]) = len(T) + 1.\n";
  s += clauses;
  s += u"end implement bench\n";
  lines += 20;
  return s;
}

} // namespace cvx::bench
