// The declarations after phase 11 on hand-built members: the normalised types of predicates
// (function to predicate, THIS, type-library arguments), c654 for a local anyflow predicate never
// instantiated, and the argument library descriptors of functors.
#include "cvxc/Normalize2/normalizePoly.h"

#include "cvxc/eTree/DeclInfo/eAnyflowInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
#include "cvxc/eTree/eTools/eToolsTexts.h"
#include "cvxc/eTree/eUndoSource.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"
#include "messageTexts.h"
#include "platform/textEncoding.h"

#include <functional>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

std::string text(std::u16string_view s) {
  return platform::utf16ToUtf8(s);
}

// Fixture for tests that build a declaration by hand, normalise it and compare the result as text.
// The helpers assemble raw tree nodes at positions in the fixture's source, so a test controls
// argument types, flows, calling convention and scope without parsing anything.
class normalizePolyTest : public entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    fx.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
  }
  // Builds a single flow pattern of count input flows, so inputs(1) prints as (i). A count of zero
  // gives a pattern with an empty flow list.
  const eFlowPattern* inputs(std::size_t count) {
    std::vector<const eFlow*> flows;
    for (std::size_t i = 0; i < count; ++i) flows.push_back(mkFlow::input(eBaseInfo::_new(fx.at(4))));
    return mkFlowPattern::flowpattern(mkList<eFlow>(std::span<const eFlow* const>(flows)));
  }
  // A null result becomes notypeexpression, which makes the arrow a predicate; a non-null result
  // makes it a function. That choice decides whether normalisation has a result to move into the
  // argument list.
  const eTypeExpression* arrow(std::vector<const eTypeExpression*> arguments, const eTypeExpression* result,
                               const eFlowPattern* flows,
                               eCallingConvention convention = eCallingConvention::cc_ravave,
                               bool ellipsis = false) {
    eArrowTypeInfo* info =
        eArrowTypeInfo::_new(fx.at(4), basicTypes::predicateMode::pm_procedure, convention);
    return mkTypeExpression::arrowtype(
        info,
        eTypeExpressionList::_fixed(
            mkList<eTypeExpression>(std::span<const eTypeExpression* const>(arguments))),
        ellipsis ? mkEllipsisType::ellipsis(eBaseInfo::_new(fx.at(4))) : mkEllipsisType::noellipsis(),
        result ? result : mkTypeExpression::notypeexpression(), flows);
  }
  // The arity handed to the info is fixed at 1, so type must be an arrow with one argument. The
  // text 's::p/1' expected for message c654 depends on this. A null own places the predicate in
  // the fixture's scope.
  const eMemberDeclaration* predicate(const eTypeExpression* type,
                                      eMemberKind kind = eMemberKind::classmember, eScope* own = nullptr) {
    ePredicateInfo* info = ePredicateInfo::_new(fx.at(5), 1, u"p", own ? own : &fx.scope(), type);
    return mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(u"p")), kind, mkTerm::noterm());
  }
  // A meta-variable bound to the given type, or left free.
  const eTypeExpression* meta(std::uint32_t number, const eTypeExpression* bound) {
    eTypeMetaVariableInfo* info = eTypeMetaVariableInfo::_new(u"T", number);
    if (bound) {
      // The undo source lives only for this block, yet the binding must still hold when the type
      // is normalised later. Passing another meta-variable as bound builds a chain.
      eUndoSource undo;
      info->trySetType(undo, bound);
    }
    return mkTypeExpression::typemetavariable(info, u"T", number);
  }
  static std::string normalized(const eMemberDeclaration* member) {
    // Normalisation stores its result in the member's info instead of returning it, so the type is
    // read back from there. Anything else the pass sets on the info can be checked only after this
    // call.
    normalizePoly::normalizeMemberDeclaration(member);
    return text(eTools::_typeExpression2Message(member->info->_tryGetNormalizedType()));
  }

  // Members are built in declaration order and destroyed in reverse, so the guard must stay above
  // the fixture: it then covers the fixture's whole lifetime in the same region.
  regionGuard guard_{fileRegion()};
  entityFixture fx{fileRegion()};
};

TEST_F(normalizePolyTest, predicateTypesGetTheirHiddenArgumentsInFront) {
  struct row {
    const char* what;
    // A builder instead of a finished declaration, so each member is created inside the loop,
    // under its own trace, just before it is normalised.
    std::function<const eMemberDeclaration*()> member;
    std::string type;
    // Checked apart from the type because the two can differ: the all-input function keeps its
    // printed type and is still marked.
    bool functionToPredicate;
  };
  const eTypeExpression* integer = fx.typeName(u"integer");
  const eTypeExpression* a = fx.typeVariable(u"A");
  const eTypeExpression* b = fx.typeVariable(u"B");
  // adder = (integer) -> integer.
  const eTypeExpression* function = arrow({integer}, integer, inputs(1));
  eDomainInfo* synonym = eDomainInfo::_new(fx.at(2), 0, u"adder", &fx.scope(), function);
  // The domain carries the function type as its synonym. The row using adder therefore expects the
  // same text as the row that passes the arrow directly.
  synonym->setSynonymType(function);
  fx.declareDomain(synonym, u"adder");
  const eTypeExpression* adder = fx.typeName(u"adder");
  // In the first row (integer) -> integer with flow (i) turns into two arguments with flow (i,o):
  // the result is appended as an output. The C and ellipsis rows start from the same types and
  // flow but keep the arrow and stay unmarked.
  const std::vector<row> rows = {
      {"a function becomes a predicate with its result last",
       [&] { return predicate(arrow({integer}, integer, inputs(1))); },
       "(s::integer, s::integer) procedure (i,o)", true},
      {"a generic predicate takes the library of its last type variable first",
       [&] {
         // Only A occurs in the arguments, but the declared variables are A, B. Each gets a
         // library argument in reverse order, so typeLib$(B) and typeLib$(A) precede A, and the
         // flow grows from (i) to (i,i,i).
         const eMemberDeclaration* p = predicate(arrow({a}, nullptr, inputs(1)));
         static_cast<ePredicateInfo*>(p->info)->typeVariables(mkList<eTypeVariable>(
             {as<eTypeExpression::typevariable>(a).variable, as<eTypeExpression::typevariable>(b).variable}));
         return p;
       },
       "(typeLib$(B), typeLib$(A), A) procedure (i,i,i)", false},
      {"a C function keeps its result",
       [&] { return predicate(arrow({integer}, integer, inputs(1), eCallingConvention::cc_c)); },
       "(s::integer) -> s::integer procedure (i) language c", false},
      {"a function with an ellipsis keeps its result",
       [&] { return predicate(arrow({integer}, integer, inputs(1), eCallingConvention::cc_ravave, true)); },
       "(s::integer, ...) -> s::integer procedure (i)", false},
      {"an all-input function keeps its result but is marked",
       [&] { return predicate(arrow({integer}, integer, mkFlowPattern::allin(fx.at(4)))); },
       "(s::integer) -> s::integer procedure ", true},
      {"a function-typed argument is converted inside the list",
       [&] { return predicate(arrow({arrow({integer}, integer, inputs(1))}, nullptr, inputs(1))); },
       "((s::integer, s::integer) procedure (i,o)) procedure (i)", false},
      {"an argument named by a synonym of a function type is converted",
       [&] { return predicate(arrow({adder}, nullptr, inputs(1))); },
       "((s::integer, s::integer) procedure (i,o)) procedure (i)", false},
      {"an argument typed by meta-variables bound in a chain to a function type is converted",
       [&] {
         // Meta-variable 2 is bound to 1, and 1 to the function type, so following a single
         // binding would not reach the arrow that has to be converted.
         return predicate(
             arrow({meta(2, meta(1, arrow({integer}, integer, inputs(1))))}, nullptr, inputs(1)));
       },
       "((s::integer, s::integer) procedure (i,o)) procedure (i)", false},
      {"a meta-variable bound to a list of functions converts the list's parameter",
       [&] {
         // Here the function type sits one level deeper, as the parameter of an application behind
         // a bound meta-variable. The application itself stays and only its parameter is
         // rewritten.
         const eTypeExpression* listOfFunctions = mkTypeExpression::typeapplication(
             mk_eTypeName(eTypeNameInfo::_new(fx.at(2)), mkScopeExprOpt::noscope(), mkName(u"list")),
             mkList<eTypeExpression>({arrow({integer}, integer, inputs(1))}));
         return predicate(arrow({meta(3, listOfFunctions)}, nullptr, inputs(1)));
       },
       "(list{(s::integer, s::integer) procedure (i,o)}) procedure (i)", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const eMemberDeclaration* member = r.member();
    // This must come before the flag check below, since normalized() is what runs the pass that
    // sets the flag.
    EXPECT_EQ(normalized(member), r.type);
    EXPECT_EQ(static_cast<ePredicateInfo*>(member->info)->isFunctionToPredicate(), r.functionToPredicate);
  }
}

TEST_F(normalizePolyTest, anObjectMemberFunctionTakesThisFirstAndItsResultLast) {
  // The class scope supplies the type of the hidden first argument, printed as ::counter. One
  // input plus a result thus becomes three arguments with flow (i,i,o): the object, the declared
  // argument, then the result.
  eClassImplementationScope* own = eClassImplementationScope::_new(
      mk_eScopeExpr(eScopeInfo::_new(fx.at(1)), {}, mkName(u"counter"), {}), fx.at(1, 40));
  const eTypeExpression* integer = fx.typeName(u"integer");
  const eMemberDeclaration* member =
      predicate(arrow({integer}, integer, inputs(1)), eMemberKind::objectmember, own);
  EXPECT_EQ(normalized(member), "(::counter, s::integer, s::integer) procedure (i,i,o)");
}

TEST_F(normalizePolyTest, aLocalAnyflowPredicateNeverInstantiatedIsReportedOnce) {
  for (const bool local : {true, false}) {
    SCOPED_TRACE(local ? "local" : "not local");
    // Messages recorded in the first pass would otherwise be counted in the second, where none is
    // expected.
    messageMgr::reset();
    const eMemberDeclaration* member = predicate(arrow(
        {fx.typeName(u"integer")}, nullptr, mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(fx.at(4)))));
    // Has to be set before normalising, because it is the only difference between the pass that
    // reports c654 and the one that stays silent.
    member->info->isLocal(local);
    normalizePoly::normalizeMemberDeclaration(member);
    EXPECT_EQ(recordedMessageTexts().size(), local ? 1u : 0u);
    if (local) {
      EXPECT_EQ(recordedMessageTexts()[0], "c654 Unused local predicate 's::p/1'");
      EXPECT_EQ(member->info->_getUsed(), eMemberInfo::isUsedState::unusedstate);
    }
  }
}

// --- Argument library descriptors ------------------------------------------------------------

std::string described(const eArgumentLibraryDescriptor* d) {
  if (is<eArgumentLibraryDescriptor::self>(d)) return "self";
  if (is<eArgumentLibraryDescriptor::argn>(d))
    return "argn(" + std::to_string(as<eArgumentLibraryDescriptor::argn>(d).index) + ")";
  if (is<eArgumentLibraryDescriptor::typelibrary>(d))
    return "lib(" + text(as<eArgumentLibraryDescriptor::typelibrary>(d).domain->originalName()) + ")";
  // The three kinds above are ruled out, so only constructlib is left. Its parameters are
  // descriptors themselves and are written recursively, giving for example construct(tree,
  // lib(integer)).
  const auto& c = as<eArgumentLibraryDescriptor::constructlib>(d);
  std::string out = "construct(" + text(c.domain->originalName());
  for (const eArgumentLibraryDescriptor* p : c.parameters) out += ", " + described(p);
  return out + ")";
}

// Adds a generic domain tree{A} and checks, for each argument of a functor of that domain, where
// its type library is taken from.
class argumentLibraryDescriptorTest : public normalizePolyTest {
protected:
  void SetUp() override {
    normalizePolyTest::SetUp();
    a_ = fx.typeVariable(u"A", true);
    tree_ = eDomainInfo::_new(fx.at(6), 1, u"tree", &fx.scope(),
                              mkTypeExpression::compoundtype({}, mkTerm::noterm()));
    // The domain's parameter is the very variable held in a_. That makes treeOf(a_) the domain
    // applied to its own parameter, while treeOf of integer is a different instance.
    tree_->addParameter(as<eTypeExpression::typevariable>(a_).variable);
    treeDeclaration_ = fx.declareDomain(tree_, u"tree");
  }
  const eTypeExpression* treeOf(const eTypeExpression* element) {
    eTypeNameInfo* info = eTypeNameInfo::_new(fx.at(2));
    // The name is bound by hand to the same declaration that descriptorsOf sets as the functor's
    // domain.
    info->setDeclaration(treeDeclaration_);
    return mkTypeExpression::typeapplication(mk_eTypeName(info, mkScopeExprOpt::noscope(), mkName(u"tree")),
                                             mkList<eTypeExpression>({element}));
  }
  // A functor of tree{A} with the argument types; its descriptors, written one after another.
  std::string descriptorsOf(std::vector<const eTypeExpression*> arguments) {
    const eTypeExpression* type =
        arrow(arguments, treeOf(a_), mkFlowPattern::anyflowpattern(eAnyflowInfo::_new(fx.at(4))));
    auto* functor =
        eFunctorInfo::_new(fx.at(7), static_cast<std::int32_t>(arguments.size()), u"node", &fx.scope(), type);
    // Gives the functor the domain its descriptors are relative to: self and argn(1) refer to
    // tree{A} and its first parameter.
    functor->setDomain(treeDeclaration_);
    const eMemberDeclaration* member = mkMemberDeclaration::functor(functor, mk_eMemberName(mkName(u"node")));
    normalizePoly::normalizeMemberDeclaration(member);
    eClassImplementationScope* scope = eClassImplementationScope::_new(
        mk_eScopeExpr(eScopeInfo::_new(fx.at(1)), {}, mkName(u"trees"), {}), fx.at(1, 40));
    // The descriptor pass below is given a scope, not a member, so the functor has to be added
    // first.
    scope->_scopeSupport()->addMember_withCheck(member);
    normalizePoly::set_argLibDescriptorForArguments_scope(scope);
    std::string out;
    std::uint32_t expectedNumber = 0;
    functor->_getArgLibDescriptor_nd([&](std::uint32_t number, const eArgumentLibraryDescriptor* d) {
      // Arguments must be reported in order, numbered from 1 without gaps. With no arguments the
      // callback never runs and the result stays empty.
      EXPECT_EQ(number, ++expectedNumber);
      out += (out.empty() ? "" : " ") + described(d);
      // Returning true lets the enumeration go on to the next argument.
      return true;
    });
    return out;
  }

  const eTypeExpression* a_ = nullptr;
  eDomainInfo* tree_ = nullptr;
  const eMemberDeclaration* treeDeclaration_ = nullptr;
};

TEST_F(argumentLibraryDescriptorTest, eachArgumentSaysWhereItsTypeLibraryComesFrom) {
  struct row {
    const char* what;
    std::function<std::vector<const eTypeExpression*>()> arguments;
    std::string expected;
  };
  // In the first row the outer arguments have the functor's own type tree{A}, so both are self,
  // and A is the domain's first parameter, so it is argn(1). For tree{integer} the instance
  // differs, so a library is constructed from that of integer.
  const std::vector<row> rows = {
      {"node(tree{A}, A, tree{A})",
       [&] {
         return std::vector{treeOf(a_), a_, treeOf(a_)};
       },
       "self argn(1) self"},
      {"another instance constructs", [&] { return std::vector{treeOf(fx.typeName(u"integer"))}; },
       "construct(tree, lib(integer))"},
      {"a boxed or formally named argument is seen through",
       [&] {
         // The wrappers leave no trace in the result: boxed A gives the same descriptor as A, and
         // the argument named N gives that of integer.
         return std::vector{mkTypeExpression::boxtype(a_),
                            mkTypeExpression::formallynamedtype(fx.typeName(u"integer"), u"N")};
       },
       "argn(1) lib(integer)"},
      {"a type library is the term's own", [&] { return std::vector{mkTypeExpression::typelibtype(a_)}; },
       "self"},
      {"no arguments, no descriptors", [&] { return std::vector<const eTypeExpression*>{}; }, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(descriptorsOf(r.arguments()), r.expected);
  }
}

TEST_F(argumentLibraryDescriptorTest, withoutAFunctorAnApplicationConstructsAndAnArrowIsAnInternalError) {
  // With no functor, a variable's number comes from this callback. The value 7 differs from A's
  // position 1 in tree, so argn(7) shows that the callback was used.
  const normalizePoly::typeLibraryIndex index = [](const eTypeVariable*) { return 7u; };
  // The same tree{A} that is self inside a functor of tree is constructed here, because the null
  // functor leaves no own term to take the library from.
  EXPECT_EQ(described(normalizePoly::_mk_argumentLibraryDescriptor(&fx.scope(), nullptr, treeOf(a_), index)),
            "construct(tree, argn(7))");
  // An arrow type has no descriptor and ends in an internal error. Only the first 58 characters
  // are compared, which is why the expected text stops in the middle of a word.
  EXPECT_EQ(caughtInternalError([&] {
              normalizePoly::_mk_argumentLibraryDescriptor(&fx.scope(), nullptr,
                                                           arrow({}, nullptr, inputs(0)), index);
            }).substr(0, 58),
            u"normalizePoly::mk_argumentLibraryDescriptor: Unknown typel");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
