// Last-call marking: which calls of a body become final calls, which tail calls and which stay
// unmarked, for bodies built by hand with the cut modes of their parts set by hand.
#include "cvxc/TailCallAnalysis/tailCallAnalysis.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "factsFixture.h"

#include <algorithm>
#include <optional>

namespace cvx::compiler::eTree::testing {
namespace {

class lastCallMarkingTest : public factsFixture {
protected:
  void SetUp() override {
    factsFixture::SetUp();
    implementation(false);
    fx().beginClause(20);
  }
  // Cut modes: a call that succeeds once, one that may leave a backtrack point, and one whose
  // every success passes a cut.
  static cutMode::mode once() { return cutMode::mode{{}, {}, at(90, 1), {}, {}}; }
  static cutMode::mode nondeterministic() { return cutMode::mode{{}, {}, at(91, 1), {}, at(91, 1)}; }
  static cutMode::mode afterCut() { return cutMode::mode{{}, {}, {}, at(92, 1), {}}; }

  // A call of a predicate of that name, recorded so that its mark can be read back.
  const eTerm* call(std::u16string_view name, cutMode::mode mode = once()) {
    ePredicateInfo* info = ePredicateInfo::_new(at(5, 1), 0, fileRegion().copyText(name), implementation_,
                                                fx().predicateType({}));
    const eMemberDeclaration* member = mkMemberDeclaration::predicate(
        info, mk_eMemberName(mkName(name)), eMemberKind::classmember, mkTerm::noterm());
    auto* application = eApplicationInfo::_new(at(30, 1));
    calls_.emplace_back(std::string(name.begin(), name.end()), application);
    return withMode(mkTerm::termapplication(application, ref(member, 30), {}), mode);
  }
  static const eTerm* both(const eTerm* left, const eTerm* right) {
    return mkTerm::andterm(eFormulaInfo::_new(at(31, 1)), left, right);
  }
  // Each recorded call as "name:final", "name:tail" or "name:-", by name.
  std::string marks() const {
    auto sorted = calls_;
    std::sort(sorted.begin(), sorted.end());
    std::string out;
    for (const auto& [name, info] : sorted) {
      const auto m = info->_tryGetLastCallOptimizationMode();
      out += (out.empty() ? "" : " ") + name + ":" +
             (!m                                                            ? "-"
              : *m == eApplicationInfo::lastCallOptimizationMode::finalcall ? "final"
                                                                            : "tail");
    }
    return out;
  }
  const eClause* analysed(const eTerm* body) {
    const eClause* marked = tailCallAnalysis::_tca_clause(fx().clause(u"run", {}, nullptr, body));
    expectConsistent(mkList<eClause>({marked}));
    return marked;
  }

  std::vector<std::pair<std::string, eApplicationInfo*>> calls_;
};

// Which calls get which mark shows in the P15 goldens of tests/programs/late (lastCalls,
// lastCallPositions); here, that marking a body without shared terms keeps the body itself.
TEST_F(lastCallMarkingTest, aBodyWithoutSharedTermsIsMarkedInPlace) {
  const eTerm* body = both(call(u"n", nondeterministic()), both(call(u"c", afterCut()), call(u"b")));
  EXPECT_EQ(analysed(body)->body, body);
  EXPECT_EQ(marks(), "b:final c:- n:-");
}

TEST_F(lastCallMarkingTest, aSharedTermReachedWithBothFlagsIsCopiedOnce) {
  const eTerm* shared = mkTerm::termreference(currentRegion().make<eTermReferenceInfo>(call(u"s")));
  const eTerm* body = mkTerm::ifthenelseterm(
      eFormulaInfo::_new(at(31, 1)), call(u"c"), shared,
      both(call(u"n", nondeterministic()), mkTerm::termreference(as<eTerm::termreference>(shared).info)));
  const eClause* clause = analysed(body);
  ASSERT_NE(clause->body, body);
  EXPECT_EQ(marks(), "c:- n:- s:final"); // the shared call keeps the final mark
  const auto& rewritten = as<eTerm::ifthenelseterm>(clause->body);
  EXPECT_EQ(as<eTerm::termreference>(rewritten.thenPart).info, as<eTerm::termreference>(shared).info);
  const eTerm* elseReference = as<eTerm::andterm>(rewritten.elsePart).right;
  eTermReferenceInfo* copy = as<eTerm::termreference>(elseReference).info;
  ASSERT_NE(copy, as<eTerm::termreference>(shared).info);
  EXPECT_EQ(as<eTerm::termapplication>(copy->term()).info->_tryGetLastCallOptimizationMode(),
            eApplicationInfo::lastCallOptimizationMode::tailcall);
}

// Over a whole unit, the family takes the rewritten clause (the copy for the other flag).
TEST_F(lastCallMarkingTest, aUnitKeepsTheRewrittenClause) {
  const eTerm* shared = mkTerm::termreference(currentRegion().make<eTermReferenceInfo>(call(u"s")));
  const eTerm* body = mkTerm::ifthenelseterm(
      eFormulaInfo::_new(at(31, 1)), call(u"c"), shared,
      both(call(u"n", nondeterministic()), mkTerm::termreference(as<eTerm::termreference>(shared).info)));
  implementation_->addClauseFamily(mkList<eClause>({fx().clause(u"run", {}, nullptr, body)}));
  eCompilationUnit* unit = eCompilationUnit::_new(at(1, 1));
  unit->addClassImplementation(implementation_);
  unit->actualizeImplementationsTable();
  tailCallAnalysis::tailCallAnalyze(unit);
  std::vector<const eTerm*> bodies;
  implementation_->_getClauseFamily_nd([&](eClauseFamily family) {
    for (const eClause* clause : family) bodies.push_back(clause->body);
    return true;
  });
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_NE(bodies[0], body);
  const eTerm* elseReference = as<eTerm::andterm>(as<eTerm::ifthenelseterm>(bodies[0]).elsePart).right;
  EXPECT_NE(as<eTerm::termreference>(elseReference).info, as<eTerm::termreference>(shared).info);
}

TEST_F(lastCallMarkingTest, aSharedTermReachedTwiceWithOneFlagIsNotCopied) {
  const eTerm* shared = mkTerm::termreference(currentRegion().make<eTermReferenceInfo>(call(u"s")));
  const eTerm* body = mkTerm::ifthenelseterm(eFormulaInfo::_new(at(31, 1)), call(u"c"), shared,
                                             mkTerm::termreference(as<eTerm::termreference>(shared).info));
  EXPECT_EQ(analysed(body)->body, body);
  EXPECT_EQ(marks(), "c:- s:final");
}

TEST_F(lastCallMarkingTest, withoutFinalCallOptimisationNothingIsMarked) {
  options(u"/OPTIMIZE:FINAL-");
  implementation_->addClauseFamily(mkList<eClause>({fx().clause(u"run", {}, nullptr, call(u"a"))}));
  eCompilationUnit* unit = eCompilationUnit::_new(at(1, 1));
  unit->addClassImplementation(implementation_);
  unit->actualizeImplementationsTable();
  tailCallAnalysis::tailCallAnalyze(unit);
  EXPECT_EQ(marks(), "a:-");
  options(u"");
  tailCallAnalysis::tailCallAnalyze(unit);
  EXPECT_EQ(marks(), "a:final");
}

// Marking family by family inside another walk: every family is marked in that walk, except
// from a family whose marking meets a term that cannot be in a last position on. That family is
// reported only by `finish`, which marks the unit as a walk of its own would, so the families
// after it stay unmarked.
TEST_F(lastCallMarkingTest, markingInsideAnotherWalkLeavesAFailingFamilyToFinish) {
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "with a family that cannot be marked" : "every family marked");
    calls_.clear();
    implementation(false);
    fx().beginClause(20);
    implementation_->addClauseFamily(mkList<eClause>({fx().clause(u"first", {}, nullptr, call(u"a"))}));
    if (failing) {
      // The rewrite (needed for the shared term reached with both flags) meets a test of a
      // domain in a last position.
      const eTerm* shared = mkTerm::termreference(currentRegion().make<eTermReferenceInfo>(call(u"s")));
      const eTerm* choice = mkTerm::ifthenelseterm(
          eFormulaInfo::_new(at(31, 1)), call(u"c"), shared,
          both(call(u"n", nondeterministic()), mkTerm::termreference(as<eTerm::termreference>(shared).info)));
      const eTerm* test =
          mkTerm::hasdomainterm(eFormulaInfo::_new(at(35, 1)), fx().typeName(u"integer"), fx().var(u"X"));
      implementation_->addClauseFamily(mkList<eClause>({fx().clause(
          u"broken", {}, nullptr, mkTerm::orterm(eFormulaInfo::_new(at(31, 1)), test, choice))}));
    }
    implementation_->addClauseFamily(mkList<eClause>({fx().clause(u"last", {}, nullptr, call(u"z"))}));
    eCompilationUnit* unit = eCompilationUnit::_new(at(1, 1));
    unit->addClassImplementation(implementation_);
    unit->actualizeImplementationsTable();
    tailCallAnalysis::familyMarking marking;
    unit->rewriteClauseFamily(&tailCallAnalysis::familyMarking::next, &marking);
    EXPECT_TRUE(diagnostics().empty());
    const auto markOf = [&](const std::string& name) {
      for (const auto& [called, info] : calls_)
        if (called == name) return info->_tryGetLastCallOptimizationMode();
      return std::optional<eApplicationInfo::lastCallOptimizationMode>();
    };
    EXPECT_EQ(markOf("a"), eApplicationInfo::lastCallOptimizationMode::finalcall);
    if (!failing) {
      EXPECT_EQ(markOf("z"), eApplicationInfo::lastCallOptimizationMode::finalcall);
      marking.finish(unit);
      EXPECT_TRUE(diagnostics().empty());
      continue;
    }
    EXPECT_EQ(markOf("z"), std::nullopt);
    EXPECT_THROW(marking.finish(unit), messageMgr::fatalException);
    const std::vector<std::string> reported = diagnostics();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("Unexpected hasDomain term"), std::string::npos) << reported[0];
    EXPECT_EQ(markOf("z"), std::nullopt);
  }
}

// A conjunction of many calls is walked without deep recursion.
TEST_F(lastCallMarkingTest, aLongConjunctionMarksItsLastCall) {
  const eTerm* body = call(u"last");
  for (int i = 0; i < 100000; ++i) body = both(withMode(fx().integer(i), once()), body);
  analysed(body);
  EXPECT_EQ(marks(), "last:final");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
