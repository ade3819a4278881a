// Phase 1 and 2 over the real parser and syntax tree (the compiler's own passes): the line count
// of the statistics, and what phase 1 keeps of a file whose parse recorded errors.
#include "cvxc/compiler/compilerFacts.h"
#include "cvxc/compiler/phaseTable.h"
#include "cvxc/compiler/phases.h"
#include "cvxc/yTree/yTree.h"
#include "scratchRun.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>

namespace cvx::compiler {
namespace {

struct realRun : scratchRun {
  realRun() : scratchRun() {}
};

TEST(RealParse, AFileWithSyntaxErrorsKeepsItsUnitsOnlyWhenItMayDeclareSomething) {
  struct Case {
    const char* text;
    bool unitsKept;
  };
  const Case cases[] = {
      {"implement x\nclauses\n    p() :- ) .\nend implement x\n", false},
      {"class x\n    predicates\n        p : ( ) ) .\nend class x\n", true},
      {"implement x\nclauses\n    p().\nend implement x\n", true}, // no error: kept as it is
  };
  for (const Case& c : cases) {
    realRun r;
    std::ofstream("p.cvx") << c.text;
    // With the syntax-only option the tree of phase 1 is still there after the run.
    r.run(u"/NOLISTING /SYNTAX p.cvx");
    ASSERT_TRUE(checkSyntaxTreeCorrectness()) << c.text;
    EXPECT_EQ(!(*facts().syntaxTree)->units.empty(), c.unitsKept) << c.text;
  }
}

TEST(RealParse, TheStatisticsLineCountsTheLinesTheParserRead) {
  realRun r;
  std::ofstream("p.cvx") << "class x\nend class x\n";
  EXPECT_EQ(r.run(u"/LISTINGFILE:out.lst /L:STAT p.cvx p.cvx"), 0u);
  std::string listing = scratchRun::read("out.lst");
  std::regex line(R"(Compiled ([0-9]+) lines in [0-9]+\.[0-9]{3} sec \([0-9]+ lines per second\)\r\n)");
  std::vector<std::string> counts;
  for (std::sregex_iterator it(listing.begin(), listing.end(), line), end; it != end; ++it)
    counts.push_back((*it)[1]);
  ASSERT_EQ(counts.size(), 2u) << listing;
  EXPECT_EQ(counts[0], counts[1]) << "each file counts only its own lines";
  EXPECT_GE(std::stoi(counts[0]), 2);
}

TEST(RealParse, TimeStampsAreKeptUnderTheNameReadAndTheFingerprintOnce) {
  realRun r;
  EXPECT_EQ(r.run(u"/NOLISTING /SYNTAX a.cvx"), 0u);
  EXPECT_NE(_browse_getFileTimeStamp(u"a.cvx"), 0u);
  EXPECT_EQ(_browse_getFileTimeStamp(u"A.cvx"), 0u);
  EXPECT_EQ(_browse_getFileTimeStamp(u"b.cvx"), 0u);
  EXPECT_EQ(_compactFingerprint(), _compactFingerprint());
}

} // namespace
} // namespace cvx::compiler
