// Random command lines built from option names, values, modifiers, separators, quotes, comment
// marks and command-file references (fixed seed, bounded count): parsing never throws, never
// hangs, and every diagnostic it records is an option report (c071).

#include "optionTestSupport.h"

#include <gtest/gtest.h>
#include <random>

namespace cvx::compiler {
namespace {

// Each round glues up to 24 randomly picked fragments together without adding separators, parses
// the result and inspects the options object and the recorded messages. Valid options arise by
// chance, as "/", "check", ":" and "range" give /check:range, next to broken ones. A fragment
// listed twice, such as "-", is picked twice as often.
const std::u16string_view fragments[] = {
    u"/",          u"-",        u"@",         u"\"",          u" ",          u"\t",
    u"\n",         u"\r",       u"#",         u":",           u",",          u";",
    u"+",          u"-",        u"*",         u"=",           u"?",          u"c",
    u"check",      u"noc",      u"i",         u"w",           u"deb",        u"nodeb",
    u"l",          u"nol",      u"goal",      u"h",           u"o",          u"ob",
    u"objectfile", u"listingf", u"debugfile", u"debugd",      u"maxe",       u"maxw",
    u"ver",        u"syntax",   u"readon",    u"cvx2c",       u"profile",    u"diag",
    u"koylisting", u"coffext",  u"weakt",     u"redirect",    u"mach",       u"idevar",
    u"all",        u"none",     u"off",       u"on",          u"min",        u"range",
    u"unusedvar",  u"507",      u"0",         u"99999999999", u"x64",        u"A=b",
    u"a.cvx",      u"/tmp",     u"\u00e9",    u"\u20ac",      u"\U0001F600", u"@/nonexistent/cmd.txt",
    u"@/tmp",      u"..",       u"\\",        u"Z:",
};

TEST(commandLineFuzz, randomCommandLinesNeverThrowAndReportOnlyOptionErrors) {
  std::mt19937 random(20261212u);
  // Both bounds are inclusive, hence the minus one.
  std::uniform_int_distribution<std::size_t> pick(0, std::size(fragments) - 1);
  // Length 0 is wanted: it gives the empty command line, the one case where commandlineempty must
  // be true.
  std::uniform_int_distribution<int> length(0, 24);
  for (int round = 0; round < 3000; ++round) {
    std::u16string line;
    for (int n = length(random); n > 0; --n) line += fragments[pick(random)];
    // Messages are recorded in a store shared by all rounds, so it is emptied first; otherwise a
    // report from an earlier round would be blamed on this one.
    messageMgr::reset();
    std::unique_ptr<compilerOptions> options;
    ASSERT_NO_THROW(options = compilerOptions::_parseCommandLine(line)) << "round " << round;
    // Stops the test before the pointer is used below.
    ASSERT_TRUE(options);
    // A line of blanks alone is not empty and counts as given.
    EXPECT_EQ(options->state().commandlineempty, line.empty());
    for (const message::msg& m : messageMgr::recordedMessages()) EXPECT_EQ(m.code, 71u) << "round " << round;
  }
  // Leaves no reports from the last round for later tests in the same process.
  messageMgr::reset();
}

} // namespace
} // namespace cvx::compiler
