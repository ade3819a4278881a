// Which option an abbreviation selects: for every option its shortest accepted form and its full
// name in mixed letter case, and a form that is refused (too short, or running past the name),
// with the option that form selects instead, if any.

#include "cvxc/Support/compilerOptions/optionReader.h"
#include "optionTestSupport.h"

#include <gtest/gtest.h>

namespace cvx::compiler {
namespace {

struct abbreviationCase {
  std::u16string_view typed;
  std::u16string_view selects; // empty: no option
};

const abbreviationCase abbreviationCases[] = {
    // CHECK
    {u"c", u"CHECK"},
    {u"cH", u"CHECK"},
    {u"Check", u"CHECK"},
    {u"checks", u""},
    {u"co", u""},
    // NOCHECK
    {u"noc", u"NOCHECK"},
    {u"NoCheck", u"NOCHECK"},
    {u"no", u""},
    // INCLUDE
    {u"i", u"INCLUDE"},
    {u"INCLUDE", u"INCLUDE"},
    {u"id", u""},
    // WARNINGS
    {u"w", u"WARNINGS"},
    {u"Warnings", u"WARNINGS"},
    {u"we", u""},
    // DEBUG
    {u"deb", u"DEBUG"},
    {u"Debu", u"DEBUG"},
    {u"debug", u"DEBUG"},
    {u"de", u""},
    {u"d", u""},
    // NODEBUG
    {u"nodeb", u"NODEBUG"},
    {u"NODEBUG", u"NODEBUG"},
    {u"node", u""},
    // LISTING
    {u"l", u"LISTING"},
    {u"Listing", u"LISTING"},
    {u"listings", u""},
    // NOLISTING
    {u"nol", u"NOLISTING"},
    {u"nolisting", u"NOLISTING"},
    {u"nolist1", u""},
    // GOAL needs all four letters
    {u"goal", u"GOAL"},
    {u"GoAl", u"GOAL"},
    {u"goa", u""},
    {u"g", u""},
    // HELP and ?
    {u"h", u"HELP"},
    {u"Help", u"HELP"},
    {u"helpme", u""},
    {u"?", u"?"},
    {u"??", u""},
    // OPTIMIZE
    {u"o", u"OPTIMIZE"},
    {u"Optimize", u"OPTIMIZE"},
    {u"optimise", u""},
    // OBJECTFILE must be written in full
    {u"objectfile", u"OBJECTFILE"},
    {u"ObjectFile", u"OBJECTFILE"},
    {u"objectf", u""},
    {u"objectfil", u""},
    // OBJECTDIR
    {u"ob", u"OBJECTDIR"},
    {u"obj", u"OBJECTDIR"},
    {u"ObjectDir", u"OBJECTDIR"},
    {u"objectdirs", u""},
    // LISTINGFILE; LISTING's name ends before the F
    {u"listingf", u"LISTINGFILE"},
    {u"ListingFile", u"LISTINGFILE"},
    {u"listing", u"LISTING"},
    // DEBUGFILE must be written in full
    {u"debugfile", u"DEBUGFILE"},
    {u"DebugFile", u"DEBUGFILE"},
    {u"debugf", u""},
    {u"debugfil", u""},
    // DEBUGDIR
    {u"debugd", u"DEBUGDIR"},
    {u"DebugDir", u"DEBUGDIR"},
    {u"debugdi", u"DEBUGDIR"},
    // MAXERRORS and MAXWARNINGS need four letters
    {u"maxe", u"MAXERRORS"},
    {u"MaxErrors", u"MAXERRORS"},
    {u"max", u""},
    {u"ma", u""},
    {u"maxw", u"MAXWARNINGS"},
    {u"maxWarnings", u"MAXWARNINGS"},
    {u"maxwarnigs", u""},
    // VERSION
    {u"ver", u"VERSION"},
    {u"Version", u"VERSION"},
    {u"ve", u""},
    {u"v", u""},
    // SYNTAXONLY
    {u"syntax", u"SYNTAXONLY"},
    {u"SyntaxOnly", u"SYNTAXONLY"},
    {u"synta", u""},
    // READONLYTERM
    {u"readon", u"READONLYTERM"},
    {u"ReadOnlyTerm", u"READONLYTERM"},
    {u"reado", u""},
    // CVX2C must be written in full
    {u"cvx2c", u"CVX2C"},
    {u"CVX2C", u"CVX2C"},
    {u"cvx2", u""},
    {u"cv", u""},
    // PROFILE must be written in full
    {u"profile", u"PROFILE"},
    {u"Profile", u"PROFILE"},
    {u"profil", u""},
    {u"pro", u""},
    {u"p", u""},
    // DIAGNOSTIC
    {u"diag", u"DIAGNOSTIC"},
    {u"Diagnostic", u"DIAGNOSTIC"},
    {u"dia", u""},
    // KOYLISTING must be written in full
    {u"koylisting", u"KOYLISTING"},
    {u"KoyListing", u"KOYLISTING"},
    {u"koylistin", u""},
    {u"k", u""},
    // COFFEXTENSION
    {u"coffext", u"COFFEXTENSION"},
    {u"CoffExtension", u"COFFEXTENSION"},
    {u"coffex", u""},
    // WEAKTYPECHECK
    {u"weakt", u"WEAKTYPECHECK"},
    {u"WeakTypeCheck", u"WEAKTYPECHECK"},
    {u"weak", u""},
    // REDIRECT must be written in full
    {u"redirect", u"REDIRECT"},
    {u"Redirect", u"REDIRECT"},
    {u"redirec", u""},
    {u"r", u""},
    // MACHINE
    {u"mach", u"MACHINE"},
    {u"Machine", u"MACHINE"},
    {u"mac", u""},
    // IDEVARIABLES
    {u"idevar", u"IDEVARIABLES"},
    {u"IdeVariables", u"IDEVARIABLES"},
    {u"ideva", u""},
    // Only ":" separates an option from its values.
    {u"debug=full", u""},
    {u"DEBU:full", u"DEBUG"},
    {u"DEBUGDIR:x", u"DEBUGDIR"},
    {u"LISTINGFILE:x", u"LISTINGFILE"},
    {u"c:range", u"CHECK"},
    {u"G:PROC", u""},
    {u"goal:det", u"GOAL"},
};

TEST(optionAbbreviation, everyOptionAcceptsItsAbbreviationsAndRefusesShorterOnes) {
  for (const abbreviationCase& c : abbreviationCases) {
    auto match = optionReader::findOption(c.typed);
    std::u16string selected = match ? std::u16string(match->row->name) : u"";
    EXPECT_EQ(selected, c.selects) << "typed: " << std::string(c.typed.begin(), c.typed.end());
  }
}

TEST(optionAbbreviation, everyTableOptionIsCoveredByTheCases) {
  for (const auto& row : optionTable::options()) {
    bool covered = false;
    for (const abbreviationCase& c : abbreviationCases) covered = covered || c.selects == row.name;
    EXPECT_TRUE(covered) << std::string(row.name.begin(), row.name.end());
  }
}

TEST(optionAbbreviation, restKeepsTheColonAndTheTypedCase) {
  auto match = optionReader::findOption(u"Debu:Full");
  ASSERT_TRUE(match);
  EXPECT_EQ(match->rest, u":Full");
  EXPECT_EQ(optionReader::tryCompareOption(u"", 0, u""), std::optional<std::u16string_view>(u""));
  EXPECT_FALSE(optionReader::tryCompareOption(u"x", 0, u""));
  EXPECT_EQ(optionReader::tryCompareOption(u":tail", 0, u""), std::optional<std::u16string_view>(u":tail"));
}

struct refusedOptionCase {
  std::u16string_view commandLine;
  std::u16string_view report;
};

TEST(optionAbbreviation, refusedOptionsAreReportedWithTheirTextAndNothingIsSet) {
  const refusedOptionCase cases[] = {
      {u"/bogus", u"The invalid option 'bogus'"},
      {u"-CO", u"The invalid option 'CO'"},
      {u"/G:PROC", u"The invalid option 'G:PROC'"},
      {u"/debug=full", u"The invalid option 'debug=full'"},
      {u"/nocheck:x a.cvx", u"The invalid option 'NOCHECK Unexpected parameter :x'"},
      {u"/HELP:x", u"The invalid option 'HELP Unexpected parameter :x'"},
      {u"/objectf:x", u"The invalid option 'objectf:x'"},
  };
  for (const refusedOptionCase& c : cases) {
    testing::parsed p = testing::parse(c.commandLine);
    ASSERT_EQ(p.reports.size(), 1u);
    EXPECT_EQ(p.reports[0], c.report);
    EXPECT_EQ(p.severities[0], message::severity::error);
    EXPECT_EQ(p.values(), optionValues{});
  }
}

} // namespace
} // namespace cvx::compiler
