// Location binding on hand-built clause bodies: binds of output arguments to plain variables are
// turned around and gathered in front of their conjunction, and the variable lives in the
// argument's place; everything else keeps its place.
#include "cvxc/Normalize2/locationBind.h"

#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"
#include "messageTexts.h"
#include "printedTerms.h"

#include <functional>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

class locationBindTest : public entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    fx.beginClause(3);
  }
  const eLocation* argument(std::int32_t index) {
    return fx.clauseInfo()->_mk_argument(fx.typeVariable(u"A"), eVariableInfo::_new(fx.at(4)), index);
  }
  // bind(@index, X)
  const eTerm* outputBind(const eLocation* into, const eTerm* variable) {
    as<eTerm::location>(variable).info->setTypeAndContextType(fx.typeVariable(u"A"));
    return mkTerm::bind(eBaseInfo::_new(fx.at(5)), into, variable);
  }
  const eTerm* disjunction(const eTerm* a, const eTerm* b) {
    return mkTerm::orterm(eFormulaInfo::_new(fx.at(13)), a, b);
  }
  const eTerm* body(const eTerm* term) {
    const eClause* c = fx.clause(u"c", {}, nullptr, term);
    return locationBind::_bindLocations(c)->body;
  }

  regionGuard guard_{fileRegion()};
  entityFixture fx{fileRegion()};
};

TEST_F(locationBindTest, outputBindsAreTurnedAroundAndGatheredInFront) {
  struct row {
    const char* what;
    std::function<const eTerm*()> body;
    const char* expected;
    std::vector<std::string> messages;
  };
  const std::vector<row> rows = {
      {"in a conjunction",
       [&] {
         return fx.conj(fx.call(u"q", {}), fx.conj(outputBind(argument(1), fx.var(u"X")), fx.call(u"r", {})));
       },
       "location bind X to @1,\nq(),\nr()",
       {}},
      {"two, in their order",
       [&] {
         return fx.conj(outputBind(argument(2), fx.var(u"Y")),
                        fx.conj(fx.call(u"q", {}), outputBind(argument(1), fx.var(u"X"))));
       },
       "location bind Y to @2,\nlocation bind X to @1,\nq()",
       {}},
      // Nothing leaves a branch.
      {"in a branch",
       [&] {
         return fx.conj(fx.call(u"q", {}),
                        disjunction(fx.conj(fx.call(u"r", {}), outputBind(argument(1), fx.var(u"X"))),
                                    fx.call(u"s", {})));
       },
       "q(),\n(\n        location bind X to @1,\n        r()\n    or\n        s()\n)",
       {}},
      {"a variable that already has its place stays",
       [&] {
         const eTerm* x = fx.var(u"X");
         as<eTerm::location>(x).where->info->_getVariableInfo()->setSameAsLocation(argument(3));
         return fx.conj(fx.call(u"q", {}), outputBind(argument(1), x));
       },
       "q(),\nbind @1 to X",
       {}},
      // The binds go first; what a fail cuts off is reported.
      {"after a fail",
       [&] {
         return fx.conj(mkTerm::failterm(eBaseTermInfo::_new(fx.at(7))),
                        fx.conj(outputBind(argument(1), fx.var(u"X")), fx.call(u"r", {})));
       },
       "location bind X to @1,\nfail",
       {"c651 Unreachable or excessive code (removed by the optimization)"}},
      // Where nothing is taken out, the conjunction is still joined anew when joining changes it.
      {"a code-free succeed, nothing taken out",
       [&] {
         eSucceedTermInfo* codeFree = eSucceedTermInfo::_new(fx.at(8));
         codeFree->needsCodesGeneration(false);
         return fx.conj(fx.call(u"q", {}), mkTerm::succeedterm(codeFree));
       },
       "q()",
       {}},
      {"after a fail, nothing taken out",
       [&] { return fx.conj(mkTerm::failterm(eBaseTermInfo::_new(fx.at(7))), fx.call(u"r", {})); },
       "fail",
       {"c651 Unreachable or excessive code (removed by the optimization)"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    messageMgr::reset();
    fx.beginClause(3);
    EXPECT_EQ(printedTerm(body(r.body())), r.expected);
    EXPECT_EQ(recordedMessageTexts(), r.messages);
  }
}

TEST_F(locationBindTest, theVariableLivesInTheArgumentsPlace) {
  const eLocation* into = argument(1);
  const eTerm* x = fx.var(u"X");
  body(outputBind(into, x));
  const variableInfo* variable = as<eTerm::location>(x).where->info->_getVariableInfo();
  EXPECT_EQ(variable->_tryGetSameAsLocation(), into);
  EXPECT_TRUE(into->info->_getVariableInfo()->isOutputArgument);
}

// Conjunctions, disjunctions and goals with no output bind in them come back as they were, with
// the information (and the cut mode stored in it) they had.
TEST_F(locationBindTest, partsWithoutOutputBindsAreKept) {
  const eTerm* untouched = fx.conj(fx.call(u"q", {}), disjunction(fx.call(u"r", {}), fx.call(u"s", {})));
  EXPECT_EQ(body(untouched), untouched);
  const eTerm* walked = body(fx.conj(untouched, outputBind(argument(1), fx.var(u"X"))));
  ASSERT_TRUE(is<eTerm::andterm>(walked));
  EXPECT_EQ(as<eTerm::andterm>(walked).right, untouched);
}

// A conjunction kept with nothing taken out keeps the cut mode it stores, which later passes read
// as its mode: it is kept only while that mode is the one worked out from its parts as they are.
// Any other is made anew, without a mode.
TEST_F(locationBindTest, aConjunctionIsKeptOnlyWithTheModeOfItsParts) {
  const cutMode::mode determ{fx.at(1), std::nullopt, fx.at(1), std::nullopt, std::nullopt};
  const auto conjunctionOf = [&](const eTerm* left) { return fx.conj(left, fx.call(u"r", {})); };
  const auto shared = [&] { return eTermReferenceInfo::_mk_termReference(fx.call(u"q", {})); };
  struct row {
    const char* what;
    std::function<const eTerm*()> make;
    bool kept;
  };
  const row rows[] = {
      {"no mode", [&] { return conjunctionOf(fx.call(u"q", {})); }, true},
      {"the mode of its parts",
       [&] {
         const eTerm* c = conjunctionOf(fx.call(u"q", {}));
         as<eTerm::andterm>(c).info->setCutModeOutcomesOfParts(cutMode::outcomesOf(determ));
         return c;
       },
       true},
      {"a mode set by hand",
       [&] {
         const eTerm* c = conjunctionOf(fx.call(u"q", {}));
         as<eTerm::andterm>(c).info->setCutMode(determ);
         return c;
       },
       false},
      {"the mode of parts it no longer has",
       [&] {
         const eTerm* c = conjunctionOf(fx.call(u"q", {}));
         as<eTerm::andterm>(c).info->setCutModeOutcomesOfParts(cutMode::outcomesOf(determ));
         as<eTerm::andterm>(c).info->partsChanged();
         return c;
       },
       false},
      {"a copy of another's information",
       [&] {
         eFormulaInfo* other = eFormulaInfo::_new(fx.at(12));
         other->setCutModeOutcomesOfParts(cutMode::outcomesOf(determ));
         return mkTerm::andterm(eFormulaInfo::_new_info(*other), fx.call(u"q", {}), fx.call(u"r", {}));
       },
       false},
      {"a shared sub-term as a part",
       [&] {
         const eTerm* c = conjunctionOf(shared());
         as<eTerm::andterm>(c).info->setCutModeOutcomesOfParts(cutMode::outcomesOf(determ));
         return c;
       },
       false},
      {"a shared sub-term as a bound value",
       [&] {
         const eTerm* c = conjunctionOf(mkTerm::bind(eBaseInfo::_new(fx.at(5)), argument(1), shared()));
         as<eTerm::andterm>(c).info->setCutModeOutcomesOfParts(cutMode::outcomesOf(determ));
         return c;
       },
       false},
      {"a shared sub-term as a side of a unification",
       [&] {
         const eTerm* c = conjunctionOf(fx.unify(fx.var(u"X"), shared()));
         as<eTerm::andterm>(c).info->setCutModeOutcomesOfParts(cutMode::outcomesOf(determ));
         return c;
       },
       false},
  };
  for (const row& r : rows) {
    const eTerm* conjunction = r.make();
    const eTerm* walked = body(conjunction);
    EXPECT_EQ(walked == conjunction, r.kept) << r.what;
    ASSERT_TRUE(is<eTerm::andterm>(walked)) << r.what;
    if (!r.kept) {
      EXPECT_FALSE(as<eTerm::andterm>(walked).info->hasCutMode()) << r.what;
    }
  }
}

// A shared sub-term is entered once, also when it holds a reference to itself; a long
// conjunction is walked without deep recursion.
TEST_F(locationBindTest, sharedSubTermsAndLongConjunctionsAreWalkedSafely) {
  const eTerm* shared = eTermReferenceInfo::_mk_termReference(fx.call(u"q", {}));
  eTermReferenceInfo* info = as<eTerm::termreference>(shared).info;
  info->term(fx.conj(outputBind(argument(1), fx.var(u"X")), fx.conj(fx.call(u"q", {}), shared)));
  body(fx.conj(shared, shared));
  EXPECT_EQ(printedTerm(info->term()).substr(0, 24), "location bind X to @1,\nq");
  constexpr int goals = 100000;
  const eTerm* chain = fx.call(u"last", {});
  for (int k = 0; k < goals; ++k) chain = fx.conj(fx.call(u"q", {}), chain);
  const eTerm* walked = body(fx.conj(chain, outputBind(argument(1), fx.var(u"Y"))));
  ASSERT_TRUE(is<eTerm::andterm>(walked));
  EXPECT_EQ(printedTerm(as<eTerm::andterm>(walked).left), "location bind Y to @1");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
