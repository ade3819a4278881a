// One large clause through every phase, in process: a list literal, a list written cell by cell,
// a list of strings, a list of functor values. Each compiles without a diagnostic to an object,
// and the walks that once repeated themselves at every cell of a nested value (its flows in
// binding analysis, its mode, whether it is constant data) cost work in proportion to its size.
// A long sum is one isle of overloaded operators in the type solver: its work grows with its
// length, not with the square of it.
#include "cvxc/BindAnalysis/flowAnalyzer.h"
#include "cvxc/ModeAnalysis/modeAnalysis.h"
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/eTree/eTools/eConstantData.h"
#include "scratchRun.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace cvx::compiler {
namespace {

// The cells of each value: large enough that a walk per cell would cost far more than the bounds
// below, small enough to compile in a moment.
constexpr int cells = 3000;

std::string joined(int count, const std::function<std::string(int)>& element, const char* separator) {
  std::string text;
  for (int k = 0; k < count; ++k) {
    if (k > 0) text += separator;
    text += element(k);
    if (k % 20 == 19) text += "\n    ";
  }
  return text;
}

// The value is passed to a predicate, so that it is not dropped as unused and every phase sees it.
std::string program(const std::string& elementType, const std::string& value) {
  return "class count\n  domains\n    pair = p(integer, integer).\n  predicates\n    len : (" + elementType +
         "* L) -> integer N.\nend class count\n\nimplement count\n  clauses\n    len([]) = 0 :- !.\n"
         "    len([_ | T]) = len(T) + 1.\nend implement count\n\ngoal\n  L = " +
         value + ",\n  _ = count::len(L).\n";
}

struct work {
  std::uint64_t flowLists = bindAnalysis::flowAnalyzer::argumentListsWalked();
  std::uint64_t modeArguments = modeAnalysis::argumentsWalked();
  std::uint64_t constantSteps = eTree::eTools::constantDataSteps();
};

TEST(LargeClauses, ALargeValueCompilesWithWorkInProportionToItsSize) {
  struct shape {
    const char* name;
    std::string source;
  };
  const shape shapes[] = {
      {"integer list", program("integer", "[" +
                                              joined(
                                                  cells, [](int k) { return std::to_string(k); }, ", ") +
                                              "]")},
      {"list written cell by cell",
       program("integer", joined(
                              cells, [](int k) { return "[" + std::to_string(k) + " |"; }, " ") +
                              " []" + std::string(cells, ']'))},
      {"string list",
       program("string", "[" +
                             joined(
                                 cells, [](int k) { return "\"s" + std::to_string(k) + "\""; }, ", ") +
                             "]")},
      {"list of functor values", program("count::pair", "[" +
                                                            joined(
                                                                cells,
                                                                [](int k) {
                                                                  const std::string n = std::to_string(k);
                                                                  return "count::p(" + n + ", " + n + ")";
                                                                },
                                                                ", ") +
                                                            "]")},
  };
  for (const shape& s : shapes) {
    SCOPED_TRACE(s.name);
    scratchRun r;
    std::ofstream("large.cvx") << s.source;
    const work before;
    const std::uint32_t exitCode = r.run(u"/L:STAT- /LISTINGFILE:out.lst large.cvx");
    const work after;
    EXPECT_EQ(exitCode, 0u) << scratchRun::read("out.lst");
    EXPECT_TRUE(scratchRun::diagnostics("out.lst").empty()) << scratchRun::read("out.lst");
    EXPECT_FALSE(scratchRun::read("large.obj").empty());
    // Some steps a cell (a value is checked whole by several phases); a walk from every cell
    // would take at least cells * cells / 2.
    const std::uint64_t bound = 40 * cells;
    EXPECT_LE(after.flowLists - before.flowLists, bound);
    EXPECT_LE(after.modeArguments - before.modeArguments, bound);
    EXPECT_LE(after.constantSteps - before.constantSteps, bound);
  }
}

// X0 + X1 + X2 + X0 + ... with the terms' count: every operator is open until the search, and
// each one's result is the next one's argument.
std::string sumProgram(int terms) {
  return "class count\n  predicates\n    use : (integer X).\nend class count\n\nimplement count\n"
         "  clauses\n    use(_).\nend implement count\n\ngoal\n  X0 = 1, X1 = 2, X2 = 3,\n  count::use(" +
         joined(
             terms, [](int k) { return "X" + std::to_string(k % 3); }, " + ") +
         ").\n";
}

// The type solver's work for the program.
std::uint64_t sumWork(int terms) {
  scratchRun r;
  std::ofstream("sum.cvx") << sumProgram(terms);
  const std::uint64_t before = typeConstraint::allReductionWork();
  const std::uint32_t exitCode = r.run(u"/L:STAT- /LISTINGFILE:out.lst sum.cvx");
  EXPECT_EQ(exitCode, 0u) << scratchRun::read("out.lst");
  EXPECT_TRUE(scratchRun::diagnostics("out.lst").empty()) << scratchRun::read("out.lst");
  return typeConstraint::allReductionWork() - before;
}

TEST(LargeClauses, ALongSumIsTypedWithWorkInProportionToItsLength) {
  // The work of four times the terms against that of the terms: four times in proportion (the
  // runs that blocks of the isle are passed over in grow with the log of its size); a walk over
  // the whole isle at every operator makes it about ten (sixteen in the limit).
  constexpr int terms = 1000;
  const std::uint64_t shorter = sumWork(terms);
  const std::uint64_t longer = sumWork(4 * terms);
  EXPECT_LE(longer, 5 * shorter) << shorter << " units for " << terms << " terms";
}

} // namespace
} // namespace cvx::compiler
