// Phase 3 on the parser benchmark's generated source at 100,000, 500,000 and 2,000,000 lines:
// the text is parsed as phase 1 parses it, then translated into a fresh compilation unit as phase
// 3 translates the main file, then the unit (its implementation moved in, so the dump holds
// everything phase 3 made) is printed by the log's unit printer into an output that only counts.
// Each size prints the processor seconds of the best run of each step with lines per second, the
// time per line against the smallest size (flat when the work grows linearly), phase 3 against
// the parse, phase 3's first run (which also takes fresh memory for its regions), the characters
// the dump writes per source line and the semantic tree's bytes per line. Pass sizes on the
// command line to measure others.
// Not a test: it reports, it does not judge.
#include "benchCompilerInputs.h"
#include "benchSource.h"
#include "cvxc/PrettyPrint/unitPrint.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/y2eTranslator/conditionalBlocksStorage.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/yTree/yTreeParse.h"
#include "freshRun.h"
#include "platform/textOutput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

using namespace cvx;
using namespace cvx::compiler;

using bench::benchSourceFile;
using bench::countingOutput;
using bench::startFreshRun;

// The processor time the run takes: the machines these benchmarks run on are shared, and the
// time a busy machine keeps the process waiting is not the work of the step.
double secondsOf(const auto& run) {
  const auto processorTime = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
  };
  const double start = processorTime();
  run();
  return processorTime() - start;
}

struct figures {
  int lines = 0;
  double parse = 1e100, translate = 1e100, dump = 1e100;
  double translateFirst = 0; // the first translation, which also takes the regions' memory
  std::size_t characters = 0;
  std::size_t treeBytes = 0;
  bool clean = true;
};

// Best of `runs` for each of the three steps on about `wanted` lines.
figures measure(int wanted, int runs) {
  figures f;
  const std::u16string source = bench::generateSource(wanted, f.lines);
  benchSourceFile file;
  const yTree::ySyntaxTree* tree = nullptr;
  for (int run = 0; run < runs; ++run) {
    std::u16string text = source;
    const std::uint32_t errorsBefore = messageMgr::_getErrorCount();
    f.parse = std::min(f.parse, secondsOf([&] { tree = yTree::_parseSourceText(&file, std::move(text)); }));
    f.clean = f.clean && tree && messageMgr::_getErrorCount() == errorsBefore;
  }
  if (!tree) return f;
  compilerOptions options;
  for (int run = 0; run < runs; ++run) {
    startFreshRun();
    eTree::eCompilationUnit* unit = nullptr;
    const std::uint32_t errorsBefore = messageMgr::_getErrorCount();
    const double seconds = secondsOf([&] { unit = y2eTranslator::_y2e_CreateAndTranslate(tree, options); });
    if (run == 0) f.translateFirst = seconds;
    f.translate = std::min(f.translate, seconds);
    f.clean = f.clean && messageMgr::_getErrorCount() == errorsBefore;
    f.treeBytes = eTree::runRegion().usedBytes() + eTree::fileRegion().usedBytes();
    unit->actualizeImplementationsTable();
    countingOutput out;
    f.dump = std::min(f.dump, secondsOf([&] { PrettyPrint::printUnit(*unit, UnitPrint::full, out); }));
    f.characters = out.characters;
    delete unit;
  }
  startFreshRun();
  return f;
}

} // namespace

int main(int argc, char** argv) {
  const cvx::bench::benchTreeServices treeServices;
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {100000, 500000, 2000000};
  bool clean = true;
  double firstParsePerLine = 0, firstTranslatePerLine = 0;
  for (int wanted : sizes) {
    const figures f = measure(wanted, wanted > 500000 ? 2 : 3);
    clean = clean && f.clean;
    const double parsePerLine = f.parse / f.lines, translatePerLine = f.translate / f.lines;
    if (firstParsePerLine == 0) firstParsePerLine = parsePerLine, firstTranslatePerLine = translatePerLine;
    std::printf("%d lines%s\n", f.lines, f.clean ? "" : " (the source had errors)");
    std::printf("  parse:   %7.3f s, %8.0f lines/s, %5.0f ns per line (%.2f of the first size's)\n", f.parse,
                f.lines / f.parse, 1e9 * parsePerLine, parsePerLine / firstParsePerLine);
    std::printf(
        "  phase 3: %7.3f s, %8.0f lines/s, %5.0f ns per line (%.2f of the first size's), %.2f of the "
        "parse's time; the first run %.3f s\n",
        f.translate, f.lines / f.translate, 1e9 * translatePerLine, translatePerLine / firstTranslatePerLine,
        f.translate / f.parse, f.translateFirst);
    std::printf("  dump:    %7.3f s, %8.0f lines/s, %.1f characters per line\n", f.dump, f.lines / f.dump,
                double(f.characters) / f.lines);
    std::printf("  the semantic tree: %.0f bytes per line\n", double(f.treeBytes) / f.lines);
    std::fflush(stdout);
  }
  return clean ? 0 : 1;
}
