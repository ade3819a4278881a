// Mode analysis on hand-built clauses: which rule gives a term its mode, what an erroneous or
// generated clause gets, the cache of computed modes, fact databases and deep conjunctions. The
// check of a clause against its declared mode shows in tests/programs/analysis/declaredModeChecks.
#include "cvxc/ModeAnalysis/modeAnalysis.h"

#include "cvxc/ModeAnalysis/cutModeAlgebra.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/treeServices.h"
#include "entityFixture.h"
#include "modeText.h"
#include "smallStack.h"

#include <functional>
#include <optional>
#include <string>

namespace cvx::compiler::eTree::testing {
namespace {

using basicTypes::predicateMode;

class modeAnalysisTest : public entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    modeAnalysis::addTreeServices(services_);
    inForce_.emplace(services_);
  }
  void TearDown() override {
    inForce_.reset();
    entityTest::TearDown();
  }

  // A term or call placed at the cursor of the letter.
  const eTerm* failAt(char letter) { return mkTerm::failterm(eBaseTermInfo::_new(letterCursor(letter))); }
  const eTerm* succeedAt(char letter) {
    return mkTerm::succeedterm(eSucceedTermInfo::_new(letterCursor(letter)));
  }
  const eTerm* callAt(char letter, predicateMode m) {
    const eTerm* callee = fx.name(u"q");
    as<eTerm::namedterm>(callee).info->setType(fx.predicateType({}, nullptr, m));
    return mkTerm::termapplication(eApplicationInfo::_new(letterCursor(letter)), callee, {});
  }
  const eTerm* conj(const eTerm* left, const eTerm* right) {
    return mkTerm::andterm(eFormulaInfo::_new(letterCursor('Y')), left, right);
  }

  // A clause of p, declared with the mode; the clause name at the letter C.
  const eClause* clauseOf(predicateMode declared, const eTerm* body) {
    const eMemberDeclaration* p = fx.predicate(u"p", fx.predicateType({}, nullptr, declared));
    fx.beginClause(3)->setMemberDeclaration(p);
    return mk_eClause(fx.clauseInfo(), mk_eClauseName(eBaseInfo::_new(letterCursor('C')), mkName(u"p")), {},
                      mkTerm::noterm(), body);
  }

  static std::vector<message::msg> messages() {
    messageMgr::flush();
    return messageMgr::recordedMessages();
  }

  regionGuard guard_{fileRegion()};
  entityFixture fx{fileRegion()};

private:
  treeServices services_;
  std::optional<treeServicesInForce> inForce_;
};

TEST_F(modeAnalysisTest, anErroneousClauseGetsNothing) {
  const eTerm* body = conj(failAt('A'), callAt('B', predicateMode::pm_nondeterm));
  const eClause* clause = clauseOf(predicateMode::pm_procedure, body);
  clause->info->errorFlag(true);
  modeAnalysis::ma_eClause(clause);
  EXPECT_TRUE(messages().empty());
  EXPECT_FALSE(as<eTerm::andterm>(body).info->hasCutMode());
}

TEST_F(modeAnalysisTest, extractedAnonymousAndAnyflowClonedPredicatesGetNoWarnings) {
  for (int variant = 0; variant < 2; ++variant) {
    messageMgr::reset();
    const eClause* clause = clauseOf(predicateMode::pm_determ, callAt('A', predicateMode::pm_procedure));
    ePredicateInfo* info = eTools::_tryGetPredicateInfo(clause->info->_getMemberDeclaration());
    if (variant == 0) info->weakModeWarnings(false);
    if (variant == 1) info->isClonedViaAnyFlow(eAnyflowInfo::_new(letterCursor('Q')));
    modeAnalysis::ma_eClause(clause);
    EXPECT_TRUE(messages().empty()) << variant;
  }
}

TEST_F(modeAnalysisTest, aComputedModeIsStoredAndReadBack) {
  // A foreach whose condition is determ warns when its mode is computed: asking twice warns once.
  const eTerm* loop = mkTerm::foreachterm(eFormulaInfo::_new(letterCursor('L')),
                                          callAt('A', predicateMode::pm_determ), succeedAt('B'));
  EXPECT_EQ(textOf(modeAnalysis::_getCutMode_eTerm(loop)), "..L..");
  EXPECT_EQ(textOf(eTools::_getCutMode_eTerm(loop)), "..L..");
  EXPECT_EQ(textOf(modeAnalysis::_getCutMode_eTerm(loop)), "..L..");
  EXPECT_EQ(messages().size(), 1u);
  ASSERT_TRUE(as<eTerm::foreachterm>(loop).info->hasCutMode());
}

// Asking only for the outcomes of a term gives those of its mode and stores the modes that asking
// for the mode stores; a bind's are its value's, stored in the value's information. A stored mode
// keeps its outcomes only: read back, each arises at the cursor of the information storing it.
TEST_F(modeAnalysisTest, outcomesAreThoseOfTheModeWithTheSameModesStored) {
  fx.beginClause(3);
  const auto bindTo = [&](const eTerm* value) {
    return mkTerm::bind(eBaseInfo::_new(letterCursor('W')), as<eTerm::location>(fx.var(u"X")).where, value);
  };
  const auto loop = [&] {
    return mkTerm::foreachterm(eFormulaInfo::_new(letterCursor('L')), callAt('A', predicateMode::pm_determ),
                               succeedAt('B'));
  };
  struct row {
    const char* name;
    std::function<const eTerm*()> make;
    const char* mode;
    const char* stored; // the mode as read back from the store
  };
  const row rows[] = {
      {"a call", [&] { return callAt('A', predicateMode::pm_nondeterm); }, "A.A.A", "A.A.A"},
      {"a bind of a call", [&] { return bindTo(callAt('A', predicateMode::pm_multi)); }, "..A.A", "..A.A"},
      {"a bind of a bind", [&] { return bindTo(bindTo(callAt('A', predicateMode::pm_failure))); }, "A....",
       "A...."},
      {"a bind of a loop, which warns", [&] { return bindTo(loop()); }, "..L..", "..L.."},
      {"a term without information", [&] { return failAt('F'); }, "F....", "F...."},
      {"a conjunction", [&] { return conj(callAt('A', predicateMode::pm_determ), bindTo(loop())); }, "A.L..",
       "Y.Y.."},
  };
  for (const row& r : rows) {
    messageMgr::reset();
    const eTerm* asked = r.make();
    const cutMode::outcomes outcomes = eTools::_getCutModeOutcomes_eTerm(asked);
    const std::vector<message::msg> reports = messages();
    EXPECT_EQ(outcomes, cutMode::outcomesOf(modeOf(r.mode))) << r.name;
    const eTerm* stored = asked;
    while (is<eTerm::bind>(stored)) stored = as<eTerm::bind>(stored).value;
    if (const eFormulaInfo* info = eTools::_tryGetTermInfo(stored)) {
      ASSERT_TRUE(info->hasCutMode()) << r.name;
      EXPECT_EQ(textOf(*info->_tryGetCutMode()), r.stored) << r.name;
      EXPECT_EQ(textOf(info->storedCutMode()), r.stored) << r.name;
    }
    // The mode asked of a fresh copy of the term: the same reports, and the mode as it is stored.
    messageMgr::reset();
    EXPECT_EQ(textOf(eTools::_getCutMode_eTerm(r.make())), r.stored) << r.name;
    EXPECT_EQ(messages().size(), reports.size()) << r.name;
    // Mode analysis's own answer works the cursors out.
    messageMgr::reset();
    EXPECT_EQ(textOf(modeAnalysis::_getCutMode_eTerm(r.make())), r.mode) << r.name;
    EXPECT_EQ(messages().size(), reports.size()) << r.name;
  }
}

TEST_F(modeAnalysisTest, leafAndCompoundRules) {
  using P = predicateMode;
  eConversionInfo* tryConversion = eConversionInfo::_new_TryConvert(letterCursor('T'));
  eConversionInfo* checkedConversion = eConversionInfo::_new_Convert(letterCursor('V'));
  struct row {
    const char* name;
    const eTerm* term;
    const char* expected;
  };
  const row rows[] = {
      {"must-unify is a procedure",
       mkTerm::unify(eUnifyTermInfo::_new_user(letterCursor('U'), true), fx.integer(1), fx.integer(1)),
       "..U.."},
      {"a unification is determ",
       mkTerm::unify(eUnifyTermInfo::_new_user(letterCursor('U'), false), fx.integer(1), fx.integer(1)),
       "U.U.."},
      // a conversion comes before its operand (a constant, procedure at I)
      {"a try conversion is determ", mkTerm::conversionoperation(tryConversion, nullptr, fx.integer(1)),
       "T.I.."},
      {"a checked conversion is a procedure",
       mkTerm::conversionoperation(checkedConversion, nullptr, fx.integer(1)), "..I.."},
      {"a boundness test is determ",
       mkTerm::boundnessoperation(eBoundnessInfo::_new_free(letterCursor('B')), nullptr, mkName(u"X")),
       "B.B.."},
      {"retract-all is a procedure",
       mkTerm::factoperation(eTermInfo::_new(letterCursor('R')), fx.integer(1), mkFactLocation::nolocation(),
                             mkTerm::noterm(), eFactOperationKind::retractionall),
       "..R.."},
      {"an erroneous-value check is determ",
       mkTerm::factoperation(eTermInfo::_new(letterCursor('E')), fx.integer(1), mkFactLocation::nolocation(),
                             mkTerm::noterm(), eFactOperationKind::checkerroneous),
       "E.E.."},
      {"a call: the arguments before the declared mode at the call",
       mkTerm::termapplication(eApplicationInfo::_new(letterCursor('A')),
                               as<eTerm::termapplication>(callAt('Z', P::pm_nondeterm)).applied,
                               mkList<eTerm>({callAt('G', P::pm_determ)})),
       "G.A.A"},
      {"a call: constant and name arguments add nothing",
       mkTerm::termapplication(
           eApplicationInfo::_new(letterCursor('A')),
           as<eTerm::termapplication>(callAt('Z', P::pm_determ)).applied,
           mkList<eTerm>({fx.integer(1), as<eTerm::termapplication>(callAt('N', P::pm_nondeterm)).applied,
                          callAt('M', P::pm_multi)})),
       "A.A.M"},
      {"a cut scope makes post-cut outcomes plain",
       mkTerm::cutscope(
           eFormulaInfo::_new(letterCursor('S')),
           conj(callAt('N', P::pm_nondeterm), mkTerm::cutterm(eBaseTermInfo::_new(letterCursor('K'))))),
       "N.K.."},
      {"or of two determ calls",
       mkTerm::orterm(eFormulaInfo::_new(letterCursor('O')), callAt('A', P::pm_determ),
                      callAt('B', P::pm_determ)),
       "B.A.A"},
  };
  for (const row& r : rows) EXPECT_EQ(textOf(modeAnalysis::_getCutMode_eTerm(r.term)), r.expected) << r.name;
}

// A case is one of its branches or the otherwise part; every branch keeps its own mode, so that
// later phases read it instead of calculating it again.
TEST_F(modeAnalysisTest, aCaseStoresTheModeOfEachBranch) {
  using P = predicateMode;
  fx.beginClause(3);
  struct branch {
    const eTerm* term;
    const char* mode;
  };
  // Each branch's outcomes are stored, read back at the branch's own cursor (the conjunction's is Y).
  const branch branches[] = {
      {callAt('A', P::pm_procedure), "..A.."},
      {conj(callAt('N', P::pm_nondeterm), mkTerm::cutterm(eBaseTermInfo::_new(letterCursor('K')))), "Y..Y."},
      {callAt('M', P::pm_multi), "..M.M"},
  };
  std::vector<const eCaseMatch*> cases;
  for (const branch& b : branches)
    cases.push_back(mk_eCaseMatch(mkMatch::matchliteral(mkLiteral::character(u'c')), b.term));
  const eTerm* caseTerm = mkTerm::commoncase(
      eBaseInfo::_new(letterCursor('S')), as<eTerm::location>(fx.var(u"X")).where, mkList<eCaseMatch>(cases),
      conj(mkTerm::cutterm(eBaseTermInfo::_new(letterCursor('L'))), failAt('F')));
  // Each field names the first part that has it: every branch and the otherwise part count.
  EXPECT_EQ(textOf(modeAnalysis::_getCutMode_eTerm(caseTerm)), "NFAKM");
  for (const branch& b : branches) {
    const std::optional<cutMode::mode> stored = eTools::_tryGetTermInfo(b.term)->_tryGetCutMode();
    ASSERT_TRUE(stored.has_value()) << b.mode;
    EXPECT_EQ(textOf(*stored), b.mode);
  }
}

TEST_F(modeAnalysisTest, aFactDatabaseIsAsNondeterministicAsItsMostNondeterministicFact) {
  auto factFunctor = [&](std::u16string_view name, predicateMode m) {
    eFactInfo* fact = eFactInfo::_new(letterCursor('F'), 0, name, &fx.scope(), fx.predicateType({}), m,
                                      eMemberKind::classmember);
    return mkMemberDeclaration::functor(eFunctorInfo::_new_FactOrFactVariable(letterCursor('G'), 0, name,
                                                                              &fx.scope(),
                                                                              fx.predicateType({}), fact),
                                        mk_eMemberName(mkName(name)));
  };
  auto databaseCall = [&](std::u16string_view domain,
                          std::initializer_list<const eMemberDeclaration*> facts) {
    eDomainInfo* info = eDomainInfo::_new(
        letterCursor('D'), 0, domain, &fx.scope(),
        mkTypeExpression::compoundtype(mkList<eMemberDeclaration>(facts), mkTerm::noterm()));
    fx.declareDomain(info, domain);
    const eTerm* fact = fx.var(u"Db");
    as<eTerm::location>(fact).info->setType(fx.typeName(domain));
    return mkTerm::factoperation(eTermInfo::_new(letterCursor('H')), fact, mkFactLocation::nolocation(),
                                 succeedAt('S'), eFactOperationKind::factcall);
  };
  fx.beginClause(3);
  const eTerm* mixed = databaseCall(u"mixed", {factFunctor(u"a", predicateMode::pm_determ),
                                               factFunctor(u"b", predicateMode::pm_nondeterm)});
  EXPECT_EQ(modeAnalysis::_getPredicateMode_eTerm(mixed), predicateMode::pm_nondeterm);
  const eTerm* none = databaseCall(u"none", {});
  EXPECT_EQ(modeAnalysis::_getPredicateMode_eTerm(none), predicateMode::pm_procedure);
}

TEST_F(modeAnalysisTest, unsupportedTermsAreInternalErrors) {
  const eTerm* hasDomain = mkTerm::hasdomainterm(eFormulaInfo::_new(letterCursor('H')),
                                                 mkTypeExpression::notypeexpression(), fx.integer(1));
  EXPECT_EQ(caughtInternalError([&] { modeAnalysis::_getCutMode_eTerm(hasDomain); }).substr(0, 10),
            u"ma_eTerm1 ");
  const eTerm* untyped =
      mkTerm::termapplication(eApplicationInfo::_new(letterCursor('A')), fx.integer(1), {});
  EXPECT_EQ(caughtInternalError([&] { modeAnalysis::_getCutMode_eTerm(untyped); }).substr(0, 25),
            u"Unexpected type of term: ");
}

// The clause check places its messages at outcomes deep in the body: where the parts' outcomes were
// stored before (a later phase asked for them), their cursors are worked out from the terms; an
// outcome stored that the terms do not give is placed at the term whose cursors are worked out
// (here the body, the conjunction at Y).
TEST_F(modeAnalysisTest, messagesAtOutcomesOfStoredPartsAreWorkedOutFromTheTerms) {
  using P = predicateMode;
  struct row {
    const char* name;
    std::function<const eTerm*()> body;
    bool storedFirst;
    unsigned code;
    char at;
  };
  const auto loopFailingAt = [&](char letter) {
    return mkTerm::foreachterm(eFormulaInfo::_new(letterCursor('L')), callAt('G', P::pm_nondeterm),
                               conj(succeedAt('B'), failAt(letter)));
  };
  const auto wronglyStored = [&] {
    const eTerm* call = callAt('A', P::pm_procedure);
    eTools::_tryGetTermInfo(call)->setCutModeOutcomes(
        cutMode::outcomes{cutMode::outcomes::SucceedPreCut | cutMode::outcomes::Backtrack});
    return conj(succeedAt('B'), call);
  };
  const row rows[] = {
      {"a backtrack point of the second goal",
       [&] { return conj(callAt('A', P::pm_procedure), callAt('N', P::pm_nondeterm)); }, false, 631, 'N'},
      {"the same with the goals' outcomes stored",
       [&] { return conj(callAt('A', P::pm_procedure), callAt('N', P::pm_nondeterm)); }, true, 631, 'N'},
      {"a failure in a loop's body", [&] { return loopFailingAt('F'); }, false, 635, 'F'},
      {"the same with the loop's outcomes stored", [&] { return loopFailingAt('F'); }, true, 635, 'F'},
      {"an outcome stored that the terms do not give", wronglyStored, false, 631, 'Y'},
  };
  for (const row& r : rows) {
    messageMgr::reset();
    const eTerm* body = r.body();
    if (r.storedFirst) eTools::_getCutModeOutcomes_eTerm(body);
    modeAnalysis::ma_eClause(clauseOf(P::pm_procedure, body));
    const auto recorded = messages();
    ASSERT_FALSE(recorded.empty()) << r.name;
    EXPECT_EQ(recorded[0].code, r.code) << r.name;
    EXPECT_EQ(recorded[0].position, letterCursor(r.at)) << r.name;
  }
}

// A term referenced from both parts of a conjunction, itself such a conjunction over the next, and
// so on: its mode with cursors is worked out once per referenced term, not once per path to it
// (2^60 here).
TEST_F(modeAnalysisTest, aTermReferencedFromManyPathsIsWalkedOnceForItsCursors) {
  const eTerm* shared = callAt('N', predicateMode::pm_nondeterm);
  for (int level = 0; level < 60; ++level)
    shared =
        conj(eTermReferenceInfo::_mk_termReference(shared), eTermReferenceInfo::_mk_termReference(shared));
  EXPECT_EQ(textOf(modeAnalysis::_getCutMode_eTerm(shared)), "N.N.N");
  const eClause* clause = clauseOf(predicateMode::pm_procedure, shared);
  modeAnalysis::ma_eClause(clause);
  const auto recorded = messages();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].position, letterCursor('N'));
}

TEST_F(modeAnalysisTest, aConjunctionOfManyGoalsIsAnalysedOnASmallStack) {
  constexpr int goals = 100000;
  const eTerm* body = callAt('B', predicateMode::pm_procedure);
  for (int i = 1; i < goals; ++i)
    body = conj(i == goals / 2 ? callAt('N', predicateMode::pm_nondeterm)
                               : callAt('A', predicateMode::pm_procedure),
                body);
  const eClause* clause = clauseOf(predicateMode::pm_procedure, body);
  onSmallStack([&] { modeAnalysis::ma_eClause(clause); });
  const auto recorded = messages();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].position, letterCursor('N'));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
