// Entering an overloaded name: the flow filter (c603 with a see-also line), the property filter
// (c283), the filter by return kind that keeps the first candidate, and the records of anyflow
// calls.
#include "cvxc/TypeAnalysis/sharedCandidateInstances.h"
#include "cvxc/TypeAnalysis/typeConstraint.h"
#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/eClauseRegions.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"
#include "typeAnalysisTestSupport.h"

#include <optional>

namespace cvx::compiler::eTree::testing {
namespace {

namespace tc = typeConstraint;
namespace tci = typeConstraintIsle;

class candidateFilterTest : public solverTest {
protected:
  const eFlowPattern* flows(std::initializer_list<bool> inputs) {
    std::vector<const eFlow*> list;
    for (bool input : inputs)
      list.push_back(input ? mkFlow::input(eBaseInfo::_new(cursor{}))
                           : mkFlow::output(eBaseInfo::_new(cursor{})));
    return mkFlowPattern::flowpattern(mkList<eFlow>(std::span<const eFlow* const>(list)));
  }
  const eTypeExpression* arrow(const eFlowPattern* pattern, const eTypeExpression* result, bool instance) {
    eArrowTypeInfo* i = instance ? eArrowTypeInfo::_new_instance(cursor{}, eCallingConvention::cc_ravave)
                                 : eArrowTypeInfo::_new(cursor{}, basicTypes::predicateMode::pm_procedure,
                                                        eCallingConvention::cc_ravave);
    return mkTypeExpression::arrowtype(i,
                                       eTypeExpressionList::_fixed(mkList<eTypeExpression>({t(u"integer")})),
                                       mkEllipsisType::noellipsis(), result, pattern);
  }
  // A predicate (i) with an argument of a type variable of its own: each use instantiates it.
  const eMemberDeclaration* genericPredicate(std::uint32_t line) {
    return predicate(line,
                     mkTypeExpression::arrowtype(
                         eArrowTypeInfo::_new(cursor{}, basicTypes::predicateMode::pm_procedure,
                                              eCallingConvention::cc_ravave),
                         eTypeExpressionList::_fixed(mkList<eTypeExpression>({w().fx.typeVariable(u"A")})),
                         mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(), flows({true})));
  }
  // The candidates of the declarations, each without a substitution.
  static eList<declSubst> listOf(std::initializer_list<const eMemberDeclaration*> declarations) {
    std::vector<const declSubst*> candidates;
    for (const eMemberDeclaration* d : declarations)
      candidates.push_back(mk_declSubst(d, typeSubstitution::null()));
    return mkList<declSubst>(std::span<const declSubst* const>(candidates));
  }
  eNamedTermInfo* named(std::uint32_t line, std::vector<const eMemberDeclaration*> declarations) {
    eNamedTermInfo* n = eNamedTermInfo::_new(w().fx.at(line));
    std::vector<const memberAndTypeInstance*> instances;
    for (const eMemberDeclaration* d : declarations)
      instances.push_back(mk_memberAndTypeInstance(d, d->info->_getType(), {}, typeSubstitution::null()));
    n->memberAndTypeInstanceList(
        mkList<memberAndTypeInstance>(std::span<const memberAndTypeInstance* const>(instances)));
    return n;
  }
};

TEST_F(candidateFilterTest, aCallWhoseFlowNoDeclarationHas) {
  const eMemberDeclaration* outOnly =
      predicate(20, arrow(flows({false}), mkTypeExpression::notypeexpression(), false));
  eNamedTermInfo* n =
      named(30, {outOnly, predicate(21, arrow(flows({false}), mkTypeExpression::notypeexpression(), false))});
  eUndoSource kept;
  const tci::isle i = tc::_unifyOneof_isle(kept, *n, mkTerm::noterm(), runtime::InsertSymbol(u"p"),
                                           arrow(flows({true}), mkTypeExpression::notypeexpression(), true),
                                           tci::isle::working({}, {}, {}));
  ASSERT_TRUE(i.isConflict());
  EXPECT_EQ(i.conflict->kind, tc::conflictDescriptor::Kind::namecd);
  const auto lines = diagnostics();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 8), "c603 @30");
  EXPECT_NE(lines[0].find("does not exist for"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(" see @20"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find(" see @21"), std::string::npos) << lines[0];
  // The name has lost its declarations: its conflict is not reported again.
  tc::maybeReportConflict(i);
  EXPECT_EQ(diagnostics().size(), 1u);
}

TEST_F(candidateFilterTest, returnKindAndFlowDecideWhichCandidatesStay) {
  const eMemberDeclaration* predicateIn =
      predicate(20, arrow(flows({true}), mkTypeExpression::notypeexpression(), false));
  const eMemberDeclaration* functionIn = predicate(21, arrow(flows({true}), t(u"integer"), false));
  eNamedTermInfo* n = named(30, {predicateIn, functionIn});
  const tc::candidateList both(n->memberAndTypeInstanceList().begin(), n->memberAndTypeInstanceList().end());
  // A call that wants a value keeps the function; one that does not, the predicate.
  const auto keptFor = [&](const eTypeExpression* result) {
    return tc::_calcPossibleUnify_keepOne(*n, arrow(flows({true}), result, true), both);
  };
  EXPECT_EQ(keptFor(t(u"integer")), (tc::candidateList{both[1]}));
  EXPECT_EQ(keptFor(mkTypeExpression::notypeexpression()), (tc::candidateList{both[0]}));
  // Neither fits an output call: the first stays.
  EXPECT_EQ(tc::_calcPossibleUnify_keepOne(*n, arrow(flows({false}), t(u"integer"), true), both),
            (tc::candidateList{both[0]}));
  EXPECT_TRUE(tc::_calcPossibleUnify_keepOne(*n, t(u"integer"), {}).empty());
}

TEST_F(candidateFilterTest, flowsAcceptedForADeclarationAreAskedAgainOfAnInstanceWithAnotherPattern) {
  // Both instances come from a declaration with flow (i), so the flow filter keeps both for an
  // (i) call; the first instance's own type has flow (o) and still cannot be meant.
  const eMemberDeclaration* in = predicate(20, arrow(flows({true}), t(u"integer"), false));
  const memberAndTypeInstance* outType =
      mk_memberAndTypeInstance(in, arrow(flows({false}), t(u"integer"), false), {}, typeSubstitution::null());
  const memberAndTypeInstance* ownType =
      mk_memberAndTypeInstance(in, in->info->_getType(), {}, typeSubstitution::null());
  eNamedTermInfo* n = named(30, {in});
  const eTypeExpression* call = arrow(flows({true}), t(u"integer"), true);
  const tc::candidateList filtered = tc::_flowAndPropertyFilterDeclarations(*n, {outType, ownType}, call);
  ASSERT_EQ(filtered, (tc::candidateList{outType, ownType}));
  EXPECT_EQ(tc::_calcPossibleUnify_keepOne(*n, call, filtered, /*flowsAccepted=*/true),
            (tc::candidateList{ownType}));
  EXPECT_EQ(tc::_calcPossibleUnify_keepOne(*n, call, filtered), (tc::candidateList{ownType}));
}

TEST_F(candidateFilterTest, usesOfOneCandidateListShareItsInstancesOnlyWhereNothingIsInstantiated) {
  const eTypeExpression* none = mkTypeExpression::notypeexpression();
  const eMemberDeclaration* plain = predicate(20, arrow(flows({true}), none, false));
  const eMemberDeclaration* other = predicate(21, arrow(flows({true}), t(u"integer"), false));
  const eMemberDeclaration* generic = genericPredicate(22);
  const eList<declSubst> monomorphic = listOf({plain, other});
  const eList<declSubst> withGeneric = listOf({plain, generic});
  struct row {
    const char* what;
    eList<declSubst> first, second;
    bool inScope;
    bool shared;
  };
  const row rows[] = {
      {"one monomorphic list", monomorphic, monomorphic, true, true},
      {"no sharing outside a run of the phase", monomorphic, monomorphic, false, false},
      {"equal declarations in another list", monomorphic, listOf({plain, other}), true, false},
      {"a candidate with a type variable of its own", withGeneric, withGeneric, true, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::optional<sharedCandidateInstances::sharingScope> scope;
    if (r.inScope) scope.emplace();
    eNamedTermInfo* a = eNamedTermInfo::_new(w().fx.at(30));
    eNamedTermInfo* b = eNamedTermInfo::_new(w().fx.at(31));
    a->declSubstList(r.first);
    b->declSubstList(r.second);
    const eList<memberAndTypeInstance> first = sharedCandidateInstances::instancesOf(*a);
    const eList<memberAndTypeInstance> second = sharedCandidateInstances::instancesOf(*b);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(first.begin() == second.begin(), r.shared);
    for (std::uint32_t k = 0; k < first.size(); ++k) {
      EXPECT_EQ(first[k]->declaration, second[k]->declaration);
      // Each use of the generic candidate has its own meta-variable; the others are the declared types.
      EXPECT_EQ(first[k]->type == second[k]->type, first[k]->declaration != generic);
    }
    // A term whose instances are cached keeps them.
    EXPECT_EQ(sharedCandidateInstances::instancesOf(*b).begin(), second.begin());
  }
}

TEST_F(candidateFilterTest, instancesMadeFromTheTypesKeptAsTheirOwnAreThoseTheTermWouldMake) {
  // Each use has a list of its own (nothing shares lists), so that the second and third uses make
  // their instances again, from the types kept by the first. They must be what the term makes
  // without any sharing: the declared type where nothing is instantiated, fresh meta-variables
  // for a type variable, the substitution's instance for a candidate with one.
  const eTypeExpression* none = mkTypeExpression::notypeexpression();
  const eMemberDeclaration* plain = predicate(20, arrow(flows({true}), t(u"integer"), false));
  const auto withArgument = [&](std::uint32_t line, const eTypeExpression* argument) {
    return predicate(line, mkTypeExpression::arrowtype(
                               eArrowTypeInfo::_new(cursor{}, basicTypes::predicateMode::pm_procedure,
                                                    eCallingConvention::cc_ravave),
                               eTypeExpressionList::_fixed(mkList<eTypeExpression>({argument})),
                               mkEllipsisType::noellipsis(), none, flows({true})));
  };
  const eMemberDeclaration* generic = withArgument(21, w().fx.typeVariable(u"A"));
  const eTypeExpression* parameter = w().fx.typeVariable(u"P", true);
  const eMemberDeclaration* ofScope = withArgument(22, parameter);
  const eTypeVariable* parameters[] = {as<eTypeExpression::typevariable>(parameter).variable};
  typeSubstitution* toReal = typeSubstitution::_new(
      w().fx.at(23), mkList<eTypeVariable>(std::span<const eTypeVariable* const>(parameters)),
      mkList<eTypeExpression>({t(u"real")}));
  // The texts without the numbers of meta-variables, which each instance makes anew.
  const auto shape = [](const eTypeExpression* type) {
    std::string written = text(type);
    std::erase_if(written, [](char c) { return c >= '0' && c <= '9'; });
    return written;
  };
  struct row {
    const char* what;
    const eMemberDeclaration* declaration;
    typeSubstitution* substitution;
    bool declaredType; // the instance's type is the declaration's own
  };
  const row rows[] = {
      {"a plain predicate", plain, typeSubstitution::null(), true},
      {"a type variable", generic, typeSubstitution::null(), false},
      {"a substituted scope parameter", ofScope, toReal, false},
  };
  const auto use = [&](const row& r, std::uint32_t line) {
    eNamedTermInfo* n = eNamedTermInfo::_new(w().fx.at(line));
    n->declSubstList(mkList<declSubst>({mk_declSubst(r.declaration, r.substitution)}));
    return n;
  };
  const sharedCandidateInstances::sharingScope scope;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    for (std::uint32_t time = 0; time < 3; ++time) {
      const memberAndTypeInstance* made = sharedCandidateInstances::instancesOf(*use(r, 30 + time))[0];
      const memberAndTypeInstance* termMade = use(r, 40 + time)->memberAndTypeInstanceList()[0];
      EXPECT_EQ(made->declaration, termMade->declaration);
      EXPECT_EQ(made->substitution, termMade->substitution);
      EXPECT_EQ(made->parameters.size(), termMade->parameters.size());
      EXPECT_EQ(made->type == r.declaration->info->_getType(), r.declaredType);
      EXPECT_EQ(shape(made->type), shape(termMade->type));
    }
  }
}

TEST_F(candidateFilterTest, aTypeKeptAsItsOwnInstanceIsNeverOneOfAClausesRegion) {
  // A predicate declared in a clauses region goes with it, and a generic one declared later in a
  // new clauses region may take its type's address: its instance must still get a meta-variable
  // of its own for its type variable.
  const int implementation = 0;
  for (bool generic : {false, true}) {
    SCOPED_TRACE(generic ? "generic" : "plain");
    const sharedCandidateInstances::sharingScope scope;
    const regionGuard inClauses(makeClausesRegion(&implementation));
    const eTypeExpression* argument = generic ? w().fx.typeVariable(u"A") : t(u"integer");
    const eMemberDeclaration* p =
        predicate(20, mkTypeExpression::arrowtype(
                          eArrowTypeInfo::_new(cursor{}, basicTypes::predicateMode::pm_procedure,
                                               eCallingConvention::cc_ravave),
                          eTypeExpressionList::_fixed(mkList<eTypeExpression>({argument})),
                          mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(), flows({true})));
    eNamedTermInfo* n = eNamedTermInfo::_new(w().fx.at(30));
    n->declSubstList(mkList<declSubst>({mk_declSubst(p, typeSubstitution::null())}));
    EXPECT_EQ(sharedCandidateInstances::instancesOf(*n)[0]->type == p->info->_getType(), !generic);
    releaseAllClausesRegions();
  }
}

TEST_F(candidateFilterTest, laterRunsOfThePhaseShareTheListsUntilARegionIsReleased) {
  const eMemberDeclaration* p = predicate(20, arrow(flows({true}), t(u"integer"), false));
  const eMemberDeclaration* q = predicate(21, arrow(flows({true}), t(u"real"), false));
  const std::vector<const declSubst*> candidates{mk_declSubst(p, typeSubstitution::null()),
                                                 mk_declSubst(q, typeSubstitution::null())};
  const eList<declSubst> list = mkList<declSubst>(std::span<const declSubst* const>(candidates));
  // The instances of a use of the list in a run of its own (one class implementation).
  const auto instancesInARun = [&](std::uint32_t line) {
    const sharedCandidateInstances::sharingScope scope;
    eNamedTermInfo* n = eNamedTermInfo::_new(w().fx.at(line));
    n->declSubstList(list);
    return sharedCandidateInstances::instancesOf(*n).begin();
  };
  const auto* first = instancesInARun(30);
  EXPECT_EQ(instancesInARun(31), first);
  // The run region's release: a list kept from before may lie in it, and the next run makes its own.
  runRegion().release();
  EXPECT_NE(instancesInARun(32), first);

  // A term of a clauses region whose candidates are declared types known as their own instances
  // (p and q, met above) keeps its list in the file region, which the later runs of the file share;
  // with a candidate declared in a clauses region, which is given back after its implementation,
  // the list lies there too and is shared within its run only.
  const int implementation = 0;
  eRegion& clauses = makeClausesRegion(&implementation);
  eList<declSubst> withLocal;
  {
    const regionGuard inClauses(clauses);
    const eMemberDeclaration* local = predicate(22, arrow(flows({true}), t(u"integer"), false));
    withLocal = listOf({p, local});
  }
  const auto instancesOfAClauseTerm = [&](eList<declSubst> candidates, std::uint32_t line) {
    const regionGuard inClauses(clauses);
    eNamedTermInfo* n = eNamedTermInfo::_new(w().fx.at(line));
    n->declSubstList(candidates);
    return sharedCandidateInstances::instancesOf(*n).begin();
  };
  const memberAndTypeInstance* const* known = nullptr;
  const memberAndTypeInstance* const* local = nullptr;
  {
    const sharedCandidateInstances::sharingScope scope;
    known = instancesOfAClauseTerm(list, 33);
    EXPECT_TRUE(fileRegion().contains(known));
    EXPECT_EQ(instancesOfAClauseTerm(list, 34), known);
    local = instancesOfAClauseTerm(withLocal, 35);
    EXPECT_TRUE(clauses.contains(local));
    EXPECT_EQ(instancesOfAClauseTerm(withLocal, 36), local);
  }
  {
    const sharedCandidateInstances::sharingScope scope;
    EXPECT_EQ(instancesOfAClauseTerm(list, 37), known);
    EXPECT_NE(instancesOfAClauseTerm(withLocal, 38), local);
  }
  releaseAllClausesRegions();
}

// The number given with the instances stands for a candidate list's declared types in every run of
// the phase: one number per list of the file region or the run region, the same in each run, none
// where it could stand for other types (instances made for the use, a list of a clauses region
// whose address comes back) or serve nothing (a single candidate), and new ones after a release.
TEST_F(candidateFilterTest, aCandidateListIsNumberedOnlyWhileItStandsForTheSameTypes) {
  const eMemberDeclaration* p = predicate(20, arrow(flows({true}), t(u"integer"), false));
  const eMemberDeclaration* q = predicate(21, arrow(flows({true}), t(u"real"), false));
  const eMemberDeclaration* generic = genericPredicate(22);
  // The number of a use of the list in a run of its own (one class implementation).
  const auto numberInARun = [&](eList<declSubst> list, std::uint32_t line) {
    const sharedCandidateInstances::sharingScope scope;
    eNamedTermInfo* n = eNamedTermInfo::_new(w().fx.at(line));
    n->declSubstList(list);
    return sharedCandidateInstances::numberedInstancesOf(*n).number;
  };
  const eList<declSubst> pq = listOf({p, q});
  const std::uint32_t first = numberInARun(pq, 30);
  EXPECT_NE(first, 0u);
  EXPECT_EQ(numberInARun(pq, 31), first);
  const std::uint32_t other = numberInARun(listOf({q, p}), 32);
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, first);
  EXPECT_EQ(numberInARun(listOf({p, generic}), 33), 0u);
  EXPECT_EQ(numberInARun(listOf({p}), 34), 0u);
  const int implementation = 0;
  eRegion& clauses = makeClausesRegion(&implementation);
  eList<declSubst> ofClauses;
  {
    const regionGuard inClauses(clauses);
    ofClauses = listOf({p, q});
  }
  EXPECT_EQ(numberInARun(ofClauses, 35), 0u);
  releaseAllClausesRegions();
  runRegion().release();
  const std::uint32_t afterRelease = numberInARun(listOf({p, q}), 36);
  EXPECT_NE(afterRelease, 0u);
  EXPECT_NE(afterRelease, first);
  EXPECT_NE(afterRelease, other);
}

TEST_F(candidateFilterTest, anyflowCallsAreRecordedOnlyForExplicitFlows) {
  eAnyflowInfo* anyflow = eAnyflowInfo::_new(w().fx.at(2));
  const eTypeExpression* anyType = mkTypeExpression::arrowtype(
      eArrowTypeInfo::_new(cursor{}, basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_ravave),
      eTypeExpressionList::_fixed(mkList<eTypeExpression>({t(u"integer")})), mkEllipsisType::noellipsis(),
      mkTypeExpression::notypeexpression(), mkFlowPattern::anyflowpattern(anyflow));
  const eMemberDeclaration* any = predicate(20, anyType);
  eNamedTermInfo* n = named(30, {any});
  const tc::candidateList one(n->memberAndTypeInstanceList().begin(), n->memberAndTypeInstanceList().end());
  tc::_calcPossibleUnify_keepOne(
      *n, arrow(mkFlowPattern::allin(cursor{}), mkTypeExpression::notypeexpression(), true), one);
  EXPECT_EQ(tc::pendingAnyflowCalls(), 0u);
  tc::_calcPossibleUnify_keepOne(*n, arrow(flows({false}), mkTypeExpression::notypeexpression(), true), one);
  EXPECT_EQ(tc::pendingAnyflowCalls(), 1u);
  // The call chose nothing: the record is dropped without a message.
  tc::resolveAnyflows([](eClauseFamily) {});
  EXPECT_EQ(tc::pendingAnyflowCalls(), 0u);
  EXPECT_EQ(n->_tryGetMemberDeclaration(), nullptr);
  EXPECT_TRUE(diagnostics().empty());
}

TEST_F(candidateFilterTest, theOnePassFiltersKeepWhatTheFlowAndPossibleUnifyFiltersKeep) {
  // Each row: the candidates (by the flows and return of their declarations, or an instance of
  // another pattern than its declaration's) and the use; the one pass must keep the same
  // candidates, report the same and record the same anyflow calls as the two filters in turn.
  const eTypeExpression* none = mkTypeExpression::notypeexpression();
  const eTypeExpression* integer = t(u"integer");
  eAnyflowInfo* anyflow = eAnyflowInfo::_new(w().fx.at(2));
  const eMemberDeclaration* anyPredicate =
      predicate(19, mkTypeExpression::arrowtype(
                        eArrowTypeInfo::_new(cursor{}, basicTypes::predicateMode::pm_procedure,
                                             eCallingConvention::cc_ravave),
                        eTypeExpressionList::_fixed(mkList<eTypeExpression>({integer})),
                        mkEllipsisType::noellipsis(), none, mkFlowPattern::anyflowpattern(anyflow)));
  const eMemberDeclaration* predicateIn = predicate(20, arrow(flows({true}), none, false));
  const eMemberDeclaration* predicateOut = predicate(21, arrow(flows({false}), none, false));
  const eMemberDeclaration* functionIn = predicate(22, arrow(flows({true}), integer, false));
  const eMemberDeclaration* functionOut = predicate(23, arrow(flows({false}), integer, false));
  const eMemberDeclaration* otherPredicateIn = predicate(24, arrow(flows({true}), none, false));
  const auto own = [](const eMemberDeclaration* d) {
    return mk_memberAndTypeInstance(d, d->info->_getType(), {}, typeSubstitution::null());
  };
  // An instance of the (i) function whose own type has flow (o): accepted by the flow filter for
  // its declaration, asked again by the other.
  const memberAndTypeInstance* outInstanceOfIn = mk_memberAndTypeInstance(
      functionIn, arrow(flows({false}), integer, false), {}, typeSubstitution::null());
  struct row {
    const char* what;
    std::vector<const memberAndTypeInstance*> candidates;
    const eTypeExpression* use;
  };
  const std::vector<row> rows = {
      {"no candidates", {}, arrow(flows({true}), none, true)},
      {"no flow fits: c603", {own(predicateOut), own(functionOut)}, arrow(flows({true}), none, true)},
      {"a predicate call keeps the predicate",
       {own(functionIn), own(predicateIn)},
       arrow(flows({true}), none, true)},
      {"a function call keeps the function",
       {own(predicateIn), own(functionIn)},
       arrow(flows({true}), integer, true)},
      {"none can unify: the first the flow filter kept stays",
       {own(functionOut), own(predicateIn), own(otherPredicateIn)},
       arrow(flows({true}), integer, true)},
      {"an instance of another pattern than its declaration's",
       {outInstanceOfIn, own(functionIn)},
       arrow(flows({true}), integer, true)},
      {"anyflow with explicit flows is recorded",
       {own(anyPredicate), own(predicateOut)},
       arrow(flows({false}), none, true)},
      {"anyflow with all-in flow is not recorded",
       {own(anyPredicate)},
       arrow(mkFlowPattern::allin(cursor{}), none, true)},
      {"no arrow: every candidate stays", {own(predicateIn), own(functionIn)}, integer},
  };
  eNamedTermInfo* n = named(30, {predicateIn});
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const tc::candidateList given(r.candidates.begin(), r.candidates.end());
    const std::size_t diagnosticsBefore = diagnostics().size();
    tc::clearAnyflowCalls();
    tc::candidateList twoPasses = given;
    tc::flowAndPropertyFilterDeclarations_inPlace(*n, twoPasses, r.use);
    const std::size_t flowKept = twoPasses.size();
    tc::calcPossibleUnify_keepOne_inPlace(*n, r.use, twoPasses, /*flowsAccepted=*/true);
    const std::vector<std::string> afterTwoPasses = diagnostics();
    const std::vector<std::string> twoPassReports(afterTwoPasses.begin() + diagnosticsBefore,
                                                  afterTwoPasses.end());
    const std::size_t twoPassAnyflows = tc::pendingAnyflowCalls();

    const std::size_t diagnosticsBetween = afterTwoPasses.size();
    tc::clearAnyflowCalls();
    tc::candidateList onePass = given;
    EXPECT_EQ(tc::flowAndPossibleUnifyFilter_inPlace(*n, onePass, r.use), flowKept);
    EXPECT_EQ(onePass, twoPasses);
    const std::vector<std::string> all = diagnostics();
    EXPECT_EQ(std::vector<std::string>(all.begin() + diagnosticsBetween, all.end()), twoPassReports);
    EXPECT_EQ(tc::pendingAnyflowCalls(), twoPassAnyflows);
  }
  tc::clearAnyflowCalls();
}

// The answer kept for a numbered list serves a later use of the same shape only: each row differs
// from another in one part of the shape (a flow's direction, the number of flows, whether a value
// is wanted, whether the use's type is an instance), and each is filtered twice, the second time
// from the kept answer, against the filter asked candidate by candidate. A list with an anyflow
// candidate records its call at every use; one with a generic candidate is answered with the items
// of the use.
TEST_F(candidateFilterTest, aNumberedListsKeptFilterAnswerServesOnlyUsesOfTheSameShape) {
  const eTypeExpression* none = mkTypeExpression::notypeexpression();
  const eTypeExpression* integer = t(u"integer");
  const eFlowPattern* inWithEllipsis =
      mkFlowPattern::flowpatternwithellipsis(mkList<eFlow>({mkFlow::input(eBaseInfo::_new(cursor{}))}));
  eAnyflowInfo* anyflow = eAnyflowInfo::_new(w().fx.at(2));
  const eMemberDeclaration* anyPredicate =
      predicate(19, arrow(mkFlowPattern::anyflowpattern(anyflow), none, false));
  const eList<declSubst> operators = listOf({predicate(20, arrow(flows({true}), integer, false)),
                                             predicate(21, arrow(flows({false}), integer, false)),
                                             predicate(22, arrow(flows({true}), none, false)),
                                             predicate(23, arrow(flows({false}), none, false)),
                                             predicate(24, arrow(inWithEllipsis, integer, false))});
  // A generic candidate gets an instance of its own at each use: the answer kept names items.
  const eList<declSubst> withGeneric =
      listOf({genericPredicate(26), predicate(27, arrow(flows({false}), none, false))});
  const eList<declSubst> withAnyflow =
      listOf({anyPredicate, predicate(25, arrow(flows({true}), none, false))});
  struct row {
    const char* what;
    eList<declSubst> list;
    const eTypeExpression* use;
    std::size_t anyflowCalls;
  };
  const row rows[] = {
      {"(i), a value", operators, arrow(flows({true}), integer, true), 0},
      {"(o), a value", operators, arrow(flows({false}), integer, true), 0},
      {"(i), no value", operators, arrow(flows({true}), none, true), 0},
      {"(o), no value", operators, arrow(flows({false}), none, true), 0},
      {"(i,i), an instance: only the ellipsis", operators, arrow(flows({true, true}), integer, true), 0},
      {"(i,i), not an instance: no flow fits", operators, arrow(flows({true, true}), integer, false), 0},
      {"(i,o), an instance", operators, arrow(flows({true, false}), integer, true), 0},
      {"anyflow among the candidates", withAnyflow, arrow(flows({false}), none, true), 1},
      {"a generic candidate, (i)", withGeneric, arrow(flows({true}), none, true), 0},
      {"a generic candidate, (o)", withGeneric, arrow(flows({false}), none, true), 0},
  };
  const sharedCandidateInstances::sharingScope scope;
  for (int time = 0; time < 2; ++time)
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(r.what) + (time ? " (again)" : ""));
      eNamedTermInfo* n = eNamedTermInfo::_new(w().fx.at(30));
      n->declSubstList(r.list);
      const sharedCandidateInstances::numberedInstances shared =
          sharedCandidateInstances::numberedInstancesOf(*n);
      ASSERT_NE(shared.candidates, 0u);
      tc::candidateList byCandidate(shared.list.begin(), shared.list.end());
      const std::size_t flowKept = tc::flowAndPossibleUnifyFilter_inPlace(*n, byCandidate, r.use);
      tc::clearAnyflowCalls();
      tc::candidateList numbered(shared.list.begin(), shared.list.end());
      EXPECT_EQ(tc::flowAndPossibleUnifyFilter_numbered(*n, shared, numbered, r.use), flowKept);
      EXPECT_EQ(numbered, byCandidate);
      EXPECT_EQ(tc::pendingAnyflowCalls(), r.anyflowCalls);
      tc::clearAnyflowCalls();
    }
}

} // namespace
} // namespace cvx::compiler::eTree::testing
