// Small tools over members, scopes, flows, cut modes, constants and type variables: member kinds,
// argument flows, namespace paths, predicates-from clones and clone-free lists, cut-mode tests,
// zero constants, localised type variables, conjunction splitting and name texts.
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eLocalTypeVariables.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eScopeTools.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/treeServices.h"
#include "eTreeTestSupport.h"
#include "memberKinds.h"

namespace cvx::compiler::eTree::testing {
namespace {

// Checks small eTools functions over members, flows, namespace paths, clones, cut modes, type
// variables and conjunctions. Each test builds its nodes in the file's region under a region
// guard, then compares answers by value or, for lists, often by node identity and position. The
// cut-mode tests also depend on state outside the terms: the tree services in force, which may
// supply a calculation, and a counter that the calculation in this file raises. Failures that must
// be reported as internal errors are caught and compared by their text.
class memberToolTest : public entityTest {};
using basicTypes::compareResult;

TEST_F(memberToolTest, memberKindsAndKindTests) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  memberKinds m(w);
  // The three flags are narrow: a constructor does not count as a predicate, and a fact variable
  // does not count as a fact. The expectations for is_ClassMember and is_PredicateOrConstructor
  // are worked out from the other columns in the loop.
  struct row {
    const char* name;
    const eMemberDeclaration* member;
    eMemberKind kind;
    bool predicate, constructor, fact;
  };
  const row rows[] = {
      {"constant", m.constant, eMemberKind::classmember, false, false, false},
      {"predicate", m.predicate, eMemberKind::classmember, true, false, false},
      {"constructor", m.constructor, eMemberKind::objectmember, false, true, false},
      {"fact", m.fact, eMemberKind::classmember, false, false, true},
      {"fact variable", m.factVariable, eMemberKind::classmember, false, false, false},
      {"property", m.property, eMemberKind::objectmember, false, false, false},
      {"domain", m.domain, eMemberKind::classmember, false, false, false},
  };
  for (const row& r : rows) {
    EXPECT_EQ(eTools::_getMemberKind(r.member), r.kind) << r.name;
    EXPECT_EQ(eTools::is_ClassMember(r.member), r.kind == eMemberKind::classmember) << r.name;
    EXPECT_EQ(eTools::is_Predicate(r.member), r.predicate) << r.name;
    EXPECT_EQ(eTools::is_Constructor(r.member), r.constructor) << r.name;
    EXPECT_EQ(eTools::is_PredicateOrConstructor(r.member), r.predicate || r.constructor) << r.name;
    EXPECT_EQ(eTools::is_Fact(r.member), r.fact) << r.name;
  }
  EXPECT_FALSE(eTools::is_WrapConstructor(m.predicate));
  // This changes the shared declaration m.predicate, so it comes after the table and after the
  // check that the flag starts out false.
  static_cast<ePredicateInfo*>(m.predicate->info)->isWrapConstructor(true);
  EXPECT_TRUE(eTools::is_WrapConstructor(m.predicate));
}

TEST_F(memberToolTest, argumentFlowsOfPatterns) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  const eTypeExpression* integer = w.type(u"integer");
  const eList<eTypeExpression> three = mkList<eTypeExpression>({integer, integer, integer});
  auto allIn = eTools::_tryGetFlow_list(three, mkFlowPattern::allin(w.fx.at(5)));
  // These asserts stop the test before an empty optional is dereferenced.
  ASSERT_TRUE(allIn);
  ASSERT_EQ(allIn->size(), 3u);
  // An all-input pattern holds no flows of its own: one input flow is made for each of the three
  // types, and each takes the pattern's cursor, at 5.
  for (const eFlow* f : *allIn) {
    EXPECT_TRUE(is<eFlow::input>(f));
    EXPECT_EQ(f->info->_getCursor(), w.fx.at(5));
  }
  // The number of flows follows the types, so no types give an empty list, which is a valid answer
  // and not a failure.
  EXPECT_TRUE(eTools::_getFlow_list({}, mkFlowPattern::allin(w.fx.at(5))).empty());
  const eFlowPattern* any = mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(w.fx.at(6)));
  // An anyflow pattern cannot be turned into single flows. The try form reports this with an empty
  // optional, and the plain form raises an internal error.
  EXPECT_FALSE(eTools::_tryGetFlow_list(three, any));
  EXPECT_EQ(caughtInternalError([&] { eTools::_getFlow_list(three, any); }),
            u"getFlow_list: Unexpected flowpattern 'anyflow'");
}

TEST_F(memberToolTest, namespacePathsWithTheRoot) {
  regionGuard guard(fileRegion());
  const eNamespaceName* root = eTools::_mk_RootNamespaceName(at(1, 1));
  const eNamespaceName* a = mk_eNamespaceName(at(1, 2), mkName(u"a"));
  const eList<eNamespaceName> rootPath = mkList<eNamespaceName>({root});
  // Only the path made of the root name alone is the root namespace; root followed by a merely
  // starts from it.
  EXPECT_TRUE(eTools::isRootNamespace(rootPath));
  EXPECT_FALSE(eTools::isRootNamespace(mkList<eNamespaceName>({root, a})));
  EXPECT_TRUE(eTools::startsFromRootNamespaceName(mkList<eNamespaceName>({root, a})));
  EXPECT_FALSE(eTools::startsFromRootNamespaceName({}));
  // An empty path and the path of the root name alone are equal here, whichever side each is on.
  // Yet the empty path does not count as starting from the root, as checked above.
  EXPECT_TRUE(eTools::isEqual_eNamespace_inScopeExpr({}, rootPath));
  EXPECT_TRUE(eTools::isEqual_eNamespace_inScopeExpr(rootPath, {}));
  EXPECT_TRUE(
      eTools::isEqual_eNamespace_inScopeExpr(mkList<eNamespaceName>({a}), mkList<eNamespaceName>({a})));
  EXPECT_FALSE(eTools::isEqual_eNamespace_inScopeExpr({}, mkList<eNamespaceName>({a})));
}

TEST_F(memberToolTest, predicatesFromClones) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  auto& fx = w.fx;
  // Four separate declarations share the name p. What makes them clones is the link set below, not
  // the name.
  const eMemberDeclaration* original = fx.predicate(u"p", fx.predicateType({}));
  const eMemberDeclaration* copy = fx.predicate(u"p", fx.predicateType({}));
  const eMemberDeclaration* other = fx.predicate(u"p", fx.predicateType({}));
  const eMemberDeclaration* copyOfCopy = fx.predicate(u"p", fx.predicateType({}));
  const eMemberDeclaration* plain = fx.predicate(u"q", fx.predicateType({}));
  auto info = [](const eMemberDeclaration* d) { return static_cast<ePredicateInfo*>(d->info); };
  // The links form a tree: copy and other point to original, and copyOfCopy points to copy.
  // original and plain have no link.
  info(copy)->setPredicatesFromOriginalInfo(info(original));
  info(other)->setPredicatesFromOriginalInfo(info(original));
  info(copyOfCopy)->setPredicatesFromOriginalInfo(info(copy));
  // A declaration is not its own clone. Callers that want equality included use isEqOrPredFrom,
  // which accepts plain against itself.
  EXPECT_FALSE(eTools::arePredicatesFromClones(original, original));
  EXPECT_FALSE(eTools::arePredicatesFromClones(plain, original));
  EXPECT_TRUE(eTools::arePredicatesFromClones(copy, original));
  // Siblings count as clones because both lead to the same original, though neither links to the
  // other.
  EXPECT_TRUE(eTools::arePredicatesFromClones(copy, other));
  EXPECT_TRUE(eTools::arePredicatesFromClones(copyOfCopy, original));
  // Links are followed to their end: from copyOfCopy through copy to original, not just one step.
  EXPECT_EQ(eTools::_getOriginalPredicateFrom(info(copyOfCopy)), info(original));
  EXPECT_TRUE(eTools::isEqOrPredFrom(plain, plain));
  EXPECT_TRUE(eTools::isSamePredicatesFromOriginalScope(copy, other));
  // Clone-free lists: the first of a group kept; the last of equal entries kept.
  const auto sub = [](const eMemberDeclaration* d) { return mk_declSubst(d, nullptr); };
  // The last three entries all lead to original. The first of them, copy, stays and the other two
  // go, which leaves plain and copy in their old order.
  const eList<declSubst> withClones = mkList<declSubst>({sub(plain), sub(copy), sub(other), sub(original)});
  const eList<declSubst> cut = eTools::_cutOffPredicatesFrom(withClones);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0]->declaration, plain);
  EXPECT_EQ(cut[1]->declaration, copy);
  // This function keeps the last entry of a group instead: copy goes because its clone other comes
  // later, so plain moves to the front and other follows.
  const eList<eMemberDeclaration> duplicates =
      eTools::_cutOffDuplAndPF(mkList<eMemberDeclaration>({copy, plain, other}));
  ASSERT_EQ(duplicates.size(), 2u);
  EXPECT_EQ(duplicates[0], plain);
  EXPECT_EQ(duplicates[1], other);
  const eMemberDeclaration* q = fx.predicate(u"r", fx.predicateType({}));
  // The node in both lists appears once in the union: two entries and one entry give two, not
  // three.
  const eList<eMemberDeclaration> joined =
      eTools::_union_decl(mkList<eMemberDeclaration>({plain, q}), mkList<eMemberDeclaration>({q}));
  ASSERT_EQ(joined.size(), 2u);
  EXPECT_EQ(joined[0], plain);
  EXPECT_EQ(joined[1], q);
}

TEST_F(memberToolTest, cutModesAndZeroConstants) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  auto& fx = w.fx;
  const cursor here = fx.at(3);
  // A mode is given by position, and a slot holds either a cursor or nothing. In these rows the
  // first slot makes the term able to fail, the fourth able to succeed after a cut and the fifth
  // able to leave a backtrack point. With no slot filled the term counts as erroneous.
  struct row {
    const char* name;
    cutMode::mode mode;
    bool fails, succeedsAfterCut, backtracks, erroneous;
  };
  const row rows[] = {
      {"only an error", {}, false, false, false, true},
      {"fails before a cut", {here, {}, {}, {}, {}}, true, false, false, false},
      {"succeeds before a cut only", {{}, {}, here, {}, {}}, false, false, false, false},
      {"succeeds after a cut", {{}, {}, {}, here, {}}, false, true, false, false},
      {"leaves a backtrack point", {{}, {}, here, {}, here}, false, false, true, false},
  };
  for (const row& r : rows) {
    const eTerm* term = fx.call(u"p", {});
    // The mode is stored on the term first, so the four questions below are answered from it and
    // need no mode analysis.
    as<eTerm::termapplication>(term).info->setCutMode(r.mode);
    EXPECT_EQ(eTools::canFail_eTerm(term), r.fails) << r.name;
    EXPECT_EQ(eTools::canSucceedAfterCut_eTerm(term), r.succeedsAfterCut) << r.name;
    EXPECT_EQ(eTools::canLeaveBackTrackPoint_eTerm(term), r.backtracks) << r.name;
    EXPECT_EQ(eTools::isTermErroneous(term), r.erroneous) << r.name;
  }
  // Without a cached mode and without mode analysis: an internal error, not a guess.
  {
    // These services have no cut-mode calculation and are in force only to the end of this block.
    // The call of q has no stored mode, so there is nothing to answer from.
    const treeServices withoutModes;
    treeServicesInForce inForce(withoutModes);
    EXPECT_EQ(caughtInternalError([&] { eTools::_getCutMode_eTerm(fx.call(u"q", {})); }),
              u"getCutMode_eTerm: Cut mode is not calculated");
  }
  EXPECT_TRUE(eTools::isCallingConventionRequireBoxing(eCallingConvention::cc_ravave));
  EXPECT_FALSE(eTools::isCallingConventionRequireBoxing(eCallingConvention::cc_stdcall));

  EXPECT_TRUE(eTools::isZero_eLiteral(mkLiteral::integral({0, true})));
  // Negative zero compares equal to zero in floating point and counts as a zero literal.
  EXPECT_TRUE(eTools::isZero_eLiteral(mkLiteral::float_(-0.0)));
  EXPECT_FALSE(eTools::isZero_eLiteral(mkLiteral::integral({1, true})));
  EXPECT_FALSE(eTools::isZero_eLiteral(mkLiteral::string(u"0")));
  const eMemberDeclaration* zero = w.constant(u"zero", fx.integer(0));
  const eMemberDeclaration* alias = w.constant(u"alias", w.nameOf(zero));
  // The answer is found through two names: alias stands for zero, and zero stands for the literal
  // 0.
  EXPECT_TRUE(eTools::isZero_eTerm(w.nameOf(alias)));
  EXPECT_FALSE(eTools::isZero_eTerm(fx.integer(3)));
}

// Calculates as mode analysis does: the mode given is stored where the term has information.
int calculationsMade = 0;
// Fills only the third slot, SucceedPreCut, with the term's own cursor. A term without information
// gets its mode returned but stored nowhere, so asking again calculates again.
cutMode::mode storingCalculation(const eTerm* term) {
  ++calculationsMade;
  const cutMode::mode mode{{}, {}, eTools::_getCursor_eTerm(term), {}, {}};
  if (eFormulaInfo* info = eTools::_tryGetTermInfo(term)) info->setCutMode(mode);
  return mode;
}

TEST_F(memberToolTest, aViewedCutModeIsTheModeAskedForWithTheSameStores) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  // Not const, because the end of the test clears cutMode while these services are still in force
  // and expects the change to be seen at once.
  treeServices services{.cutMode = &storingCalculation};
  treeServicesInForce inForce(services);
  // Uses slots that storingCalculation leaves empty, so a calculated mode cannot pass for the
  // stored one.
  const cutMode::mode handSet{fx.at(40), {}, {}, fx.at(41), fx.at(42)};
  const eTerm* cachedCall = fx.call(u"p", {});
  eTools::_tryGetTermInfo(cachedCall)->setCutMode(handSet);
  const eTerm* uncachedCall = fx.call(u"q", {});
  // The unification serves as the term without information: _tryGetTermInfo finds none for it, and
  // no mode can be stored.
  const eTerm* noInformation = fx.unify(fx.integer(2), fx.integer(1));
  struct row {
    const char* name;
    const eTerm* term;
    cutMode::mode expected;
    // The three asks are the two views and the outcomes. A stored mode needs 0 calculations; an
    // unstored one needs 1, as the first ask stores it for the other two; a term without
    // information needs 3.
    int calculationsOfThreeAsks;
  };
  const row rows[] = {
      {"cached in the information", cachedCall, handSet, 0},
      {"calculated once, then cached",
       uncachedCall,
       {{}, {}, eTools::_getCursor_eTerm(uncachedCall), {}, {}},
       1},
      {"no information: calculated each time",
       noInformation,
       {{}, {}, eTools::_getCursor_eTerm(noInformation), {}, {}},
       3},
  };
  for (const row& r : rows) {
    calculationsMade = 0;
    EXPECT_EQ(*eTools::_viewCutMode_eTerm(r.term), r.expected) << r.name;
    // The view is held and read again after the call that made it. For the term without
    // information there is no stored mode behind it, so the view itself has to keep the mode
    // readable.
    const eTools::cutModeView kept = eTools::_viewCutMode_eTerm(r.term);
    EXPECT_EQ(*kept, r.expected) << r.name;
    EXPECT_EQ(kept->SucceedPreCut, r.expected.SucceedPreCut) << r.name;
    EXPECT_EQ(eTools::_getCutModeOutcomes_eTerm(r.term), cutMode::outcomesOf(r.expected)) << r.name;
    // Counted before the next ask, which for the term without information would raise the count to
    // 4.
    EXPECT_EQ(calculationsMade, r.calculationsOfThreeAsks) << r.name;
    EXPECT_EQ(eTools::_getCutMode_eTerm(r.term), r.expected) << r.name;
    // Skipped for the term without information. For the others it shows that viewing left the same
    // mode stored as getting it would.
    if (const eFormulaInfo* info = eTools::_tryGetTermInfo(r.term)) {
      ASSERT_TRUE(info->hasCutMode()) << r.name;
      EXPECT_EQ(*info->_tryGetCutMode(), r.expected) << r.name;
    }
  }
  services.cutMode = nullptr;
  EXPECT_EQ(caughtInternalError([&] { eTools::_viewCutMode_eTerm(fx.call(u"r", {})); }),
            u"getCutMode_eTerm: Cut mode is not calculated");
}

TEST_F(memberToolTest, typeVariablesAreLocalised) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  const eTypeExpression* t = fx.typeVariable(u"T", true);
  // T occurs as two separate nodes, both scope parameters, and L as one variable that is already
  // local.
  const eTypeExpression* pair = mkTypeExpression::typeapplication(
      mk_eTypeName(eTypeNameInfo::_new(fx.at(1)), mkScopeExprOpt::noscope(), mkName(u"pair")),
      mkList<eTypeExpression>({t, fx.typeVariable(u"T", true), fx.typeVariable(u"L", false)}));
  const eTools::localisedType local = eTools::_makeTypeVariablesLocal(pair);
  // Two variables for three occurrences: the two T nodes are joined by name. The one met last, L,
  // comes first in the list.
  ASSERT_EQ(local.variables.size(), 2u);
  // A scope parameter gets # after its name and loses its scope-parameter flag, while the local L
  // keeps its name.
  EXPECT_EQ(std::u16string_view(as<eTypeVariable::name>(local.variables[1]).variable.symbol), u"T#");
  EXPECT_FALSE(as<eTypeVariable::name>(local.variables[1]).isScopeParameter);
  EXPECT_EQ(std::u16string_view(as<eTypeVariable::name>(local.variables[0]).variable.symbol), u"L");
  // Index 1 is the second T, which shows that each occurrence in the copied type is renamed and
  // not just the first.
  const auto& copied = as<eTypeExpression::typeapplication>(local.type).parameters;
  EXPECT_EQ(
      std::u16string_view(
          as<eTypeVariable::name>(as<eTypeExpression::typevariable>(copied[1]).variable).variable.symbol),
      u"T#");
  // The given type is unchanged.
  EXPECT_TRUE(as<eTypeVariable::name>(as<eTypeExpression::typevariable>(t).variable).isScopeParameter);
  // A predicate type X, Y -> Z collects Z#, Y#, X#.
  const eTypeExpression* arrow = fx.predicateType({fx.typeVariable(u"X", true), fx.typeVariable(u"Y", true)},
                                                  fx.typeVariable(u"Z", true));
  // The result type is met after the arguments and each new variable goes to the front, so X, Y, Z
  // come out reversed.
  const eTools::localisedType arrowLocal = eTools::_makeTypeVariablesLocal(arrow);
  std::vector<std::u16string> order;
  for (const eTypeVariable* v : arrowLocal.variables)
    order.emplace_back(as<eTypeVariable::name>(v).variable.symbol);
  EXPECT_EQ(order, (std::vector<std::u16string>{u"Z#", u"Y#", u"X#"}));
  // Anonymous variables are collected once per occurrence.
  const eTypeExpression* anonymous =
      mkTypeExpression::typevariable(mkTypeVariable::anonymous(eAnonymousTypeVariableInfo::_new(fx.at(1))));
  // Even one and the same anonymous node, placed twice, counts as two variables, since there is no
  // name to join them by.
  EXPECT_EQ(eTools::_makeTypeVariablesLocal(
                mkTypeExpression::objecttype(&fx.scope(), mkList<eTypeExpression>({anonymous, anonymous})))
                .variables.size(),
            2u);
}

TEST_F(memberToolTest, conjunctionsAndNames) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  const eTerm* a = fx.name(u"a");
  const eTerm* b = fx.name(u"b");
  const eTerm* c = fx.name(u"c");
  // The second argument is put behind the parts of the first. The term reference is opened, so a
  // and the referenced b, c give a, b, c, and the given a follows. It stays although a is already
  // there: duplicates are not removed.
  const eList<eTerm> parts = eTools::_splitAndTerm(
      fx.conj(a, eTermReferenceInfo::_mk_termReference(fx.conj(b, c))), mkList<eTerm>({a}));
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0], a);
  EXPECT_EQ(parts[1], b);
  EXPECT_EQ(parts[2], c);
  EXPECT_EQ(parts[3], a);
  // A term that is no conjunction is its own single part.
  EXPECT_EQ(eTools::_splitAndTerm(a, {}).size(), 1u);
  EXPECT_EQ(eTools::_deParameterizeName(u"list{T}"), u"list");
  EXPECT_EQ(eTools::_deParameterizeName(u"list"), u"list");
  // Everything from the opening brace on is cut off, so a name that starts with it becomes empty.
  EXPECT_EQ(eTools::_deParameterizeName(u"{T}"), u"");
  EXPECT_TRUE(eTools::isUndescoredName(u"_"));
  // An empty name is valid input and answers false; an underscore at the end of a longer name is
  // not enough either.
  EXPECT_FALSE(eTools::isUndescoredName(u""));
  EXPECT_FALSE(eTools::isUndescoredName(u"a_"));
  EXPECT_TRUE(eTools::isAssertionFactOperation(eFactOperationKind::assertionz));
  EXPECT_FALSE(eTools::isAssertionFactOperation(eFactOperationKind::retraction));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
