// The declarations of a main source file that includes nothing live in the file region and go
// with the file, so a run of many such files keeps no more memory per file however much each
// declares. A later file that includes such a file by the name the include search gives reads it
// again for its declarations, without compiling its implementation a second time.
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eRunContext.h"
#include "platform/paths.h"
#include "runtimeCore/symbolTable.h"
#include "scratchRun.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace cvx::compiler {
namespace {

// A class of `count` predicates with an interface and domains, and its implementation.
std::string declaringSource(const std::string& name, int count) {
  std::string text = "interface " + name + "Shape\n  predicates\n    area : () -> integer.\nend interface " +
                     name + "Shape\n\nclass " + name +
                     "\n  domains\n    pair = pair(integer A, integer B); none.\n  predicates\n";
  for (int k = 0; k < count; ++k)
    text += "    measure" + std::to_string(k) + " : (integer* L, pair P) -> integer.\n";
  text += "end class " + name + "\n\nimplement " + name + "\n  clauses\n";
  for (int k = 0; k < count; ++k)
    text += "    measure" + std::to_string(k) + "(_, _) = " + std::to_string(k) + ".\n";
  return text + "end implement " + name + "\n";
}

// A class that makes objects of an interface of the same file, with a constructor and object
// facts: the passes over declarations add constructors, boxed types and a construction type for it.
std::string objectSource(const std::string& name) {
  return "interface " + name + "Account\n  predicates\n    deposit : (integer Amount).\nend interface " +
         name + "Account\n\nclass " + name + "Ledger : " + name +
         "Account\n  constructors\n    new : (integer Start).\nend class " + name + "Ledger\n\nimplement " +
         name +
         "Ledger\n  facts\n    amount : integer := 0.\n  clauses\n    new(Start) :- amount := Start.\n"
         "    deposit(A) :- amount := amount + A.\nend implement " +
         name + "Ledger\n";
}

// What the run region gained over a run of `files` such files, compiled with the region checks on.
std::size_t runRegionGrowth(int files, int predicatesEach, bool withObjects = false) {
  const bool previous = eTree::regionChecksEnabled();
  eTree::setRegionChecks(true);
  scratchRun run;
  std::u16string commandLine = u"/L:STAT- /LISTINGFILE:out.lst";
  for (int k = 0; k < files; ++k) {
    const std::string name = "module" + std::to_string(k);
    std::ofstream(name + ".cvx") << declaringSource(name, predicatesEach) +
                                        (withObjects ? objectSource(name) : "");
    commandLine += u" " + std::u16string(name.begin(), name.end()) + u".cvx";
  }
  const std::size_t before = eTree::runRegion().usedBytes();
  const std::uint32_t exitCode = run.run(commandLine);
  const std::size_t after = eTree::runRegion().usedBytes();
  eTree::setRegionChecks(previous);
  const std::string listing = scratchRun::read("out.lst");
  EXPECT_EQ(exitCode, 0u) << listing;
  EXPECT_EQ(listing.find("Internal error"), std::string::npos) << listing;
  return after - before;
}

// A declared predicate with its types and information takes over a kilobyte of the region; the
// run keeps next to nothing of it (the region's reuse of blocks that containers gave back depends
// on what ran before, so the two runs may differ by a few blocks).
TEST(ReleasedDeclarations, WhatARunKeepsPerFileDoesNotGrowWithWhatTheFilesDeclare) {
  constexpr int files = 4, fewPredicates = 1, manyPredicates = 40;
  runRegionGrowth(1, 1); // what the first run of a process makes once
  const std::size_t few = runRegionGrowth(files, fewPredicates);
  const std::size_t many = runRegionGrowth(files, manyPredicates);
  const double keptPerPredicate =
      (static_cast<double>(many) - static_cast<double>(few)) / (files * (manyPredicates - fewPredicates));
  EXPECT_LT(keptPerPredicate, 64.0) << few << " bytes kept by the run of few predicates, " << many
                                    << " of many";
}

// Each file has a global class of its own (declaring its goal and the domains of interfaces),
// which goes with the file too: a scope with its tables takes over a kilobyte. So do what the
// passes over a file's declarations add to them (constructors, boxed types), and the root
// namespace path every file starts in is the run's one.
TEST(ReleasedDeclarations, TheRunKeepsLittlePerFile) {
  constexpr int fewFiles = 2, manyFiles = 10;
  // A block that one run gives back and the next one reuses is counted by every other run only,
  // depending on what ran before in the process: each size is measured over two runs in a row.
  auto twoRuns = [](int files, bool withObjects) {
    return runRegionGrowth(files, 1, withObjects) + runRegionGrowth(files, 1, withObjects);
  };
  for (const bool withObjects : {false, true}) {
    runRegionGrowth(1, 1, withObjects);
    const std::size_t few = twoRuns(fewFiles, withObjects);
    const std::size_t many = twoRuns(manyFiles, withObjects);
    const double keptPerFile =
        (static_cast<double>(many) - static_cast<double>(few)) / (2 * (manyFiles - fewFiles));
    EXPECT_LT(keptPerFile, 32.0) << (withObjects ? "with" : "without") << " object classes: " << few
                                 << " bytes kept by the run of few files, " << many << " of many";
  }
}

// How many symbols the run of `files` files (each its own object file, all named anew) added to
// the process's symbol table: files of the same declarations, or each of declarations named anew.
std::size_t symbolsAdded(int files, bool namesOfTheirOwn = false) {
  static int runs = 0; // file names no earlier run of the process used
  ++runs;
  scratchRun run;
  std::u16string commandLine = u"/L:STAT- /LISTINGFILE:out.lst";
  for (int k = 0; k < files; ++k) {
    const std::string name = "run" + std::to_string(runs) + "file" + std::to_string(k);
    const std::string declared = namesOfTheirOwn ? name : "shared";
    std::ofstream(name + ".cvx") << declaringSource(declared, 1) + objectSource(declared);
    commandLine += u" " + std::u16string(name.begin(), name.end()) + u".cvx";
  }
  const std::size_t before = runtime::symbolTableStatistics().count;
  const std::uint32_t exitCode = run.run(commandLine);
  const std::size_t after = runtime::symbolTableStatistics().count;
  EXPECT_EQ(exitCode, 0u) << scratchRun::read("out.lst");
  return after - before;
}

// The symbols live as long as the process: the run interns what the files' declarations name,
// not the names of the files themselves.
TEST(ReleasedDeclarations, TheRunInternsNoNamePerFile) {
  symbolsAdded(2); // the names of the declarations and the generated names, once
  const std::size_t few = symbolsAdded(2);
  const std::size_t many = symbolsAdded(10);
  EXPECT_LE(many, few) << "symbols added by a run of ten files, and by one of two";
}

// Nor does it keep the names a file declares that no later file can name (its classes, interfaces
// and their fact databases): they go with the file, but for those of the run's last file. Symbols
// are taken back only in a process that has run no other thread, and an earlier test of this
// process may have started one: the runs go in a fresh child process.
TEST(ReleasedDeclarations, TheRunKeepsNoSymbolOfTheNamesOnlyAFileKnew) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        symbolsAdded(2, true);
        const std::size_t few = symbolsAdded(2, true);
        const std::size_t many = symbolsAdded(10, true);
        const bool kept = many <= few && !::testing::Test::HasFailure();
        if (!kept)
          std::fprintf(stderr, "a run of ten files of their own names added %zu symbols, one of two %zu\n",
                       many, few);
        std::_Exit(kept ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

std::string includingSource(const std::string& name) {
  return "#include \"declaring.cvx\"\nclass " + name +
         "\n  predicates\n    run : () -> integer.\nend class " + name + "\n\nimplement " + name +
         "\n  clauses\n    run() = declaring::measure0([1, 2], declaring::none).\nend implement " + name +
         "\n";
}

// Whether each including file's object defines the declaring file's clauses (measure1 is called
// by none of them).
std::string compiledWithClauses(const std::u16string& declaringName,
                                std::initializer_list<const char*> includers) {
  const bool previous = eTree::regionChecksEnabled();
  eTree::setRegionChecks(true);
  scratchRun run;
  std::ofstream("declaring.cvx") << declaringSource("declaring", 2);
  std::u16string commandLine = u"/L:STAT- /LISTINGFILE:out.lst";
  // Named as the include search names it: the full name from the drive on.
  if (!declaringName.empty()) commandLine += u" " + platform::currentDirectory() + u"\\" + declaringName;
  for (const char* includer : includers) {
    std::ofstream(std::string(includer) + ".cvx") << includingSource(includer);
    commandLine +=
        u" " + std::u16string(includer, includer + std::char_traits<char>::length(includer)) + u".cvx";
  }
  const std::uint32_t exitCode = run.run(commandLine);
  eTree::setRegionChecks(previous);
  const std::string listing = scratchRun::read("out.lst");
  EXPECT_EQ(exitCode, 0u) << listing;
  EXPECT_EQ(listing.find("Internal error"), std::string::npos) << listing;
  std::string answer;
  for (const char* includer : includers)
    answer +=
        std::string(includer) +
        (scratchRun::read((std::string(includer) + ".obj").c_str()).find("measure1") != std::string::npos
             ? " compiles them; "
             : " does not; ");
  return answer;
}

TEST(ReleasedDeclarations, ALaterIncludeReadsTheFileAgainWithoutItsImplementation) {
  // Alone, an including file compiles what it includes, implementations too.
  EXPECT_EQ(compiledWithClauses(u"", {"first", "second"}), "first compiles them; second does not; ");
  // After the declaring file itself: the first includer reads its declarations again, the second
  // takes them over from the first.
  EXPECT_EQ(compiledWithClauses(u"declaring.cvx", {"first", "second"}), "first does not; second does not; ");
}

} // namespace
} // namespace cvx::compiler
