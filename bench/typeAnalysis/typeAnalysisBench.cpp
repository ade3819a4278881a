// Phases 7 (type analysis) and 9 (cut modes) against phases 1-3 (parse, syntax check,
// translation) on a generated implementation of arithmetic, overloaded calls, lists and facts
// (typeAnalysisSource.h). Phases 4 to 6 and 8 run between them untimed. Processor seconds, best of
// two runs per size; the memory phase 7 takes is what the regions hand out during it (with the
// most its per-clause record region held at once) plus what the heap takes from the system during
// it (the allocator's own count, so that no counting allocator slows the phases down), per source
// line. Sizes in lines on the command line (default 100,000 and 400,000); the time per line
// against the first size's shows whether the work grows linearly.
// The goals: phases 7 and 9 at most 1.5 times phases 1-3, linear growth, at most 300 bytes per
// line for phase 7. Each phase runs in a function of its own, so that an instruction count
// (valgrind --tool=callgrind, then callgrind_annotate --inclusive=yes) reads the same phases.
// Not a test: it reports, it does not judge. `--source N` prints the program instead.
#include "benchCompilerInputs.h"
#include "cvxc/BindAnalysis/bindAnalysis.h"
#include "cvxc/BoxDeclaration/boxDeclaration.h"
#include "cvxc/ModeAnalysis/modeAnalysis.h"
#include "cvxc/Normalize/normalize.h"
#include "cvxc/Semantics/semanticsAnalysis.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/TypeAnalysis/typeAnalysis.h"
#include "cvxc/TypeAnalysis/typeAnalysisServices.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/yTree/yTreeChecker.h"
#include "cvxc/yTree/yTreeParse.h"
#include "freshRun.h"
#include "processorTime.h"
#include "typeAnalysisSource.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

using namespace cvx;
using namespace cvx::compiler;

using bench::processorSeconds;

struct figures {
  int lines = 0;
  double front = 1e100, types = 1e100, modes = 1e100;
  std::size_t regionBytes = 0, heapBytes = 0; // phase 7's
  std::uint32_t errors = 0;
};

[[gnu::noinline]] eTree::eCompilationUnit* benchPhases1to3(const std::u16string& text,
                                                           bench::benchSourceFile& file) {
  const yTree::ySyntaxTree* tree = yTree::_parseSourceText(&file, std::u16string(text));
  if (!tree) return nullptr;
  yTreeChecker::checkSyntaxTree(tree);
  compilerOptions options;
  return y2eTranslator::_y2e_CreateAndTranslate(tree, options);
}

[[gnu::noinline]] void benchPhases4to6(eTree::eCompilationUnit* unit) {
  semanticsAnalysis::semanticAnalyser(unit, false);
  boxDeclaration::boxDeclaration(*unit, false);
  unit->actualizeImplementationsTable();
  semanticsAnalysis::semanticAnalyser(unit, true);
  boxDeclaration::boxDeclaration(*unit, true);
  bindAnalysis::bindAnalyze(*unit, true);
}

[[gnu::noinline]] void benchPhase7(eTree::eCompilationUnit* unit) {
  typeAnalysis::typeAnalyze(*unit, true);
}

[[gnu::noinline]] void benchPhase9(eTree::eCompilationUnit* unit) {
  modeAnalysis::modeAnalyze(*unit);
}

// The bytes the heap holds from the system; the allocator seldom gives them back, so the growth
// over a phase is about the phase's peak.
std::size_t heapFromSystem() {
  const struct mallinfo2 info = mallinfo2();
  return info.arena + info.hblkhd;
}

std::size_t regionBytes() {
  return eTree::runRegion().usedBytes() + eTree::fileRegion().usedBytes();
}

void run(const std::u16string& text, figures& f) {
  bench::startFreshRun();
  bench::benchSourceFile file;
  const std::uint32_t errorsBefore = messageMgr::_getErrorCount();
  double start = processorSeconds();
  eTree::eCompilationUnit* unit = benchPhases1to3(text, file);
  f.front = std::min(f.front, processorSeconds() - start);
  if (!unit) {
    f.errors = 1;
    return;
  }
  benchPhases4to6(unit);
  const std::size_t regionsBefore = regionBytes();
  const std::size_t heapBefore = heapFromSystem();
  start = processorSeconds();
  benchPhase7(unit);
  f.types = std::min(f.types, processorSeconds() - start);
  f.regionBytes = regionBytes() - regionsBefore + typeAnalysis::clauseRecordPeakBytes();
  const std::size_t heapAfter = heapFromSystem();
  f.heapBytes = heapAfter > heapBefore ? heapAfter - heapBefore : 0;
  normalize::normalizeUnit(*unit, true);
  start = processorSeconds();
  benchPhase9(unit);
  f.modes = std::min(f.modes, processorSeconds() - start);
  f.errors = messageMgr::_getErrorCount() - errorsBefore;
  delete unit;
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--source") {
    int lines = 0;
    for (char16_t c : bench::typeAnalysisSource(std::atoi(argv[2]), lines))
      std::putchar(static_cast<char>(c));
    return 0;
  }
  std::vector<int> sizes;
  for (int k = 1; k < argc; ++k) sizes.push_back(std::atoi(argv[k]));
  if (sizes.empty()) sizes = {100000, 400000};
  const cvx::bench::benchTreeServices treeServices(
      semanticsAnalysis::addTreeServices, modeAnalysis::addTreeServices, bindAnalysis::addTreeServices,
      typeAnalysis::addTreeServices);
  double firstPerLine = 0;
  for (int wanted : sizes) {
    figures f;
    const std::u16string text = bench::typeAnalysisSource(wanted, f.lines);
    for (int attempt = 0; attempt < 2; ++attempt) run(text, f);
    bench::startFreshRun();
    const double analyses = f.types + f.modes;
    const double perLine = analyses / f.lines;
    if (firstPerLine == 0) firstPerLine = perLine;
    std::printf("%d lines%s\n", f.lines, f.errors ? " (the phases reported errors)" : "");
    std::printf("  phases 1-3: %7.3f s\n  phase 7:    %7.3f s\n  phase 9:    %7.3f s\n", f.front, f.types,
                f.modes);
    std::printf("  phases 7+9: %.2f of phases 1-3's time (goal: at most 1.5); %.0f ns per line (%.2f of the "
                "first size's)\n",
                analyses / f.front, 1e9 * perLine, perLine / firstPerLine);
    std::printf("  phase 7's memory: %.0f bytes per line (regions %.0f, heap %.0f; goal: at most 300)\n",
                double(f.regionBytes + f.heapBytes) / f.lines, double(f.regionBytes) / f.lines,
                double(f.heapBytes) / f.lines);
    std::fflush(stdout);
  }
  return 0;
}
