// Phases 6, 8 and 10 against phase 3 on a generated implementation: families of 1 to 50 clauses
// of a predicate with one input and one output (a valid program: the analyses report nothing), bodies of 5 to
// 20 goals that bind, use and compute integers. The text is translated (phase 3), analysed by phases 4 and 5,
// bound (phase 6), typed (phase 7), normalised (phase 8), given its cut modes (phase 9) and bound again
// (phase 10); phases 3, 6, 8 and 10 are timed in processor seconds, best of two runs. Sizes in lines on the
// command line (default 100,000 and 1,000,000); the time per line of each size shows whether the work grows
// linearly. Not a test: it reports, it does not judge.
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
std::u16string bindSource(int wanted, int& lines) {
  std::u16string declarations, clauses;
  lines = 0;
  int family = 0;
  while (lines < wanted) {
    const std::u16string name = u"p" + decimalText(family);
    const int clauseCount = 1 + family * 7 % 50;
    // One clause is a procedure; more, the last of them taking any input, give several answers.
    declarations += u"    " + name + u" : (integer X, integer Y) " +
                    (clauseCount == 1 ? u"procedure" : u"multi") + u" (i,o).\n";
    ++lines;
    for (int c = 0; c < clauseCount; ++c) {
      const int goals = 5 + (family + c) % 16;
      clauses += u"    " + name + u"(" + (c + 1 < clauseCount ? decimalText(c) : u"_") + u", R) :-\n";
      clauses += u"        get(V0),\n";
      int last = 0;
      for (int g = 1; g < goals; ++g) {
        if (g % 3 == 0) {
          clauses += u"        use(V" + decimalText(last) + u"),\n";
        } else {
          clauses += u"        V" + decimalText(g) + u" = add(V" + decimalText(last) + u", " +
                     decimalText(g) + u"),\n";
          last = g;
        }
      }
      clauses += u"        R = V" + decimalText(last) + u".\n";
      lines += goals + 2;
    }
    ++family;
  }
  std::u16string s =
      u"class gen\n  predicates\n    run : ().\nend class gen\n\nimplement gen\n  class predicates\n"
      u"    use : (integer X).\n    get : (integer X) procedure (o).\n"
      u"    add : (integer X, integer Y) -> integer.\n";
  s += declarations;
  s += u"  clauses\n    use(_).\n    get(1).\n    add(X, Y) = X + Y.\n    run() :- p0(0, _).\n";
  s += clauses;
  s += u"end implement gen\n";
  lines += 16;
  return s;
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<int> sizes = bench::benchSizes(argc, argv, &bindSource);
  double firstPerLine = 0;
  for (int wanted : sizes) {
    const bench::normalFormFigures f = bench::measureNormalForms(&bindSource, wanted, false);
    const double phases = f.times.bind + f.times.normal + f.times.bind2;
    const double perLine = phases / f.lines;
    if (firstPerLine == 0) firstPerLine = perLine;
    std::printf("%d lines%s\n", f.lines, f.times.errors ? " (the analyses reported errors)" : "");
    std::printf("  phase 3: %7.3f s\n", f.times.translate);
    std::printf("  phase 6: %7.3f s, phase 8: %7.3f s, phase 10: %7.3f s\n", f.times.bind, f.times.normal,
                f.times.bind2);
    std::printf("  phases 6+8+10: %.2f of phase 3's time; %.0f ns per line (%.2f of the first size's)\n",
                phases / f.times.translate, 1e9 * perLine, perLine / firstPerLine);
    std::fflush(stdout);
  }
  return 0;
}
