// Phases 8 and 11 against phase 3 on a generated implementation: predicates that call a generic
// predicate, nest function calls in arguments, loop with foreach and pass anonymous predicates
// that capture a variable of their clause. The text is translated (phase
// 3), analysed by phases 4 to 7, normalised (phase 8), given its cut modes and bound again (phases
// 9 and 10) and normalised a second time (phase 11); phases 3, 8 and 11 are timed in processor
// seconds, best of two runs. Sizes in lines on the command line (default 100,000 and 1,000,000);
// the time per line of each size shows whether the work grows linearly. Not a test: it reports, it
// does not judge.
#include "normalFormPipeline.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace cvx;
using namespace cvx::compiler;
using bench::decimalText;
using bench::secondsOf;

// The generated program of about `wanted` lines; `lines` receives the count.
std::u16string normalize2Source(int wanted, int& lines) {
  std::u16string declarations, clauses;
  lines = 0;
  for (int n = 0; lines < wanted; ++n) {
    const std::u16string name = u"p" + decimalText(n);
    declarations += u"    " + name + u" : (integer X, integer Y) procedure (i,o).\n";
    clauses += u"    " + name + u"(X, R) :-\n";
    const int goals = 3 + n % 8;
    for (int g = 0; g < goals; ++g) {
      switch (g % 4) {
      case 0:
        clauses += u"        keep(f(g(X), " + decimalText(g) + u")),\n";
        break;
      case 1:
        clauses += u"        keep(X),\n";
        break;
      case 2:
        clauses += u"        apply({(V) = V + X}, " + decimalText(g) + u"),\n";
        break;
      default:
        clauses += u"        foreach gen(I) do keep(f(I, X)) end foreach,\n";
        break;
      }
    }
    clauses += u"        R = f(X, g(X)).\n";
    lines += goals + 3;
  }
  std::u16string s = u"class gen\n  predicates\n    run : ().\nend class gen\n\nimplement gen\n  domains\n"
                     u"    adder = (integer V) -> integer.\n  class predicates\n"
                     u"    keep : (A X).\n    gen : (integer I) nondeterm (o).\n"
                     u"    f : (integer X, integer Y) -> integer.\n    g : (integer X) -> integer.\n"
                     u"    apply : (adder F, integer V).\n";
  s += declarations;
  s += u"  clauses\n    keep(_).\n    gen(1).\n    gen(2).\n    f(X, Y) = X + Y.\n    g(X) = X * 2.\n"
       u"    apply(F, V) :- keep(F(V)).\n"
       u"    run() :- p0(0, _).\n";
  s += clauses;
  s += u"end implement gen\n";
  lines += 22;
  return s;
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<int> sizes = bench::benchSizes(argc, argv, &normalize2Source);
  double firstPerLine = 0;
  for (int wanted : sizes) {
    const bench::normalFormFigures f = bench::measureNormalForms(&normalize2Source, wanted, true);
    const double phases = f.times.normal + f.times.normal2;
    const double perLine = phases / f.lines;
    if (firstPerLine == 0) firstPerLine = perLine;
    std::printf("%d lines%s\n", f.lines, f.times.errors ? " (the analyses reported errors)" : "");
    std::printf("  phase 3: %7.3f s\n", f.times.translate);
    std::printf("  phase 8: %7.3f s, phase 11: %7.3f s\n", f.times.normal, f.times.normal2);
    std::printf("  phases 8+11: %.2f of phase 3's time; %.0f ns per line (%.2f of the first size's)\n",
                phases / f.times.translate, 1e9 * perLine, perLine / firstPerLine);
    std::fflush(stdout);
  }
  return 0;
}
