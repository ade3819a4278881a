// Phase 4 through the built compiler: each source of tests/programs/semantics holds one fault (an
// error or a warning) and must give its golden listing (NAME.listing, whose last line states the exit code);
// each source of tests/programs/semantics/valid must pass silently with exit code 0 (or give its
// golden NAME.generation of what code generation does not do yet). CVX_UPDATE_GOLDEN=1
// rewrites the goldens after a deliberate change; review the difference before committing it.
#ifdef CVXC_PROGRAM
#include "goldenRun.h"

namespace cvx::compiler::testing {
namespace {

class FaultyProgram : public programCase {};

TEST_P(FaultyProgram, GivesItsGoldenListing) {
  const fs::path source = GetParam();
  const compilerRun run = compileInCopy(source, "/L:STAT-");
  goldenFiles(source).check(".listing", run.listing);
  EXPECT_EQ(run.exitCode, statedExitCode(run.listing));
}

INSTANTIATE_TEST_SUITE_P(SemanticsProgramsRun, FaultyProgram, programsIn(CVX_SEMANTICS_PROGRAMS),
                         programCaseName);

class ValidProgram : public programCase {};

TEST_P(ValidProgram, PassesSilently) {
  const fs::path source = GetParam();
  const compilerRun run = compileInCopy(source, "/L:STAT-");
  expectValidProgramListing(source, run.listing, run.exitCode);
}

INSTANTIATE_TEST_SUITE_P(SemanticsProgramsRun, ValidProgram,
                         programsIn(fs::path(CVX_SEMANTICS_PROGRAMS) / "valid"), programCaseName);

// The stored numeric properties, as the rewritten domain types in the log's P04 section show them.
TEST(SemanticsProgramsRun, NumericDomainsAreStoredComplete) {
  const fs::path source = fs::path(CVX_SEMANTICS_PROGRAMS) / "valid" / "numericDomains.cvx";
  const compilerRun run = compileInCopy(source, "/L:STAT- /DIAG:LOG");
  const std::vector<std::string> analyses = sections(run.log, "P04: Semantic Analysis");
  ASSERT_EQ(analyses.size(), 2u);
  goldenFiles(source).check(".p04", analyses.front());
}

// Each alternative of a functorless union is a struct domain of its own, u_a and u_b, whose
// functor returns it; the union keeps one functor of its own.
TEST(SemanticsProgramsRun, FunctorlessUnionAlternativesBecomeStructDomains) {
  const fs::path source = fs::path(CVX_SEMANTICS_PROGRAMS) / "valid" / "functorlessUnion.cvx";
  const compilerRun run = compileInCopy(source, "/L:STAT- /DIAG:LOG");
  const std::vector<std::string> analyses = sections(run.log, "P04: Semantic Analysis");
  ASSERT_EQ(analyses.size(), 2u);
  goldenFiles(source).check(".p04", analyses.front());
}

// The power of the literal 1: folded with a constant exponent, kept with a call in the exponent.
TEST(SemanticsProgramsRun, PowerOfOneKeepsACallInTheExponent) {
  const fs::path source = fs::path(CVX_SEMANTICS_PROGRAMS) / "valid" / "powerOfOne.cvx";
  const compilerRun run = compileInCopy(source, "/L:STAT- /DIAG:LOG");
  const std::vector<std::string> analyses = sections(run.log, "P04: Semantic Analysis");
  ASSERT_EQ(analyses.size(), 2u);
  goldenFiles(source).check(".p04", analyses.back());
}

// Reserved applications in the log after phase 4: fact operations, not, bound, findall and a list
// comprehension, toboolean, trap, hasdomain, the conversions, a type operator calculated, the
// unary minus and the compile-time information constants.
TEST(SemanticsProgramsRun, ReservedApplicationsBecomeTheirTerms) {
  const fs::path source = fs::path(CVX_SEMANTICS_PROGRAMS) / "valid" / "reservedTerms.cvx";
  const compilerRun run = compileInCopy(source, "/L:STAT- /DIAG:LOG");
  const std::vector<std::string> analyses = sections(run.log, "P04: Semantic Analysis");
  ASSERT_EQ(analyses.size(), 2u);
  goldenFiles(source).check(".p04", analyses.back());
}

// sourcefile_timestamp() is the last-write time of the file the compiler was handed, in local
// time; sourcefile_name() is that file's name without its directory. The compiler runs in
// another directory than the source, so a query by the bare name would find nothing.
TEST(SemanticsProgramsRun, SourceFileTimeStampAndNameComeFromTheFileAsGiven) {
  const fs::path directory = fs::temp_directory_path() / ("cvxc-timestamp-" + std::to_string(getpid()));
  fs::remove_all(directory);
  fs::create_directories(directory / "sub");
  {
    std::ofstream out(directory / "sub" / "main.cvx");
    out << "class c\n  predicates\n    stamp : () -> string.\n    name : () -> string.\nend class c\n"
           "implement c\n  clauses\n    stamp() = sourcefile_timestamp().\n"
           "    name() = sourcefile_name().\nend implement c\n";
  }
  const std::string command =
      "cd '" + directory.string() +
      "' && TZ=CET-1 touch -d '2009-11-05 14:05:09' sub/main.cvx && TZ=CET-1 '" CVXC_PROGRAM
      "' /L:STAT- /DIAG:LOG sub/main.cvx > listing.out 2>&1 < /dev/null";
  const int status = std::system(command.c_str());
  const std::string listing = readFile(directory / "listing.out");
  const std::string log = logText(directory / "main.diaglog");
  fs::remove_all(directory);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << listing;
  const std::vector<std::string> analyses = sections(log, "P04: Semantic Analysis");
  ASSERT_EQ(analyses.size(), 2u);
  // Written and read in one pinned zone (one hour east of UTC): the time as touch was given it.
  EXPECT_NE(analyses.back().find("stamp() = \"2009-11-05 14:05:09\""), std::string::npos) << analyses.back();
  EXPECT_NE(analyses.back().find("name() = \"main.cvx\""), std::string::npos) << analyses.back();
}

} // namespace
} // namespace cvx::compiler::testing
#endif
