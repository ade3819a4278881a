// Clauses and clause families over parsed implementations: grouping, the not-grouped check across
// sections, heads without parentheses, clause spans and bodies, the enclosing-predicate name of
// anonymous predicates, and monitor entry guards with their diagnostics.
#include "Scope/scopeFixture.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/y2eTranslator/y2eClauses.h"
#include "termText.h"

#include <gtest/gtest.h>

namespace cvx::compiler::y2eTranslator::testing {
namespace {

using Lines = std::vector<std::string>;
using yTree::testing::parsedText;
using yTree::testing::recordedLines;

class ClauseTranslation : public eTree::testing::scopeTest {
protected:
  void SetUp() override {
    scopeTest::SetUp();
    resetState();
    implementation_ = implementation(u"c");
  }
  // The body of "implement c" (the text starts on line 2) with its clauses translated.
  void translate(std::string_view body) {
    source_ = std::make_unique<parsedText>("implement c\n" + std::string(body) + "\nend implement c\n");
    messageMgr::reset();
    ASSERT_TRUE(source_->tree);
    translateScopeClauses(yTree::as<yTree::yUnit::scope>(source_->tree->units.front()).body, implementation_);
  }
  // Each stored family as "name/arity(clause count)".
  std::vector<std::string> families() {
    std::vector<std::string> out;
    implementation_->_getClauseFamily_nd([&](eClauseFamily family) {
      out.push_back(narrow(family[0]->name->name.text) + "/" + std::to_string(family[0]->arguments.size()) +
                    "(" + std::to_string(family.size()) + ")");
      return true;
    });
    return out;
  }
  std::vector<const eClause*> clauses() {
    std::vector<const eClause*> out;
    implementation_->_getClause_nd([&](const eClause* clause) {
      out.push_back(clause);
      return true;
    });
    return out;
  }
  eClassImplementationScope* implementation_ = nullptr;
  std::unique_ptr<parsedText> source_;
};

TEST_F(ClauseTranslation, Families) {
  struct Case {
    std::string_view body;
    std::vector<std::string> families;
    Lines messages;
  } cases[] = {
      {"clauses\np(1).\np(2).\nq(1).", {"p/1(2)", "q/1(1)"}, {}},
      {"clauses\np(1).\nq(1).\np(2).",
       {"p/1(1)", "q/1(1)"},
       {"5,1 c248 The clauses of the predicate 'p/1' are not grouped together / see 3,1"}},
      {"clauses\np(1).\nclauses\np(2).",
       {"p/1(1)"},
       {"5,1 c248 The clauses of the predicate 'p/1' are not grouped together / see 3,1"}},
      {"clauses\nf(X) = X.\nq.\nf(Y) = Y.",
       {"f/1(1)", "q/0(1)"},
       {"4,1 c535 Missed obligatory parentheses when using the nullary function or in the head of the "
        "nullary "
        "predicate (fact) 'q'",
        "5,1 c248 The clauses of the predicate 'f/1->' are not grouped together / see 3,1"}},
      // A predicate and a function of one name and arity are two predicates.
      {"clauses\np(X) :- q(X).\np(X) = X + 1.", {"p/1(1)", "p/1(1)"}, {}},
      // So are heads with and without the final ellipsis.
      {"clauses\np(A, ...) :- q(A).\np(A, B) :- q(A, B).\np(C, ...) :- q(C).",
       {"p/2(1)", "p/2(1)"},
       {"5,1 c248 The clauses of the predicate 'p/2' are not grouped together / see 3,1"}},
      {"clauses\np :- q.\np() :- r.",
       {"p/0(2)"},
       {"3,1 c535 Missed obligatory parentheses when using the nullary function or in the head of the "
        "nullary "
        "predicate (fact) 'p'"}},
  };
  for (const Case& c : cases) {
    implementation_ = implementation(u"c");
    translate(c.body);
    EXPECT_EQ(families(), c.families) << c.body;
    EXPECT_EQ(recordedLines(), c.messages) << c.body;
    EXPECT_EQ(state().termcontext, termContext::tc_none) << c.body;
  }
}

TEST_F(ClauseTranslation, ClauseParts) {
  translate("clauses\n  p(X, 1) :- q(X), F = { :- r }.\n  s(\"t\").\n  v(...) = 1.");
  const std::vector<const eClause*> all = clauses();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(span(all[0]->info->_getCursor()), "3,3-3,33");
  EXPECT_EQ(listText(all[0]->arguments), "X,int(1)");
  EXPECT_EQ(termText(all[0]->result), "noterm");
  EXPECT_EQ(termText(all[0]->body), "and(q(X),=(F,{p/2|none|noterm|r}))");
  // A clause without body: a succeed with the clause's span that may be reported.
  ASSERT_EQ(termText(all[1]->body), "succeed");
  EXPECT_EQ(span(eTools::_getCursor_eTerm(all[1]->body)), "4,3-4,10");
  EXPECT_TRUE(eTree::as<eTerm::succeedterm>(all[1]->body).info->isDiagnosticsEnabled());
  EXPECT_EQ(listText(all[2]->arguments), "...");
  EXPECT_EQ(termText(all[2]->result), "int(1)");
  EXPECT_EQ(recordedLines(), Lines{});
  // The last family's name stays for what is translated later.
  EXPECT_EQ(narrow(enclosingFamilyName()), "v/1");
}

TEST_F(ClauseTranslation, EntryGuards) {
  struct Case {
    std::string_view body;
    std::vector<std::string> guarded; // "clause name:guard" per clause
    Lines messages;
  } cases[] = {
      {"clauses\ne guard ready.\ne(1).\ne(2).\nf(1).", {"e:ready", "e:ready", "f:-"}, {}},
      {"clauses\ne guard { :- ready() }.\ne(1).", {"e:{e/1|none|noterm|ready()}"}, {}},
      {"clauses\ne guard one.\ne guard two.\ne(1).",
       {"e:two"},
       {"3,1 c180 Unexpected guard declaration 'e' (it should be placed immediately before the monitor entry "
        "clause(s)) / see 4,1"}},
      {"clauses\ne guard X.\ne(1).",
       {"e:-"},
       {"3,9 c181 Illegal monitor entry guard definition (it should be a lower case identifier or a nullary "
        "anonymous predicate)"}},
      // A family dropped as not grouped takes no guard, and the guard is gone.
      {"clauses\ne(1).\nf(1).\ne guard ready.\ne(2).\nf(2).",
       {"e:-", "f:-"},
       {"6,1 c248 The clauses of the predicate 'e/1' are not grouped together / see 3,1",
        "7,1 c248 The clauses of the predicate 'f/1' are not grouped together / see 4,1"}},
      // A guard left at the end of a section is reported once and never reaches a later section.
      {"clauses\nf(1).\ne guard ready.\nclauses\ne(1).",
       {"f:-", "e:-"},
       {"4,1 c180 Unexpected guard declaration 'e' (it should be placed immediately before the monitor entry "
        "clause(s))"}},
      {"clauses\ne guard ready.\nclauses\ne guard again.\ne(1).",
       {"e:again"},
       {"3,1 c180 Unexpected guard declaration 'e' (it should be placed immediately before the monitor entry "
        "clause(s))"}},
  };
  for (const Case& c : cases) {
    implementation_ = implementation(u"c");
    translate(c.body);
    std::vector<std::string> guarded;
    for (const eClause* clause : clauses()) {
      const auto guard = clause->info->entryGuardInfoOpt();
      guarded.push_back(narrow(clause->name->name.text) + ":" + (guard ? termText(guard->term) : "-"));
    }
    EXPECT_EQ(guarded, c.guarded) << c.body;
    EXPECT_EQ(recordedLines(), c.messages) << c.body;
  }
}

TEST_F(ClauseTranslation, OneGuardValueForTheWholeFamily) {
  translate("clauses\n  e guard ready.\n  e(1).\n  e(2).");
  const std::vector<const eClause*> all = clauses();
  ASSERT_EQ(all.size(), 2u);
  const auto first = all[0]->info->entryGuardInfoOpt();
  const auto second = all[1]->info->entryGuardInfoOpt();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->term, second->term);
  EXPECT_EQ(span(first->position), "3,3-3,4");
  EXPECT_EQ(narrow(first->second), "e");
}

} // namespace
} // namespace cvx::compiler::y2eTranslator::testing
