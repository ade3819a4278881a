// The phases from translation to the normal forms, run twice on one syntax tree as the
// normal-form benchmarks need them: phase 3 (translation), 4 to 7, 8 (normal form), 9 (cut
// modes), 10 (second bind analysis) and, when asked, 11 (second normal form). The timed phases
// keep the best of the two runs, in processor seconds; the count of errors the analyses report is
// kept too (the generated programs are valid, so it should be 0).
#pragma once

#include "benchCompilerInputs.h"
#include "cvxc/BindAnalysis/bindAnalysis.h"
#include "cvxc/BindAnalysis2/bindAnalysis2.h"
#include "cvxc/BoxDeclaration/boxDeclaration.h"
#include "cvxc/ModeAnalysis/modeAnalysis.h"
#include "cvxc/Normalize/normalize.h"
#include "cvxc/Normalize2/normalize2.h"
#include "cvxc/Semantics/semanticsAnalysis.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/TypeAnalysis/typeAnalysis.h"
#include "cvxc/TypeAnalysis/typeAnalysisServices.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/yTree/yTreeParse.h"
#include "freshRun.h"
#include "phase4Source.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace cvx::bench {

struct normalFormTimes {
  double translate = 1e100, bind = 1e100, normal = 1e100, bind2 = 1e100, normal2 = 1e100;
  std::uint32_t errors = 0;
};

inline normalFormTimes runNormalFormPhases(const compiler::yTree::ySyntaxTree* tree, bool withPhase11) {
  using namespace cvx::compiler;
  normalFormTimes t;
  compilerOptions options;
  const cvx::bench::benchTreeServices treeServices(
      semanticsAnalysis::addTreeServices, modeAnalysis::addTreeServices, bindAnalysis::addTreeServices,
      typeAnalysis::addTreeServices);
  for (int run = 0; run < 2; ++run) {
    startFreshRun();
    eTree::eCompilationUnit* unit = nullptr;
    t.translate = std::min(t.translate,
                           secondsOf([&] { unit = y2eTranslator::_y2e_CreateAndTranslate(tree, options); }));
    const std::uint32_t errorsBefore = messageMgr::_getErrorCount();
    semanticsAnalysis::semanticAnalyser(unit, false);
    boxDeclaration::boxDeclaration(*unit, false);
    unit->actualizeImplementationsTable();
    semanticsAnalysis::semanticAnalyser(unit, true);
    boxDeclaration::boxDeclaration(*unit, true);
    t.bind = std::min(t.bind, secondsOf([&] { bindAnalysis::bindAnalyze(*unit, true); }));
    typeAnalysis::typeAnalyze(*unit, true);
    t.normal = std::min(t.normal, secondsOf([&] { normalize::normalizeUnit(*unit, true); }));
    modeAnalysis::modeAnalyze(*unit);
    t.bind2 = std::min(t.bind2, secondsOf([&] { bindAnalysis2::bindAnalyze2(*unit); }));
    if (withPhase11) t.normal2 = std::min(t.normal2, secondsOf([&] { normalize2::normalize2(*unit, true); }));
    t.errors = messageMgr::_getErrorCount() - errorsBefore;
    delete unit;
  }
  startFreshRun();
  return t;
}

// A generated program of about `wanted` lines ("lines" receives the count) through the phases.
struct normalFormFigures {
  int lines = 0;
  normalFormTimes times;
};
inline normalFormFigures measureNormalForms(std::u16string (*generate)(int wanted, int& lines), int wanted,
                                            bool withPhase11) {
  normalFormFigures f;
  std::u16string text = generate(wanted, f.lines);
  benchSourceFile file;
  if (const compiler::yTree::ySyntaxTree* tree = compiler::yTree::_parseSourceText(&file, std::move(text)))
    f.times = runNormalFormPhases(tree, withPhase11);
  return f;
}

// The sizes the command line asks for (default 100,000 and 1,000,000 lines). "--source N" prints
// the generated source of about N lines instead, to compile it with cvxc, and gives no sizes.
inline std::vector<int> benchSizes(int argc, char** argv,
                                   std::u16string (*generate)(int wanted, int& lines)) {
  if (argc == 3 && std::string(argv[1]) == "--source") {
    int lines = 0;
    for (char16_t c : generate(std::atoi(argv[2]), lines)) std::putchar(static_cast<char>(c));
    return {};
  }
  std::vector<int> sizes;
  for (int k = 1; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
  if (sizes.empty()) sizes = {100000, 1000000};
  return sizes;
}

} // namespace cvx::bench
