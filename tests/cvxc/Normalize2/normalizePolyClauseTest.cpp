// The polymorphism of hand-built clauses: type-library parameters of a generic head, type
// libraries passed by calls, box and unbox of wide numbers seen through type variables,
// conversions, constants in the form their context expects, unifications by type, c637, and the
// type-library terms of the type kinds.
#include "cvxc/Normalize2/normalizePolyClause.h"

#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"
#include "eTools/typeWorld.h"
#include "eTreeTestSupport.h"
#include "messageTexts.h"
#include "printedTerms.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

// Clauses are built over a small world of types, sent through normalizePoly_clause and checked by
// their printed text, by node identity, or by information the pass writes into the terms it was
// given. Such a term carries two types, its own and the one its context expects, and the
// difference between them is what makes the pass box, unbox or convert; var() and constant() set
// both. beginClause() must come before the terms of a clause are made, since it sets up the clause
// information and the type variables of the head. Type libraries are requested through the
// variable types stored on a selector, which call() fills in.
class normalizePolyClauseTest : public entityTest {
protected:
  // The order matters: the base class is set up first, then the region guard, then the world that
  // allocates in the region, and a_ last, because fixture() reaches into the world. The optionals
  // delay construction until the base SetUp has run.
  void SetUp() override {
    entityTest::SetUp();
    guard_.emplace(fileRegion());
    world_.emplace(fileRegion());
    eTools::cleanup();
    a_ = fixture().typeVariable(u"A");
  }
  const eTypeExpression* type(std::u16string_view name) { return w().type(name); }
  const eTypeVariable* variableOf(const eTypeExpression* t) {
    return as<eTypeExpression::typevariable>(t).variable;
  }

  // Begins a clause of the predicate `name` with the type variables.
  void beginClause(std::u16string_view name, std::vector<const eTypeExpression*> variables = {}) {
    // The predicate is given one integer argument whatever the clause's head looks like; what the
    // tests vary is the list of type variables, which decides how many type-library parameters the
    // head takes.
    ePredicateInfo* info =
        ePredicateInfo::_new(fixture().at(20), 1, fixture().region().copyText(name), &fixture().scope(),
                             fixture().predicateType({type(u"integer")}));
    std::vector<const eTypeVariable*> vs;
    for (const eTypeExpression* v : variables) vs.push_back(variableOf(v));
    info->typeVariables(mkList<eTypeVariable>(std::span<const eTypeVariable* const>(vs)));
    fixture().beginClause(3)->setMemberDeclaration(mkMemberDeclaration::predicate(
        info, mk_eMemberName(mkName(name)), eMemberKind::classmember, mkTerm::noterm()));
  }
  // A bound (or free) occurrence of a clause variable with its type and context type.
  const eTerm* var(std::u16string_view name, const eTypeExpression* own,
                   const eTypeExpression* context = nullptr, bool free = false) {
    // Occurrences of the same name share one variable but have their own types. An occurrence with
    // own type integer64 and context type box of integer64 is a plain wide number put where a
    // boxed one is expected.
    const eTerm* term = fixture().var(name);
    const auto& location = as<eTerm::location>(term);
    // The variable takes its type from the first occurrence made; a later occurrence with another
    // type leaves it as it is and sets just its own information.
    if (!location.where->info->_getVariableInfo()->_tryGetType()) location.where->info->setType(own);
    location.info->setType(own);
    location.info->setContextType(context ? context : own);
    eBaseInfo* at = eBaseInfo::_new(fixture().at(7));
    // A free occurrence is free before and bound after, so the goal it stands in gives it its
    // value. That is the case in which a conversion has to follow the goal instead of preceding
    // it.
    location.where->info->setBindingStateBefore(free ? mkBindingState::freebs(at)
                                                     : mkBindingState::boundbs(at));
    location.where->info->setBindingStateAfter(mkBindingState::boundbs(at));
    return term;
  }
  // Writes into the information of the constant passed in and returns that same node, so tests can
  // later compare the node and its information by address. Here the context type is required, with
  // no default to the own type.
  const eTerm* constant(const eTerm* c, const eTypeExpression* own, const eTypeExpression* context) {
    as<eTerm::constant>(c).info->setType(own);
    as<eTerm::constant>(c).info->setContextType(context);
    return c;
  }
  // A case on the variable's value, branch k matching the integer k.
  const eTerm* caseOn(const eTerm* value, std::initializer_list<const eTerm*> branches,
                      const eTerm* otherwise) {
    // The literals are counted from 0 in the order of the branches: three branches match 0, 1 and
    // 2. The case needs a location, not a term, so the value must be a location term.
    std::vector<const eCaseMatch*> cases;
    std::int64_t k = 0;
    for (const eTerm* branch : branches)
      cases.push_back(
          mk_eCaseMatch(mkMatch::matchliteral(as<eTerm::constant>(fixture().integer(k++)).literal), branch));
    return mkTerm::commoncase(eBaseInfo::_new(fixture().at(12)), as<eTerm::location>(value).where,
                              mkList<eCaseMatch>(std::span<const eCaseMatch* const>(cases)), otherwise);
  }
  // A call of `name` whose selector passes the type libraries of `libraries`.
  const eTerm* call(std::u16string_view name, std::initializer_list<const eTerm*> arguments,
                    std::vector<const eTypeExpression*> libraries = {}) {
    // The libraries are stored as variable types on the selector of the applied name, not as
    // arguments. With the default empty list the callee counts as not generic and its call gets no
    // typeLib arguments.
    const eTerm* applied = fixture().name(name);
    as<eTerm::namedterm>(applied).selector->info->variableTypes(
        mkList<eTypeExpression>(std::span<const eTypeExpression* const>(libraries)));
    return fixture().apply(applied, arguments);
  }
  std::string normalized(const eClause* clause) {
    return printedClause(normalizePoly_clause::_normalize(&fixture().scope(), clause));
  }

  // The guard is declared before the world so that, members being destroyed in reverse order, the
  // world goes first and the region it was built in is released after it.
  std::optional<regionGuard> guard_;
  std::optional<typeWorld> world_;
  typeWorld& w() { return *world_; }
  entityFixture& fixture() { return world_->fx; }
  const eTypeExpression* a_ = nullptr;
};

// With the type variables A and B the head p(X) becomes p(@-1, @0, X). The numbering runs
// downwards from 0, so the indexes from 1 upwards stay those of the written arguments: A, the
// first variable, has @0 next to them, and B has @-1 in front of it.
TEST_F(normalizePolyClauseTest, aGenericHeadTakesTheTypeLibrariesOfItsTypeVariablesLastFirst) {
  const eTypeExpression* b = fixture().typeVariable(u"B");
  beginClause(u"p", {a_, b});
  const eTerm* x = var(u"X", mkTypeExpression::boxtype(a_));
  const eClause* c =
      fixture().clause(u"p", {x}, nullptr, call(u"q", {var(u"X", mkTypeExpression::boxtype(a_))}));
  EXPECT_EQ(normalized(c), "\np(@-1, @0, X) :-\n    q(X).");
  // The boxed variable of a local type variable learns where its type library lives.
  const eLocation* library = as<eTerm::location>(x).where->info->_getVariableInfo()->_tryGetTypeLibLocation();
  ASSERT_NE(library, nullptr);
  // Index 0 is the parameter of A, the first type variable, and not the first one in the printed
  // head.
  EXPECT_EQ(as<eLocation::argument>(library).index, 0);
}

// Each row is one call whose argument has a chosen pair of own type and context type, and the
// printed clause shows what was put around the argument. The messages default to none, so a row
// that leaves them out also checks that nothing was reported.
TEST_F(normalizePolyClauseTest, termsAreBoxedConvertedAndTypedAsTheirContextExpects) {
  struct row {
    const char* what;
    std::function<const eTerm*()> body;
    std::string expected;
    std::vector<std::string> messages = {};
  };
  const eTypeExpression* boxed64 = mkTypeExpression::boxtype(type(u"integer64"));
  const std::vector<row> rows = {
      {"a call passes the type libraries of a generic callee first",
       [&] {
         // The library 5 needs is not derived from the argument but from the variable types on the
         // selector of p; the argument itself has equal types and passes through unchanged.
         return call(u"p", {constant(fixture().integer(5), type(u"integer"), type(u"integer"))},
                     {type(u"integer")});
       },
       "\nc() :-\n    p(typeLib<::integer{}>, 5)."},
      {"a wide number into a boxed slot is boxed",
       [&] { return call(u"put", {var(u"V", type(u"integer64"), boxed64)}); }, "\nc() :-\n    put(box$(V))."},
      {"a wide number into a boxed slot that bears the argument's name is boxed",
       [&] {
         // The context type is a box wrapped in the formal name Value. The pass has to look
         // through that name to see the box; without it the number would go into the slot unboxed.
         return call(u"put",
                     {var(u"V", type(u"integer64"), mkTypeExpression::formallynamedtype(boxed64, u"Value"))});
       },
       "\nc() :-\n    put(box$(V))."},
      {"a wide number that a call returns into a boxed slot is boxed",
       [&] {
         // The argument is itself a call, so the types to compare are those on the application's
         // own information, and box$ goes around the whole call get().
         const eTerm* inner = call(u"get", {});
         as<eTerm::termapplication>(inner).info->setType(type(u"integer64"));
         as<eTerm::termapplication>(inner).info->setContextType(boxed64);
         return call(u"put", {inner});
       },
       "\nc() :-\n    put(box$(get()))."},
      {"a boxed wide number into a plain slot is unboxed",
       [&] { return call(u"put", {var(u"V", boxed64, type(u"integer64"))}); },
       "\nc() :-\n    put(unbox$(V))."},
      {"a 32-bit number into a boxed slot is not boxed",
       [&] {
         // Own and context type differ here as well, yet nothing is put around V: a box of a
         // 32-bit integer needs no box$ call, unlike one of integer64.
         return call(u"put", {var(u"V", type(u"integer"), mkTypeExpression::boxtype(type(u"integer")))});
       },
       "\nc() :-\n    put(V)."},
      {"a free variable receiving a boxed value gets a fresh one converted back after the goal",
       [&] { return call(u"get", {var(u"V", type(u"integer64"), boxed64, true)}); },
       "\nc() :-\n    get(TT#0),\n    bind V to unbox$(TT#0)."},
      {"an untyped integer literal that fits its context stays",
       [&] {
         // The literal has the untyped literal type as its own type, so the types differ, and its
         // value decides: 100 fits int8 and stays a bare constant, while the 300 of the next row
         // does not and is wrapped as convert(s::int8, 300).
         return call(u"put",
                     {constant(fixture().integer(100), type(u"$integerUnsignedLiteral"), type(u"int8"))});
       },
       "\nc() :-\n    put(100)."},
      {"an untyped integer literal that does not fit its context is converted",
       [&] {
         return call(u"put",
                     {constant(fixture().integer(300), type(u"$integerUnsignedLiteral"), type(u"int8"))});
       },
       "\nc() :-\n    put(convert(s::int8, 300))."},
      {"an integral constant where a real is expected becomes a real",
       [&] { return call(u"put", {constant(fixture().integer(2), type(u"real"), type(u"real"))}); },
       "\nc() :-\n    put(2)."},
      {"a generic predicate passed as a value is reported",
       [&] {
         // The name g carries variable types but is passed as an argument and not applied, so
         // there is no call to put its type library into. The pass reports c637, leaves the term
         // as it is and finishes the clause.
         const eTerm* value = fixture().name(u"g");
         as<eTerm::namedterm>(value).selector->info->variableTypes(
             mkList<eTypeExpression>({type(u"integer")}));
         return call(u"apply", {value});
       },
       "\nc() :-\n    apply(g).",
       {"c637 Polymorphic predicate cannot be used as parameter (term 'g' should be an instance of the "
        "function)"}},
  };
  // The bodies are functions so that their terms are made after beginClause, in the clause they
  // belong to. Resetting the messages keeps the report of one row out of the comparison of the
  // next.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    messageMgr::reset();
    beginClause(u"c");
    EXPECT_EQ(normalized(fixture().clause(u"c", {}, nullptr, r.body())), r.expected);
    EXPECT_EQ(recordedMessageTexts(), r.messages);
  }
}

// A boxed value cannot be matched directly, so the pass first binds a fresh variable Lit to
// unbox$(V) and matches that one. The form of the literal follows the unboxed type: the integral 5
// becomes a real literal for a real value and stays integral for an integer.
TEST_F(normalizePolyClauseTest, matchesOnABoxedWideNumberMatchTheUnboxedValue) {
  struct row {
    const char* what;
    const eTypeExpression* type;
    std::string expected;
  };
  // The fresh names count on from row to row, since beginning a new clause does not restart them:
  // the first boxed row gets Lit#0 and the second Lit#1. Moving or adding a boxed row changes the
  // expected names.
  const std::vector<row> rows = {
      {"a boxed 64-bit integer keeps the integral literal", mkTypeExpression::boxtype(type(u"integer64")),
       "bind Lit#0 to unbox$(V),\nmatch Lit#0 to 5 / integral"},
      {"a boxed real gets a real literal", mkTypeExpression::boxtype(type(u"real")),
       "bind Lit#1 to unbox$(V),\nmatch Lit#1 to 5 / real"},
      {"a real variable gets a real literal", type(u"real"), "match V to 5 / real"},
      {"a plain integer is matched as it is", type(u"integer"), "match V to 5 / integral"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    beginClause(u"c");
    // The match takes the bare location of V, so the pass has to work from the type the variable
    // was given when this first occurrence was made.
    const eLocation* where = as<eTerm::location>(var(u"V", r.type)).where;
    const eTerm* match = mkTerm::literalmatch(eUnifyTermInfo::_new(fixture().at(11), false), where,
                                              as<eTerm::constant>(fixture().integer(5)).literal);
    const eTerm* body =
        normalizePoly_clause::_normalize(&fixture().scope(), fixture().clause(u"c", {}, nullptr, match))
            ->body;
    // An integral and a real 5 print the same, so the kind of the literal is appended to the text.
    // It stays "none" when the result does not end in a literal match, which then fails the
    // comparison.
    std::string literal = "none";
    // When the value had to be unboxed the body is a conjunction of the bind and the match, and
    // the match is its right part; otherwise the body is the match itself.
    const eTerm* matched = is<eTerm::andterm>(body) ? as<eTerm::andterm>(body).right : body;
    if (is<eTerm::literalmatch>(matched))
      literal = is<eLiteral::float_>(as<eTerm::literalmatch>(matched).literal) ? "real" : "integral";
    EXPECT_EQ(printedTerm(body) + " / " + literal, r.expected);
  }
}

TEST_F(normalizePolyClauseTest, variadicArgumentsArePrecededByTheirTypeLibraries) {
  struct row {
    const char* what;
    eCallingConvention convention;
    std::string expected;
  };
  // The call is write(1, X, Y) with one fixed parameter. The 1 fills it and gets no library; X, a
  // real, and Y, an integer, fall under the ellipsis and each is preceded by the library of its
  // own type. Under the C convention the argument list is passed on as written.
  const std::vector<row> rows = {
      {"a convention that takes them", eCallingConvention::cc_ravave,
       "\nc() :-\n    write(1, typeLib<::real{}>, X, typeLib<::integer{}>, Y)."},
      {"the C convention takes none", eCallingConvention::cc_c, "\nc() :-\n    write(1, X, Y)."},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    beginClause(u"c");
    // The convention is part of the arrow type, so a fresh one is made for each row; the rest of
    // the type, one integer followed by an ellipsis, is the same in both.
    eArrowTypeInfo* info =
        eArrowTypeInfo::_new(fixture().at(4), basicTypes::predicateMode::pm_procedure, r.convention);
    const eTypeExpression* variadic = mkTypeExpression::arrowtype(
        info, eTypeExpressionList::_fixed(mkList<eTypeExpression>({type(u"integer")})),
        mkEllipsisType::ellipsis(eBaseInfo::_new(fixture().at(4))), mkTypeExpression::notypeexpression(),
        mkFlowPattern::flowpattern({}));
    const eTerm* callee = fixture().name(u"write");
    // The type is set on the name itself, which is where the call finds both the ellipsis and the
    // convention of its callee.
    as<eTerm::namedterm>(callee).info->setType(variadic);
    const eTerm* body =
        fixture().apply(callee, {constant(fixture().integer(1), type(u"integer"), type(u"integer")),
                                 var(u"X", type(u"real")), var(u"Y", type(u"integer"))});
    EXPECT_EQ(normalized(fixture().clause(u"c", {}, nullptr, body)), r.expected);
  }
}

TEST_F(normalizePolyClauseTest, aSharedSubTermIsNormalisedOnceAndAClosedPlaceTakesNoTypeLibraries) {
  // A generic call shared by two goals gets its type library once.
  beginClause(u"c");
  // One reference node is used as the argument of both q and r. If the pass entered it at each
  // use, the second visit would add the library again, giving p(typeLib<::integer{}>,
  // typeLib<::integer{}>, 5).
  const eTerm* shared = eTermReferenceInfo::_mk_termReference(
      call(u"p", {constant(fixture().integer(5), type(u"integer"), type(u"integer"))}, {type(u"integer")}));
  const eTerm* body = fixture().conj(fixture().call(u"q", {shared}), fixture().call(u"r", {shared}));
  // The printer shows a reference as a number at its uses and prints the shared term once after
  // the clause; "use: 2" is the count of its uses.
  EXPECT_EQ(normalized(fixture().clause(u"c", {}, nullptr, body)),
            "\nc() :-\n    q(termReference( >>> 1 <<< )),\n    r(termReference( >>> 1 <<< ))\n"
            "termReference( <<< 1 >>> ) :- \t% use: 2\np(typeLib<::integer{}>, 5).");
  // A generic member named where no call passes its type libraries is an internal error.
  beginClause(u"d");
  // The name g stands alone as a goal of the conjunction, with variable types on its selector.
  // Unlike a generic name passed as an argument, which is reported as c637, this is an internal
  // error.
  const eTerm* named = fixture().name(u"g");
  as<eTerm::namedterm>(named).selector->info->variableTypes(mkList<eTypeExpression>({type(u"integer")}));
  const eClause* closed = fixture().clause(u"d", {}, nullptr, fixture().conj(named, call(u"q", {})));
  EXPECT_EQ(utf8(caughtInternalError([&] {
              normalizePoly_clause::_normalize(&fixture().scope(), closed);
            })).substr(0, 23),
            "Type libs not expected:");
}

// A call of a built-in arithmetic operator is bound to the operator's own declaration and each
// operand whose type is not the result type is converted to it; the callee takes no type libraries.
TEST_F(normalizePolyClauseTest, anArithmeticOperatorIsBoundToTheBuiltInOperatorWithItsOperandsConverted) {
  using builtInScopes = builtIn::embeddedScopesBuilder;
  // The same call ends the test. Between the two, the built-in class is declared, which fills the
  // operator records that are looked up below.
  builtInScopes::_class_facts_initializer();
  builtInScopes::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  beginClause(u"c");
  const eTerm* plus = call(u"+", {var(u"R", type(u"real")), var(u"I", type(u"integer"))});
  // The selector's information is kept because the pass writes the operator's declaration into it
  // in place, and the printed clause would not show that.
  eNamedTermInfo* operatorInfo =
      as<eTerm::namedterm>(as<eTerm::termapplication>(plus).applied).selector->info;
  operatorInfo->setType(fixture().predicateType({type(u"real"), type(u"integer")}, type(u"real")));
  as<eTerm::termapplication>(plus).info->setTypeAndContextType(type(u"real"));
  EXPECT_EQ(normalized(fixture().clause(u"c", {}, nullptr, call(u"use", {plus}))),
            "\nc() :-\n    use(+(R, convert(::real, I))).");
  // The record is found by name, number of operands and result type, so the + looked up is the
  // binary one returning a real.
  const auto builtInPlus = builtInScopes::operatorRecords().tryGet(u"+", 2, u"real");
  ASSERT_TRUE(builtInPlus.has_value());
  // Compared by address: the call must refer to the registered declaration itself and not to one
  // that looks like it.
  EXPECT_EQ(operatorInfo->_tryGetMemberDeclaration(), *builtInPlus);
  builtInScopes::_class_facts_initializer();
}

// A clause of 100,000 conjuncts goes through the pass without deep recursion, every goal kept.
TEST_F(normalizePolyClauseTest, aLongConjunctionIsNormalisedWithoutDeepRecursion) {
  beginClause(u"c");
  constexpr int goals = 100000;
  const eTerm* chain = call(u"last", {});
  // The new goal is put on the left each time, so the conjunction nests to the right 100,000
  // levels deep, with last() as its innermost right part.
  for (int k = 0; k < goals; ++k) chain = fixture().conj(call(u"q", {}), chain);
  const eTerm* body =
      normalizePoly_clause::_normalize(&fixture().scope(), fixture().clause(u"c", {}, nullptr, chain))->body;
  int conjuncts = 0;
  // The result is walked in a loop down the right parts, for the same reason the pass must not
  // recurse. Ending on last() after exactly 100,000 steps shows that no goal was dropped, doubled
  // or moved to the end.
  for (; is<eTerm::andterm>(body); body = as<eTerm::andterm>(body).right) ++conjuncts;
  EXPECT_EQ(conjuncts, goals);
  EXPECT_EQ(printedTerm(body), "last()");
}

TEST_F(normalizePolyClauseTest, aSwitchOnABoxedWideNumberSwitchesOnTheUnboxedValue) {
  beginClause(u"c", {a_});
  // Just the location is used, as a case switches on a location. Its type is a box of real, so the
  // value has to be unboxed before it can be switched on.
  const eLocation* where = as<eTerm::location>(var(u"V", mkTypeExpression::boxtype(type(u"real")))).where;
  const eTerm* switched = mkTerm::commoncase(
      eBaseInfo::_new(fixture().at(12)), where,
      mkList<eCaseMatch>({mk_eCaseMatch(
          mkMatch::matchliteral(as<eTerm::constant>(fixture().integer(1)).literal), call(u"q", {}))}),
      call(u"r", {}));
  const eTerm* body =
      normalizePoly_clause::_normalize(&fixture().scope(), fixture().clause(u"c", {}, nullptr, switched))
          ->body;
  // The unboxing bind goes in front and the whole case becomes the right part of a new
  // conjunction, so that Lit#0 has its value before the switch reads it.
  ASSERT_TRUE(is<eTerm::andterm>(body));
  EXPECT_EQ(printedTerm(as<eTerm::andterm>(body).left), "bind Lit#0 to unbox$(V)");
  const eTerm* unboxedSwitch = as<eTerm::andterm>(body).right;
  ASSERT_TRUE(is<eTerm::commoncase>(unboxedSwitch));
  // At dispatch the case literals stay integral.
  const eCaseMatch* first = as<eTerm::commoncase>(unboxedSwitch).cases[0];
  // This is where a case differs from a literal match: a match of a real against 1 would get a
  // real literal, but here the literal of the branch is left integral.
  EXPECT_TRUE(is<eLiteral::integral>(as<eMatch::matchliteral>(first->match).literal));
}

TEST_F(normalizePolyClauseTest, aConversionFromAGenericValueKeepsBothTypeLibraries) {
  beginClause(u"c", {a_});
  const eTerm* x = var(u"X", mkTypeExpression::boxtype(a_));
  // The information is held on to because the pass stores both libraries in it. The printed clause
  // is thrown away below; what counts is what the pass has left in this object.
  eConversionInfo* info = eConversionInfo::_new_Convert(fixture().at(13));
  info->setType(type(u"integer"));
  info->setContextType(type(u"integer"));
  const eTerm* converted = mkTerm::conversionoperation(info, type(u"integer"), x);
  normalized(fixture().clause(u"c", {}, nullptr, call(u"q", {converted})));
  ASSERT_NE(info->targetTypeLibraryOpt(), nullptr);
  ASSERT_NE(info->sourceTypeLibraryOpt(), nullptr);
  // The target type integer is known at compile time, so its library is a constant term, while the
  // source type is known to the caller alone and has to be read from a parameter of the head.
  EXPECT_EQ(printedTerm(info->targetTypeLibraryOpt()), "typeLib<::integer{}>");
  // The source's library is the head parameter of the variable's type variable.
  EXPECT_EQ(printedTerm(info->sourceTypeLibraryOpt()), "@0");
}

// The creating goal has no type libraries of its own. They are worked out from the constructor
// named in the same body: its substitution maps T to integer, so @create_object() becomes
// @create_object(typeLib<::integer{}>), although the goal that names the constructor stands after
// it.
TEST_F(normalizePolyClauseTest, aGenericWrapConstructorCreatesTheObjectWithTheConstructionTypeLibraries) {
  const eTypeExpression* t = fixture().typeVariable(u"T", true);
  eClassImplementationScope* holder = eClassImplementationScope::_new(
      mk_eScopeExpr(eScopeInfo::_new(fixture().at(1)), {}, mkName(u"holder"), mkList<eTypeExpression>({t})),
      fixture().at(1, 40));
  // The predicate itself has no type variables, so the head of make() takes no parameters. The
  // mark as a wrap constructor is what sets its clause apart from that of an ordinary predicate.
  ePredicateInfo* creator =
      ePredicateInfo::_new(fixture().at(20), 0, u"make", holder, fixture().predicateType({}));
  creator->isWrapConstructor(true);
  ePredicateInfo* constructorInfo =
      ePredicateInfo::_new(fixture().at(21), 0, u"new", holder, fixture().predicateType({}));
  // The constructor shares the type variable T with the scope holder. The substitution below
  // replaces this same variable, so the two have to be the one node and not just two variables
  // with the same name.
  constructorInfo->typeVariables(mkList<eTypeVariable>({variableOf(t)}));
  const eMemberDeclaration* constructor =
      mkMemberDeclaration::constructor(constructorInfo, mk_eMemberName(mkName(u"new")), mkTerm::noterm());
  // The body: the object is created, then the constructor of holder{integer} is called on it.
  const auto body = [&](bool referencesConstructor, eList<eTypeExpression> parameters) {
    const eTerm* created = fixture().var(u"O");
    const eTerm* create = mkTerm::bind(eBaseInfo::_new(fixture().at(5)), as<eTerm::location>(created).where,
                                       call(u"@create_object", {}));
    const eTerm* callee = fixture().name(u"new");
    // Stands for a construction of holder{integer}. It is the source of the typeLib<::integer{}>
    // in both calls of the expected clause.
    typeSubstitution* substitution = typeSubstitution::_new(
        fixture().at(6), mkList<eTypeVariable>({variableOf(t)}), mkList<eTypeExpression>({type(u"integer")}));
    // The instance keeps two things apart: the substitution, which gives the libraries of the
    // object being constructed, and the parameters, which are type parameters of the constructor
    // call itself.
    as<eTerm::namedterm>(callee).selector->info->memberAndTypeInstanceList(mkList<memberAndTypeInstance>(
        {mk_memberAndTypeInstance(constructor, constructorInfo->_getType(), parameters, substitution)}));
    // Without the reference the second goal is a plain q(), so the body creates an object but
    // nothing in it tells for which types.
    return fixture().conj(create, referencesConstructor ? fixture().apply(callee, {}) : call(u"q", {}));
  };
  const auto clauseOf = [&](bool referencesConstructor, eList<eTypeExpression> parameters = {}) {
    // A new clause is begun for each variant, before body() makes the variable O, so the three
    // clauses share the constructor and the scope but no terms.
    fixture().beginClause(3)->setMemberDeclaration(mkMemberDeclaration::predicate(
        creator, mk_eMemberName(mkName(u"make")), eMemberKind::classmember, mkTerm::noterm()));
    return fixture().clause(u"make", {}, nullptr, body(referencesConstructor, parameters));
  };
  EXPECT_EQ(
      printedClause(normalizePoly_clause::_normalize(holder, clauseOf(true))),
      "\nmake() :-\n    bind O to @create_object(typeLib<::integer{}>),\n    new(typeLib<::integer{}>).");
  // The instance's own type parameters follow the construction's libraries in the call only.
  EXPECT_EQ(printedClause(normalizePoly_clause::_normalize(
                holder, clauseOf(true, mkList<eTypeExpression>({type(u"string"), type(u"real")})))),
            "\nmake() :-\n    bind O to @create_object(typeLib<::integer{}>),\n"
            "    new(typeLib<::integer{}>, typeLib<::string{}>, typeLib<::real{}>).");
  // With no constructor named in the body the list of construction libraries cannot be made up.
  // The pass stops with an internal error instead of creating the object with no libraries. The
  // 112 characters compared are the fixed start of the message.
  EXPECT_EQ(utf8(caughtInternalError([&] {
              normalizePoly_clause::_normalize(holder, clauseOf(false));
            })).substr(0, 112),
            "normalizePoly_clause::getGenericConstructionTypeLibArguments_withCheck: Incorrect construction "
            "type library list");
}

// An integral 2 turned into a real still prints as 2, so the literals are inspected directly here.
// The pass has to give a changed constant new information, because its type differs from that of
// the constant it was made from, which may be in use elsewhere.
TEST_F(normalizePolyClauseTest, constantsTakeTheFormTheirContextExpects) {
  beginClause(u"c");
  // The own type is integer and the context type real; it is the context that decides the form of
  // the literal.
  const eTerm* two = constant(fixture().integer(2), type(u"integer"), type(u"real"));
  const eTerm* body = normalizePoly_clause::_normalize(
                          &fixture().scope(), fixture().clause(u"c", {}, nullptr, call(u"put", {two})))
                          ->body;
  const eTerm* argument = as<eTerm::termapplication>(body).arguments[0];
  ASSERT_TRUE(is<eTerm::constant>(argument));
  EXPECT_TRUE(is<eLiteral::float_>(as<eTerm::constant>(argument).literal));
  // Different addresses show that the real constant does not share the information of the integral
  // one it replaces.
  EXPECT_NE(as<eTerm::constant>(argument).info, as<eTerm::constant>(two).info);
  // In an integral context it stays an integral constant with its own information.
  const eTerm* five = constant(fixture().integer(5), type(u"integer"), type(u"integer"));
  beginClause(u"d");
  body = normalizePoly_clause::_normalize(&fixture().scope(),
                                          fixture().clause(u"d", {}, nullptr, call(u"put", {five})))
             ->body;
  const eTerm* kept = as<eTerm::termapplication>(body).arguments[0];
  ASSERT_TRUE(is<eTerm::constant>(kept));
  EXPECT_TRUE(is<eLiteral::integral>(as<eTerm::constant>(kept).literal));
  EXPECT_EQ(as<eTerm::constant>(kept).info, as<eTerm::constant>(five).info);
}

// A term in which nothing changes comes back as the very node it was, up to the whole body; a
// change deep inside rebuilds the terms around it and leaves the others as they were.
TEST_F(normalizePolyClauseTest, termsInWhichNothingChangesComeBackAsTheSameNodes) {
  const eTypeExpression* integer = type(u"integer");
  // A new information object is made at each use, so no two terms of a row share one and a change
  // to one cannot show up in another.
  const auto info = [&] { return eFormulaInfo::_new(fixture().at(9)); };
  const auto put = [&](const eTerm* argument) { return call(u"put", {argument}); };
  // Own and context type are equal, so the pass has nothing to convert. A row built from this
  // constant comes back unchanged unless a term around it is rebuilt without need.
  const auto kept = [&] { return constant(fixture().integer(5), integer, integer); };
  struct row {
    const char* what;
    std::function<const eTerm*()> body;
  };
  const std::vector<row> rows = {
      {"a call of bound variables and a constant",
       [&] {
         return call(u"q", {var(u"X", integer), kept()});
       }},
      {"a nested call", [&] { return put(call(u"f", {var(u"X", integer)})); }},
      {"a negation", [&] { return mkTerm::notterm(info(), put(kept())); }},
      {"an if-then-else",
       [&] { return mkTerm::ifthenelseterm(info(), put(kept()), put(kept()), call(u"r", {})); }},
      {"a foreach loop", [&] { return mkTerm::foreachterm(info(), call(u"gen", {}), put(kept())); }},
      {"a conjunction of all of these",
       [&] { return fixture().conj(mkTerm::notterm(info(), put(kept())), call(u"q", {})); }},
      {"a case on an integer",
       [&] {
         return caseOn(var(u"N", integer), {put(kept()), put(kept())}, put(kept()));
       }},
  };
  // The comparison is between addresses. A body that was rebuilt with equal content would print
  // the same but fail here, and would also have lost whatever was known about the old nodes.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    beginClause(u"c");
    const eTerm* body = r.body();
    EXPECT_EQ(
        normalizePoly_clause::_normalize(&fixture().scope(), fixture().clause(u"c", {}, nullptr, body))->body,
        body);
  }
  // A constant that becomes a real inside one branch: that branch and the terms around it are
  // new, the other branch is the node it was.
  beginClause(u"d");
  // These two are used again in the clauses below. That works because the pass leaves its input
  // alone: the 2 in changed stays integral and becomes a real in a new node at each walk.
  const eTerm* same = put(kept());
  const eTerm* changed = put(constant(fixture().integer(2), integer, type(u"real")));
  const eTerm* body = mkTerm::ifthenelseterm(info(), call(u"test", {}), same, changed);
  const eTerm* out =
      normalizePoly_clause::_normalize(&fixture().scope(), fixture().clause(u"d", {}, nullptr, body))->body;
  ASSERT_TRUE(is<eTerm::ifthenelseterm>(out));
  EXPECT_NE(out, body);
  // The then part is the input node although its parent is new, so a rebuilt term takes over its
  // unchanged parts instead of copying them.
  EXPECT_EQ(as<eTerm::ifthenelseterm>(out).thenPart, same);
  EXPECT_NE(as<eTerm::ifthenelseterm>(out).elsePart, changed);
  const eTerm* argument = as<eTerm::termapplication>(as<eTerm::ifthenelseterm>(out).elsePart).arguments[0];
  EXPECT_TRUE(is<eLiteral::float_>(as<eTerm::constant>(argument).literal));
  // The same in the second of three branches of a case: the first and third branches stay.
  beginClause(u"e");
  const eTerm* first = put(kept());
  const eTerm* third = put(kept());
  // The branches match 0, 1 and 2, and the changed one is in the middle, so a pass that rebuilt
  // everything after the first change would be caught by the third branch.
  const eTerm* selection = caseOn(var(u"N", integer), {first, changed, third}, call(u"r", {}));
  const eTerm* walked =
      normalizePoly_clause::_normalize(&fixture().scope(), fixture().clause(u"e", {}, nullptr, selection))
          ->body;
  ASSERT_TRUE(is<eTerm::commoncase>(walked));
  const eList<eCaseMatch> cases = as<eTerm::commoncase>(walked).cases;
  ASSERT_EQ(cases.size(), 3u);
  EXPECT_EQ(cases[0]->branch, first);
  const eTerm* converted = as<eTerm::termapplication>(cases[1]->branch).arguments[0];
  EXPECT_TRUE(is<eLiteral::float_>(as<eTerm::constant>(converted).literal));
  EXPECT_EQ(cases[2]->branch, third);
  // The otherwise part is held apart from the list of branches, so it needs its own check that it
  // was taken over.
  EXPECT_EQ(as<eTerm::commoncase>(walked).otherwise, as<eTerm::commoncase>(selection).otherwise);
  // A conjunction with a changed part is new, and the cut mode its information stores is no
  // longer marked as its parts' (a kept one keeps the mark).
  beginClause(u"f");
  const cutMode::mode determ{fixture().at(1), std::nullopt, fixture().at(1), std::nullopt, std::nullopt};
  const eTerm* keptConjunction = fixture().conj(same, call(u"q", {}));
  // The kept conjunction is the right part of the changed one, so a single walk covers both
  // outcomes: the inner node comes back, and the outer one is made anew because its left part has
  // changed.
  const eTerm* changedConjunction = fixture().conj(changed, keptConjunction);
  // Both start with a stored mode that is marked as that of their parts, so a difference between
  // them afterwards can come from the walk alone.
  for (const eTerm* conjunction : {keptConjunction, changedConjunction})
    as<eTerm::andterm>(conjunction).info->setCutModeOutcomesOfParts(cutMode::outcomesOf(determ));
  const eTerm* rebuilt = normalizePoly_clause::_normalize(
                             &fixture().scope(), fixture().clause(u"f", {}, nullptr, changedConjunction))
                             ->body;
  ASSERT_NE(rebuilt, changedConjunction);
  EXPECT_EQ(as<eTerm::andterm>(rebuilt).right, keptConjunction);
  // The mark says that the stored mode was worked out from the parts the conjunction has now. It
  // may stay on the inner node, whose parts are the same, but on the rebuilt one it would vouch
  // for a part that has been replaced.
  EXPECT_TRUE(as<eTerm::andterm>(keptConjunction).info->hasCutModeOfParts());
  EXPECT_FALSE(as<eTerm::andterm>(rebuilt).info->hasCutModeOfParts());
}

TEST_F(normalizePolyClauseTest, unificationsThatNeedTheTypeAtRunTimeCallTheUnifyPredicate) {
  struct row {
    const char* what;
    const eTypeExpression* type;
    bool mustUnify;
    std::string expected;
  };
  // What decides is whether values of the type can be compared without its library. Integers can,
  // and boxed 64-bit integers stay a plain unification too; the compound domain and the boxed real
  // go to unify$ with the library in front. Must-unify selects must_unify$ in place of unify$ and
  // changes nothing else in the call.
  const std::vector<row> rows = {
      {"a compound domain", type(u"point"), false, "\nc() :-\n    unify$(typeLib<s::point{}>, X, Y)."},
      {"a compound domain, must unify", type(u"point"), true,
       "\nc() :-\n    must_unify$(typeLib<s::point{}>, X, Y)."},
      {"integers", type(u"integer"), false, "\nc() :-\n    unify X with Y."},
      {"boxed integers", mkTypeExpression::boxtype(type(u"integer64")), false,
       "\nc() :-\n    unify X with Y."},
      {"boxed reals", mkTypeExpression::boxtype(type(u"real")), false,
       "\nc() :-\n    unify$(typeLib<::real{}>, X, Y)."},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    beginClause(u"c");
    // Both sides have the same own and context type, so no conversion mixes with the choice
    // between a unification and a call.
    const eTerm* unify = fixture().unify(var(u"X", r.type), var(u"Y", r.type), r.mustUnify);
    EXPECT_EQ(normalized(fixture().clause(u"c", {}, nullptr, unify)), r.expected);
  }
  // A must-unify that stays a unification keeps the type library of its type.
  beginClause(u"d");
  // The library is stored in the information of the unification, where the printed clause does not
  // show it, so it is read from the input node after the pass has run.
  const eTerm* unify = fixture().unify(var(u"X", type(u"integer")), var(u"Y", type(u"integer")), true);
  normalized(fixture().clause(u"d", {}, nullptr, unify));
  const eTerm* library = as<eTerm::unify>(unify).info->typeLibraryOpt();
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(printedTerm(library), "typeLib<::integer{}>");
}

TEST_F(normalizePolyClauseTest, everyKindOfTypeHasItsTypeLibraryTermOrAnInternalError) {
  struct row {
    const char* what;
    std::function<const eTypeExpression*()> type;
    std::string expected; // the printed term, or the start of the internal error
  };
  const eTypeExpression* b = fixture().typeVariable(u"B");
  // The first six rows and the one for the head's type variable give a term; the rest expect the
  // start of an internal error. A synonym is replaced by the type it stands for, myInt giving
  // integer, whereas the object domain shape is not followed any further. B fails because the
  // clause below has just A as a type variable.
  const std::vector<row> rows = {
      {"a type name", [&] { return type(u"integer"); }, "typeLib<::integer{}>"},
      {"a synonym is followed", [&] { return type(u"myInt"); }, "typeLib<::integer{}>"},
      {"an object domain keeps its own name", [&] { return type(u"shape"); }, "typeLib<s::shape{}>"},
      {"a box has the library of its content", [&] { return mkTypeExpression::boxtype(type(u"real")); },
       "typeLib<::real{}>"},
      {"a formal name is seen through",
       [&] { return mkTypeExpression::formallynamedtype(type(u"point"), u"P"); }, "typeLib<s::point{}>"},
      {"a type variable of the head reads its parameter", [&] { return a_; }, "@0"},
      {"a type variable without a library", [&] { return b; }, "getTypeVariableTerm "},
      {"no type", [] { return mkTypeExpression::notypeexpression(); }, "unknown typelib for type: "},
      {"a bare integral type", [&] { return w().integralType(); }, "unknown typelib for type: "},
  };
  beginClause(u"p", {a_});
  const eClause* c = fixture().clause(u"p", {}, nullptr, mkTerm::noterm());
  // The pass is made as an object here, not through the static entry point, because
  // _getTypeLibTerm is asked for terms after the clause has been normalised.
  normalizePoly_clause pass(&fixture().scope(), c);
  // Has to run before the rows: normalising the head gives A its parameter, and the row for A
  // expects to read it as @0.
  pass.normalized();
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const eTypeExpression* t = r.type();
    std::string printed;
    // A row does not say whether it expects a term or an error. An error text is cut to the length
    // of the expected text, as its end depends on the type; a printed term is compared whole, so a
    // term where an error is expected fails and the other way round.
    try {
      printed = printedTerm(pass._getTypeLibTerm(fixture().at(9), t));
    } catch (const messageMgr::fatalException& e) {
      printed = utf8(e.text()).substr(0, r.expected.size());
    }
    EXPECT_EQ(printed, r.expected);
  }
}

} // namespace
} // namespace cvx::compiler::eTree::testing
