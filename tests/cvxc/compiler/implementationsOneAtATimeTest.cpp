// The run over a file's class implementations one at a time against the run over all of them at
// once (CVXC_WHOLEFILE): the same diagnostics in the same order, the same exit code and the same
// object, with the region checks on, for files whose implementations report in several phases and
// stop the run in different ones. And the implementation region is emptied after each one, and
// an implementation's clauses are given back once its phases are done.
#include "cvxc/compiler/compilerFacts.h"
#include "cvxc/eTree/eClauseRegions.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eRunContext.h"
#include "scratchRun.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace cvx::compiler {
namespace {

struct compiled {
  std::uint32_t exitCode;
  std::string listing;
  std::string object;
};

compiled compile(const std::string& name, const std::string& source, bool wholeFile,
                 const compilerPasses& passes = standardPasses()) {
  if (wholeFile)
    ::setenv("CVXC_WHOLEFILE", "1", 1);
  else
    ::unsetenv("CVXC_WHOLEFILE");
  const bool previous = eTree::regionChecksEnabled();
  eTree::setRegionChecks(true);
  scratchRun r(passes);
  eTree::runContext().anonymousPredicateCounter = 0;
  std::ofstream(name + ".cvx") << source;
  const std::u16string commandLine =
      u"/L:STAT- /LISTINGFILE:out.lst " + std::u16string(name.begin(), name.end()) + u".cvx";
  compiled result{r.run(commandLine), scratchRun::read("out.lst"), scratchRun::read((name + ".obj").c_str())};
  eTree::setRegionChecks(previous);
  ::unsetenv("CVXC_WHOLEFILE");
  return result;
}

// The lines of a listing that are diagnostics or their see-also lines.
std::size_t diagnosticLines(const std::string& listing) {
  std::istringstream lines(listing);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line);) count += line.find(" : ") != std::string::npos;
  return count;
}

TEST(ImplementationsOneAtATime, ReportAndWriteWhatTheRunOverTheWholeFileDoes) {
  struct Case {
    const char* program;
    std::uint32_t exitCode;
    std::size_t diagnostics;
  };
  // Warnings of phases 6, 12 and 9 in three implementations; a type error (phase 7) between
  // implementations with warnings of phase 9 and a mode error; mode errors (phase 9) in two;
  // built-in constants folded by conversions, which must leave the run's own constants alone;
  // undeclared names in clause terms, linked in each implementation's turn, and a type operator
  // that cannot be calculated; the same after an error of the semantic analysis's own steps.
  const Case cases[] = {{"warnings", 0, 6},         {"errors", 1, 4},     {"modeErrors", 1, 8},
                        {"builtInConstants", 0, 0}, {"linkErrors", 1, 4}, {"clauseAndLinkErrors", 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const std::string source =
        scratchRun::read((std::string(CVX_IMPLEMENTATION_PROGRAMS) + "/" + c.program + ".cvx").c_str());
    ASSERT_FALSE(source.empty());
    const compiled oneAtATime = compile(c.program, source, false);
    const compiled wholeFile = compile(c.program, source, true);
    EXPECT_EQ(oneAtATime.exitCode, c.exitCode) << oneAtATime.listing;
    EXPECT_EQ(oneAtATime.listing, wholeFile.listing);
    EXPECT_EQ(oneAtATime.object, wholeFile.object);
    EXPECT_EQ(oneAtATime.object.empty(), c.exitCode != 0);
    EXPECT_EQ(oneAtATime.listing.find("Internal error"), std::string::npos) << oneAtATime.listing;
    EXPECT_EQ(diagnosticLines(oneAtATime.listing), c.diagnostics) << oneAtATime.listing;
  }
}

// `count` classes with an implementation each, all alike.
std::string classes(int count) {
  std::string source;
  for (int k = 0; k < count; ++k) {
    const std::string name = "shapes" + std::to_string(k);
    source += "class " + name +
              "\npredicates\n    total : (integer* L) -> integer.\n    scaled : () -> integer*.\nend class " +
              name + "\n\nimplement " + name +
              "\nclass facts\n    entry : (integer Value).\n"
              "clauses\n    total([]) = 0.\n    total([H | T]) = H * 3 + total(T).\n"
              "    scaled() = [ X * 2 || entry(X) ].\nend implement " +
              name + "\n\n";
  }
  return source;
}

// What the phases make for one implementation is gone before the next: the most the region holds
// at once does not grow with the number of implementations.
TEST(ImplementationsOneAtATime, TheImplementationRegionHoldsOneImplementationAtATime) {
  eTree::eRegion& region = eTree::implementationRegion();
  auto mostUsedFor = [&](int count) {
    region.forgetMostUsed();
    const compiled run = compile("many", classes(count), false);
    EXPECT_EQ(run.exitCode, 0u) << run.listing;
    return region.mostUsedBytes();
  };
  const std::size_t few = mostUsedFor(2);
  const std::size_t many = mostUsedFor(40);
  EXPECT_GT(few, 0u);
  EXPECT_LT(many, few * 2);
}

// Once the implementations are coded, the clauses of none of them are held: what the clauses
// regions hold when the file's code is finished does not grow with the number of implementations
// (the run over the whole file keeps them all to the end of the file).
TEST(ImplementationsOneAtATime, TheClausesOfAnImplementationAreGivenBackAfterItsPhases) {
  std::size_t heldWhenFinishing = 0;
  compilerPasses passes = standardPasses();
  PhaseEntry& generation = passes.phase(16);
  generation.closeImplementations = [finish = generation.closeImplementations,
                                     &heldWhenFinishing](const phaseServices& services) {
    heldWhenFinishing = eTree::clausesRegionsBytes();
    finish(services);
  };
  auto heldFor = [&](int count) {
    heldWhenFinishing = 0;
    const compiled run = compile("many", classes(count), false, passes);
    EXPECT_EQ(run.exitCode, 0u) << run.listing;
    return heldWhenFinishing;
  };
  const std::size_t few = heldFor(2);
  const std::size_t many = heldFor(40);
  EXPECT_LE(many, few);
}

// `count` classes with an implementation each, whose clause `sum` makes `calls` calls.
std::string classesCalling(int count, int calls) {
  std::string source;
  for (int k = 0; k < count; ++k) {
    const std::string name = "adder" + std::to_string(k);
    std::string sum = "0";
    for (int c = 0; c < calls; ++c) sum += " + total([" + std::to_string(c) + ", X])";
    source +=
        "class " + name +
        "\npredicates\n    total : (integer* L) -> integer.\n    sum : (integer X) -> integer.\nend class " +
        name + "\n\nimplement " + name +
        "\nclauses\n    total([]) = 0.\n    total([H | T]) = H + total(T).\n    sum(X) = " + sum +
        ".\nend implement " + name + "\n\n";
  }
  return source;
}

// What the clauses regions of the unit's implementations hold in use.
std::size_t clausesInUse() {
  const auto* unit = static_cast<eTree::eCompilationUnit*>(facts().semanticTree.value_or(nullptr));
  std::size_t bytes = 0;
  for (std::size_t i = 0; unit && i < unit->implementationCount(); ++i)
    if (const eTree::eRegion* region = eTree::clausesRegionOf(unit->implementationAt(i)))
      bytes += region->usedBytes();
  return bytes;
}

// The clause terms of an implementation are linked in its turn, so that the linked clauses of one
// implementation exist at a time: what the semantic analysis of the implementations adds to their
// clauses regions does not grow with the size of their clauses (linking all of them in the phase
// puts the nodes it makes there).
TEST(ImplementationsOneAtATime, TheClauseTermsOfAnImplementationAreLinkedInItsTurn) {
  std::size_t addedByPhase4 = 0;
  compilerPasses passes = standardPasses();
  PhaseEntry& semantics = passes.phase(4);
  semantics.run = [run = semantics.run, &addedByPhase4](const phaseServices& services,
                                                        bool implementationsRun) {
    const std::size_t before = clausesInUse();
    run(services, implementationsRun);
    if (implementationsRun) addedByPhase4 = clausesInUse() - before;
  };
  auto addedFor = [&](int calls) {
    addedByPhase4 = 0;
    const compiled run = compile("calls", classesCalling(10, calls), false, passes);
    EXPECT_EQ(run.exitCode, 0u) << run.listing;
    return addedByPhase4;
  };
  const std::size_t few = addedFor(1);
  const std::size_t many = addedFor(60);
  EXPECT_EQ(many, few);
}

} // namespace
} // namespace cvx::compiler
