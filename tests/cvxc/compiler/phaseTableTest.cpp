// The pass table's order rules: the compiler's own table passes them, and each way of breaking one
// is refused with the rule named.
#include "cvxc/compiler/phaseTable.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace cvx::compiler {
namespace {

using table = std::vector<PhaseEntry>;

// Swaps the entries numbered a and b and gives them back their places' numbers.
void swapPhases(table& phases, PhaseNumber a, PhaseNumber b) {
  // Phase numbers start at 1 and vector indexes at 0, so phases 7 and 8 are entries 6 and 7.
  std::swap(phases[a - 1], phases[b - 1]);
  // An entry must carry the number of its place; without renumbering, the swapped table would
  // break that rule as well as the order rule under test.
  phases[a - 1].number = a;
  phases[b - 1].number = b;
}

TEST(PhaseTable, TheCompilersOwnTableKeepsEveryRule) {
  EXPECT_NO_THROW(checkPhaseOrder(standardPasses().phases));
  EXPECT_EQ(standardPasses().phases.size(), 16u);
  EXPECT_EQ(standardPasses().phase(13).name, u"TailCallAnalyze");
  // Phase 13 directly follows phase 12, as a begun phase must.
  EXPECT_EQ(standardPasses().phase(12).beginsWorkOf, 13);
  // Numbered after the 16 phases but held outside their vector.
  EXPECT_EQ(standardPasses().browseInfo.number, 17);
}

// Each row breaks a fresh table and expects its own message. Erasing index 4, for example, removes
// phase 5, so the entry numbered 6 becomes entry 5.
TEST(PhaseTable, ABrokenOrderIsRefusedWithTheRuleNamed) {
  const struct {
    const char* what;
    std::function<void(table&)> breakIt;
    const char* message;
  } rows[] = {
      {"types after the normal form", [](table& t) { swapPhases(t, 7, 8); },
       "'Type Analysis' must run before 'Normalize'"},
      {"modes before the normal form", [](table& t) { swapPhases(t, 8, 9); },
       "'Normalize' must run before 'Mode Analysis'"},
      {"late passes before the second normal form",
       [](table& t) {
         // Cleared before the swap, while index 11 is still phase 12: moved to place 11, it would
         // otherwise begin phase 13 without directly preceding it, breaking a second rule.
         t[11].beginsWorkOf = 0;
         swapPhases(t, 11, 12);
       },
       "'Normalize2' must run before 'Optimization'"},
      {"generation before its check", [](table& t) { swapPhases(t, 15, 16); },
       "'Pre-Generation Check' must run before 'Codes Generation'"},
      {"the translation not third", [](table& t) { swapPhases(t, 3, 4); },
       "phase 3 must be 'Semantic Tree', not 'Semantic Analysis'"},
      {"a gap in the numbers", [](table& t) { t.erase(t.begin() + 4); },
       "'Bind Analysis' is entry 5 but numbered 6"},
      {"a begun phase that does not follow", [](table& t) { t[11].beginsWorkOf = 14; },
       "'Optimization' begins the work of phase 14, which must follow it directly"},
      {"a begun phase past the end", [](table& t) { t[15].beginsWorkOf = 17; },
       "'Codes Generation' begins the work of phase 17, which must follow it directly"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // A copy, so one row's damage reaches neither the shared table nor the next row.
    table phases = standardPasses().phases;
    row.breakIt(phases);
    try {
      checkPhaseOrder(phases);
      // Reached only when the check throws nothing; the failure is not fatal, so the remaining
      // rows still run.
      ADD_FAILURE() << "accepted";
    } catch (const std::logic_error& e) {
      EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << e.what();
    }
  }
}

} // namespace
} // namespace cvx::compiler
