// The syntax-tree printer on about 100,000 generated source lines: the file is parsed once as
// phase 1 parses it, then printed five times into an output that only counts what it is given;
// the best run gives lines per second, next to the best of five parses of the same text, and
// the count gives the characters printed per source line. Not a test: it reports.
#include "benchCompilerInputs.h"
#include "benchSource.h"
#include "cvxc/PrettyPrint/yTreePP.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/yTree/yTreeParse.h"
#include "platform/textOutput.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using namespace cvx;

using bench::benchSourceFile;
using bench::countingOutput;

template <class Run> double bestOfFive(Run run) {
  double best = 1e100;
  for (int i = 0; i < 5; ++i) {
    auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

} // namespace

int main() {
  int lines = 0;
  const std::u16string source = bench::generateSource(100000, lines);
  benchSourceFile file;
  const std::uint32_t errorsBefore = compiler::messageMgr::_getErrorCount();
  const compiler::yTree::ySyntaxTree* tree = nullptr;
  const double parse = bestOfFive([&] { tree = compiler::yTree::_parseSourceText(&file, source); });
  if (!tree || compiler::messageMgr::_getErrorCount() != errorsBefore) {
    std::printf("the generated source did not parse cleanly\n");
    return 1;
  }
  countingOutput out;
  const double print = bestOfFive([&] {
    out.characters = 0;
    compiler::PrettyPrint::yTreePP(out).pp_ySyntaxTree(tree);
  });
  std::printf("syntax-tree print: %d lines, best of 5: %.3f s, %.0f lines per second; parse of the same text "
              "%.3f s (print/parse %.2f); %.1f characters per line\n",
              lines, print, lines / print, parse, print / parse, double(out.characters) / lines);
  return 0;
}
