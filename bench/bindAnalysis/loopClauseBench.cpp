// Phase 10 on one long clause: n bindings followed by n foreach loops, each loop binding and using
// variables of its own and one bound before it. Each loop checks what its generator and body bound
// since the values before it, so phase 10 should grow linearly with n, not with n times the
// bindings before each loop. With `--alternatives` first, the n loops come in pairs, one in each
// alternative of a disjunction: the second loop of a pair does not start from the values the first
// started from. Sizes in lines on the command line (default 2,000, 4,000 and 8,000: n is half of
// it); the time per line of each size shows whether the work grows linearly. Not a test: it
// reports, it does not judge.
#include "normalFormPipeline.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace cvx;
using bench::decimalText;

// One clause of about `wanted` lines; `lines` receives the count.
std::u16string loopClauseSource(int wanted, int& lines) {
  const int n = wanted / 2 > 0 ? wanted / 2 : 1;
  std::u16string s =
      u"class loops\n  predicates\n    run : ().\nend class loops\n\nimplement loops\n  class predicates\n"
      u"    use : (integer X).\n    get : (integer X) procedure (o).\n"
      u"    between : (integer F, integer T) -> integer I nondeterm.\n"
      u"  clauses\n    use(_).\n    get(1).\n    between(F, _T) = F.\n    run() :-\n";
  for (int k = 0; k < n; ++k) s += u"        get(V" + decimalText(k) + u"),\n";
  for (int k = 0; k < n; ++k) {
    const std::u16string i = decimalText(k);
    s += u"        foreach I" + i + u" = between(1, V" + i + u") do get(W" + i + u"), use(W" + i +
         u"), use(I" + i + u"), use(V" + decimalText(k * 7 % n) + u") end foreach" +
         (k + 1 < n ? u",\n" : u".\n");
  }
  s += u"end implement loops\n";
  lines = 2 * n + 15;
  return s;
}

// One loop over `between(1, Vbound)`, binding and using W<name> and I<name>.
std::u16string loopText(const std::u16string& name, int bound, int used) {
  return u"foreach I" + name + u" = between(1, V" + decimalText(bound) + u") do get(W" + name + u"), use(W" +
         name + u"), use(I" + name + u"), use(V" + decimalText(used) + u") end foreach";
}

// The same bindings, then n/2 disjunctions, each alternative binding a variable of its own and
// running one loop.
std::u16string alternativeLoopsSource(int wanted, int& lines) {
  const int n = wanted / 2 > 1 ? wanted / 2 : 2;
  std::u16string s = u"class loops\n  predicates\n    run : () multi.\nend class loops\n\nimplement loops\n  "
                     u"class predicates\n"
                     u"    use : (integer X).\n    get : (integer X) procedure (o).\n"
                     u"    between : (integer F, integer T) -> integer I nondeterm.\n"
                     u"  clauses\n    use(_).\n    get(1).\n    between(F, _T) = F.\n    run() :-\n";
  for (int k = 0; k < n; ++k) s += u"        get(V" + decimalText(k) + u"),\n";
  const int pairs = n / 2;
  for (int k = 0; k < pairs; ++k) {
    const std::u16string a = decimalText(2 * k), b = decimalText(2 * k + 1);
    s += u"        (get(A" + a + u"), use(A" + a + u"), " + loopText(a, 2 * k, 2 * k * 7 % n) + u"\n";
    s += u"        ; get(A" + b + u"), use(A" + b + u"), " + loopText(b, 2 * k + 1, (2 * k + 1) * 7 % n) +
         (k + 1 < pairs ? u"),\n" : u").\n");
  }
  s += u"end implement loops\n";
  lines = n + 2 * pairs + 15;
  return s;
}

} // namespace

int main(int argc, char** argv) {
  std::u16string (*generate)(int, int&) = &loopClauseSource;
  if (argc > 1 && std::string(argv[1]) == "--alternatives") {
    generate = &alternativeLoopsSource;
    --argc;
    ++argv;
  }
  std::vector<int> sizes = bench::benchSizes(argc, argv, generate);
  if (argc == 1) sizes = {2000, 4000, 8000};
  double firstPerLine = 0;
  for (int wanted : sizes) {
    const bench::normalFormFigures f = bench::measureNormalForms(generate, wanted, false);
    const double perLine = f.times.bind2 / f.lines;
    if (firstPerLine == 0) firstPerLine = perLine;
    std::printf("%d lines%s\n", f.lines, f.times.errors ? " (the analyses reported errors)" : "");
    std::printf("  phase 6: %7.3f s, phase 8: %7.3f s, phase 10: %7.3f s\n", f.times.bind, f.times.normal,
                f.times.bind2);
    std::printf("  phase 10: %.0f ns per line (%.2f of the first size's)\n", 1e9 * perLine,
                perLine / firstPerLine);
    std::fflush(stdout);
  }
  return 0;
}
