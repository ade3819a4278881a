// The default walk of the term visitor: for one term of each kind (and each type-expression
// kind) the operations reached, in order, as a recording visitor logs them; the three calls that
// go to the base walk directly; closures against plain anonymous predicates; term references.
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eUndoSource.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"
#include "recordingVisitor.h"

#include <functional>

namespace cvx::compiler::eTree::testing {
namespace {

// Checks the order in which the default walk reaches the parts of a term or type. The tests hand
// nodes to a recordingVisitor and, except where the walk must raise, compare its whole log, so a
// missing, extra or swapped visit fails. Two tests run tables whose rows pair a builder with the
// log it must give. The others cover empty lists, an argument list left open, and term references,
// whose log depends on which visitor walked them last.
class termVisitorOrderTest : public entityTest {};

// The small pieces the cases are built from.
struct pieces {
  // Held by reference, so the fixture must outlive this object.
  entityFixture& fx;
  // The terms of fail, succeed and cut log three different names, so a case that gives them to
  // different parts shows which part was reached first. Each call makes a new node.
  const eTerm* fail() { return mkTerm::failterm(eBaseTermInfo::_new(fx.at(1))); }
  const eTerm* succeed() { return mkTerm::succeedterm(eSucceedTermInfo::_new(fx.at(1))); }
  const eTerm* cut() { return mkTerm::cutterm(eBaseTermInfo::_new(fx.at(1))); }
  // A visit to it logs eLocation alone; the variable inside adds nothing.
  const eLocation* where() { return mkLocation::variablename(eVariableInfo::_new(fx.at(2)), mkName(u"X")); }
  const eLiteral* one() { return mkLiteral::integral(basicTypes::compileTimeInt_ex{1, true}); }
  // The recorder has no operation for selectors or functors, so the terms that hold one show no
  // entry for it.
  const eSelector* selector() { return mk_eSelector(eNamedTermInfo::_new(fx.at(3)), mkName(u"p")); }
  const eFunctor* functor() { return mk_eFunctor(eNamedTermInfo::_new(fx.at(3)), mkName(u"f")); }
  const eTypeName* typeName() {
    return mk_eTypeName(eTypeNameInfo::_new(fx.at(4)), mkScopeExprOpt::noscope(), mkName(u"t"));
  }
  // Logs eTypeExpression eTypeName when visited, where variable() logs eTypeExpression alone. A
  // list that holds one of each therefore shows the order of its elements.
  const eTypeExpression* named() { return mkTypeExpression::typename_(typeName()); }
  const eTypeExpression* variable() { return fx.typeVariable(u"A"); }
  const eTerm* constant(const eLiteral* literal) {
    return mkTerm::constant(eTermInfo::_new(fx.at(5)), literal);
  }
  eFormulaInfo* formula() { return eFormulaInfo::_new(fx.at(6)); }
  eTermInfo* termInfo() { return eTermInfo::_new(fx.at(6)); }
};

// A row holds a function instead of a finished term, because the builder needs the pieces, which
// are made after the table. The term is thus built just before its walk.
struct orderCase {
  const char* name;
  std::function<const eTerm*(pieces&)> build;
  // Compared with the log as a whole, so it must list the root's own entry first and match blank
  // for blank.
  const char* expected;
};

TEST_F(termVisitorOrderTest, eachTermKindVisitsItsPartsInOrder) {
  entityFixture fx(fileRegion());
  // Makes the file region current for the nodes the builders create directly with _new. It has to
  // stay in scope until the last row was built and walked.
  regionGuard guard(fileRegion());
  // A part that is reached without its usual entry was visited by a direct call to the base. The
  // predicate literal shows this: failTerm follows eLiteral with no eTerm between them, since the
  // base dispatch was called without passing through the recorder.
  const orderCase cases[] = {
      {"noterm", [](pieces&) { return mkTerm::noterm(); }, "eTerm noTerm"},
      {"failterm", [](pieces& p) { return p.fail(); }, "eTerm failTerm"},
      {"succeedterm", [](pieces& p) { return p.succeed(); }, "eTerm succeedTerm"},
      {"cutterm", [](pieces& p) { return p.cut(); }, "eTerm cutTerm"},
      {"erroneousvalue", [](pieces& p) { return mkTerm::erroneousvalue(eBaseInfo::_new(p.fx.at(1))); },
       "eTerm erroneousValue"},
      {"typeexpressionterm",
       [](pieces& p) { return mkTerm::typeexpressionterm(eBaseInfo::_new(p.fx.at(1)), p.named()); },
       "eTerm termTypeExpression"},
      {"literalmatch",
       [](pieces& p) {
         return mkTerm::literalmatch(eUnifyTermInfo::_new(p.fx.at(1), false), p.where(), p.one());
       },
       "eTerm literalMatch eLocation eLiteral"},
      {"commoncase",
       [](pieces& p) {
         // caseMatchList appears three times for two cases: before each case and once for the
         // empty tail. Only then comes the default term, here the cut. The functor of the second
         // case leaves no entry, so its eMatch is followed directly by the eTerm of its body.
         return mkTerm::commoncase(
             eBaseInfo::_new(p.fx.at(1)), p.where(),
             mkList<eCaseMatch>({mk_eCaseMatch(mkMatch::matchliteral(p.one()), p.succeed()),
                                 mk_eCaseMatch(mkMatch::matchfunctor(p.functor()), p.fail())}),
             p.cut());
       },
       "eTerm commonCase eLocation caseMatchList eMatch eLiteral eTerm succeedTerm caseMatchList eMatch "
       "eTerm "
       "failTerm caseMatchList eTerm cutTerm"},
      {"functormatch",
       [](pieces& p) {
         // Unlike the literal of a literal match, the functor is not visited as a part of its own,
         // so the log ends at the location.
         return mkTerm::functormatch(eUnifyTermInfo::_new(p.fx.at(1), false), p.where(), p.functor());
       },
       "eTerm functorMatch eLocation"},
      {"bind", [](pieces& p) { return mkTerm::bind(eBaseInfo::_new(p.fx.at(1)), p.where(), p.succeed()); },
       "eTerm bind eLocation eTerm succeedTerm"},
      {"unify",
       [](pieces& p) {
         return mkTerm::unify(eUnifyTermInfo::_new(p.fx.at(1), false), p.fail(), p.succeed());
       },
       "eTerm unify eTerm failTerm eTerm succeedTerm"},
      {"cutscope", [](pieces& p) { return mkTerm::cutscope(p.formula(), p.succeed()); },
       "eTerm cutScope eTerm succeedTerm"},
      {"andterm", [](pieces& p) { return mkTerm::andterm(p.formula(), p.fail(), p.succeed()); },
       "eTerm andTerm eTerm failTerm eTerm succeedTerm"},
      {"orterm", [](pieces& p) { return mkTerm::orterm(p.formula(), p.succeed(), p.fail()); },
       "eTerm orTerm eTerm succeedTerm eTerm failTerm"},
      {"notterm", [](pieces& p) { return mkTerm::notterm(p.formula(), p.fail()); },
       "eTerm notTerm eTerm failTerm"},
      {"ifthenelseterm",
       [](pieces& p) { return mkTerm::ifthenelseterm(p.formula(), p.fail(), p.succeed(), p.cut()); },
       "eTerm ifThenElseTerm eTerm failTerm eTerm succeedTerm eTerm cutTerm"},
      {"foreachterm", [](pieces& p) { return mkTerm::foreachterm(p.formula(), p.fail(), p.succeed()); },
       "eTerm forEach eTerm failTerm eTerm succeedTerm"},
      {"hasdomainterm", [](pieces& p) { return mkTerm::hasdomainterm(p.formula(), p.named(), p.succeed()); },
       "eTerm hasDomainTerm eTypeExpression eTypeName eTerm succeedTerm"},
      {"trapterm", [](pieces& p) { return mkTerm::trapterm(p.formula(), p.fail(), p.where(), p.succeed()); },
       "eTerm trapTerm eTerm failTerm eLocation eTerm succeedTerm"},
      {"finallyterm", [](pieces& p) { return mkTerm::finallyterm(p.formula(), p.succeed(), p.fail()); },
       "eTerm finallyTerm eTerm succeedTerm eTerm failTerm"},
      {"location", [](pieces& p) { return mkTerm::location(p.termInfo(), p.where()); },
       "eTerm location eLocation"},
      {"namedterm", [](pieces& p) { return p.fx.name(u"p"); }, "eTerm namedTerm"},
      {"objectselectorapplication",
       [](pieces& p) { return mkTerm::objectselectorapplication(p.termInfo(), p.fail(), p.selector()); },
       "eTerm objectSelectorApplication eTerm failTerm"},
      {"termapplication",
       [](pieces& p) {
         // The applied term comes before its arguments. Two arguments give three eTerm_list
         // entries, the last for the empty tail.
         return p.fx.apply(p.fx.name(u"p"), {p.fail(), p.succeed()});
       },
       "eTerm termApplication eTerm namedTerm eTerm_list eTerm failTerm eTerm_list eTerm succeedTerm "
       "eTerm_list"},
      {"box", [](pieces& p) { return mkTerm::box(p.termInfo(), p.fail()); }, "eTerm box eTerm failTerm"},
      {"unbox", [](pieces& p) { return mkTerm::unbox(p.termInfo(), p.fail()); },
       "eTerm unbox eTerm failTerm"},
      {"typelib",
       [](pieces& p) { return mkTerm::typelib(p.termInfo(), p.typeName(), mkList<eTerm>({p.cut()})); },
       "eTerm typeLib eTypeName eTerm_list eTerm cutTerm eTerm_list"},
      {"factoperation without location",
       [](pieces& p) {
         // Without a location nothing is logged in its place; compare the next case.
         return mkTerm::factoperation(p.termInfo(), p.fail(), mkFactLocation::nolocation(), p.succeed(),
                                      eFactOperationKind::assertiona);
       },
       "eTerm factOperation eTerm failTerm eTerm succeedTerm"},
      {"factoperation with location",
       [](pieces& p) {
         // The location is passed between the two terms but visited before both of them.
         return mkTerm::factoperation(p.termInfo(), p.fail(), mkFactLocation::location(p.where()),
                                      p.succeed(), eFactOperationKind::retraction);
       },
       "eTerm factOperation eLocation eTerm failTerm eTerm succeedTerm"},
      {"childthis", [](pieces& p) { return mkTerm::childthis(p.termInfo(), p.where()); },
       "eTerm childThis eLocation"},
      {"findalloperation",
       [](pieces& p) { return mkTerm::findalloperation(p.termInfo(), p.cut(), p.fail()); },
       "eTerm findallOperation eTerm cutTerm eTerm failTerm"},
      {"tobooleanoperation", [](pieces& p) { return mkTerm::tobooleanoperation(p.termInfo(), p.fail()); },
       "eTerm toBooleanOperation eTerm failTerm"},
      {"constant", [](pieces& p) { return p.constant(p.one()); }, "eTerm constant eLiteral"},
      {"predicate literal: its term goes to the base dispatch",
       [](pieces& p) { return p.constant(mkLiteral::predicate(p.fail(), p.selector())); },
       "eTerm constant eLiteral failTerm"},
      {"binary literal: its terms go to the base list walk",
       [](pieces& p) {
         // The first call goes to the base list walk directly and logs nothing, while the calls
         // for the tails go through the recorder. Two elements therefore give two eTerm_list
         // entries here, where an application with two arguments gives three.
         return p.constant(mkLiteral::binary(mkList<eTerm>({p.fail(), p.cut()})));
       },
       "eTerm constant eLiteral eTerm failTerm eTerm_list eTerm cutTerm eTerm_list"},
      {"boundnessoperation",
       [](pieces& p) {
         // The variable's information and its name are handed to the operation but are not walked,
         // so the term is a leaf in the log.
         return mkTerm::boundnessoperation(eBoundnessInfo::_new_free(p.fx.at(1)),
                                           eVariableInfo::_new(p.fx.at(1)), mkName(u"X"));
       },
       "eTerm boundnessOperation"},
      {"conversionoperation",
       [](pieces& p) {
         return mkTerm::conversionoperation(eConversionInfo::_new_Convert(p.fx.at(1)), p.named(), p.fail());
       },
       "eTerm conversionOperation eTypeExpression eTypeName eTerm failTerm"},
      {"termreference", [](pieces& p) { return eTermReferenceInfo::_mk_termReference(p.cut()); },
       "eTerm termReference eTerm cutTerm"},
      {"anonymous predicate: arguments, then the fourth argument before the third",
       [](pieces& p) {
         // The term is given the address of this list and is walked after the lambda has returned,
         // so a plain local would be gone by then. It is assigned anew on each call and holds the
         // list of the latest one.
         static thread_local eList<eTerm> arguments;
         arguments = mkList<eTerm>({p.fail()});
         // The cut is the third argument and the succeed the fourth; the log has succeedTerm
         // before cutTerm.
         return mkTerm::anonymouspredicateterm(eAnonymousPredicateTermInfo::_new(p.fx.at(1), u"lambda"),
                                               &arguments, p.cut(), p.succeed());
       },
       "eTerm anonymousPredicateTerm eTerm_list eTerm failTerm eTerm_list eTerm succeedTerm eTerm cutTerm"},
      {"anonymous predicate without an argument list",
       [](pieces& p) {
         // A null list is allowed and skipped altogether: not even the single eTerm_list entry of
         // an empty list appears.
         return mkTerm::anonymouspredicateterm(eAnonymousPredicateTermInfo::_new(p.fx.at(1), u"lambda"),
                                               nullptr, p.cut(), p.succeed());
       },
       "eTerm anonymousPredicateTerm eTerm succeedTerm eTerm cutTerm"},
      {"closure: only the captured terms, through the base list walk",
       [](pieces& p) {
         // The parts a closure must not walk, its arguments and both terms, are all cuts, so a
         // cutTerm in the log would give away a visit to them. The captured terms log no leading
         // eTerm_list, because the walk enters the base list operation directly.
         auto* info = eAnonymousPredicateTermInfo::_new(p.fx.at(1), u"lambda");
         info->predicateDeclaration(p.fx.predicate(u"lambda", p.fx.predicateType({})));
         info->capturedTerms(mkList<eTerm>({p.fail(), p.succeed()}));
         static thread_local eList<eTerm> arguments;
         arguments = mkList<eTerm>({p.cut()});
         return mkTerm::anonymouspredicateterm(info, &arguments, p.cut(), p.cut());
       },
       "eTerm anonymousPredicateTerm eTerm failTerm eTerm_list eTerm succeedTerm eTerm_list"},
      {"closure without captured terms",
       [](pieces& p) {
         auto* info = eAnonymousPredicateTermInfo::_new(p.fx.at(1), u"lambda");
         // Setting the declaration is enough to make the walk treat the term as a closure: with no
         // captured terms set, neither cut is reached.
         info->predicateDeclaration(p.fx.predicate(u"lambda", p.fx.predicateType({})));
         return mkTerm::anonymouspredicateterm(info, nullptr, p.cut(), p.cut());
       },
       "eTerm anonymousPredicateTerm"},
  };
  pieces p{fx};
  for (const orderCase& c : cases) {
    // A new visitor for each row starts with an empty log. EXPECT lets the remaining rows run
    // after a mismatch, and the row's name tells which one failed.
    recordingVisitor visitor;
    visitor.visit_eTerm(c.build(p));
    EXPECT_EQ(visitor.log, c.expected) << c.name;
  }
}

// The same scheme as for terms, with a type expression as the root, so each expected log begins
// with eTypeExpression.
struct typeCase {
  const char* name;
  std::function<const eTypeExpression*(pieces&)> build;
  const char* expected;
};

TEST_F(termVisitorOrderTest, eachTypeKindVisitsItsPartsInOrder) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  const typeCase cases[] = {
      {"notypeexpression", [](pieces&) { return mkTypeExpression::notypeexpression(); }, "eTypeExpression"},
      {"formallynamedtype", [](pieces& p) { return mkTypeExpression::formallynamedtype(p.named(), u"X"); },
       "eTypeExpression eTypeExpression eTypeName"},
      {"typevariable", [](pieces& p) { return p.variable(); }, "eTypeExpression"},
      {"unbound meta-variable", [](pieces&) { return eTools::_mk_eTypeMetaVariable(u"T"); },
       "eTypeExpression"},
      {"bound meta-variable: its binding",
       [](pieces& p) {
         const eTypeExpression* meta = eTools::_mk_eTypeMetaVariable(u"T");
         // Static, so that it is still alive when the walk reads the binding after the lambda has
         // returned.
         static eUndoSource source;
         // If the binding were refused, the log would stop at the first eTypeExpression, as for
         // the unbound meta-variable. Bound, the second eTypeExpression is the type it stands for.
         EXPECT_TRUE(as<eTypeExpression::typemetavariable>(meta).info->trySetType(source, p.named()));
         return meta;
       },
       "eTypeExpression eTypeExpression eTypeName"},
      {"typeapplication",
       [](pieces& p) {
         // The name comes first, then the list with an entry for each of the two arguments and one
         // for the empty tail. The variable logs no eTypeName, which shows it was visited before
         // the named type.
         return mkTypeExpression::typeapplication(p.typeName(),
                                                  mkList<eTypeExpression>({p.variable(), p.named()}));
       },
       "eTypeExpression eTypeName eTypeExpression_list eTypeExpression eTypeExpression_list eTypeExpression "
       "eTypeName eTypeExpression_list"},
      {"arrowtype: arguments left to right, then the return type",
       [](pieces& p) {
         // The first eTypeName belongs to the first argument. The second argument is a variable
         // and adds only eTypeExpression; the third eTypeExpression_list is the empty tail, and
         // the last two entries are the return type.
         return p.fx.predicateType({p.named(), p.variable()}, p.named());
       },
       "eTypeExpression eTypeExpression_list eTypeExpression eTypeName eTypeExpression_list eTypeExpression "
       "eTypeExpression_list eTypeExpression eTypeName"},
      {"integraltype: base name, both bounds, then its own term",
       [](pieces& p) {
         // The lower bound is a constant, the upper a failure and the type's own term a cut, so
         // each of the three can be recognized in the log.
         return mkTypeExpression::integraltype(eIntegralTypeInfo::_new(p.fx.at(1)), p.typeName(),
                                               mk_eRange(p.constant(p.one()), p.fail()), p.cut());
       },
       "eTypeExpression eTypeName eTerm constant eLiteral eTerm failTerm eTerm cutTerm"},
      {"floattype without a base name",
       [](pieces& p) {
         // A null base name is skipped without an entry, and the walk goes straight to the bounds.
         return mkTypeExpression::floattype(eFloatTypeInfo::_new(p.fx.at(1)), nullptr,
                                            mk_eRange(p.fail(), p.cut()), p.succeed());
       },
       "eTypeExpression eTerm failTerm eTerm cutTerm eTerm succeedTerm"},
      {"compoundtype: its alignment term only",
       [](pieces& p) { return mkTypeExpression::compoundtype({}, p.cut()); },
       "eTypeExpression eTerm cutTerm"},
      {"builtintype",
       [](pieces&) {
         // The type expression inside the attributes is not walked; a visit to it would log a
         // second eTypeExpression.
         return mkTypeExpression::builtintype(mk_eTypeAttributes(
             minOrMax::min, mkTypeExpression::notypeexpression(),
             basicTypes::unifyOperationKind::unifyas_signed, 4, 4, runtime::TypeKind::signedIntegralType));
       },
       "eTypeExpression"},
      {"boxtype", [](pieces& p) { return mkTypeExpression::boxtype(p.variable()); },
       "eTypeExpression eTypeExpression"},
      {"typelibtype", [](pieces& p) { return mkTypeExpression::typelibtype(p.named()); },
       "eTypeExpression eTypeExpression eTypeName"},
      {"objecttype: its parameters, not its scope",
       [](pieces& p) {
         return mkTypeExpression::objecttype(&p.fx.scope(), mkList<eTypeExpression>({p.variable()}));
       },
       "eTypeExpression eTypeExpression_list eTypeExpression eTypeExpression_list"},
  };
  pieces p{fx};
  for (const typeCase& c : cases) {
    recordingVisitor visitor;
    visitor.visit_eTypeExpression(c.build(p));
    EXPECT_EQ(visitor.log, c.expected) << c.name;
  }
}

// An empty list still logs the operation that received it, once, and this is the entry that ends
// each non-empty list in the tables above.
TEST_F(termVisitorOrderTest, emptyListsVisitNothingBelowThem) {
  regionGuard guard(fileRegion());
  recordingVisitor visitor;
  visitor.visit_eTerm_list({});
  visitor.visit_caseMatchList({});
  visitor.visit_eTypeExpression_list({});
  EXPECT_EQ(visitor.log, "eTerm_list caseMatchList eTypeExpression_list");
}

TEST_F(termVisitorOrderTest, anOpenArgumentListRaisesWhenAnArrowTypeIsWalked) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  // The argument list is left open instead of being a list of types, so the walk has no elements
  // to go through and must raise.
  const eTypeExpression* arrow = mkTypeExpression::arrowtype(
      eArrowTypeInfo::_new(fx.at(1), basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_ravave),
      eTypeExpressionList::_free(), mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(),
      mkFlowPattern::flowpattern({}));
  recordingVisitor visitor;
  // The type is built before this statement, so only an exception from the walk can satisfy it.
  // The kind of exception is left open.
  EXPECT_ANY_THROW(visitor.visit_eTypeExpression(arrow));
}

TEST_F(termVisitorOrderTest, aTermReferenceIsWalkedOncePerVisitorAndAgainByAnother) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  pieces p{fx};
  const eTerm* shared = eTermReferenceInfo::_mk_termReference(p.cut());
  // Both sides are the same node, not two equal ones, so the second visit meets a reference this
  // visitor has already entered.
  const eTerm* twice = mkTerm::andterm(p.formula(), shared, shared);
  recordingVisitor first;
  first.visit_eTerm(twice);
  EXPECT_EQ(first.log, "eTerm andTerm eTerm termReference eTerm cutTerm eTerm termReference");
  first.log.clear();
  // Clearing the log does not make the visitor forget: the mark is kept in the reference, so a
  // later walk by the same visitor still stops at it.
  first.visit_eTerm(shared); // labelled by the first walk
  EXPECT_EQ(first.log, "eTerm termReference");
  recordingVisitor second;
  // Another visitor has a label of its own and enters the term despite the first one's mark, then
  // stops at the second occurrence just as the first did.
  second.visit_eTerm(twice);
  EXPECT_EQ(second.log, "eTerm andTerm eTerm termReference eTerm cutTerm eTerm termReference");
  // The reference now carries the second visitor's label, so the first one enters it again.
  first.log.clear();
  // A reference keeps one label at a time, that of the visitor that entered it last. Walks by two
  // visitors in turn therefore repeat the term below it.
  first.visit_eTerm(shared);
  EXPECT_EQ(first.log, "eTerm termReference eTerm cutTerm");
}

TEST_F(termVisitorOrderTest, aTermReferenceInsideItsOwnTermIsNotFollowedAgain) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  pieces p{fx};
  // Made with a placeholder term, since the reference must exist before a term that contains it
  // can be built.
  const eTerm* reference = eTermReferenceInfo::_mk_termReference(p.cut());
  auto* info = as<eTerm::termreference>(reference).info;
  info->term(mkTerm::notterm(p.formula(), reference)); // the reference now contains itself
  recordingVisitor visitor;
  // The walk ends only because the reference is labelled before its term is entered. The inner
  // occurrence then logs termReference and goes no deeper; labelling after the descent would
  // recurse without end.
  visitor.visit_eTerm(reference);
  EXPECT_EQ(visitor.log, "eTerm termReference eTerm notTerm eTerm termReference");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
