// The object and result arguments on hand-built clauses of a class implementation "counter"
// constructed through the interface "counting": a function's result as a last argument, THIS as a
// first argument, calls of object members passing the object, c530 in a class predicate, and
// THIS read as "Child$This" where the construction type is expected.
#include "cvxc/Normalize2/addObjectArgument.h"

#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eScopeClasses.h"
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

// Rewrites single hand-built clauses with addObjectArgument and compares their printed form with
// the expected text. SetUp builds the world they live in: an implementation scope whose class
// declaration names an interface as its construction type. The helpers then declare members in
// that scope, begin a clause for one of them and build calls already resolved to a declaration,
// because the rewrite depends on the kind and type of the members involved. A clause has to be
// begun before its arguments and variables are built, since they are made from the current clause
// info.
class addObjectArgumentTest : public entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    eTools::cleanup();
    fx.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
    counting_ = eInterfaceDefinitionScope::_new(scopeExpr(u"counting"), fx.at(1, 40));
    const eScopeExpr* construction = scopeExpr(u"counting");
    // Ties the name to the interface scope built above, so that the declaration's construction
    // type leads to counting_ itself. The THIS test depends on it when it uses counting_ as the
    // expected type.
    construction->info->setScope(counting_);
    auto* declaration = eClassDeclarationScope::_new(scopeExpr(u"counter"),
                                                     mkScopeExprOpt::scope(construction), fx.at(1, 40));
    counter_ = eClassImplementationScope::_new(scopeExpr(u"counter"), fx.at(1, 40));
    // The implementation reaches its construction type only through this declaration, so the link
    // must be in place before a clause is rewritten.
    counter_->setClassDeclaration(declaration);
  }
  const eScopeExpr* scopeExpr(std::u16string_view name) {
    return mk_eScopeExpr(eScopeInfo::_new(fx.at(1)), {}, mkName(name), {});
  }
  const eTypeExpression* integer() { return fx.typeName(u"integer"); }
  // The type of a function that takes one integer and returns an integer. The calling convention
  // is a parameter because it decides the outcome: with the default the result becomes an
  // argument, with cc_c it stays a result.
  const eTypeExpression* function(eCallingConvention convention = eCallingConvention::cc_ravave) {
    eArrowTypeInfo* info =
        eArrowTypeInfo::_new(fx.at(4), basicTypes::predicateMode::pm_procedure, convention);
    return mkTypeExpression::arrowtype(
        info, eTypeExpressionList::_fixed(mkList<eTypeExpression>({integer()})), mkEllipsisType::noellipsis(),
        integer(), mkFlowPattern::flowpattern(mkList<eFlow>({mkFlow::input(eBaseInfo::_new(fx.at(4)))})));
  }
  // Declares the member in counter_, the scope later handed to the rewrite, which is why messages
  // name it as 'counter::q/1'. The kind decides whether the object is passed.
  const eMemberDeclaration* member(std::u16string_view name, eMemberKind kind, const eTypeExpression* type) {
    ePredicateInfo* info = ePredicateInfo::_new(fx.at(20), 1, fx.region().copyText(name), counter_, type);
    return mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)), kind, mkTerm::noterm());
  }
  const eMemberDeclaration* procedure(std::u16string_view name, eMemberKind kind) {
    return member(name, kind, fx.predicateType({integer()}));
  }
  // A call of a member whose name is resolved to the declaration.
  const eTerm* callOf(const eMemberDeclaration* called, std::initializer_list<const eTerm*> arguments) {
    // Two infos are needed: this one carries the type of the called member, while the one for the
    // selector below carries the declaration that the name resolves to.
    eNamedTermInfo* info = eNamedTermInfo::_new(fx.at(8));
    info->setTypeAndContextType(called->info->_getType());
    eNamedTermInfo* selected = eNamedTermInfo::_new(fx.at(8, 5));
    selected->setMemberDeclaration(called);
    const eTerm* name =
        mkTerm::namedterm(info, mkScopeExprOpt::noscope(), mk_eSelector(selected, called->name->name));
    return fx.apply(name, arguments);
  }
  // A head argument that prints as its index, so argument(1) reads "@1". Source arguments start at
  // 1 in these tests, which leaves "@0" free for the object. The index also shifts the column,
  // giving arguments of one clause different positions.
  const eTerm* argument(std::int32_t index) {
    eVariableInfo* v = eVariableInfo::_new(fx.at(3, static_cast<std::uint32_t>(10 + index)));
    return mkTerm::location(eTermInfo::_new(fx.at(3)), fx.clauseInfo()->_mk_argument(integer(), v, index));
  }
  // Begins a clause of the member; an object member's clause has the THIS variable.
  void beginClauseOf(const eMemberDeclaration* declared) {
    fx.beginClause(3)->setMemberDeclaration(declared);
    // Only an object member gets a THIS variable. The cast expects a predicate declaration, so the
    // test of a fact clause begins its clause without this helper.
    if (as<eMemberDeclaration::predicate>(declared).memberKind == eMemberKind::objectmember)
      fx.clauseInfo()->thisVariableInfoOpt(
          variableInfo::_newUserVariable(runtime::InsertSymbol(u"This"), *fx.clauseInfo()));
  }
  std::string rewritten(const eClause* clause) {
    return printedClause(addObjectArgument::_addObjectArgument(counter_, clause));
  }

  regionGuard guard_{fileRegion()};
  entityFixture fx{fileRegion()};
  eInterfaceDefinitionScope* counting_ = nullptr;
  eClassImplementationScope* counter_ = nullptr;
};

TEST_F(addObjectArgumentTest, aFunctionReturnsItsResultThroughALastArgument) {
  struct row {
    const char* what;
    // Built only when the row runs: beginClauseOf replaces the current clause, and the arguments
    // must be made from the clause of their own row.
    std::function<const eClause*()> clause;
    std::string expected;
  };
  // Gives a new result location at each call. A row can thus use one location in the head and
  // another in the body, and both must still end up as the same argument.
  const auto result = [&] {
    return mkTerm::location(eTermInfo::_new(fx.at(6)),
                            mkLocation::resultlocation(eVariableInfo::_new(fx.at(6))));
  };
  const std::vector<row> rows = {
      {"after the last argument, also where the body binds the result",
       [&] {
         beginClauseOf(member(u"f", eMemberKind::classmember, function()));
         const eTerm* r = result();
         // The bind writes to the very location that stands as the head's result. With one source
         // argument the result becomes @2, so the target must turn into @2 as well.
         const eLocation* target = as<eTerm::location>(r).where;
         return fx.clause(u"f", {argument(1)}, r,
                          mkTerm::bind(eBaseInfo::_new(fx.at(5)), target, fx.integer(1)));
       },
       "\nf(@1, @2) :-\n    bind @2 to 1."},
      {"as the only argument",
       [&] {
         beginClauseOf(member(u"g", eMemberKind::classmember, function()));
         // With no source arguments the result takes index 1, not 0, because 0 is the object's
         // place even in a class member.
         return fx.clause(u"g", {}, result(), fx.call(u"q", {}));
       },
       "\ng(@1) :-\n    q()."},
      {"in the arguments of a call, after arguments that stay as they are",
       [&] {
         beginClauseOf(member(u"k", eMemberKind::classmember, function()));
         // The result stands third among four arguments. It alone becomes @2; the integer and X
         // before it and Y after it keep their places.
         return fx.clause(u"k", {argument(1)}, result(),
                          fx.call(u"q", {fx.integer(1), fx.var(u"X"), result(), fx.var(u"Y")}));
       },
       "\nk(@1, @2) :-\n    q(1, X, @2, Y)."},
      {"a C function keeps its result",
       [&] {
         // No argument is added under this convention, so the head keeps its result, printed as "=
         // @@", and @1 stays the last argument.
         beginClauseOf(member(u"h", eMemberKind::classmember, function(eCallingConvention::cc_c)));
         return fx.clause(u"h", {argument(1)}, result(), fx.call(u"q", {}));
       },
       "\nh(@1) = @@ :-\n    q()."},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(rewritten(r.clause()), r.expected);
  }
  EXPECT_TRUE(recordedMessageTexts().empty());
}

// The bind disappears: "Y = f(A)" turns into the call f(A, Y), in which f itself fills Y. The
// enclosing p is a procedure, so its own head gains nothing.
TEST_F(addObjectArgumentTest, aBoundCallOfAConvertedFunctionPassesTheTargetAsLastArgument) {
  const eMemberDeclaration* f = member(u"f", eMemberKind::classmember, function());
  beginClauseOf(procedure(u"p", eMemberKind::classmember));
  const eTerm* y = fx.var(u"Y");
  const eTerm* body =
      mkTerm::bind(eBaseInfo::_new(fx.at(5)), as<eTerm::location>(y).where, callOf(f, {fx.var(u"A")}));
  EXPECT_EQ(rewritten(fx.clause(u"p", {argument(1)}, nullptr, body)), "\np(@1) :-\n    f(A, Y).");
}

// The head gains @0 and the body starts with a bind of This to it, which has to come before the
// first use of This. Of the two calls only q, an object member, gets the qualification and the
// extra argument; r, a class member, stays r(A).
TEST_F(addObjectArgumentTest, anObjectMemberTakesThisFirstAndPassesItToObjectMembers) {
  const eMemberDeclaration* q = procedure(u"q", eMemberKind::objectmember);
  const eMemberDeclaration* r = procedure(u"r", eMemberKind::classmember);
  beginClauseOf(procedure(u"p", eMemberKind::objectmember));
  const eTerm* call = callOf(q, {fx.var(u"A")});
  const eTerm* body = fx.conj(call, callOf(r, {fx.var(u"A")}));
  EXPECT_EQ(rewritten(fx.clause(u"p", {argument(1)}, nullptr, body)),
            "\np(@0, @1) :-\n    bind This to @0,\n    This:q(This, A),\n    r(A).");
  // The mark is read from the call built before the rewrite, not from the printed result, so the
  // rewrite has to leave it on the info of the original name term.
  EXPECT_TRUE(
      as<eTerm::namedterm>(as<eTerm::termapplication>(call).applied).info->isImplicitQualificationWithTHIS());
  EXPECT_TRUE(recordedMessageTexts().empty());
}

// A class predicate has no object to pass. The calls are still rewritten, but with nothing in the
// places of the qualifier and the object, hence ":q(, A)" in the expected text. The two calls give
// two equal messages, and the clause is marked as being in error.
TEST_F(addObjectArgumentTest, anObjectMemberCalledFromAClassPredicateIsReportedAtEachCall) {
  const eMemberDeclaration* q = procedure(u"q", eMemberKind::objectmember);
  beginClauseOf(procedure(u"p", eMemberKind::classmember));
  const eTerm* body = fx.conj(callOf(q, {fx.var(u"A")}), callOf(q, {fx.var(u"A")}));
  EXPECT_EQ(rewritten(fx.clause(u"p", {argument(1)}, nullptr, body)),
            "\np(@1) :-\n    :q(, A),\n    :q(, A).");
  EXPECT_EQ(recordedMessageTexts(),
            (std::vector<std::string>{
                "c530 The object member 'counter::q/1' is used in the class predicate 'counter::p/1'",
                "c530 The object member 'counter::q/1' is used in the class predicate 'counter::p/1'"}));
  EXPECT_TRUE(fx.clauseInfo()->errorFlag());
}

TEST_F(addObjectArgumentTest, thisWhereTheConstructionTypeIsExpectedReadsTheChildObject) {
  const eMemberDeclaration* show = procedure(u"show", eMemberKind::classmember);
  // Both turns share counter_, whose usesChildThis mark is checked at the end of each. The turn
  // that expects no mark therefore has to come first, before anything in this test can have set
  // it.
  for (const bool asConstruction : {false, true}) {
    SCOPED_TRACE(asConstruction ? "construction type expected" : "own object type expected");
    beginClauseOf(procedure(u"p", eMemberKind::objectmember));
    const eTerm* self = fx.var(u"This");
    as<eTerm::location>(self).info->setType(mkTypeExpression::objecttype(counter_, {}));
    // The type says what This is and the context type what its place expects. Only when the two
    // differ, counter_ against counting_, is the child object read instead.
    as<eTerm::location>(self).info->setContextType(
        mkTypeExpression::objecttype(asConstruction ? static_cast<eScope*>(counting_) : counter_, {}));
    // When the child object is needed, its bind follows the one of This and is also made from @0;
    // This itself stays bound although the call no longer mentions it.
    EXPECT_EQ(rewritten(fx.clause(u"p", {argument(1)}, nullptr, callOf(show, {self}))),
              asConstruction
                  ? "\np(@0, @1) :-\n    bind This to @0,\n    bind Child$This to child$This(@0),\n"
                    "    show(Child$This)."
                  : "\np(@0, @1) :-\n    bind This to @0,\n    show(This).");
    EXPECT_EQ(counter_->usesChildThis(), asConstruction);
  }
}

// The fact is an object member, yet neither an object argument nor a bind is added. The comparison
// is of pointers, so the clause must be returned itself and not as an equal copy.
TEST_F(addObjectArgumentTest, aFactClausePassesUnchanged) {
  ePredicateInfo* info = ePredicateInfo::_new(fx.at(20), 1, u"f", counter_, fx.predicateType({integer()}));
  fx.beginClause(3)->setMemberDeclaration(
      mkMemberDeclaration::fact(info, mk_eMemberName(mkName(u"f")), eMemberKind::objectmember));
  const eClause* c = fx.clause(u"f", {fx.integer(1)}, nullptr, mkTerm::noterm());
  EXPECT_EQ(addObjectArgument::_addObjectArgument(counter_, c), c);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
