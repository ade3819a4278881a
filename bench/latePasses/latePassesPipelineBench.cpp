// Phases 12 to 15 against phases 1 and 2 in the same run: the phase-4 benchmark's generated
// program (the parser benchmark's implementation with the declarations that make it valid, about
// 200,000 lines unless a count is given) is parsed and checked (phases 1-2, timed), taken through
// phases 3 to 11 (not timed) and then through term optimisation, last-call marking and the
// pre-generation checks (phases 12, 13 and 15, timed; the internal check of phase 14, which a run
// does only with the diagnostic log, is timed apart). Phases 12 and 13 run as the compiler runs
// them without the log: in one walk over the clause families, then phase 13's finishing step.
// Processor seconds, best of two runs, and the page faults each phase took in the first run (a
// page's first touch among them: a part of the time that the instruction counts do not show).
// The goal: phases 12-15 together take at most half the time of phases 1-2. Not a test: it
// reports, it does not judge. `late_passes_pipeline_bench --source N` prints the program instead.
#include "benchCompilerInputs.h"
#include "cvxc/BindAnalysis/bindAnalysis.h"
#include "cvxc/BindAnalysis2/bindAnalysis2.h"
#include "cvxc/BoxDeclaration/boxDeclaration.h"
#include "cvxc/ModeAnalysis/modeAnalysis.h"
#include "cvxc/Normalize/normalize.h"
#include "cvxc/Normalize2/normalize2.h"
#include "cvxc/Optimizations/optimization1.h"
#include "cvxc/PreGenerationCheck/preGenerationCheck.h"
#include "cvxc/Semantics/semanticsAnalysis.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/TailCallAnalysis/tailCallAnalysis.h"
#include "cvxc/TypeAnalysis/typeAnalysis.h"
#include "cvxc/TypeAnalysis/typeAnalysisServices.h"
#include "cvxc/eTree/eClauseReadAhead.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/internalCheck/internalCheck.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/yTree/yTreeChecker.h"
#include "cvxc/yTree/yTreeParse.h"
#include "freshRun.h"
#include "phase4Source.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace {

using namespace cvx;
using namespace cvx::compiler;
using bench::secondsOf;

// The process's page faults so far that needed no reading.
long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

struct figures {
  double parse = 1e100, late = 1e100;
  double phase[4] = {1e100, 1e100, 1e100, 1e100}; // 12, 13, 14, 15
  long faults[5] = {-1, -1, -1, -1, -1};          // 1-2, 12, 13, 14, 15, of the first run
  std::uint32_t errors = 0;
};

// The seconds and the page faults of `work`; the faults are kept in `faults` when it holds none yet.
double measured(const auto& work, long& faults) {
  const long before = minorFaults();
  const double seconds = secondsOf(work);
  if (faults < 0) faults = minorFaults() - before;
  return seconds;
}

void run(const std::u16string& text, figures& f) {
  bench::startFreshRun();
  bench::benchSourceFile file;
  const yTree::ySyntaxTree* tree = nullptr;
  f.parse = std::min(f.parse, measured(
                                  [&] {
                                    tree = yTree::_parseSourceText(&file, std::u16string(text));
                                    if (tree) yTreeChecker::checkSyntaxTree(tree);
                                  },
                                  f.faults[0]));
  if (!tree) return;
  const std::uint32_t errorsBefore = messageMgr::_getErrorCount();
  compilerOptions options;
  eTree::eCompilationUnit* unit = y2eTranslator::_y2e_CreateAndTranslate(tree, options);
  semanticsAnalysis::semanticAnalyser(unit, false);
  boxDeclaration::boxDeclaration(*unit, false);
  unit->actualizeImplementationsTable();
  semanticsAnalysis::semanticAnalyser(unit, true);
  boxDeclaration::boxDeclaration(*unit, true);
  bindAnalysis::bindAnalyze(*unit, true);
  typeAnalysis::typeAnalyze(*unit, true);
  normalize::normalizeUnit(*unit, true);
  modeAnalysis::modeAnalyze(*unit);
  bindAnalysis2::bindAnalyze2(*unit);
  eTree::earlierClauseNodes phase11Input, phase12Input;
  normalize2::normalize2(*unit, true, &phase11Input);
  tailCallAnalysis::familyMarking marking;
  const double each[4] = {
      measured(
          [&] {
            optimization1::optimizeThen(unit, &tailCallAnalysis::familyMarking::next, &marking, &phase12Input,
                                        &phase11Input);
          },
          f.faults[1]),
      measured([&] { marking.finish(unit); }, f.faults[2]),
      measured([&] { internalCheck::check(unit, true); }, f.faults[3]),
      measured([&] { preGenerationCheck::check(unit, &phase12Input, &phase11Input); }, f.faults[4])};
  f.late = std::min(f.late, each[0] + each[1] + each[3]);
  for (int k = 0; k < 4; ++k) f.phase[k] = std::min(f.phase[k], each[k]);
  f.errors = messageMgr::_getErrorCount() - errorsBefore;
  delete unit;
}

} // namespace

int main(int argc, char** argv) {
  const cvx::bench::benchTreeServices treeServices(
      semanticsAnalysis::addTreeServices, modeAnalysis::addTreeServices, bindAnalysis::addTreeServices,
      typeAnalysis::addTreeServices);
  // "--source N" prints the generated program of about N lines instead, to compile it with cvxc.
  const bool sourceOnly = argc == 3 && std::string(argv[1]) == "--source";
  const int wanted = argc > 1 ? std::atoi(argv[sourceOnly ? 2 : 1]) : 200000;
  int lines = 0;
  const std::u16string text = bench::phase4Source(wanted, lines);
  if (sourceOnly) {
    for (char16_t c : text) std::putchar(static_cast<char>(c));
    return 0;
  }
  figures f;
  for (int attempt = 0; attempt < 2; ++attempt) run(text, f);
  bench::startFreshRun();
  std::printf("%d lines%s\n", lines, f.errors ? " (the analyses reported errors)" : "");
  std::printf(
      "  phases 1-2:  %7.3f s\n  phases 12-15: %7.3f s (12 with 13: %.3f, 13 finishing: %.3f, 15: %.3f)\n",
      f.parse, f.late, f.phase[0], f.phase[1], f.phase[3]);
  std::printf("  phases 12-15: %.2f of phases 1-2's time (goal: at most 0.5)\n", f.late / f.parse);
  std::printf("  phase 14, which runs only with the diagnostic log: %.3f s more (%.2f of phases 1-2)\n",
              f.phase[2], f.phase[2] / f.parse);
  std::printf("  page faults (first run): phases 1-2 %ld, 12 with 13 %ld, 13 finishing %ld, 14 %ld, 15 %ld\n",
              f.faults[0], f.faults[1], f.faults[2], f.faults[3], f.faults[4]);
  return 0;
}
