// Unreachable-code removal on hand-built bodies with hand-made cut modes: what can never run is
// dropped and reported (c651) at the end of the clause, shared sub-terms only when every place
// that uses them is unreachable; code-free succeeds and cut scopes without a cut go silently.
#include "cvxc/Normalize2/unreachOptimize.h"

#include "cutModes.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"
#include "messageTexts.h"
#include "printedTerms.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

class unreachOptimizeTest : public entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    fx.beginClause(3);
  }
  const eTerm* call(std::u16string_view name, std::uint32_t line) {
    return mkTerm::termapplication(eApplicationInfo::_new(fx.at(line)), fx.name(name), {});
  }
  const eTerm* fail(std::uint32_t line = 7) { return mkTerm::failterm(eBaseTermInfo::_new(fx.at(line))); }
  const eTerm* codeFreeSucceed() { return eTools::_mk_succeedTerm(*eBaseInfo::_new(fx.at(8))); }
  const eTerm* disjunction(const eTerm* a, const eTerm* b) {
    return mkTerm::orterm(eFormulaInfo::_new(fx.at(13)), a, b);
  }
  const eTerm* ifThenElse(const eTerm* c, const eTerm* t, const eTerm* e) {
    return mkTerm::ifthenelseterm(eFormulaInfo::_new(fx.at(14)), c, t, e);
  }
  const eTerm* cutScope(const eTerm* goal) { return mkTerm::cutscope(eFormulaInfo::_new(fx.at(15)), goal); }
  const eTerm* cut() { return mkTerm::cutterm(eBaseTermInfo::_new(fx.at(16))); }
  const eTerm* trap(const eTerm* goal, const eTerm* handler) {
    return mkTerm::trapterm(eFormulaInfo::_new(fx.at(18)), goal,
                           mkLocation::anonymous(eVariableInfo::_new(fx.at(18))), handler);
  }
  const eTerm* tryFinally(const eTerm* goal, const eTerm* always) {
    return mkTerm::finallyterm(eFormulaInfo::_new(fx.at(19)), goal, always);
  }
  // A case on X with a branch per given character, in their order, and an otherwise.
  const eTerm* caseOf(std::initializer_list<std::pair<char16_t, const eTerm*>> branches,
                      const eTerm* otherwise) {
    std::vector<const eCaseMatch*> cases;
    for (const auto& [c, branch] : branches)
      cases.push_back(mk_eCaseMatch(mkMatch::matchliteral(mkLiteral::character(c)), branch));
    return mkTerm::commoncase(eBaseInfo::_new(fx.at(17)), as<eTerm::location>(fx.var(u"X")).where,
                              mkList<eCaseMatch>(std::span<const eCaseMatch* const>(cases)), otherwise);
  }
  std::string optimised(const eTerm* body, bool cloned = false) {
    const eClause* c = fx.clause(u"c", {}, nullptr, body);
    c->info->isCloned(cloned);
    return printedTerm(unreachOptimize::_unreachOptimize(c)->body);
  }
  static std::string c651At(std::uint32_t line) {
    return "c651 Unreachable or excessive code (removed by the optimization) @" + std::to_string(line);
  }
  // The recorded messages, each with the line it is at.
  static std::vector<std::string> messagesWithLines() {
    messageMgr::flush();
    std::vector<std::string> texts;
    for (const message::msg& m : messageMgr::recordedMessages()) {
      std::string text = "c" + std::to_string(m.code) + " ";
      for (char16_t c : m.text) text += static_cast<char>(c);
      texts.push_back(text + " @" + std::to_string(m.position.start >> 12));
    }
    return texts;
  }

  handMadeCutModes modes_;
  regionGuard guard_{fileRegion()};
  entityFixture fx{fileRegion()};
};

TEST_F(unreachOptimizeTest, codeThatCanNeverRunIsRemovedAndReported) {
  struct row {
    const char* what;
    std::function<const eTerm*()> body;
    const char* expected;
    std::vector<std::string> messages;
  };
  const std::vector<row> rows = {
      {"after a fail", [&] { return fx.conj(fail(), call(u"q", 21)); }, "fail", {c651At(21)}},
      {"after a goal that never succeeds",
       [&] { return fx.conj(call(u"neverBack", 20), call(u"q", 21)); },
       "neverBack()",
       {c651At(21)}},
      {"after a goal that succeeds only after its cut",
       [&] { return fx.conj(call(u"cuttingBack", 20), call(u"q", 21)); },
       "cuttingBack(),\nq()",
       {}},
      {"a code-free succeed goes silently",
       [&] { return fx.conj(codeFreeSucceed(), call(u"q", 21)); },
       "q()",
       {}},
      {"a fail branch goes silently", [&] { return disjunction(fail(), call(u"q", 21)); }, "q()", {}},
      {"the alternative of a goal that cannot fail before a cut",
       [&] { return disjunction(call(u"neverBack", 20), call(u"q", 21)); },
       "neverBack()",
       {c651At(21)}},
      {"the alternative of a goal that succeeds only after its cut",
       [&] { return disjunction(call(u"cuttingBack", 20), call(u"q", 21)); },
       "cuttingBack()",
       {c651At(21)}},
      // if ok() then a() else b() end if with ok a procedure: the else branch is removed.
      {"the else branch of a condition that cannot fail",
       [&] {
         const eTerm* condition = call(u"ok", 20);
         as<eTerm::termapplication>(condition).info->setCutMode(
             {std::nullopt, std::nullopt, fx.at(20), std::nullopt, std::nullopt});
         return ifThenElse(condition, call(u"a", 21), call(u"b", 22));
       },
       "ok(),\na()",
       {c651At(22)}},
      {"both branches of a condition that never returns",
       [&] { return ifThenElse(call(u"neverBack", 20), call(u"a", 21), call(u"b", 22)); },
       "neverBack()",
       {c651At(21), c651At(22)}},
      {"the then branch of a condition that cannot succeed",
       [&] { return ifThenElse(call(u"failingTest", 20), call(u"a", 21), call(u"b", 22)); },
       "failingTest()\nor\n    b()",
       {c651At(21)}},
      {"a cut scope without a cut is its body",
       [&] { return cutScope(fx.conj(call(u"q", 21), call(u"r", 22))); },
       "q(),\nr()",
       {}},
      {"a cut scope with a cut stays",
       [&] { return cutScope(fx.conj(call(u"q", 21), cut())); },
       "cutScope$((\n    q(),\n    !\n))",
       {}},
      // A cut in any part of a try cuts the scope around the try.
      {"a cut scope with a cut in a try part stays",
       [&] { return cutScope(trap(fx.conj(call(u"q", 21), cut()), call(u"h", 22))); },
       "cutScope$(trap((\n    q(),\n    !\n),_,h()))",
       {}},
      {"a cut scope with a cut in a catch part stays",
       [&] { return cutScope(trap(call(u"q", 21), fx.conj(call(u"h", 22), cut()))); },
       "cutScope$(trap(q(),_,(\n    h(),\n    !\n)))",
       {}},
      {"a cut scope with a cut in a try part of a finally stays",
       [&] { return cutScope(tryFinally(fx.conj(call(u"q", 21), cut()), call(u"f", 22))); },
       "cutScope$(finally((\n    q(),\n    !\n),f()))",
       {}},
      {"a cut scope with a cut in a finally part stays",
       [&] { return cutScope(tryFinally(call(u"q", 21), cut())); },
       "cutScope$(finally(q(),!))",
       {}},
      {"a cut scope with a try without a cut is its body",
       [&] { return cutScope(trap(call(u"q", 21), call(u"h", 22))); },
       "trap(q(),_,h())",
       {}},
      // The parts inside terms are walked too: a scope in a call's second argument or in the value
      // of a bind loses its cut scope, and the rest stays as it was.
      {"inside the second argument of a call",
       [&] {
         return mkTerm::termapplication(eApplicationInfo::_new(fx.at(23)), fx.name(u"p"),
                                        mkList<eTerm>({call(u"a", 21), cutScope(call(u"q", 22))}));
       },
       "p(a(), q())",
       {}},
      {"inside the value of a bind",
       [&] {
         return mkTerm::bind(eBaseInfo::_new(fx.at(23)), as<eTerm::location>(fx.var(u"X")).where,
                             cutScope(call(u"q", 22)));
       },
       "bind X to q()",
       {}},
      // Each branch of a case is walked; the branches that lose nothing stay, in their order.
      {"in one branch of a case",
       [&] {
         return caseOf({{u'a', call(u"a", 21)},
                        {u'b', fx.conj(call(u"neverBack", 20), call(u"q", 22))},
                        {u'c', call(u"c", 23)}},
                       call(u"d", 24));
       },
       "case X of\n    'a' -->>\n        a()\n    'b' -->>\n        neverBack()\n    'c' -->>\n        c()\n"
       "    _ -->>\n        d()\nend case",
       {c651At(22)}},
      {"in the otherwise of a case",
       [&] {
         return caseOf({{u'a', call(u"a", 21)}}, fx.conj(fail(), call(u"q", 22)));
       },
       "case X of\n    'a' -->>\n        a()\n    _ -->>\n        fail\nend case",
       {c651At(22)}},
      {"a removed disjunction is reported branch by branch",
       [&] { return fx.conj(call(u"neverBack", 20), disjunction(call(u"a", 21), call(u"b", 22))); },
       "neverBack()",
       {c651At(21), c651At(22)}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    messageMgr::reset();
    fx.beginClause(3);
    EXPECT_EQ(optimised(r.body()), r.expected);
    EXPECT_EQ(messagesWithLines(), r.messages);
  }
  // A case with nothing to remove comes back as it was.
  fx.beginClause(3);
  const eTerm* kept = caseOf({{u'a', call(u"a", 21)}, {u'b', call(u"b", 22)}}, call(u"d", 24));
  const eClause* keptClause = fx.clause(u"c", {}, nullptr, kept);
  EXPECT_EQ(unreachOptimize::_unreachOptimize(keptClause)->body, kept);
  // A cloned clause is rewritten the same way, silently.
  messageMgr::reset();
  EXPECT_EQ(optimised(fx.conj(fail(), call(u"q", 21)), true), "fail");
  EXPECT_TRUE(messagesWithLines().empty());
}

// A shared sub-term is reported once, and only when every place that uses it is unreachable.
TEST_F(unreachOptimizeTest, aSharedSubTermIsReportedOnlyWhenAllItsPlacesAreUnreachable) {
  auto shared = [&] {
    const eTerm* reference = eTermReferenceInfo::_mk_termReference(fx.conj(call(u"q", 30), call(u"r", 31)));
    as<eTerm::termreference>(reference).info->originalCursor(fx.at(30));
    return reference;
  };
  messageMgr::reset();
  const eTerm* once = shared();
  optimised(disjunction(once, fx.conj(call(u"neverBack", 20), once)));
  EXPECT_TRUE(messagesWithLines().empty());
  messageMgr::reset();
  fx.beginClause(4);
  const eTerm* both = shared();
  optimised(fx.conj(call(u"neverBack", 20), disjunction(both, both)));
  EXPECT_EQ(messagesWithLines(), std::vector<std::string>{c651At(30)});
  // The next clause starts afresh, even when it meets the same reference object (as an address of
  // a released region can come back): its versions are walked and reported again.
  messageMgr::reset();
  fx.beginClause(5);
  optimised(fx.conj(call(u"neverBack", 20), disjunction(both, both)));
  EXPECT_EQ(messagesWithLines(), std::vector<std::string>{c651At(30)});
}

// One pass object serves the clauses one after another. A clause that meets the objects an earlier
// clause met (as an address of a released region can come back) is judged on its own: each body
// below is optimised twice over the same objects, and the second time reports what the first did.
TEST_F(unreachOptimizeTest, aClauseMeetingAnEarlierClausesObjectsIsJudgedAlone) {
  struct row {
    const char* what;
    std::function<const eTerm*()> body;
    std::vector<std::string> messages;
  };
  const std::vector<row> rows = {
      // A written succeed with code (debug information on), counted once in its clause, is
      // reported; a count carried over hides it.
      {"a written succeed with code after a goal that never succeeds",
       [&] {
         eSucceedTermInfo* written = eSucceedTermInfo::_new_userDefined(fx.at(32));
         written->needsCodesGeneration(true);
         const eTerm* succeed = mkTerm::succeedterm(written);
         return fx.conj(call(u"neverBack", 20), succeed);
       },
       {c651At(32)}},
      // The shared sub-term ends in a cut, so the disjunction's second branch meets it after the
      // cut: the reference object itself becomes the second version, and that version, used only
      // where it is unreachable, is reported. A place carried over from the clause before lands
      // outside this clause's counts.
      {"a shared sub-term met before and after a cut",
       [&] {
         const eTerm* shared = eTermReferenceInfo::_mk_termReference(fx.conj(call(u"q", 30), cut()));
         as<eTerm::termreference>(shared).info->originalCursor(fx.at(30));
         return disjunction(shared, fx.conj(call(u"neverBack", 20), shared));
       },
       {c651At(30)}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fx.beginClause(3);
    const eTerm* body = r.body();
    for (const char* run : {"first", "second"}) {
      SCOPED_TRACE(run);
      messageMgr::reset();
      optimised(body);
      EXPECT_EQ(messagesWithLines(), r.messages);
    }
  }
}

} // namespace
} // namespace cvx::compiler::eTree::testing
