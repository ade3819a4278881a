// Whether two predicate resolutions select a common predicate (a duplicate) or one names the
// predicate plainly while the other narrows it (an override): every row of the rule, with the
// boundaries of arity and ellipsis, over properties built directly.
#include "Scope/scopeFixture.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/y2eQualifierSections.h"

#include <gtest/gtest.h>
#include <string>

namespace cvx::compiler::y2eTranslator::testing {
namespace {

using eTree::ePredicateResolutionProperties;
using ResolutionProperties = eTree::testing::scopeTest;

// "-" for no properties; otherwise "p" or "f", the arity when written, then "..." for an ellipsis:
// "p2", "f2...", "p" (a kind without arity).
const ePredicateResolutionProperties* properties(std::string_view written) {
  namespace mk = eTree::mkPredicateResolutionProperties;
  if (written == "-") return mk::nopredicateresolutionproperties();
  const auto kind = written.front() == 'f' ? basicTypes::predicateOrFunction::functionkind
                                           : basicTypes::predicateOrFunction::predicatekind;
  const bool ellipsis = written.ends_with("...");
  const std::string digits(written.substr(1, written.size() - 1 - (ellipsis ? 3 : 0)));
  const std::uint32_t arity =
      digits.empty() ? eTree::noArity : static_cast<std::uint32_t>(std::stoul(digits));
  return mk::predicateresolutionproperties(
      kind, arity, ellipsis ? eTree::eEllipsis::ellipsis : eTree::eEllipsis::noellipsis);
}

TEST_F(ResolutionProperties, DuplicatesAndOverrides) {
  struct Case {
    std::string_view later, earlier; // the resolution under test, the one recorded before
    bool duplicate, override;
  } cases[] = {
      {"-", "-", true, false},
      {"-", "p2", false, true},
      {"p2", "-", false, true},
      {"p2", "p2", true, false},
      {"p2", "p3", false, false},
      {"p2", "f2", false, false},
      // A later resolution without ellipsis against an earlier one with: at least its arity.
      {"p3", "p2...", true, false},
      {"p2", "p2...", true, false},
      {"p1", "p2...", false, false},
      // A later resolution with ellipsis: at most the earlier one's arity, with or without ellipsis.
      {"p2...", "p3", true, false},
      {"p2...", "p2", true, false},
      {"p3...", "p2", false, false},
      {"p2...", "p3...", true, false},
      {"p2...", "p2...", true, false},
      {"p3...", "p2...", false, false},
      {"f2...", "p2...", false, false},
      // A kind without arity stands for arity -1.
      {"p", "p", true, false},
      {"f", "p", false, false},
      {"p", "p2", false, false},
      {"p", "p2...", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.later) + " after " + std::string(c.earlier));
    EXPECT_EQ(isConflictResolutionProperties(properties(c.later), properties(c.earlier)), c.duplicate);
    EXPECT_EQ(isResolutionPropertiesOverride(properties(c.later), properties(c.earlier)), c.override);
  }
}

} // namespace
} // namespace cvx::compiler::y2eTranslator::testing
