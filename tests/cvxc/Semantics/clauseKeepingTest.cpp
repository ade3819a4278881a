// What the linking of clause terms keeps of a clause: a clause in which the linking changes no term
// comes out as the clause that went in, whatever goals it nests, and a clause with one changed term
// is rebuilt only along the path to that term (its other goals are the ones that went in).
#include "cvxc/Semantics/semanticsAnalysis.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "phase4SourceUnit.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

// The class whose implementation holds the clause `run` under test.
const std::u16string declarations = u"class c\n"
                                    u"  predicates\n"
                                    u"    run : (integer X) nondeterm.\n"
                                    u"    p : (integer X).\n"
                                    u"    q : () -> integer* L.\n"
                                    u"    m : (integer* L) -> integer E nondeterm.\n"
                                    u"    r : ().\n"
                                    u"end class c\n"
                                    u"implement c\n"
                                    u"  clauses\n"
                                    u"    p(_).\n"
                                    u"    q() = [1, 2].\n"
                                    u"    m([E | _]) = E.\n"
                                    u"    r().\n";

// The bodies of the clause `run` before and after the run of phase 4 over implementations; both
// empty when the program does not come through it without errors.
struct bodies {
  const eTerm* before = nullptr;
  const eTerm* after = nullptr;
};

// The body of `run`, below the cut scope that may enclose it.
const eTerm* runBody(const eCompilationUnit* unit) {
  const eTerm* body = nullptr;
  unit->getClause_nd([&](eClassImplementation*, const eClause* clause) {
    if (clause->name->name.text == u"run") body = clause->body;
    return body == nullptr;
  });
  while (body && is<eTerm::cutscope>(body)) body = as<eTerm::cutscope>(body).goal;
  return body;
}

bodies linkedRunClause(const std::u16string& runClause) {
  phase4TreeServices services;
  phase4TestSource file;
  eCompilationUnit* unit =
      translatedForPhase4(file, declarations + u"  clauses\n    " + runClause + u"\nend implement c\n");
  if (!unit) return {};
  semanticsAnalysis::semanticAnalyser(unit, false);
  unit->actualizeImplementationsTable();
  bodies result{runBody(unit), nullptr};
  semanticsAnalysis::semanticAnalyser(unit, true);
  result.after = runBody(unit);
  const bool clean = messageMgr::_getErrorCount() == 0;
  delete unit;
  return clean ? result : bodies{};
}

TEST(ClauseKeeping, AClauseWhoseTermsTheLinkingLeavesAsTheyAreIsKept) {
  const std::vector<std::u16string> clauses = {
      u"run(X) :- p(X), p(X + 1).",
      u"run(X) :- if X > 1 then p(X) else p(0) end if.",
      u"run(X) :- try p(X) catch _ do p(0) end try.",
      u"run(X) :- try p(X) finally p(0) end try.",
      u"run(X) :- F = { (A) = A + X }, p(F(2)).",
      u"run(X) :- foreach E = m(q()) do p(E + X) end foreach.",
      u"run(X) :- p(X) ; p(0).",
      u"run(X) :- X = m(q()), !, p(X).",
  };
  for (const std::u16string& clause : clauses) {
    SCOPED_TRACE(std::string(clause.begin(), clause.end()));
    const bodies linked = linkedRunClause(clause);
    ASSERT_NE(linked.before, nullptr);
    EXPECT_EQ(linked.after, linked.before);
  }
}

TEST(ClauseKeeping, AClauseWithAChangedTermKeepsTheGoalsBesideIt) {
  // The call written without parentheses becomes an application; the if-then-else before it is
  // left as it is.
  const bodies linked = linkedRunClause(u"run(X) :- if X > 1 then p(X) else p(0) end if, r.");
  ASSERT_NE(linked.before, nullptr);
  ASSERT_NE(linked.after, linked.before);
  ASSERT_TRUE(is<eTerm::andterm>(linked.before) && is<eTerm::andterm>(linked.after));
  EXPECT_EQ(as<eTerm::andterm>(linked.after).left, as<eTerm::andterm>(linked.before).left);
  EXPECT_NE(as<eTerm::andterm>(linked.after).right, as<eTerm::andterm>(linked.before).right);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
