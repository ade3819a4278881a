// Phases 8 and 11 against phase 3 on a generated implementation: predicates that call a generic
// predicate, nest function calls in arguments and loop with foreach. The text is translated (phase
// 3), analysed by phases 4 to 7, normalised (phase 8), given its cut modes and bound again (phases
// 9 and 10) and normalised a second time (phase 11); phases 3, 8 and 11 are timed in processor
// seconds, best of two runs. Sizes in lines on the command line (default 100,000 and 1,000,000);
// the time per line of each size shows whether the work grows linearly. Not a test: it reports, it
// does not judge.
#include "benchCompilerInputs.h"
#include "cvxc/BindAnalysis/bindAnalysis.h"
#include "cvxc/BindAnalysis2/bindAnalysis2.h"
#include "cvxc/BoxDeclaration/boxDeclaration.h"
#include "cvxc/ModeAnalysis/modeAnalysis.h"
#include "cvxc/Normalize/normalize.h"
#include "cvxc/Normalize2/normalize2.h"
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
std::u16string normalize2Source(int wanted, int& lines) {
  std::u16string declarations, clauses;
  lines = 0;
  for (int n = 0; lines < wanted; ++n) {
    const std::u16string name = u"p" + decimalText(n);
    declarations += u"    " + name + u" : (integer X, integer Y) procedure (i,o).\n";
    clauses += u"    " + name + u"(X, R) :-\n";
    const int goals = 3 + n % 8;
    for (int g = 0; g < goals; ++g) {
      switch (g % 3) {
      case 0:
        clauses += u"        keep(f(g(X), " + decimalText(g) + u")),\n";
        break;
      case 1:
        clauses += u"        keep(X),\n";
        break;
      default:
        clauses += u"        foreach gen(I) do keep(f(I, X)) end foreach,\n";
        break;
      }
    }
    clauses += u"        R = f(X, g(X)).\n";
    lines += goals + 3;
  }
  std::u16string s =
      u"class gen\n  predicates\n    run : ().\nend class gen\n\nimplement gen\n  class predicates\n"
      u"    keep : (A X).\n    gen : (integer I) nondeterm (o).\n"
      u"    f : (integer X, integer Y) -> integer.\n    g : (integer X) -> integer.\n";
  s += declarations;
  s += u"  clauses\n    keep(_).\n    gen(1).\n    gen(2).\n    f(X, Y) = X + Y.\n    g(X) = X * 2.\n"
       u"    run() :- p0(0, _).\n";
  s += clauses;
  s += u"end implement gen\n";
  lines += 18;
  return s;
}

struct figures {
  int lines = 0;
  double translate = 1e100, normal = 1e100, normal2 = 1e100;
  std::uint32_t errors = 0;
};

figures measure(int wanted) {
  figures f;
  const std::u16string source = normalize2Source(wanted, f.lines);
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
    bindAnalysis::bindAnalyze(*unit, true);
    typeAnalysis::typeAnalyze(*unit, true);
    f.normal = std::min(f.normal, secondsOf([&] { normalize::normalizeUnit(*unit, true); }));
    modeAnalysis::modeAnalyze(*unit);
    bindAnalysis2::bindAnalyze2(*unit);
    f.normal2 = std::min(f.normal2, secondsOf([&] { normalize2::normalize2(*unit, true); }));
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
    for (char16_t c : normalize2Source(std::atoi(argv[2]), lines)) std::putchar(static_cast<char>(c));
    return 0;
  }
  std::vector<int> sizes;
  for (int k = 1; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
  if (sizes.empty()) sizes = {100000, 1000000};
  double firstPerLine = 0;
  for (int wanted : sizes) {
    const figures f = measure(wanted);
    const double phases = f.normal + f.normal2;
    const double perLine = phases / f.lines;
    if (firstPerLine == 0) firstPerLine = perLine;
    std::printf("%d lines%s\n", f.lines, f.errors ? " (the analyses reported errors)" : "");
    std::printf("  phase 3: %7.3f s\n", f.translate);
    std::printf("  phase 8: %7.3f s, phase 11: %7.3f s\n", f.normal, f.normal2);
    std::printf("  phases 8+11: %.2f of phase 3's time; %.0f ns per line (%.2f of the first size's)\n",
                phases / f.translate, 1e9 * perLine, perLine / firstPerLine);
    std::fflush(stdout);
  }
  return 0;
}
