// Phases 6, 8 and 10 against phase 3 on a generated implementation: families of 1 to 50 clauses
// of a predicate with one input and one output (a valid program: the analyses report nothing), bodies of 5 to
// 20 goals that bind, use and compute integers. The text is translated (phase 3), analysed by phases 4 and 5,
// bound (phase 6), typed (phase 7), normalised (phase 8), given its cut modes (phase 9) and bound again
// (phase 10); phases 3, 6, 8 and 10 are timed in processor seconds, best of two runs. Sizes in lines on the
// command line (default 100,000 and 1,000,000); the time per line of each size shows whether the work grows
// linearly. Not a test: it reports, it does not judge.
#include "benchCompilerInputs.h"
#include "cvxc/BindAnalysis/bindAnalysis.h"
#include "cvxc/BindAnalysis2/bindAnalysis2.h"
#include "cvxc/BoxDeclaration/boxDeclaration.h"
#include "cvxc/ModeAnalysis/modeAnalysis.h"
#include "cvxc/Normalize/normalize.h"
#include "cvxc/Semantics/semanticsAnalysis.h"
#include "cvxc/TypeAnalysis/typeAnalysis.h"
#include "cvxc/TypeAnalysis/typeAnalysisServices.h"
#include "cvxc/compiler/Support/compilerOptions/compilerOptions.h"
#include "cvxc/compiler/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/yTree/yTreeParse.h"
#include "freshRun.h"
#include "phase4Source.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

struct figures {
  int lines = 0;
  double translate = 1e100, bind = 1e100, normal = 1e100, bind2 = 1e100;
  std::uint32_t errors = 0;
};

figures measure(int wanted) {
  figures f;
  const std::u16string source = bindSource(wanted, f.lines);
  bench::benchSourceFile file;
  std::u16string text = source;
  const yTree::ySyntaxTree* tree = yTree::_parseSourceText(&file, std::move(text));
  if (!tree) return f;
  compilerOptions options;
  semanticsAnalysis::installPhase4Services();
  modeAnalysis::installCutModeCalculation();
  bindAnalysis::installVariantTools();
  typeAnalysis::installTypeAnalysisServices();
  for (int run = 0; run < 2; ++run) {
    bench::startFreshRun();
    eTree::eCompilationUnit* unit = nullptr;
    f.translate = std::min(f.translate,
                           secondsOf([&] { unit = y2eTranslator::_y2e_CreateAndTranslate(tree, options); }));
    const std::uint32_t errorsBefore = messageMgr::_getErrorCount();
    semanticsAnalysis::semanticAnalyser(unit, false);
    boxDeclaration::boxDeclaration(*unit, false);
    unit->actualizeImplementationsTable();
    semanticsAnalysis::semanticAnalyser(unit, true);
    boxDeclaration::boxDeclaration(*unit, true);
    f.bind = std::min(f.bind, secondsOf([&] { bindAnalysis::bindAnalyze(*unit, true); }));
    typeAnalysis::typeAnalyze(*unit, true);
    f.normal = std::min(f.normal, secondsOf([&] { normalize::normalizeUnit(*unit, true); }));
    modeAnalysis::modeAnalyze(*unit);
    f.bind2 = std::min(f.bind2, secondsOf([&] { bindAnalysis2::bindAnalyze2(*unit); }));
    f.errors = messageMgr::_getErrorCount() - errorsBefore;
    delete unit;
  }
  bench::startFreshRun();
  return f;
}

} // namespace

int main(int argc, char** argv) {
  // "--source N" prints the source of about N lines, to compile it with cvxc.
  if (argc == 3 && std::string(argv[1]) == "--source") {
    int lines = 0;
    for (char16_t c : bindSource(std::atoi(argv[2]), lines)) std::putchar(static_cast<char>(c));
    return 0;
  }
  std::vector<int> sizes;
  for (int k = 1; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
  if (sizes.empty()) sizes = {100000, 1000000};
  double firstPerLine = 0;
  for (int wanted : sizes) {
    const figures f = measure(wanted);
    const double phases = f.bind + f.normal + f.bind2;
    const double perLine = phases / f.lines;
    if (firstPerLine == 0) firstPerLine = perLine;
    std::printf("%d lines%s\n", f.lines, f.errors ? " (the analyses reported errors)" : "");
    std::printf("  phase 3: %7.3f s\n", f.translate);
    std::printf("  phase 6: %7.3f s, phase 8: %7.3f s, phase 10: %7.3f s\n", f.bind, f.normal, f.bind2);
    std::printf("  phases 6+8+10: %.2f of phase 3's time; %.0f ns per line (%.2f of the first size's)\n",
                phases / f.translate, 1e9 * perLine, perLine / firstPerLine);
    std::fflush(stdout);
  }
  return 0;
}
