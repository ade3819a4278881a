// Grammar decisions that the corpus does not pin down one by one: operator precedence and
// grouping, where relations may stand, positions of reduced rules, keyword contexts set by the
// grammar, the line count and the parse result of empty and abandoned texts.
#include "cvxcgen/parser/parser.h"
#include "dumpBuilder.h"

#include <gtest/gtest.h>

namespace {

using namespace cvx::cgen::parsertest;

// The dump of the goal's formula in "goal <formula>.".
std::string goalFormula(const std::string& formula) {
  ParseOutcome o = parseForTest("goal " + formula + ".");
  EXPECT_TRUE(o.messages.empty()) << formula << ": " << o.messages.front();
  const std::string head = "SyntaxTree([GoalUnit(", tail = ", EndClause)])";
  if (o.tree.rfind(head, 0) != 0 || o.tree.size() < head.size() + tail.size()) return o.tree;
  return o.tree.substr(head.size(), o.tree.size() - head.size() - tail.size());
}

std::string op(const char* name, std::initializer_list<std::string> args) {
  std::string s = std::string("TermApplication(NamedTerm(Name(\"") + name + "\", \"" + name + "\")), [";
  bool first = true;
  for (auto& a : args) s += (first ? "" : ", ") + a, first = false;
  return s + "])";
}
std::string num(const char* n) {
  return std::string("IntegralLiteral(\"") + n + "\")";
}
std::string atom(const char* n) {
  return std::string("NamedTerm(Name(\"") + n + "\", \"" + n + "\"))";
}

TEST(Grammar, OperatorPrecedenceAndGrouping) {
  struct Case {
    const char* formula;
    std::string dump;
  } cases[] = {
      {"1 + 2 * 3", op("+", {num("1"), op("*", {num("2"), num("3")})})},
      {"2 ^ 3 ^ 2", op("^", {num("2"), op("^", {num("3"), num("2")})})},
      {"-2 ^ 2", op("-", {op("^", {num("2"), num("2")})})},
      {"-a * b", op("*", {op("-", {atom("a")}), atom("b")})},
      {"+a ^ b", op("^", {op("+", {atom("a")}), atom("b")})},
      {"10 - 2 - 3", op("-", {op("-", {num("10"), num("2")}), num("3")})},
      {"6 div 2 mod 4", op("mod", {op("div", {num("6"), num("2")}), num("4")})},
      {"(1 + 2) * 3", op("*", {op("+", {num("1"), num("2")}), num("3")})},
      {"b, c ; d", "OrTerm(AndTerm(" + atom("b") + ", " + atom("c") + "), " + atom("d") + ")"},
      {"b ; c, d", "OrTerm(" + atom("b") + ", AndTerm(" + atom("c") + ", " + atom("d") + "))"},
      {"b and c or d", "OrTerm(AndTerm(" + atom("b") + ", " + atom("c") + "), " + atom("d") + ")"},
      {"a = 1 + 2", op("=", {atom("a"), op("+", {num("1"), num("2")})})},
      {"[]", op("[]", {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    std::string dump = goalFormula(c.formula);
    if (std::string(c.formula) == "[]")
      EXPECT_EQ(dump, "List([])");
    else
      EXPECT_EQ(dump, c.dump);
  }
}

TEST(Grammar, ChainedRelationIsASyntaxError) {
  // The goal's formula is complete after "a = b", so the "." is what is missing.
  EXPECT_EQ(parseForTest("goal a = b = c.").messages,
            (std::vector<std::string>{"1:12: c161 Syntax error: '.' is expected"}));
  EXPECT_EQ(parseForTest("goal p(a = b = c).").messages,
            (std::vector<std::string>{"1:14: c150 Syntax error"}));
}

TEST(Grammar, ArityPositionCoversNumberAndEllipsisOnly) {
  ParseOutcome o =
      parseForTest("implement x\nresolve\n  p/2 from s, q/1... externally\nend implement x", true);
  EXPECT_TRUE(o.messages.empty());
  EXPECT_NE(o.tree.find("ResolutionProperties(@3:5-3:6, 1, ResolutionProperty_Arity(@3:5-3:6, \"2\")"),
            std::string::npos)
      << o.tree;
  EXPECT_NE(o.tree.find("ResolutionProperties(@3:17-3:21, 1, ResolutionProperty_Arity(@3:17-3:21, \"1\"), "
                        "ResolutionProperty_Ellipsis(@3:17-3:21))"),
            std::string::npos)
      << o.tree;
}

// A rule whose first part is empty (an optional part left out, an empty list) starts where its
// first token does; its cursor must not reach back to the start of the text.
TEST(Grammar, RulesThatBeginWithAnEmptyPartStartAtTheirFirstToken) {
  struct Case {
    const char* source;
    const char* expected; // a piece of the dump with positions
  } cases[] = {
      {"class x\ndomains\n  d = bitsize 16.\nend class x", "IntegralTypeExpression(@3:7-3:17, "},
      {"class x\ndomains\n  d = [1 .. 9].\nend class x", "IntegralTypeExpression(@3:7-3:15, "},
      {"class x\ndomains\n  d =\n    digits 5 [0 .. 1].\nend class x", "(@4:5-4:22, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    ParseOutcome o = parseForTest(c.source, true);
    EXPECT_TRUE(o.messages.empty());
    EXPECT_NE(o.tree.find(c.expected), std::string::npos) << o.tree;
  }
}

TEST(Grammar, AsIsANameForTheFirstPredicateOnly) {
  // The first declaration's name is read before the section's keyword context applies.
  EXPECT_TRUE(parseForTest("class x\npredicates\n  as : ().\nend class x").messages.empty());
  EXPECT_EQ(parseForTest("class x\npredicates\n  p : ().\n  as : ().\nend class x").messages,
            (std::vector<std::string>{"4:3: c150 Syntax error"}));
  // In the context of class predicates the context applies at once.
  EXPECT_EQ(parseForTest("class x\nclass predicates\n  as : ().\nend class x").messages,
            (std::vector<std::string>{"3:3: c150 Syntax error"}));
}

TEST(Grammar, LinkNameOfAPredicateDomain) {
  ParseOutcome o = parseForTest("class x\ndomains\n  f = (integer) language c as \"linked\".\nend class x");
  EXPECT_TRUE(o.messages.empty());
  EXPECT_NE(o.tree.find("CallingConvention(\"c\", \"c\"), StringLiteral(\"linked\")"), std::string::npos)
      << o.tree;
}

TEST(Grammar, AnyflowIsANameInProperties) {
  EXPECT_TRUE(parseForTest("class x\nproperties\n  p : anyflow.\nend class x").messages.empty());
}

TEST(Grammar, EmptyTextGivesAnEmptyTreeAndCountsOneLine) {
  std::uint32_t before = cvx::cgen::syntax::getTotalLines();
  ParseOutcome o = parseForTest("");
  EXPECT_EQ(o.tree, "SyntaxTree([])");
  EXPECT_EQ(cvx::cgen::syntax::getTotalLines() - before, 1u);
  parseForTest("goal true.\n\n");
  EXPECT_EQ(cvx::cgen::syntax::getTotalLines() - before, 4u);
}

TEST(Grammar, LinesCountOnceWhenRecoveryReadsTheEndAgain) {
  std::uint32_t before = cvx::cgen::syntax::getTotalLines();
  ParseOutcome o = parseForTest("implement x\nclauses\n  p() :- q");
  EXPECT_FALSE(o.hasTree);
  EXPECT_EQ(cvx::cgen::syntax::getTotalLines() - before, 3u);
}

TEST(Grammar, AbandonedParseReturnsNoTreeAfterASuccessfulOne) {
  EXPECT_TRUE(parseForTest("goal true.").hasTree);
  EXPECT_FALSE(parseForTest("implement x\nclauses\n  p() :- q").hasTree);
}

} // namespace

namespace {

TEST(Grammar, EntryReadsTheTextUpToItsTerminatingNul) {
  std::u16string text = u"goal true.";
  TestSourceFile file;
  DumpBuilder builder;
  MessageRecorder messages;
  auto tree = cvx::cgen::syntax::Parser(&file, text.data(), &builder, &messages);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(DumpBuilder::text(tree),
            "SyntaxTree([GoalUnit(NamedTerm(Name(\"true\", \"true\")), EndClause)])");
  EXPECT_TRUE(messages.lines.empty());
}

} // namespace
