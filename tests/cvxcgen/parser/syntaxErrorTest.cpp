// Syntax errors of the driver and the grammar's checks: the message and its position, recovery
// that reports independent errors in different sections, and the bound on nesting.
#include "cvxcgen/parser/parseSession.h"
#include "dumpBuilder.h"

#include <gtest/gtest.h>

namespace {

using cvx::cgen::parsertest::parseForTest;

// Feeds small faulty sources to parseForTest and compares the messages it hands back as whole
// strings, so code, wording, position, order and count are all pinned. Tables of ErrorCase rows
// cover single errors and stray tokens. The recovery tests also search the dumped tree for nodes
// that must have survived or vanished. The tests at the end build their sources by repetition, to
// bring parenthesis nesting up to the parser's bound and past it.
struct ErrorCase {
  // Printed through SCOPED_TRACE, so a failing row can be told from its neighbours.
  const char* name;
  const char* source;
  std::vector<std::string> messages;
};

TEST(SyntaxErrors, MessagesAtTheirPositions) {
  const ErrorCase cases[] = {
      {"missing dot",
       "class x\nclauses\n  p() :- q()\n  r().\nend class x\n",
       {"4:3: c161 Syntax error: '.' is expected"}},
      {"missing dot before ..", "goal p() ..\n", {"1:10: c150 Syntax error"}},
      {"syntax error",
       "implement x\nclauses\n  p() :- q(, r).\nend implement x\n",
       {"3:12: c150 Syntax error"}},
      {"upper-case scope name",
       "class X\nend class x\n",
       {"1:7-1:8: c155 The identifier 'X' must start with a lowercase letter"}},
      {"upper-case flow",
       "class x\npredicates\n  p : (integer) determ (I).\nend class x\n",
       {"3:25-3:26: c155 The identifier 'I' must start with a lowercase letter"}},
      {"unexpected end", "implement x\nclauses\n  p() :- q", {"3:11: c173 Unexpected end of file"}},
      {"equals expected in domains",
       "class x\ndomains\n  d == integer.\nend class x\n",
       {"3:5-3:7: c161 Syntax error: '=' is expected"}},
      {"equals expected in constants",
       "class x\nconstants\n  c <> 1.\nend class x\n",
       {"3:5-3:7: c161 Syntax error: '=' is expected"}},
      {"assignment expected in facts",
       "class x\nfacts\n  f : integer = 0.\nend class x\n",
       {"3:15-3:16: c161 Syntax error: ':=' is expected"}},
      {"slash expected in arity",
       "implement x\nresolve\n  p*2 from y\nend implement x\n",
       {"3:4-3:5: c161 Syntax error: '/' is expected"}},
      {"star expected in list type",
       "class x\ndomains\n  d = integer/.\nend class x\n",
       {"3:14-3:15: c161 Syntax error: '*' is expected"}},
      {"to expected in delegation",
       "implement x\ndelegate\n  p/1 by y\nend implement x\n",
       {"3:7-3:9: c161 Syntax error: 'to' is expected"}},
      {"to expected in interface delegation",
       "implement x\ndelegate\n  interface i into y\nend implement x\n",
       {"3:15-3:19: c161 Syntax error: 'to' is expected"}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing the whole vectors also fails a row that reports a further, follow-on error.
    EXPECT_EQ(parseForTest(c.source).messages, c.messages);
  }
}

TEST(SyntaxErrors, RecoveryReportsIndependentErrorsInDifferentSections) {
  auto outcome = parseForTest("implement x\n"
                              "clauses\n"
                              "  p() :- q(, 1).\n"
                              "  r().\n"
                              "domains\n"
                              "  d = ).\n"
                              "  e = integer.\n"
                              "end implement x\n"
                              "goal r().\n");
  EXPECT_EQ(outcome.messages,
            (std::vector<std::string>{"3:12: c150 Syntax error", "6:7: c150 Syntax error"}));
  // Without a tree the searches below would say nothing about recovery, so the test stops here.
  ASSERT_TRUE(outcome.hasTree);
  // The broken clause and domain are dropped; what follows each error is kept.
  EXPECT_NE(outcome.tree.find("ClauseHead(Name(\"r\", \"r\"), [])"), std::string::npos);
  EXPECT_NE(outcome.tree.find("DomainName(Name(\"e\", \"e\"))"), std::string::npos);
  EXPECT_EQ(outcome.tree.find("DomainName(Name(\"d\", \"d\"))"), std::string::npos);
  EXPECT_NE(outcome.tree.find("GoalUnit"), std::string::npos);
}

TEST(SyntaxErrors, ErrorAtASectionKeywordResumesWithThatSection) {
  auto outcome = parseForTest("class x\n"
                              "predicates\n"
                              "  p : (integer\n"
                              "clauses\n"
                              "  q().\n"
                              "end class x\n");
  EXPECT_EQ(outcome.messages, (std::vector<std::string>{"4:1: c150 Syntax error"}));
  // The keyword must not be swallowed by recovery, or q() would have no section to belong to. The
  // bracket in the searched text pins q as the first clause of that section.
  EXPECT_NE(outcome.tree.find("ClausesSection([Clause(ClauseHead(Name(\"q\""), std::string::npos)
      << outcome.tree;
}

// A token that can start no unit, clause or declaration is skipped and parsing resumes: the
// error that follows it is reported too.
TEST(SyntaxErrors, StrayTokenIsFollowedByTheNextIndependentError) {
  // The second message in each row is the proof that parsing resumed, since its error lies in a
  // later, unrelated construct. After "goal p()" only the dot is missing, so the stray parenthesis
  // there gives c161 instead of c150.
  const ErrorCase cases[] = {
      {"between units", "goal a.\n)\ngoal b(.\n", {"2:1: c150 Syntax error", "3:8: c150 Syntax error"}},
      {"before a declaration",
       "class c\n  predicates\n    P : ().\n    q : (.\nend class c\n",
       {"3:5: c150 Syntax error", "4:10: c150 Syntax error"}},
      {"at the start of a clause",
       "implement x\nclauses\n  ) p().\n  q(.\nend implement x\n",
       {"3:3: c150 Syntax error", "4:5: c150 Syntax error"}},
      {"after a goal",
       "goal p() )\ngoal q(.\n",
       {"1:10: c161 Syntax error: '.' is expected", "2:8: c150 Syntax error"}},
      {"inside a namespace",
       "namespace n\n)\nclass c\n  predicates\n    q : (.\nend class c\n",
       {"2:1: c150 Syntax error", "5:10: c150 Syntax error"}},
      {"before a section",
       "class c\n  ]\n  predicates\n    q : (.\nend class c\n",
       {"2:3: c150 Syntax error", "4:10: c150 Syntax error"}},
      {"before a domain",
       "class c\n  domains\n    ) d = integer.\n    e = (.\nend class c\n",
       {"3:5: c150 Syntax error", "4:10: c150 Syntax error"}},
      // A string literal is read with the token after it scanned ahead: recovery starts there.
      {"a string between units",
       "goal a.\n\"s\" x\ngoal b(.\n",
       {"2:1: c150 Syntax error", "3:8: c150 Syntax error"}},
      {"a string at the start of a clause",
       "implement x\nclauses\n  \"s\" p().\n  q(.\nend implement x\n",
       {"3:3: c150 Syntax error", "4:5: c150 Syntax error"}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseForTest(c.source).messages, c.messages);
  }
}

// Recovery that keeps coming back to the end of the text reports it once, marks every return
// after the first as the end of the phase, and gives up after a bounded number of returns.
TEST(SyntaxErrors, ErrorsRepeatedAtOnePositionAreReportedOnceAndBounded) {
  auto outcome = parseForTest("class c\n  domains\n");
  EXPECT_EQ(outcome.messages, (std::vector<std::string>{"3:1: c173 Unexpected end of file"}));
  EXPECT_FALSE(outcome.hasTree);
  // The first return reports the error and is not marked, which leaves one call fewer than the
  // limit: a limit of 5 would give 4.
  EXPECT_EQ(outcome.endPhaseCalls, int(cvx::cgen::parser::ParseSession::repeatLimit) - 1);
}

TEST(SyntaxErrors, EndOfTextDuringRecoveryAbandonsTheParse) {
  // The parentheses are still open when the text runs out, so recovery finds no later clause or
  // section to resume at.
  auto outcome = parseForTest("class x\nclauses\n  p() :- (((\n");
  EXPECT_FALSE(outcome.hasTree);
  EXPECT_EQ(outcome.messages, (std::vector<std::string>{"4:1: c173 Unexpected end of file"}));
}

TEST(SyntaxErrors, OrdinaryDeepNestingParses) {
  std::string source = "goal X = ";
  for (int i = 0; i < 2000; ++i) source += "(";
  source += "1";
  for (int i = 0; i < 2000; ++i) source += ")";
  source += ", if X = 0 then a()";
  // The first condition tests 0, so these go from 1 to 60 and form one long chain of branches
  // after the 2000 nested parentheses.
  for (int i = 0; i < 60; ++i) source += " elseif X = " + std::to_string(i + 1) + " then b()";
  source += " else c() end if.\n";
  auto outcome = parseForTest(source);
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_TRUE(outcome.hasTree);
}

TEST(SyntaxErrors, NestingBeyondTheStackBoundIsReportedOnce) {
  std::string source = "goal X = ";
  // Well above the depth of 99993 that the next test shows to parse.
  source += std::string(120000, '(');
  source += "1";
  source += std::string(120000, ')');
  source += ".\n";
  auto outcome = parseForTest(source);
  EXPECT_FALSE(outcome.hasTree);
  // Checked with ASSERT because the next line reads the first element.
  ASSERT_EQ(outcome.messages.size(), 1u);
  EXPECT_NE(outcome.messages[0].find("c158 Overflow during syntax parse"), std::string::npos);
}

// The bound itself: the deepest nesting that parses and one level more, so that the depth check
// and the stack's growth cannot drift by an entry.
TEST(SyntaxErrors, TheNestingBoundLiesBetweenTwoDepths) {
  struct Case {
    int depth;
    // The depths are neighbours, so a shift of the bound either way fails a row: one level lower
    // rejects 99993, one level higher accepts 99994.
    bool parses;
  } cases[] = {{99993, true}, {99994, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    const std::string source =
        "goal X = " + std::string(c.depth, '(') + "1" + std::string(c.depth, ')') + ".\n";
    auto outcome = parseForTest(source);
    EXPECT_EQ(outcome.hasTree, c.parses);
    // The rejected depth must give a single message, although thousands of closing parentheses
    // follow the point of overflow.
    EXPECT_EQ(outcome.messages.size(), c.parses ? 0u : 1u);
  }
}

} // namespace
