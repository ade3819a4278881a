// Phases 11 to 15 through the built compiler: each source of tests/programs/late gives its golden
// listing (NAME.listing, whose last line states the exit code) and, where the folder holds one,
// the golden tree of the last log section of a phase (NAME.p11, NAME.p15; see
// phaseGoldens). Every compilation here runs with the developer's self-check after phases 11,
// 12, 13 and 15 (CVXC_SELFCHECK=1), so a tree that a late pass leaves inconsistent fails as an
// internal error. CVX_UPDATE_GOLDEN=1 rewrites the goldens after a deliberate change; review the
// difference before committing it.
#include "goldenRun.h"

#include <cstdlib>
#include <unistd.h>
#include <utility>

namespace cvx::compiler::testing {
namespace {

const fs::path programs = CVX_LATE_PROGRAMS;

const char* const preGeneration = "P15: Pre-Generation Check";

// Compilations with the developer's self-check on.
template <class base> class selfChecked : public base {
protected:
  void SetUp() override { ::setenv("CVXC_SELFCHECK", "1", 1); }
  void TearDown() override { ::unsetenv("CVXC_SELFCHECK"); }
};
using latePassesRun = selfChecked<::testing::Test>;

class LateProgram : public selfChecked<programCase> {};

TEST_P(LateProgram, GivesItsGoldenListingAndTree) {
  const fs::path source = GetParam();
  const goldenFiles golden(source);
  const compilerRun run = compileInCopy(source, "/L:STAT- /DIAG:LOG");
  golden.check(".listing", run.listing);
  EXPECT_EQ(run.exitCode, statedExitCode(run.listing));
  checkPhaseSections(golden, run.log);
}

INSTANTIATE_TEST_SUITE_P(LatePassesRun, LateProgram, programsIn(programs), programCaseName);

// Without term optimisation the unused bind of a constructed term stays (no c651 from phase 12;
// phase 8 still removes the literal binds), and the clause keeps its bind.
TEST_F(latePassesRun, TermOptimisationOffKeepsTheUnusedConstruction) {
  const compilerRun on = compileInCopy(programs / "unusedBinds.cvx", "/L:STAT- /DIAG:LOG");
  const compilerRun off = compileInCopy(programs / "unusedBinds.cvx", "/L:STAT- /DIAG:LOG /OPTIMIZE:TERMS-");
  const std::string removed = "unusedBinds.cvx(23,9) : warning c651:";
  EXPECT_NE(on.listing.find(removed), std::string::npos) << on.listing;
  EXPECT_EQ(off.listing.find(removed), std::string::npos) << off.listing;
  EXPECT_NE(off.listing.find("unusedBinds.cvx(29,9) : warning c651:"), std::string::npos);
  EXPECT_EQ(lastSection(on.log, preGeneration).find("bind X to f(A)"), std::string::npos);
  EXPECT_NE(lastSection(off.log, preGeneration).find("bind X to f(A)"), std::string::npos);
}

// The tree after the pre-generation check without its flow comments and variable tables, which
// only that print adds.
std::string withoutAnnotations(std::string tree) {
  for (std::size_t at = tree.find(" /* "); at != std::string::npos; at = tree.find(" /* ", at))
    tree.erase(at, tree.find(" */", at) + 3 - at);
  const std::string opening = ">>>>>>>>>>> Table of variables";
  const std::string closing = "<<<<<<<<<<< end of table of variables\n\n";
  for (std::size_t at = tree.find(opening); at != std::string::npos; at = tree.find(opening, at))
    tree.erase(at, tree.find(closing, at) + closing.size() - at);
  return tree;
}

// With both optimisations off the late passes change nothing in these clauses: the tree after
// the pre-generation check reads as the second normal form.
TEST_F(latePassesRun, BothOptimisationsOffLeaveTheSecondNormalFormAsItIs) {
  const compilerRun run =
      compileInCopy(programs / "unusedBinds.cvx", "/L:STAT- /DIAG:LOG /OPTIMIZE:TERMS- /OPTIMIZE:FINAL-");
  const std::string normal = lastSection(run.log, "P11: Normalize2");
  ASSERT_NE(normal.find("bind X to f(A)"), std::string::npos) << normal;
  EXPECT_EQ(withoutAnnotations(lastSection(run.log, preGeneration)), normal);
}

// Without final-call optimisation no call is marked and the construction after the last call
// stays after it.
TEST_F(latePassesRun, FinalCallOptimisationOffMarksAndMovesNothing) {
  for (const char* name : {"lastCalls.cvx", "moves.cvx"}) {
    SCOPED_TRACE(name);
    const compilerRun run = compileInCopy(programs / name, "/L:STAT- /DIAG:LOG /OPTIMIZE:FINAL-");
    EXPECT_EQ(run.exitCode, 0) << run.listing;
    const std::string tree = lastSection(run.log, preGeneration);
    EXPECT_EQ(tree.find("[FinalCall]"), std::string::npos);
    EXPECT_EQ(tree.find("[TailCall]"), std::string::npos);
  }
  const compilerRun run = compileInCopy(programs / "moves.cvx", "/L:STAT- /DIAG:LOG /OPTIMIZE:FINAL-");
  const std::string tree = lastSection(run.log, preGeneration);
  const std::size_t call = tree.find("give(X, Z)");
  ASSERT_NE(call, std::string::npos) << tree;
  EXPECT_NE(tree.find("bind Y to f(Z)", call), std::string::npos) << tree;
}

// Every valid program of the semantics corpus passes the self-check after each late pass.
class SelfCheckedValidProgram : public selfChecked<programCase> {};

TEST_P(SelfCheckedValidProgram, PassesTheSelfCheck) {
  const fs::path source = GetParam();
  const compilerRun run = compileInCopy(source, "/L:STAT-");
  expectValidProgramListing(source, run.listing, run.exitCode);
}

INSTANTIATE_TEST_SUITE_P(LatePassesRun, SelfCheckedValidProgram, programsIn(CVX_VALID_PROGRAMS),
                         programCaseName);

// Compiles a copy of `source` alone in a fresh folder, with the developer's self-check on or off;
// the listing and the bytes of the object file (empty when none was written).
std::pair<std::string, std::string> listingAndObject(const fs::path& source, bool selfCheck) {
  const fs::path folder = fs::temp_directory_path() / ("cvxc-late-walk-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(source, folder / source.filename());
  const std::string command = std::string(selfCheck ? "CVXC_SELFCHECK=1 " : "") +
                              "'" CVXC_PROGRAM "' /L:STAT- '" + source.filename().string() +
                              "' > listing.out 2>&1 < /dev/null";
  const int status = std::system(("cd '" + folder.string() + "' && " + command).c_str());
  const std::string listing = readFile(folder / "listing.out") + "exit " + std::to_string(status);
  const fs::path object = folder / fs::path(source.filename()).replace_extension(".obj");
  std::pair<std::string, std::string> result{listing, fs::exists(object) ? readFile(object) : std::string()};
  fs::remove_all(folder);
  return result;
}

// Without the log, phase 12's walk marks each family's last calls too (the self-check, which
// runs after each phase, keeps them apart): listings and objects are the same either way.
TEST(latePassesOneWalk, GivesTheListingsAndObjectsOfSeparatePhases) {
  ::unsetenv("CVXC_SELFCHECK");
  bool someObject = false;
  for (const fs::path& source : sourcesIn(programs)) {
    SCOPED_TRACE(source.filename().string());
    const auto [listing, object] = listingAndObject(source, false);
    const auto [apartListing, apartObject] = listingAndObject(source, true);
    EXPECT_EQ(listing, apartListing);
    EXPECT_TRUE(object == apartObject) << "the objects differ";
    someObject = someObject || !object.empty();
  }
  EXPECT_TRUE(someObject);
}

} // namespace
} // namespace cvx::compiler::testing
