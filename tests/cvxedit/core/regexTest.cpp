// The editor's regular-expression library: syntax, match choice, ranges in both directions,
// replacement templates, refused patterns and the step budget.
#include "cvxedit/core/regexMachine.h"
#include "cvxedit/core/regexPort.h"

#include <gtest/gtest.h>

namespace cvx::edit {
namespace {

// Drives the regular-expression library through the port that makeRegexLibrary returns, and drives
// the matcher directly for the step budget. compile must accept a pattern, with a result of 1,
// before searchRange can be used, and replace then expands its template from the groups of the
// last match found. searchRange writes the 0-based start and the length through its reference
// arguments and tells success by a positive result. Refusals are checked by the result 0 together
// with the exact error text, whose columns count from 1.
struct Case {
  const char16_t* pattern;
  const char16_t* text;
  int start;  // expected 0-based match start, -1 for no match
  int length; // expected match length
  bool ignoreCase = false;
};

TEST(RegexLibrary, FindsTheLeftmostPreferredMatch) {
  const Case cases[] = {
      {u"abc", u"xxabcx", 2, 3},
      {u"a.c", u"a\nc abc", 4, 3}, // "." stops at a line feed
      {u"[0-9]+", u"ab 123 4", 3, 3},
      {u"[^a-c ]+", u"abc de", 4, 2},
      {u"a|ab", u"ab", 0, 1}, // the earlier alternative wins
      {u"ab|a", u"ab", 0, 2},
      {u"a*", u"baa", 0, 0},      // the leftmost start wins, even when empty
      {u"a+?", u"aaa", 0, 1},     // lazy
      {u"<.*>", u"<a><b>", 0, 6}, // greedy
      {u"<.*?>", u"<a><b>", 0, 3},
      {u"x{2,3}", u"x xxxx", 2, 3},
      {u"x{2}", u"xxx", 0, 2},
      {u"x{2,}", u"xxxxx", 0, 5},
      {u"(?:ab)+", u"ababa", 0, 4},
      {u"^b", u"ab\nb", 3, 1}, // line anchors
      {u"a$", u"a b a\nc", 4, 1},
      {u"\\bcat\\b", u"concat cat", 7, 3},
      {u"\\Bcat", u"cat concat", 7, 3},
      {u"\\d\\s\\w", u"a1 b", 1, 3},
      {u"[\\d_]+", u"ab_1_", 2, 3},
      {u"\\(x\\)", u"f(x)", 1, 3}, // escaped punctuation is literal
      {u"a{b", u"xa{b", 1, 3},     // "{" that starts no count is literal
      {u"\\u0041\\x42", u"zAB", 1, 2},
      {u"[]a]", u"x]", 1, 1}, // "]" first in a set is literal
      {u"[a-]", u"x-", 1, 1},
      {u"(a*)*b", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac", -1, 0}, // no blow-up
      {u"", u"abc", 0, 0},
      {u"ABC", u"xabc", 1, 3, true},
      {u"[A-C]+", u"xcab", 1, 3, true},
      {u"ABC", u"xabc", -1, 0, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<RegexPort> re = makeRegexLibrary();
    std::u16string text(c.text);
    ASSERT_EQ(re->compile(c.pattern, c.ignoreCase), 1) << std::string(c.pattern, c.pattern + 3);
    // No real match has a start or length of -9, so a search that claims success without writing
    // them fails the comparisons below.
    int start = -9, length = -9;
    // A distance equal to the text's size admits each start from 0 up to and including the end of
    // the text.
    int result = re->searchRange(text, start, length, 0, static_cast<int>(text.size()));
    std::u16string p(c.pattern);
    SCOPED_TRACE(std::string(p.begin(), p.end()));
    // The result must be exactly -1, since -2 is kept for a refused pattern; start and length are
    // not compared when nothing matches.
    if (c.start < 0) {
      EXPECT_EQ(result, -1);
      continue;
    }
    // An empty match also has to give a positive result, so the result cannot simply be the
    // length: "a*" on "baa" succeeds with length 0.
    EXPECT_GT(result, 0);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(length, c.length);
  }
}

// The last two arguments are the first start to try and a signed distance to the last one, so a
// distance of n admits |n| + 1 starts. The text has matches at 0, 3 and 6; starting at 1 with
// distance 7 skips the first and finds 3.
TEST(RegexLibrary, RangesLimitTheStartsInBothDirections) {
  std::unique_ptr<RegexPort> re = makeRegexLibrary();
  std::u16string text = u"ab ab ab";
  ASSERT_EQ(re->compile(u"ab", false), 1);
  int start = 0, length = 0;
  EXPECT_GT(re->searchRange(text, start, length, 1, 7), 0);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(re->searchRange(text, start, length, 1, 1), -1); // starts 1 and 2 only
  EXPECT_GT(re->searchRange(text, start, length, 8, -8), 0); // backward: the last start first
  EXPECT_EQ(start, 6);
  // Starts 5 and 4 fail and 3 matches; the match at 6 lies outside the range.
  EXPECT_GT(re->searchRange(text, start, length, 5, -5), 0);
  EXPECT_EQ(start, 3);
  // Only starts 2 and 1 are tried; reaching the match at 0 would take a distance of -2.
  EXPECT_EQ(re->searchRange(text, start, length, 2, -1), -1);
  EXPECT_EQ(re->searchRange(text, start, length, 9, 1), -1); // beyond the text
  ASSERT_EQ(re->compile(u"$", false), 1);
  // With no line feed in the text, "$" matches only at 8, so a distance of 7 would miss it.
  EXPECT_GT(re->searchRange(text, start, length, 0, 8), 0); // the end itself is a start
  EXPECT_EQ(start, 8);
}

TEST(RegexLibrary, ReplacementTemplates) {
  std::unique_ptr<RegexPort> re = makeRegexLibrary();
  std::u16string text = u"x = key7;";
  ASSERT_EQ(re->compile(u"([a-z]+)([0-9])(z)?", false), 1);
  int start = 0, length = 0;
  // The match is "key7" at 4: group 1 holds "key", group 2 holds "7" and the optional group 3
  // takes no part.
  ASSERT_GT(re->searchRange(text, start, length, 2, 7), 0);
  struct Row {
    const char16_t* pattern;
    const char16_t* expected;
  } rows[] = {
      {u"\\2-\\1", u"7-key"},
      {u"[\\0]", u"[key7]"},
      {u"\\3!", u"!"}, // a group that took no part is empty
      {u"a\\\\b\\n\\t\\q", u"a\\b\n\tq"},
      {u"end\\", u"end\\"},
  };
  // Templates are more lenient than patterns: \q yields "q" and a trailing backslash stays as it
  // is, while compile refuses both.
  for (const Row& r : rows) {
    std::u16string result;
    EXPECT_EQ(re->replace(text, r.pattern, result), 1);
    EXPECT_EQ(result, r.expected);
  }
  std::u16string result;
  // The pattern has groups 1 to 3, with \0 for the whole match, so \4 is the first number refused.
  EXPECT_EQ(re->replace(text, u"\\4", result), 0);
  EXPECT_EQ(re->lastError(), u"replacement refers to group 4, which the pattern lacks");
}

// The reported column is where reading stopped, which can be one past the pattern: "(ab" has three
// units and reports column 4. The size limit concerns the pattern as a whole and names no column.
TEST(RegexLibrary, RefusedPatternsSayWhy) {
  struct Row {
    const char16_t* pattern;
    const char16_t* error;
  } rows[] = {
      {u"(ab", u"regular expression error at column 4: missing )"},
      {u"ab)", u"regular expression error at column 3: unmatched )"},
      {u"[ab", u"regular expression error at column 4: missing ]"},
      {u"*a", u"regular expression error at column 1: nothing to repeat"},
      {u"a**", u"regular expression error at column 3: nothing to repeat"},
      {u"^*", u"regular expression error at column 2: nothing to repeat"},
      {u"[z-a]", u"regular expression error at column 5: range out of order"},
      {u"a{3,2}", u"regular expression error at column 7: repetition counts out of order"},
      {u"a{1001}", u"regular expression error at column 8: repetition count above 1000"},
      {u"a\\", u"regular expression error at column 3: trailing backslash"},
      {u"\\q", u"regular expression error at column 2: unknown escape \\q"},
      {u"(a)\\1", u"regular expression error at column 5: back-references are not supported"},
      {u"(?=a)", u"regular expression error at column 2: unknown group kind"},
      {u"\\u12", u"regular expression error at column 5: incomplete hexadecimal escape"},
      {u"(a{1000}){1000}", u"regular expression error: pattern is too large"},
  };
  for (const Row& r : rows) {
    std::unique_ptr<RegexPort> re = makeRegexLibrary();
    EXPECT_EQ(re->compile(r.pattern, false), 0);
    EXPECT_FALSE(re->hasCompiled());
    EXPECT_EQ(re->lastError(), r.error);
  }
  // These groups are never closed either, but the depth limit is met at column 201, before the end
  // of the pattern could report a missing parenthesis.
  std::u16string deep(300, u'(');
  std::unique_ptr<RegexPort> re = makeRegexLibrary();
  EXPECT_EQ(re->compile(deep, false), 0);
  EXPECT_EQ(re->lastError(), u"regular expression error at column 201: pattern is nested too deeply");
  int start = 0, length = 0;
  EXPECT_EQ(re->searchRangeCompile(u"[", u"abc", start, length, 0, 3, false), -2);
}

// No "y" exists, so the search can end only by trying everything or by running out of budget.
// Trying each start by itself would read about 5000 * 5000 / 2 = 12.5 million units, while the
// second budget leaves just 200 steps for each unit of text. The same machine serves both calls,
// so a stopped run must leave it usable.
TEST(RegexMachine, StopsWhenTheBudgetRunsOut) {
  regex::Program program = regex::compilePattern(u"[^x]*y", false);
  regex::Machine machine(program);
  std::u16string text(5000, u'a');
  long long budget = 1000;
  EXPECT_EQ(machine.search(text, 0, 5000, budget), regex::RunResult::tooMuchWork);
  budget = 1'000'000;
  EXPECT_EQ(machine.search(text, 0, 5000, budget), regex::RunResult::notFound);
}

} // namespace
} // namespace cvx::edit
