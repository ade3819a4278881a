// Which value names an option accepts: for every named value its shortest accepted form (in
// mixed letter case) and, where one exists, the one-shorter form that is refused as an
// unexpected value. Values are looked up only among the rows of their own option.

#include "optionTestSupport.h"

#include <gtest/gtest.h>

namespace cvx::compiler {
namespace {

// One row gives two parses: the accepted form must produce no report, and the refused form, if
// there is one, exactly one.
struct valueAbbreviationCase {
  std::u16string_view option; // as the table spells it
  std::u16string_view accepted;
  std::u16string_view refused; // empty: the shorter form selects another value
};

// Values are given in mixed case because letter case must not matter. A row's refused form is
// usually its accepted form less the last letter, which pins the minimal length from both sides:
// "ran" passes for CHECK and "ra" does not. For "scoper" that would give "scope", which has a row
// of its own as a valid name.
const valueAbbreviationCase valueAbbreviationCases[] = {
    {u"CHECK", u"aLl", u"al"},
    {u"CHECK", u"On", u"o"},
    {u"CHECK", u"RAN", u"ra"},
    {u"CHECK", u"var", u"va"},
    {u"CHECK", u"fac", u"fa"},
    {u"CHECK", u"sta", u"st"},
    {u"CHECK", u"int", u"in"},
    {u"CHECK", u"no", u"n"},
    {u"CHECK", u"off", u"of"},
    {u"WARNINGS", u"aSe", u"as"},
    {u"WARNINGS", u"asw", u""},
    {u"WARNINGS", u"no", u"n"},
    {u"DEBUG", u"oFf", u"of"},
    {u"DEBUG", u"no", u"n"},
    {u"DEBUG", u"lineno", u"linen"},
    {u"DEBUG", u"full", u"ful"},
    {u"LISTING", u"all", u"al"},
    {u"LISTING", u"no", u"n"},
    {u"LISTING", u"off", u"of"},
    {u"LISTING", u"min", u"mi"},
    {u"LISTING", u"I", u""},
    {u"LISTING", u"unic", u"uni"},
    {u"LISTING", u"stat", u"sta"},
    {u"LISTING", u"me", u"m"},
    {u"LISTING", u"r", u""},
    {u"LISTING", u"errortext", u"errortex"},
    {u"GOAL", u"det", u"de"},
    {u"GOAL", u"proc", u"pro"},
    {u"OPTIMIZE", u"all", u"al"},
    {u"OPTIMIZE", u"n", u""},
    {u"OPTIMIZE", u"off", u"of"},
    {u"OPTIMIZE", u"fin", u"fi"},
    {u"OPTIMIZE", u"te", u"t"},
    {u"OPTIMIZE", u"sta", u"st"},
    {u"OPTIMIZE", u"siz", u"si"},
    {u"OPTIMIZE", u"bac", u"ba"},
    {u"VERSION", u"on", u"o"},
    {u"VERSION", u"off", u"of"},
    {u"SYNTAXONLY", u"on", u"o"},
    {u"SYNTAXONLY", u"off", u"of"},
    {u"READONLYTERM", u"on", u"o"},
    {u"READONLYTERM", u"off", u"of"},
    {u"COFFEXTENSION", u"on", u"o"},
    {u"COFFEXTENSION", u"off", u"of"},
    {u"WEAKTYPECHECK", u"on", u"o"},
    {u"WEAKTYPECHECK", u"off", u"of"},
    {u"DIAGNOSTIC", u"ti", u"t"},
    {u"DIAGNOSTIC", u"csv", u"cs"},
    {u"DIAGNOSTIC", u"lo", u"l"},
    {u"DIAGNOSTIC", u"mem", u"me"},
    {u"DIAGNOSTIC", u"newfe", u"newf"},
    {u"DIAGNOSTIC", u"type", u"typ"},
    // Warning-group names.
    {u"WARNINGS", u"invalD", u"inval"},
    {u"WARNINGS", u"scoper", u""},
    {u"WARNINGS", u"alreadys", u"already"},
    {u"WARNINGS", u"real2i", u"real2"},
    {u"WARNINGS", u"singlef", u"single"},
    {u"WARNINGS", u"predres", u"predre"},
    {u"WARNINGS", u"unusedv", u"unused"},
    {u"WARNINGS", u"unusede", u"unused"},
    {u"WARNINGS", u"scope", u"scop"},
    {u"WARNINGS", u"resol", u"reso"},
    {u"WARNINGS", u"proc", u"pro"},
    {u"WARNINGS", u"manydig", u"manydi"},
    {u"WARNINGS", u"rang", u"ran"},
    {u"WARNINGS", u"conv", u"con"},
    {u"WARNINGS", u"morethan", u"moretha"},
    {u"WARNINGS", u"inito", u"init"},
    {u"WARNINGS", u"defaulta", u"default"},
    {u"WARNINGS", u"unreach", u"unreac"},
};

TEST(valueAbbreviation, everyValueAcceptsItsShortestFormAndRefusesAShorterOne) {
  for (const valueAbbreviationCase& c : valueAbbreviationCases) {
    // Owned copies are needed because a u16string cannot be joined with a string view by "+".
    std::u16string option(c.option);
    SCOPED_TRACE(std::string(option.begin(), option.end()) + ":" +
                 std::string(c.accepted.begin(), c.accepted.end()));
    // Only the absence of reports is checked here; which setting a value changes is covered by the
    // option value table.
    EXPECT_EQ(testing::parse(u"/" + option + u":" + std::u16string(c.accepted)).reports,
              std::vector<std::u16string>{});
    if (c.refused.empty()) continue;
    std::u16string refused(c.refused);
    // The report quotes the value as typed and the option by its full name, so "/CHECK:al" must
    // give "Unexpected value 'al' for 'CHECK' option". This is why the option column has to follow
    // the table's spelling.
    EXPECT_EQ(
        testing::parse(u"/" + option + u":" + refused).reports,
        std::vector<std::u16string>{u"Unexpected value '" + refused + u"' for '" + option + u"' option"});
  }
}

// "stack" exists under both CHECK and OPTIMIZE. Opposite settings are used so that a mix-up
// between the two flags would show.
TEST(valueAbbreviation, sameValueNameBelongsToEachOptionSeparately) {
  auto p = testing::parse(u"/check:stack- /o:stack");
  EXPECT_FALSE(p.values().checkstack);
  EXPECT_TRUE(p.values().optimizestack);
  // "var" is a value of CHECK only, so under OPTIMIZE it must be refused and not found among
  // another option's rows.
  EXPECT_EQ(testing::parse(u"/o:var").reports,
            std::vector<std::u16string>{u"Unexpected value 'var' for 'OPTIMIZE' option"});
}

} // namespace
} // namespace cvx::compiler
