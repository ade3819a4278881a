// The parametrized visitor and rewriter: the identity rewriting with the dummy parameter gives
// the body back without calling the parameter, every dummy operation raises its own name, the
// visitor walks parts in order and term references once per visitor object, and the rewriter's
// nested terms go through the base's own walk.
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/eTermWalkers/parametrizedRewriterSupport.h"
#include "cvxc/eTree/eTermWalkers/parametrizedVisitorSupport.h"
#include "cvxc/eTree/eTreeDump.h"
#include "cvxc/eTree/entityException.h"
#include "eTreeTestSupport.h"
#include "everyKind.h"

#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

// Walks hand-built terms with the parametrized visitor and rewriter and checks what they reach, in
// which order and what they return. The parameter passed along raises an exception from the
// operations listed in the first test, so a walk that finishes also shows that it called none of
// them. Small subclasses override the named-term operation to log selector names, and the tests
// compare that log with an expected list. The tests that walk terms build them through everyKind,
// on an entityFixture and under a regionGuard for the same file region.
class parametrizedWalkerTest : public entityTest {};

// Turns a raised entityException into its operation name, so that a table row can compare plain
// strings. The class name and description are checked with EXPECT, which does not stop the
// function, so the name is still returned after a mismatch. Exceptions of other types pass through
// to the test.
std::u16string raisedOperation(const std::function<void()>& action) {
  try {
    action();
  } catch (const entityException& e) {
    EXPECT_EQ(e.className(), dummyPhaseParameter::classNameText);
    EXPECT_EQ(e.description(), u"dummyPhaseParameter call");
    return e.operation();
  }
  // The parentheses and space keep this text from equalling an operation name, so a call that
  // raises nothing fails its row's comparison.
  return u"(nothing raised)";
}

TEST_F(parametrizedWalkerTest, everyDummyOperationRaisesItsName) {
  dummyPhaseParameter p;
  struct row {
    std::function<void()> call;
    std::u16string_view name;
  };
  // The expected name drops a leading underscore of the method but keeps the suffix: _getUseNumber
  // must raise getUseNumber, and _getVarBind_nd must raise getVarBind_nd. The lambdas hold p by
  // reference, so they must not outlive this test body.
  const row rows[] = {
      {[&] { p.addVariableInfoBind(nullptr); }, u"addVariableInfoBind"},
      {[&] { p.isVariableInfoBindedOnce(nullptr); }, u"isVariableInfoBindedOnce"},
      {[&] { p.disableVariableAdditional(); }, u"disableVariableAdditional"},
      {[&] { p.enableVariableAdditional(); }, u"enableVariableAdditional"},
      {[&] { p.addVariableUsed(nullptr); }, u"addVariableUsed"},
      {[&] { p._getUseNumber(nullptr); }, u"getUseNumber"},
      {[&] { p._getVariableList(); }, u"getVariableList"},
      {[&] { p._getExcessiveList(); }, u"getExcessiveList"},
      {[&] { p.addExcessive(nullptr, nullptr); }, u"addExcessive"},
      {[&] { p._isExcessive(nullptr); }, u"isExcessive"},
      {[&] { p.addVariable(nullptr, nullptr); }, u"addVariable"},
      {[&] { p._copy(); }, u"copy"},
      {[&] { p.addVarBind(nullptr); }, u"addVarBind"},
      {[&] { p.getBindList(); }, u"getBindList"},
      {[&] { p._getVarBind_nd([](variableInfo*) { return true; }); }, u"getVarBind_nd"},
      {[&] { p.addVarUse(nullptr); }, u"addVarUse"},
      {[&] { p.getUseList(); }, u"getUseList"},
      {[&] { p._getVarUse_nd([](variableInfo*) { return true; }); }, u"getVarUse_nd"},
      {[&] { p.absorb(p); }, u"absorb"},
      {[&] { p.wasNonRavaveCCMeet(); }, u"wasNonRavaveCCMeet"},
      {[&] { p.setNonRavaveCCMeet(); }, u"setNonRavaveCCMeet"},
  };
  for (const row& r : rows) EXPECT_EQ(raisedOperation(r.call), r.name);
}

// Logs the names the visitor reaches.
class namesVisitor : public parametrizedVisitorSupport {
public:
  void visit_namedTerm(eTermInfo*, const eScopeExprOpt*, const eSelector* selector,
                       phaseParameter&) override {
    // Stores an own copy of the text in call order and keeps duplicates, which is what lets the
    // tests detect a term walked twice.
    names.emplace_back(selector->name.text);
  }
  std::vector<std::u16string> names;
};

TEST_F(parametrizedWalkerTest, theVisitorWalksPartsInOrderAndReferencesOnce) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  dummyPhaseParameter p;
  namesVisitor v;
  const eTerm* ite = mkTerm::ifthenelseterm(k.formula(), k.name(u"c"), k.name(u"t"), k.name(u"e"));
  v.visit_eTerm(ite, p);
  EXPECT_EQ(v.names, (std::vector<std::u16string>{u"c", u"t", u"e"}));
  // A plain anonymous predicate: parameters, body, then result; nothing below a typelib.
  v.names.clear();
  // The builder takes the result before the body, yet the walk must reach the body first, so the
  // expected order differs from the argument order here.
  const eTerm* anonymous = mkTerm::anonymouspredicateterm(
      eAnonymousPredicateTermInfo::_new(fx.at(1), u"a"),
      fx.region().make<eList<eTerm>>(mkList<eTerm>({k.name(u"param")})), k.name(u"result"), k.name(u"body"));
  v.visit_eTerm(anonymous, p);
  // The log is not cleared after the previous walk, so if the library's argument were entered,
  // "hidden" would show up as a fourth name in the check below.
  v.visit_eTerm(
      mkTerm::typelib(k.info(),
                      mk_eTypeName(eTypeNameInfo::_new(fx.at(1)), mkScopeExprOpt::noscope(), mkName(u"t")),
                      mkList<eTerm>({k.name(u"hidden")})),
      p);
  EXPECT_EQ(v.names, (std::vector<std::u16string>{u"param", u"body", u"result"}));
  // A reference twice in one walk is walked once; another visitor walks it again.
  k.terms();
  const eTerm* twice =
      mkTerm::andterm(k.formula(), mkTerm::termreference(k.reference), mkTerm::termreference(k.reference));
  // Clearing empties only the log, not the visitor's memory of entered references. Reusing v still
  // works because its earlier terms did not contain this reference: the left operand logs "shared"
  // and the right one adds nothing.
  v.names.clear();
  v.visit_eTerm(twice, p);
  EXPECT_EQ(v.names, (std::vector<std::u16string>{u"shared"}));
  namesVisitor other;
  other.visit_eTerm(twice, p);
  EXPECT_EQ(other.names, (std::vector<std::u16string>{u"shared"}));
  // The whole body with the dummy parameter: nothing calls it.
  namesVisitor all;
  all.visit_eTerm(k.body(), p);
  // Guards against a walk that passes merely because it reached no named term.
  EXPECT_FALSE(all.names.empty());
}

TEST_F(parametrizedWalkerTest, theIdentityRewritingKeepsTheBodyAndTouchesNoParameter) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  dummyPhaseParameter p;
  const eTerm* body = k.body();
  auto rewriter = parametrizedRewriterSupport::_new();
  const eTerm* rewritten = rewriter->_visit_eTerm(body, p);
  // The result must be a newly built node, so the equal dumps below compare two separate trees and
  // not one tree with itself.
  EXPECT_NE(rewritten, body);
  EXPECT_EQ(dumpNode(rewritten), dumpNode(body));
}

TEST_F(parametrizedWalkerTest, aClosureIsRewrittenLikeAnyAnonymousPredicate) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  dummyPhaseParameter p;
  eAnonymousPredicateTermInfo* info = eAnonymousPredicateTermInfo::_new(fx.at(1), u"closure");
  // Unlike the plain predicate in the visitor test, this info carries captured terms and a
  // declaration. The name "captured" is there to be noticed: it would appear in the log if the
  // rewriter entered the captured terms.
  info->capturedTerms(mkList<eTerm>({k.name(u"captured")}));
  info->predicateDeclaration(fx.predicate(u"closure", fx.predicateType({})));
  struct bodyPass : parametrizedRewriterSupport {
    std::vector<std::u16string> names;
    const eTerm* _visit_namedTerm(eTermInfo* i, const eScopeExprOpt* s, const eSelector* selector,
                                  phaseParameter& parameter) override {
      names.emplace_back(selector->name.text);
      // Delegating to the base supplies the rewritten term, so the override only adds logging and
      // leaves the rewriting unchanged.
      return parametrizedRewriterSupport::_visit_namedTerm(i, s, selector, parameter);
    }
  } pass;
  // The parameter list is null, so no parameter names are expected. The rewritten term is dropped
  // because only the order of the visits matters here.
  pass._visit_eTerm(mkTerm::anonymouspredicateterm(info, nullptr, k.name(u"result"), k.name(u"body")), p);
  EXPECT_EQ(pass.names, (std::vector<std::u16string>{u"body", u"result"}));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
