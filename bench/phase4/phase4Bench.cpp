// Phase 4 on generated sources. The main rows take the parser benchmark's implementation at
// 100,000, 500,000 and 2,000,000 lines and put before it what phase 4 works on beyond the
// implementation: the class it implements with the predicates its clauses define, the classes it
// calls, a chain of interfaces each supporting the one before, and classes of constants, numeric
// domains and synonyms; the program is valid, so phase 4 reports nothing. The text is parsed, translated
// (phase 3) and then analysed in both runs of phase 4, each step timed in processor seconds (best of the
// runs); printed are phase 4 against phase 3 and phase 4's time per line against the smallest
// size (flat when the work grows linearly). The overload rows put 10,000 and 100,000 predicates of
// one name into one class, told apart by their argument domains, and print the time per overload
// (best of three runs: a single run of the smaller row lasts a few hundredths of a second). The
// opened-overload rows put the same overloads into a class that another class's implementation
// opens, and call the name ten times from one clause there: each call is looked up through the
// opened class and gets every overload as a candidate.
// Pass sizes on the command line to measure other main rows; "--main N" measures the main row of
// N lines alone (to profile it without the overload rows).
// Not a test: it reports, it does not judge.
#include "benchCompilerInputs.h"
#include "benchSource.h"
#include "cvxc/Semantics/semanticsAnalysis.h"
#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/y2eTranslator/y2eTranslator.h"
#include "cvxc/yTree/yTreeParse.h"
#include "freshRun.h"
#include "phase4Source.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace cvx;
using namespace cvx::compiler;
using bench::secondsOf;

struct figures {
  int lines = 0;
  double translate = 1e100, analyse = 1e100;
  bool clean = true;
};

figures measureSource(const std::u16string& source, int lines, int runs) {
  figures f;
  f.lines = lines;
  bench::benchSourceFile file;
  std::u16string text = source;
  const yTree::ySyntaxTree* tree = yTree::_parseSourceText(&file, std::move(text));
  if (!tree) return f;
  compilerOptions options;
  const cvx::bench::benchTreeServices treeServices(semanticsAnalysis::addTreeServices);
  for (int run = 0; run < runs; ++run) {
    bench::startFreshRun();
    eTree::eCompilationUnit* unit = nullptr;
    f.translate = std::min(f.translate,
                           secondsOf([&] { unit = y2eTranslator::_y2e_CreateAndTranslate(tree, options); }));
    const std::uint32_t errorsBefore = messageMgr::_getErrorCount();
    f.analyse = std::min(f.analyse, secondsOf([&] {
                           semanticsAnalysis::semanticAnalyser(unit, false);
                           unit->actualizeImplementationsTable();
                           semanticsAnalysis::semanticAnalyser(unit, true);
                         }));
    f.clean = f.clean && messageMgr::_getErrorCount() == errorsBefore;
    delete unit;
  }
  bench::startFreshRun();
  return f;
}

figures measureMain(int wanted, int runs) {
  int lines = 0;
  const std::u16string source = bench::phase4Source(wanted, lines);
  return measureSource(source, lines, runs);
}

// The class `many` with `count` predicates `p`, each on a domain of its own.
std::u16string overloadedClass(int count) {
  std::u16string s = u"class many\n  domains\n";
  for (int k = 0; k < count; ++k)
    s += u"    d" + bench::decimalText(k) + u" = f" + bench::decimalText(k) + u"(integer).\n";
  s += u"  predicates\n";
  for (int k = 0; k < count; ++k) s += u"    p : (d" + bench::decimalText(k) + u").\n";
  s += u"end class many\n";
  return s;
}

figures measureOverloads(int count) {
  return measureSource(overloadedClass(count), 2 * count + 4, 3);
}

constexpr int openedCalls = 10;

figures measureOpenedOverloads(int count) {
  std::u16string s = overloadedClass(count);
  s += u"class user\n  predicates\n    run : ().\nend class user\n"
       u"implement user\n  open many\nclauses\n  run() :-\n";
  for (int k = 0; k < openedCalls; ++k)
    s += u"    p(f" + bench::decimalText(k) + u"(1))" + (k + 1 < openedCalls ? u",\n" : u".\n");
  s += u"end implement user\n";
  return measureSource(s, 2 * count + 13 + openedCalls, 3);
}

// Prints an overload row: phases 3 and 4 per overload, against the row's first size.
bool printOverloads(const char* what, const std::vector<int>& counts, figures (*measure)(int)) {
  bool clean = true;
  double firstPerOverload = 0;
  for (int count : counts) {
    const figures f = measure(count);
    clean = clean && f.clean;
    const double perOverload = f.translate + f.analyse;
    if (firstPerOverload == 0) firstPerOverload = perOverload / count;
    std::printf(
        "%d overloads of one name%s%s: phases 3 and 4 %.3f s, %.0f ns per overload (%.2f of the first's)\n",
        count, what, f.clean ? "" : " (phase 4 reported errors)", perOverload, 1e9 * perOverload / count,
        perOverload / count / firstPerOverload);
    std::fflush(stdout);
  }
  return clean;
}

} // namespace

int main(int argc, char** argv) {
  // "--source N" prints the main rows' source of about N lines, to compile it with cvxc.
  if (argc == 3 && std::string(argv[1]) == "--source") {
    int lines = 0;
    for (char16_t c : bench::phase4Source(std::atoi(argv[2]), lines)) std::putchar(static_cast<char>(c));
    return 0;
  }
  // "--overloads N" and "--opened-overloads N" measure only that overload row of N predicates, to
  // profile it alone.
  std::vector<int> sizes, overloadCounts = {10000, 100000}, openedCounts = {10000, 100000};
  if (argc == 3 && std::string(argv[1]) == "--overloads") {
    openedCounts.clear();
    overloadCounts = {std::atoi(argv[2])};
  } else if (argc == 3 && std::string(argv[1]) == "--opened-overloads") {
    overloadCounts.clear();
    openedCounts = {std::atoi(argv[2])};
  } else if (argc == 3 && std::string(argv[1]) == "--main") {
    overloadCounts.clear();
    openedCounts.clear();
    sizes = {std::atoi(argv[2])};
  } else {
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {100000, 500000, 2000000};
  }
  bool clean = true;
  double firstPerLine = 0;
  for (int wanted : sizes) {
    const figures f = measureMain(wanted, wanted > 500000 ? 2 : 3);
    clean = clean && f.clean;
    const double perLine = f.analyse / f.lines;
    if (firstPerLine == 0) firstPerLine = perLine;
    std::printf("%d lines%s\n", f.lines, f.clean ? "" : " (phase 4 reported errors)");
    std::printf("  phase 3: %7.3f s\n", f.translate);
    std::printf("  phase 4: %7.3f s, %5.0f ns per line (%.2f of the first size's), %.2f of phase 3's time\n",
                f.analyse, 1e9 * perLine, perLine / firstPerLine, f.analyse / f.translate);
    std::fflush(stdout);
  }
  clean = printOverloads("", overloadCounts, measureOverloads) && clean;
  clean = printOverloads(" reached through an opened class", openedCounts, measureOpenedOverloads) && clean;
  return clean ? 0 : 1;
}
