// The default walks of the parametrized visitor and rewriter, kind by kind: for one term of each
// kind the operations reached in order (as a recording visitor logs them), always with the phase
// parameter the walk began with and never calling it; the terms inside a type walked by the
// base's own dispatch; and the rewriter's nested terms going through its own code while its kind
// operations are the pass's, with type names kept as they were.
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTermWalkers/parametrizedRewriterSupport.h"
#include "cvxc/eTree/eTermWalkers/parametrizedVisitorSupport.h"
#include "eTreeTestSupport.h"
#include "everyKind.h"
#include "termShape.h"

#include <functional>
#include <string>

namespace cvx::compiler::eTree::testing {
namespace {

// Checks walk order by comparing text logs: the recording classes override the operations, append
// each one's name and then call the base, so the log shows the sequence in which the default walk
// calls them. A table test runs a fresh visitor over one small term per row, a second test starts
// from types instead of terms, and a third rewrites a term and also compares pointers to see what
// was kept. Each test first sets up a fixture and a region guard, then an everyKind and the parts
// on top of it, since the terms are built from these.
class parametrizedOrderTest : public entityTest {};

// Logs every operation it receives (without "visit_") and whether the parameter was the walk's.
class recordingParametrizedVisitor : public parametrizedVisitorSupport {
public:
  // Keeps a reference, so the parameter must outlive the visitor, and the very same object has to
  // be passed to the walk.
  explicit recordingParametrizedVisitor(phaseParameter& expected) : expected_(expected) {}
  std::string log;
  // Foreign parameters are counted and the walk goes on, so the log is complete either way; the
  // tests compare the count with 0 afterwards.
  int foreignParameters = 0;

// The name is logged before the base is called, so a parent stands before its parts. The qualified
// call matters: an unqualified one would dispatch back to this override and recurse without end.
// The base's walk still calls the operations virtually, which is how nested ones get logged.
// params and args bring their own parentheses, and the parameter has to be called p because the
// body uses that name.
#define CVX_RECORD(name, params, args)                                                                       \
  void name params override {                                                                                \
    note(#name, p);                                                                                          \
    parametrizedVisitorSupport::name args;                                                                   \
  }
  // Each signature has to match the base's, since override turns a mismatch into a compile error.
  // An operation without an entry in this list would run but leave no word in the log.
  CVX_RECORD(visit_eTerm_list, (eList<eTerm> a, phaseParameter& p), (a, p))
  CVX_RECORD(visit_eTerm, (const eTerm* a, phaseParameter& p), (a, p))
  CVX_RECORD(visit_noTerm, (phaseParameter & p), (p))
  CVX_RECORD(visit_failTerm, (eBaseTermInfo * a, phaseParameter& p), (a, p))
  CVX_RECORD(visit_succeedTerm, (eSucceedTermInfo * a, phaseParameter& p), (a, p))
  CVX_RECORD(visit_cutTerm, (eBaseTermInfo * a, phaseParameter& p), (a, p))
  CVX_RECORD(visit_andTerm, (eFormulaInfo * a, const eTerm* b, const eTerm* c, phaseParameter& p),
             (a, b, c, p))
  CVX_RECORD(visit_orTerm, (eFormulaInfo * a, const eTerm* b, const eTerm* c, phaseParameter& p),
             (a, b, c, p))
  CVX_RECORD(visit_ifThenElseTerm,
             (eFormulaInfo * a, const eTerm* b, const eTerm* c, const eTerm* d, phaseParameter& p),
             (a, b, c, d, p))
  CVX_RECORD(visit_constant, (eTermInfo * a, const eLiteral* b, phaseParameter& p), (a, b, p))
  CVX_RECORD(visit_erroneousValue, (eBaseInfo * a, phaseParameter& p), (a, p))
  CVX_RECORD(visit_location, (eTermInfo * a, const eLocation* b, phaseParameter& p), (a, b, p))
  CVX_RECORD(visit_namedTerm, (eTermInfo * a, const eScopeExprOpt* b, const eSelector* c, phaseParameter& p),
             (a, b, c, p))
  CVX_RECORD(visit_termTypeExpression, (eBaseInfo * a, const eTypeExpression* b, phaseParameter& p),
             (a, b, p))
  CVX_RECORD(visit_objectSelectorApplication,
             (eTermInfo * a, const eTerm* b, const eSelector* c, phaseParameter& p), (a, b, c, p))
  CVX_RECORD(visit_termApplication, (eApplicationInfo * a, const eTerm* b, eList<eTerm> c, phaseParameter& p),
             (a, b, c, p))
  CVX_RECORD(visit_literalMatch,
             (eUnifyTermInfo * a, const eLocation* b, const eLiteral* c, phaseParameter& p), (a, b, c, p))
  CVX_RECORD(visit_commonCase,
             (eBaseInfo * a, const eLocation* b, eList<eCaseMatch> c, const eTerm* d, phaseParameter& p),
             (a, b, c, d, p))
  CVX_RECORD(visit_functorMatch,
             (eUnifyTermInfo * a, const eLocation* b, const eFunctor* c, phaseParameter& p), (a, b, c, p))
  CVX_RECORD(visit_bind, (eBaseInfo * a, const eLocation* b, const eTerm* c, phaseParameter& p), (a, b, c, p))
  CVX_RECORD(visit_unify, (eUnifyTermInfo * a, const eTerm* b, const eTerm* c, phaseParameter& p),
             (a, b, c, p))
  CVX_RECORD(visit_box, (eTermInfo * a, const eTerm* b, phaseParameter& p), (a, b, p))
  CVX_RECORD(visit_unbox, (eTermInfo * a, const eTerm* b, phaseParameter& p), (a, b, p))
  CVX_RECORD(visit_cutScope, (eFormulaInfo * a, const eTerm* b, phaseParameter& p), (a, b, p))
  CVX_RECORD(visit_typeLib, (eTermInfo * a, const eTypeName* b, eList<eTerm> c, phaseParameter& p),
             (a, b, c, p))
  CVX_RECORD(visit_factOperation,
             (eTermInfo * a, const eTerm* b, const eFactLocation* c, const eTerm* d, eFactOperationKind e,
              phaseParameter& p),
             (a, b, c, d, e, p))
  CVX_RECORD(visit_forEach, (eFormulaInfo * a, const eTerm* b, const eTerm* c, phaseParameter& p),
             (a, b, c, p))
  CVX_RECORD(visit_conversionOperation,
             (eConversionInfo * a, const eTypeExpression* b, const eTerm* c, phaseParameter& p), (a, b, c, p))
  CVX_RECORD(visit_childThis, (eTermInfo * a, const eLocation* b, phaseParameter& p), (a, b, p))
  CVX_RECORD(visit_notTerm, (eFormulaInfo * a, const eTerm* b, phaseParameter& p), (a, b, p))
  CVX_RECORD(visit_boundnessOperation, (eBoundnessInfo * a, eVariableInfo* b, eName c, phaseParameter& p),
             (a, b, c, p))
  CVX_RECORD(visit_findallOperation, (eTermInfo * a, const eTerm* b, const eTerm* c, phaseParameter& p),
             (a, b, c, p))
  CVX_RECORD(visit_toBooleanOperation, (eTermInfo * a, const eTerm* b, phaseParameter& p), (a, b, p))
  CVX_RECORD(visit_hasDomainTerm,
             (eFormulaInfo * a, const eTypeExpression* b, const eTerm* c, phaseParameter& p), (a, b, c, p))
  CVX_RECORD(visit_trapTerm,
             (eFormulaInfo * a, const eTerm* b, const eLocation* c, const eTerm* d, phaseParameter& p),
             (a, b, c, d, p))
  CVX_RECORD(visit_finallyTerm, (eFormulaInfo * a, const eTerm* b, const eTerm* c, phaseParameter& p),
             (a, b, c, p))
  CVX_RECORD(visit_termReference, (eTermReferenceInfo * a, phaseParameter& p), (a, p))
  CVX_RECORD(visit_anonymousPredicateTerm,
             (eAnonymousPredicateTermInfo * a, const eList<eTerm>* b, const eTerm* c, const eTerm* d,
              phaseParameter& p),
             (a, b, c, d, p))
  CVX_RECORD(visit_eLocation, (const eLocation* a, phaseParameter& p), (a, p))
  CVX_RECORD(visit_caseMatchList, (eList<eCaseMatch> a, phaseParameter& p), (a, p))
  CVX_RECORD(visit_eLiteral, (const eLiteral* a, phaseParameter& p), (a, p))
  CVX_RECORD(visit_eMatch, (const eMatch* a, phaseParameter& p), (a, p))
  CVX_RECORD(visit_type, (const eTypeExpression* a, phaseParameter& p), (a, p))
#undef CVX_RECORD

private:
  void note(const char* operation, phaseParameter& p) {
    // Compares addresses, not contents, so a copy of the parameter counts as foreign too.
    if (&p != &expected_) ++foreignParameters;
    if (!log.empty()) log += ' ';
    // Moves the pointer past the six characters of the prefix: "visit_cutTerm" is logged as
    // "cutTerm" and "visit_eTerm_list" as "eTerm_list". Names passed here must therefore start
    // with that prefix.
    log += operation + 6; // without "visit_"
  }
  phaseParameter& expected_;
};

// The small pieces the cases are built from.
struct parts {
  // Held by reference, so pieces made here and pieces made through p.k come from the same fixture,
  // and the everyKind must outlive the parts.
  everyKind& k;
  // This and the next two are leaves that log different words, so the order of a term's children
  // can be read from the log. Swapping two children built from the same leaf would go unnoticed.
  const eTerm* fail() { return mkTerm::failterm(eBaseTermInfo::_new(k.fx.at(1))); }
  const eTerm* succeed() { return mkTerm::succeedterm(eSucceedTermInfo::_new(k.fx.at(1))); }
  const eTerm* cut() { return mkTerm::cutterm(eBaseTermInfo::_new(k.fx.at(1))); }
  const eLiteral* one() { return mkLiteral::integral({1, true}); }
  const eTerm* constant(const eLiteral* literal) { return mkTerm::constant(k.info(), literal); }
  const eTypeName* typeName() {
    return mk_eTypeName(eTypeNameInfo::_new(k.fx.at(6)), mkScopeExprOpt::noscope(), mkName(u"t"));
  }
  // Gives a pointer into the region because the anonymous predicate term takes its parameters by
  // pointer, where a null pointer and an empty list are different cases.
  const eList<eTerm>* list(std::initializer_list<const eTerm*> terms) {
    return k.fx.region().make<eList<eTerm>>(mkList<eTerm>(terms));
  }
};

struct orderRow {
  const char* what;
  // A function and not a finished term, so the term is built only when the loop reaches its row.
  std::function<const eTerm*(parts&)> term;
  const char* expected;
};

TEST_F(parametrizedOrderTest, theVisitorWalksEachKindsPartsInOrderWithTheSameParameter) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  parts p{k};
  // In the expected texts a term gives "eTerm" from the general visit, then the word of its kind,
  // then the words of its parts. So and(fail, succeed) gives "eTerm andTerm", "eTerm failTerm" and
  // "eTerm succeedTerm", joined by single spaces.
  const orderRow rows[] = {
      {"noterm", [](parts&) { return mkTerm::noterm(); }, "eTerm noTerm"},
      {"erroneous value", [](parts& p) { return mkTerm::erroneousvalue(eBaseInfo::_new(p.k.fx.at(1))); },
       "eTerm erroneousValue"},
      {"and", [](parts& p) { return mkTerm::andterm(p.k.formula(), p.fail(), p.succeed()); },
       "eTerm andTerm eTerm failTerm eTerm succeedTerm"},
      {"or", [](parts& p) { return mkTerm::orterm(p.k.formula(), p.succeed(), p.fail()); },
       "eTerm orTerm eTerm succeedTerm eTerm failTerm"},
      {"if-then-else",
       [](parts& p) { return mkTerm::ifthenelseterm(p.k.formula(), p.fail(), p.succeed(), p.cut()); },
       "eTerm ifThenElseTerm eTerm failTerm eTerm succeedTerm eTerm cutTerm"},
      {"not", [](parts& p) { return mkTerm::notterm(p.k.formula(), p.cut()); },
       "eTerm notTerm eTerm cutTerm"},
      {"cut scope", [](parts& p) { return mkTerm::cutscope(p.k.formula(), p.cut()); },
       "eTerm cutScope eTerm cutTerm"},
      {"foreach", [](parts& p) { return mkTerm::foreachterm(p.k.formula(), p.fail(), p.cut()); },
       "eTerm forEach eTerm failTerm eTerm cutTerm"},
      {"trap: the catch location between the two terms",
       [](parts& p) { return mkTerm::trapterm(p.k.formula(), p.fail(), p.k.where(u"E"), p.cut()); },
       "eTerm trapTerm eTerm failTerm eLocation eTerm cutTerm"},
      {"finally", [](parts& p) { return mkTerm::finallyterm(p.k.formula(), p.cut(), p.fail()); },
       "eTerm finallyTerm eTerm cutTerm eTerm failTerm"},
      {"location", [](parts& p) { return p.k.var(); }, "eTerm location eLocation"},
      {"named term", [](parts& p) { return p.k.name(); }, "eTerm namedTerm"},
      {"object selector",
       [](parts& p) { return mkTerm::objectselectorapplication(p.k.info(), p.cut(), p.k.selector()); },
       "eTerm objectSelectorApplication eTerm cutTerm"},
      {"application without arguments: the called term, then the empty list",
       [](parts& p) { return mkTerm::termapplication(eApplicationInfo::_new(p.k.fx.at(1)), p.cut(), {}); },
       "eTerm termApplication eTerm cutTerm eTerm_list"},
      {"application: the list walks each element in order",
       [](parts& p) {
         // The list adds one "eTerm_list" after the called term and then two words per element.
         // The row above shows that an empty list still adds its one word.
         return mkTerm::termapplication(eApplicationInfo::_new(p.k.fx.at(1)), p.cut(),
                                        mkList<eTerm>({p.fail(), p.succeed()}));
       },
       "eTerm termApplication eTerm cutTerm eTerm_list eTerm failTerm eTerm succeedTerm"},
      {"literal match",
       [](parts& p) {
         // The integral literal holds no terms, so "eLiteral" is the last word.
         return mkTerm::literalmatch(eUnifyTermInfo::_new(p.k.fx.at(1), true), p.k.where(), p.one());
       },
       "eTerm literalMatch eLocation eLiteral"},
      {"functor match: the location only",
       [](parts& p) {
         // The functor leaves no word of its own, so the log stops after the location.
         return mkTerm::functormatch(eUnifyTermInfo::_new(p.k.fx.at(1), false), p.k.where(), p.k.functor());
       },
       "eTerm functorMatch eLocation"},
      {"case: a literal match, a functor match, then the default",
       [](parts& p) {
         // "caseMatchList" comes once, then each case gives "eMatch" followed by its branch. Only
         // the literal match has "eLiteral" in between; the functor match goes straight on to its
         // branch. The cut term is the default and comes after the whole list.
         return mkTerm::commoncase(
             eBaseInfo::_new(p.k.fx.at(1)), p.k.where(),
             mkList<eCaseMatch>({mk_eCaseMatch(mkMatch::matchliteral(p.one()), p.succeed()),
                                 mk_eCaseMatch(mkMatch::matchfunctor(p.k.functor()), p.fail())}),
             p.cut());
       },
       "eTerm commonCase eLocation caseMatchList eMatch eLiteral eTerm succeedTerm eMatch eTerm failTerm "
       "eTerm "
       "cutTerm"},
      {"bind", [](parts& p) { return mkTerm::bind(eBaseInfo::_new(p.k.fx.at(1)), p.k.where(), p.cut()); },
       "eTerm bind eLocation eTerm cutTerm"},
      {"unify",
       [](parts& p) { return mkTerm::unify(eUnifyTermInfo::_new(p.k.fx.at(1), false), p.cut(), p.fail()); },
       "eTerm unify eTerm cutTerm eTerm failTerm"},
      {"box and unbox", [](parts& p) { return mkTerm::box(p.k.info(), mkTerm::unbox(p.k.info(), p.cut())); },
       "eTerm box eTerm unbox eTerm cutTerm"},
      {"type library: nothing below it",
       [](parts& p) { return mkTerm::typelib(p.k.info(), p.typeName(), mkList<eTerm>({p.cut()})); },
       "eTerm typeLib"},
      {"type expression term: nothing below it",
       [](parts& p) { return mkTerm::typeexpressionterm(eBaseInfo::_new(p.k.fx.at(1)), p.k.type()); },
       "eTerm termTypeExpression"},
      {"fact operation without location: no location visit",
       [](parts& p) {
         // The missing location leaves no word at all, and the two terms follow in argument order.
         return mkTerm::factoperation(p.k.info(), p.fail(), mkFactLocation::nolocation(), p.cut(),
                                      eFactOperationKind::assertiona);
       },
       "eTerm factOperation eTerm failTerm eTerm cutTerm"},
      {"fact operation with location: the location first",
       [](parts& p) {
         // The location is passed between the two terms but is expected before both, so the order
         // of the walk differs from the order of the arguments here.
         return mkTerm::factoperation(p.k.info(), p.fail(), mkFactLocation::location(p.k.where()), p.cut(),
                                      eFactOperationKind::retraction);
       },
       "eTerm factOperation eLocation eTerm failTerm eTerm cutTerm"},
      {"conversion: the term only",
       [](parts& p) {
         // Visiting the target type would log "type"; the expected text has no such word, so the
         // type must be left alone.
         return mkTerm::conversionoperation(eConversionInfo::_new_Convert(p.k.fx.at(1)), p.k.type(), p.cut());
       },
       "eTerm conversionOperation eTerm cutTerm"},
      {"has domain: the term only",
       [](parts& p) { return mkTerm::hasdomainterm(p.k.formula(), p.k.type(), p.cut()); },
       "eTerm hasDomainTerm eTerm cutTerm"},
      {"child this", [](parts& p) { return mkTerm::childthis(p.k.info(), p.k.where()); },
       "eTerm childThis eLocation"},
      {"findall", [](parts& p) { return mkTerm::findalloperation(p.k.info(), p.cut(), p.fail()); },
       "eTerm findallOperation eTerm cutTerm eTerm failTerm"},
      {"to boolean", [](parts& p) { return mkTerm::tobooleanoperation(p.k.info(), p.fail()); },
       "eTerm toBooleanOperation eTerm failTerm"},
      {"boundness",
       [](parts& p) {
         // Neither the variable's information nor its name is walked as a part, so the log is just
         // the two words of the term itself.
         return mkTerm::boundnessoperation(eBoundnessInfo::_new_free(p.k.fx.at(1)),
                                           eVariableInfo::_new(p.k.fx.at(1)), mkName(u"B"));
       },
       "eTerm boundnessOperation"},
      {"integral, real, character, string and native binary literals: nothing below",
       [](parts& p) {
         // Nested to the right, so each constant on the left is logged before the next
         // conjunction. A conjunction adds two words and a constant three, "eTerm constant
         // eLiteral", which makes 3 * 2 + 4 * 3 = 18 words.
         return mkTerm::andterm(
             p.k.formula(), p.constant(p.one()),
             mkTerm::andterm(p.k.formula(), p.constant(mkLiteral::float_(1.5)),
                             mkTerm::andterm(p.k.formula(), p.constant(mkLiteral::character(u'c')),
                                             p.constant(mkLiteral::string(u"s")))));
       },
       "eTerm andTerm eTerm constant eLiteral eTerm andTerm eTerm constant eLiteral eTerm andTerm eTerm "
       "constant "
       "eLiteral eTerm constant eLiteral"},
      {"predicate literal: its object term",
       [](parts& p) { return p.constant(mkLiteral::predicate(p.cut(), p.k.selector())); },
       "eTerm constant eLiteral eTerm cutTerm"},
      {"binary literal: its terms as a list",
       [](parts& p) { return p.constant(mkLiteral::binary(mkList<eTerm>({p.cut()}))); },
       "eTerm constant eLiteral eTerm_list eTerm cutTerm"},
      {"term reference: its term", [](parts& p) { return eTermReferenceInfo::_mk_termReference(p.cut()); },
       "eTerm termReference eTerm cutTerm"},
      {"anonymous predicate without parameters: body, then result",
       [](parts& p) {
         // The result is passed before the body, yet the body is walked first: the cut term is the
         // body here and the fail term the result. The null parameter list leaves no "eTerm_list".
         return mkTerm::anonymouspredicateterm(eAnonymousPredicateTermInfo::_new(p.k.fx.at(1), u"a"), nullptr,
                                               p.fail(), p.cut());
       },
       "eTerm anonymousPredicateTerm eTerm cutTerm eTerm failTerm"},
      {"anonymous predicate with an empty parameter list: the empty list first",
       [](parts& p) {
         // Unlike the null pointer above, an empty list is still visited and adds "eTerm_list",
         // with nothing following for its elements.
         return mkTerm::anonymouspredicateterm(eAnonymousPredicateTermInfo::_new(p.k.fx.at(1), u"a"),
                                               p.list({}), p.fail(), p.cut());
       },
       "eTerm anonymousPredicateTerm eTerm_list eTerm cutTerm eTerm failTerm"},
  };
  for (const orderRow& row : rows) {
    // A new parameter and a new visitor for each row, so the log and the count start out empty and
    // a failing row cannot affect the next.
    dummyPhaseParameter parameter;
    recordingParametrizedVisitor visitor(parameter);
    visitor.visit_eTerm(row.term(p), parameter);
    // The row's label is printed on failure, and as this is an expectation and not an assertion,
    // the remaining rows still run.
    EXPECT_EQ(visitor.log, row.expected) << row.what;
    EXPECT_EQ(visitor.foreignParameters, 0) << row.what;
  }
}

TEST_F(parametrizedOrderTest, theTermsInsideATypeGoToTheBasesOwnDispatch) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  parts p{k};
  dummyPhaseParameter parameter;
  // An integral type with a name: the bounds, then the size; the name is not visited, and the
  // terms reach the kind operations without the visitor's own visit_eTerm.
  const eTypeExpression* integral = mkTypeExpression::integraltype(
      eIntegralTypeInfo::_new(fx.at(1)), p.typeName(), mk_eRange(p.fail(), p.succeed()), p.cut());
  recordingParametrizedVisitor visitor(parameter);
  // Starts at the type itself, so the one "type" word comes from this call.
  visitor.visit_type(integral, parameter);
  // Going through the visitor's own visit_eTerm would put an "eTerm" before each of the three
  // words. Their order shows lower bound, upper bound, size.
  EXPECT_EQ(visitor.log, "type failTerm succeedTerm cutTerm");
  // Nested types: an arrow's arguments, then its result, walked by the base without visit_type.
  recordingParametrizedVisitor arrowVisitor(parameter);
  // The same integral type is used twice, boxed as the argument and plain as the result, so its
  // three terms are logged twice. Neither the box nor the two inner types add another "type".
  arrowVisitor.visit_type(fx.predicateType({mkTypeExpression::boxtype(integral)}, integral), parameter);
  EXPECT_EQ(arrowVisitor.log, "type failTerm succeedTerm cutTerm failTerm succeedTerm cutTerm");
  // Both counts start at 0 and only grow, so a sum of 0 means that each of them is 0.
  EXPECT_EQ(visitor.foreignParameters + arrowVisitor.foreignParameters, 0);
  // A term walk never enters the types of its terms.
  recordingParametrizedVisitor termVisitor(parameter);
  // The type is the one with three terms inside, so entering it would show up as further words in
  // the log.
  termVisitor.visit_eTerm(mkTerm::typeexpressionterm(eBaseInfo::_new(fx.at(1)), integral), parameter);
  EXPECT_EQ(termVisitor.log, "eTerm termTypeExpression");
}

// Logs the kind operations and the pass's own _visit_eTerm.
class recordingParametrizedRewriter : public parametrizedRewriterSupport {
public:
  // Grows over the whole life of the pass, across separate visits.
  std::string log;
  // Logged so that nested terms coming back to this override would show up as further "eTerm"
  // words.
  const eTerm* _visit_eTerm(const eTerm* t, phaseParameter& p) override {
    note("eTerm");
    return parametrizedRewriterSupport::_visit_eTerm(t, p);
  }
  // Recorded in order to show its absence: the term below has an argument list, yet the expected
  // log has no "eTerm_list".
  eList<eTerm> _visit_eTerm_list(eList<eTerm> t, phaseParameter& p) override {
    note("eTerm_list");
    return parametrizedRewriterSupport::_visit_eTerm_list(t, p);
  }
  // Returns what the base returns, so recording does not disturb the pointer comparisons in the
  // test.
  const eTerm* _visit_cutTerm(eBaseTermInfo* i, phaseParameter& p) override {
    note("cutTerm");
    return parametrizedRewriterSupport::_visit_cutTerm(i, p);
  }
  const eTerm* _visit_namedTerm(eTermInfo* i, const eScopeExprOpt* s, const eSelector* selector,
                                phaseParameter& p) override {
    note("namedTerm");
    return parametrizedRewriterSupport::_visit_namedTerm(i, s, selector, p);
  }
  const eLocation* _visit_eLocation(const eLocation* l, phaseParameter& p) override {
    note("eLocation");
    return parametrizedRewriterSupport::_visit_eLocation(l, p);
  }

private:
  // Takes names already without their prefix, so nothing is cut off here, unlike in the visitor's
  // note.
  void note(const char* operation) { log += (log.empty() ? "" : " ") + std::string(operation); }
};

TEST_F(parametrizedOrderTest, theRewritersNestedTermsGoThroughItsOwnWalkAndItsKindsThroughThePass) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  everyKind k{fx};
  parts p{k};
  dummyPhaseParameter parameter;
  // Kept in a variable because it is used twice, as an argument in the term and as the size of the
  // integral type, where the last check compares the pointer.
  const eTerm* cut = p.cut();
  // Reads as and(q(cut, X), not(bind(X, n))). Of its kinds only cut terms and named terms are
  // recorded, along with locations, so the log skips the conjunction, application, negation and
  // bind. What remains is q, the cut term, the X in the argument, the X being bound, and n.
  const eTerm* term = mkTerm::andterm(
      k.formula(), k.call(u"q", {cut, k.var()}),
      mkTerm::notterm(k.formula(), mkTerm::bind(eBaseInfo::_new(fx.at(1)), k.where(), k.name(u"n"))));
  recordingParametrizedRewriter pass;
  // The log is compared right after this call, because the type visits further down use the same
  // pass and may add words to it.
  const eTerm* rewritten = pass._visit_eTerm(term, parameter);
  // Only the walk's start reaches the pass's _visit_eTerm; no list reaches its _visit_eTerm_list.
  EXPECT_EQ(pass.log, "eTerm namedTerm cutTerm eLocation eLocation namedTerm");
  // Implied by the pointer check that follows, but when that one fails, this tells a mere copy
  // from a term whose shape has changed.
  EXPECT_EQ(shapeOf(rewritten), shapeOf(term));
  EXPECT_EQ(rewritten, term) << "nothing changed: the very term comes back";
  // Type names stay the same objects: a type name, and an integral type's optional name.
  const eTypeExpression* named = k.type();
  // Types behave differently from terms here: the type expression is expected to be a new object
  // even though nothing in it changed, so code using this walk cannot take a new pointer as a sign
  // of change.
  const eTypeExpression* sameName = pass._visit_type(named, parameter);
  EXPECT_NE(sameName, named);
  // Compares the pointers of the two names, so an equal copy of the name would fail.
  EXPECT_EQ(as<eTypeExpression::typename_>(sameName).name, as<eTypeExpression::typename_>(named).name);
  // Both bounds are noterm, which leaves the size as the one real term inside and the optional
  // name as the other part to check.
  const eTypeExpression* integral = mkTypeExpression::integraltype(
      eIntegralTypeInfo::_new(fx.at(1)), p.typeName(), mk_eRange(mkTerm::noterm(), mkTerm::noterm()), cut);
  const eTypeExpression* sameIntegral = pass._visit_type(integral, parameter);
  EXPECT_NE(sameIntegral, integral);
  // The base field holds the type's optional name, passed as p.typeName() above, and must still
  // point to the same object.
  EXPECT_EQ(as<eTypeExpression::integraltype>(sameIntegral).base,
            as<eTypeExpression::integraltype>(integral).base);
  // The cut term is rewritten to itself, so the new type must hold the original pointer as its
  // size.
  EXPECT_EQ(as<eTypeExpression::integraltype>(sameIntegral).sizeInBits, cut) << "an unchanged term inside is kept";
}

} // namespace
} // namespace cvx::compiler::eTree::testing
