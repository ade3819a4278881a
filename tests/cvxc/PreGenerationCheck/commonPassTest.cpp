// The common pass on hand-built class implementations: the unused-member and fact-usage reports
// that no source reaches (what a source reaches shows in tests/programs/late), the checks of
// calls, literals and conversions, and the variable and shared-term marks left for code generation.
#include "cvxc/PreGenerationCheck/commonPass.h"

#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/attribute/argumentAttributes.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eUndoSource.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "factsFixture.h"

#include <cstring>

namespace cvx::compiler::eTree::testing {
namespace {

using preGenerationCheck::commonPass;
using strings = std::vector<std::string>;
// Short names for the two member kinds. The kind decides whether clause() gives the clause a This,
// so a test that needs an object predicate must pass objectMember; predicate() falls back to
// classMember.
constexpr auto classMember = eMemberKind::classmember;
constexpr auto objectMember = eMemberKind::objectmember;

// Builds one class implementation by hand and runs the pass on it. The order matters:
// implementation(...) comes first because predicate() and clause() both read implementation_, then
// the declarations, then the clauses that refer to them, and checked() last. An expected message
// starts with the line number that the test handed to at(), so members and calls get distinct
// lines to show which of them was reported.
class commonPassTest : public factsFixture {
protected:
  // Runs the pass and returns its messages as text. A fatal exception becomes a test failure
  // carrying the exception's text, but ADD_FAILURE does not leave the function, so the messages
  // collected up to then are still returned and compared.
  strings checked() {
    try {
      commonPass(implementation_).doPreGenerationCheck();
    } catch (const messageMgr::fatalException& e) {
      ADD_FAILURE() << utf8(e.text());
    }
    expectConsistent();
    return diagnostics();
  }
  // A predicate of the class without arguments; a local one unless `local` is false.
  const eMemberDeclaration* predicate(std::u16string_view name, std::uint32_t line, bool local = true,
                                      eMemberKind kind = classMember) {
    // The 0 is the arity. It has to agree with the empty argument list of the type, and it is what
    // the expected messages print as the /0 after the name.
    ePredicateInfo* info = ePredicateInfo::_new(at(line, 1), 0, fileRegion().copyText(name), implementation_,
                                                fx().predicateType({}));
    // Only local predicates are candidates for the unused report. The callers named run are made
    // with false, since nothing calls them and they would otherwise add a message of their own.
    info->isLocal(local);
    return declare(
        mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)), kind, mkTerm::noterm()));
  }
  // The one clause of the predicate, at the line; a clause of an object predicate has This.
  template <class Body>
  const eClause* clause(const eMemberDeclaration* member, std::uint32_t line, Body body) {
    // The clause must be begun before body() runs, because the terms built there take their
    // variables and their clause info from the clause in progress. That is why the body is passed
    // as a callable and not as a finished term.
    fx().beginClause(line)->setMemberDeclaration(member);
    if (eTools::is_ObjectMember(member))
      fx().clauseInfo()->thisVariableInfoOpt(
          variableInfo::_newUserVariable(runtime::InsertSymbol(u"This"), *fx().clauseInfo()));
    const eClause* made = fx().clause(member->name->name.text, {}, nullptr, body());
    // Each call adds a new family holding this single clause, so call it once per predicate. The
    // clause is returned so that a test can still change its info, such as the error flag, before
    // checked() runs the pass.
    implementation_->addClauseFamily(mkList<eClause>({made}));
    return made;
  }
  const eTerm* call(const eMemberDeclaration* member, std::uint32_t line,
                    std::initializer_list<const eTerm*> args = {}) {
    const eTerm* callee = ref(member, line);
    // The callee gets the type of a predicate without arguments whatever args holds. The callee
    // comes from ref() without a class qualifier, so a test that needs a qualified one builds the
    // application itself.
    as<eTerm::namedterm>(callee).info->setType(fx().predicateType({}));
    return mkTerm::termapplication(eApplicationInfo::_new(at(line, 1)), callee, mkList<eTerm>(args));
  }
  const eMemberDeclaration* factWithFunctor(std::u16string_view name, std::uint32_t line) {
    const eMemberDeclaration* member = fact(name, line, classMember, basicTypes::predicateMode::pm_nondeterm);
    eFactInfo* info = factInfo(member);
    // Links both ways: the functor is given the fact's type and info, and the fact is given the
    // functor. The arity of 1 is the one the unused-fact message prints, as in
    // 'counter::internal/1'.
    info->factFunctor(eFunctorInfo::_new_FactOrFactVariable(at(line, 1), 1, fileRegion().copyText(name),
                                                            implementation_, info->_getType(), info));
    return member;
  }
  static ePredicateInfo* info(const eMemberDeclaration* member) {
    return eTools::_tryGetPredicateInfo(member);
  }
};

// --- Scheduling and unused local predicates ---------------------------------------------------

// Which local predicates, constants and facts a source leaves unused shows in the listings of
// tests/programs/late/localUses and commonPass. Here the cases no source reaches this pass with: a
// use only in a clause in error (the pass runs only on programs without errors) and a local
// predicate without a clause (an error earlier).
TEST_F(commonPassTest, aLocalPredicateUsedOnlyInAClauseInErrorOrWithoutAClauseIsUnused) {
  struct row {
    const char* name;
    strings expected;
  };
  // The name labels the row in a failure and also selects the code below by comparison. Changing
  // the text here without changing the comparison would silently send the row through the else
  // branch.
  const row rows[] = {
      {"a use only in an erroneous clause", {"3 c654 Unused local predicate 'counter::p/0' / see 13"}},
      {"p has no clause", {"3 c654 Unused local predicate 'counter::p/0'"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Starts a new class for each row. The argument is true in the tests that declare object
    // members or constructors and false in those that have class members only.
    implementation(false);
    const std::string name = r.name;
    const eMemberDeclaration* p = predicate(u"p", 3);
    const eMemberDeclaration* q = predicate(u"q", 4);
    const eMemberDeclaration* run = predicate(u"run", 5, false);
    if (name == "a use only in an erroneous clause") {
      clause(p, 13, [&] { return succeed(13); });
      clause(q, 14, [&] { return succeed(14); });
      clause(run, 15, [&] { return conj({call(p, 15), call(q, 15)}); })->info->errorFlag(true);
      clause(predicate(u"other", 6, false), 16, [&] { return call(q, 16); });
    } else {
      // Here q has a clause and a caller and stays silent, while p has neither, so p is the only
      // one expected.
      clause(q, 14, [&] { return succeed(14); });
      clause(run, 15, [&] { return call(q, 15); });
    }
    EXPECT_EQ(checked(), r.expected);
  }
}

// --- Facts ------------------------------------------------------------------------------------

// Facts set or read by a source show in tests/programs/late/localUses and commonPass; a fact the
// compiler made for itself is reported as never set like any other, and one in error only where
// it was declared.
TEST_F(commonPassTest, anInternalFactIsReportedAndOneInErrorIsNot) {
  implementation(false);
  const eMemberDeclaration* internal = factWithFunctor(u"internal", 7);
  factInfo(internal)->isInternal(true);
  factInfo(factWithFunctor(u"erroneous", 11))->errorFlag(true);
  clause(predicate(u"run", 10, false), 20, [&] { return succeed(20); });
  EXPECT_EQ(checked(), (strings{"7 c661 The fact 'counter::internal/1' is not initialized or asserted"}));
}

// A fact variable that may hold the erroneous value must be tested for it somewhere.
TEST_F(commonPassTest, aSemiSingleFactVariableNeverTestedForTheErroneousValueIsWarned) {
  implementation(false);
  const auto semiSingle = [&](std::u16string_view name, std::uint32_t line, bool tested) {
    const eMemberDeclaration* member = factVariable(name, line, classMember);
    eFactInfo* info = factInfo(member);
    info->factFunctor(eFunctorInfo::_new_FactOrFactVariable(at(line, 1), 1, fileRegion().copyText(name),
                                                            implementation_, info->_getType(), info));
    // This representation is what makes the fact variable semi-single. The next flag is set
    // directly, in place of a clause that tests for the erroneous value, so the two variables
    // differ in nothing but that flag, their name and their line.
    info->factRepresentationKind(basicTypes::factRepresentationKind::representfactas_erroneous);
    info->isCheckedForErroneousValue(tested);
    return member;
  };
  const eMemberDeclaration* untested = semiSingle(u"untested", 3, false);
  const eMemberDeclaration* tested = semiSingle(u"tested", 4, true);
  // Both variables are assigned and then read, so no report about an unset or unused fact can mix
  // with the one under test.
  clause(predicate(u"run", 10, false), 20, [&] {
    return conj({assign(untested, fx().integer(1), 21), assign(tested, fx().integer(2), 22),
                 fx().unify(fx().var(u"X"), ref(untested, 23)), fx().unify(fx().var(u"Y"), ref(tested, 24))});
  });
  EXPECT_EQ(checked(),
            strings{"3 c668 Semi-single fact 'counter::untested/0' is never checked for erroneous value"});
}

// --- Calls ------------------------------------------------------------------------------------

TEST_F(commonPassTest, anObjectMemberInAClassPredicateIsReportedOnce) {
  implementation(true);
  const eMemberDeclaration* work = predicate(u"work", 3, false, objectMember);
  clause(work, 13, [&] { return succeed(13); });
  clause(predicate(u"run", 4, false), 14, [&] { return conj({call(work, 14), call(work, 15)}); });
  EXPECT_EQ(checked(), strings{"14 c530 The object member 'counter::work/0' is used in the class predicate "
                               "'counter::run/0' / see 3"});
}

// A constructor called as a plain predicate: only by a constructor, and only one of the class
// itself or of a class it inherits.
TEST_F(commonPassTest, aConstructorCallWhoseObjectWouldBeIgnoredIsReported) {
  struct row {
    const char* name;
    strings expected;
  };
  const row rows[] = {
      {"the own constructor from a constructor", {}},
      {"the own constructor from a predicate",
       {"14 c536 Constructors return constructed objects; it is illegal to "
        "ignore a returned object / see 4"}},
      {"another class's constructor from a constructor",
       {"14 c536 Constructors return constructed objects; it is illegal to ignore a returned object"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    implementation(true);
    const std::string name = r.name;
    // Takes the scope as a parameter so that the same code makes a constructor of this class and
    // one of another class. The caller decides whether to declare the result.
    auto constructorOf = [&](eScope* scope, std::u16string_view text, std::uint32_t line) {
      ePredicateInfo* info =
          ePredicateInfo::_new(at(line, 1), 0, fileRegion().copyText(text), scope, fx().predicateType({}));
      info->isConstructor(true);
      return mkMemberDeclaration::constructor(info, mk_eMemberName(mkName(text)), mkTerm::noterm());
    };
    const eMemberDeclaration* own = declare(constructorOf(implementation_, u"new", 3));
    eClassDeclarationScope* other =
        eClassDeclarationScope::_new(scopeExpr(u"other", 2), mkScopeExprOpt::noscope(), at(2, 40));
    const eMemberDeclaration* foreign = constructorOf(other, u"new", 2);
    const eMemberDeclaration* caller = name == "the own constructor from a predicate"
                                           ? predicate(u"run", 4, false, objectMember)
                                           : declare(constructorOf(implementation_, u"make", 4));
    clause(own, 13, [&] { return succeed(13); });
    clause(caller, 14, [&] {
      return call(name == "another class's constructor from a constructor" ? foreign : own, 14);
    });
    EXPECT_EQ(checked(), r.expected);
  }
}

// An interface predicate that the class only inherits, qualified with the class itself.
TEST_F(commonPassTest, anInheritedPredicateQualifiedWithTheOwnClassIsReported) {
  struct row {
    const char* name;
    strings expected;
  };
  // Two conditions must meet for the report: the predicate is inherited and the call is qualified
  // with the class. The second and third rows each change just one of them and expect silence.
  const row rows[] = {
      {"inherited, qualified",
       {"16 c286 Illegal qualification of object predicate with own class 'counter' / see 3"}},
      {"implemented, qualified", {}},
      {"inherited, unqualified", {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string name = r.name;
    implementation(true);
    eInterfaceDefinitionScope* shape = eInterfaceDefinitionScope::_new(scopeExpr(u"shape", 2), at(2, 40));
    ePredicateInfo* info =
        ePredicateInfo::_new(at(3, 1), 0, fileRegion().copyText(u"draw"), shape, fx().predicateType({}));
    const eMemberDeclaration* draw =
        mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(u"draw")), objectMember, mkTerm::noterm());
    eClassDeclarationScope* base =
        eClassDeclarationScope::_new(scopeExpr(u"base", 4), mkScopeExprOpt::noscope(), at(4, 40));
    // The declaration of draw belongs to the interface in every row. What changes is how the class
    // is said to support it: implemented by itself, or inherited from base.
    if (name == "implemented, qualified")
      implementation_->addSupportedPredicate_Implemented(draw);
    else
      implementation_->addSupportedPredicate_Inherited(draw, base);
    clause(predicate(u"run", 6, false, objectMember), 16, [&] {
      // The callee is assembled here because call() has no way to give it a qualifier. The
      // selector is tied to draw directly, so the pass finds the interface's declaration whatever
      // qualifier is written.
      eNamedTermInfo* selector = eNamedTermInfo::_new(at(16, 9));
      selector->setMemberDeclaration(draw);
      eTermInfo* calleeInfo = eTermInfo::_new(at(16, 5));
      calleeInfo->setType(fx().predicateType({}));
      const eScopeExprOpt* scope = name == "inherited, unqualified"
                                       ? mkScopeExprOpt::noscope()
                                       : mkScopeExprOpt::scope(scopeExpr(u"counter", 16));
      const eTerm* callee = mkTerm::namedterm(calleeInfo, scope, mk_eSelector(selector, mkName(u"draw")));
      return mkTerm::termapplication(eApplicationInfo::_new(at(16, 1)), callee, {});
    });
    EXPECT_EQ(checked(), r.expected);
  }
}

TEST_F(commonPassTest, anObjectPredicateOfAnotherConventionIsNoValue) {
  implementation(true);
  // The arrow type is built by hand because the convention is part of its info, and the shared
  // predicateType helper is called without one.
  eArrowTypeInfo* arrow =
      eArrowTypeInfo::_new(at(4, 1), basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_stdcall);
  const eTypeExpression* type =
      mkTypeExpression::arrowtype(arrow, eTypeExpressionList::_fixed({}), mkEllipsisType::noellipsis(),
                                  mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
  ePredicateInfo* info =
      ePredicateInfo::_new(at(3, 1), 0, fileRegion().copyText(u"hook"), implementation_, type);
  const eMemberDeclaration* hook = declare(
      mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(u"hook")), objectMember, mkTerm::noterm()));
  const eMemberDeclaration* install = predicate(u"install", 5, false, objectMember);
  clause(hook, 13, [&] { return succeed(13); });
  clause(install, 15, [&] { return succeed(15); });
  clause(predicate(u"run", 6, false, objectMember), 16, [&] {
    return conj({call(hook, 16), call(install, 17, {ref(hook, 17)})});
  });
  EXPECT_EQ(checked(),
            strings{"17 c370 Object predicate 'counter::hook/0' with non-Ravave calling convention "
                    "(i.e. 'language stdcall') cannot be used as a value"});
}

TEST_F(commonPassTest, aDivisionByAConstantZeroIsReportedAtTheDivisor) {
  implementation(false);
  // The division is recognised by the special-predicate kind given here, so the declaration needs
  // no clause and is not added to the class.
  ePredicateInfo* divInfo = ePredicateInfo::_new_SpecialPredicate(
      at(2, 1), 2, fileRegion().copyText(u"div"), implementation_,
      fx().predicateType({fx().typeName(u"integer"), fx().typeName(u"integer")}, fx().typeName(u"integer")),
      basicTypes::speciallyHandledPredicates::intdivpredicate);
  const eMemberDeclaration* div =
      mkMemberDeclaration::predicate(divInfo, mk_eMemberName(mkName(u"div")), classMember, mkTerm::noterm());
  clause(predicate(u"run", 4, false), 14, [&] {
    const eTerm* zero = mkTerm::constant(eTermInfo::_new(at(15, 9)), mkLiteral::integral({0, true}));
    const eTerm* one = mkTerm::constant(eTermInfo::_new(at(16, 9)), mkLiteral::integral({1, true}));
    return conj({fx().unify(fx().var(u"X"), call(div, 15, {fx().var(u"A"), zero})),
                 fx().unify(fx().var(u"Y"), call(div, 16, {fx().var(u"A"), one}))});
  });
  EXPECT_EQ(checked(), strings{"15 c225 Division by zero"});
}

// A call hands its arguments to the called predicate's argument attributes: here the format
// string of a predicate (format, ...) is checked against the terms that follow it.
TEST_F(commonPassTest, aCallOfAFormatPredicateHasItsFormatChecked) {
  implementation(false);
  eArrowTypeInfo* arrow =
      eArrowTypeInfo::_new(at(2, 1), basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_c);
  // Counts only the fixed parameter, the format string. It matches the arity of 1 given to the
  // predicate and leaves the terms after the format to the ellipsis.
  arrow->originalArity(1);
  const eTerm* attributeTerm = mkTerm::constant(eTermInfo::_new(at(2, 20)), mkLiteral::integral({1, true}));
  const argumentAttribute* attributes[] = {formatStringAttribute::_new(1, attributeTerm)};
  arrow->argumentAttributeList(mkList<argumentAttribute>(attributes));
  const eTypeExpression* type = mkTypeExpression::arrowtype(
      arrow, eTypeExpressionList::_fixed(mkList<eTypeExpression>({fx().typeName(u"string")})),
      mkEllipsisType::ellipsis(eBaseInfo::_new(at(2, 10))), mkTypeExpression::notypeexpression(),
      mkFlowPattern::flowpattern({}));
  ePredicateInfo* info =
      ePredicateInfo::_new(at(2, 1), 1, fileRegion().copyText(u"say"), implementation_, type);
  const eMemberDeclaration* say = declare(
      mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(u"say")), classMember, mkTerm::noterm()));
  const auto format = [](std::uint32_t line, std::u16string_view text) {
    return mkTerm::constant(eTermInfo::_new(at(line, 9)), mkLiteral::string(fileRegion().copyText(text)));
  };
  clause(predicate(u"run", 4, false), 14, [&] {
    return conj({call(say, 15, {format(15, u"no numbers")}), call(say, 16, {format(16, u"two: %d %d")})});
  });
  EXPECT_EQ(checked(), strings{"16 c801 Invalid format string: illegal number of arguments"});
}

// --- Literals and conversions ----------------------------------------------------------------

class literalCheckTest : public commonPassTest {
protected:
  // A numeric domain of the given range, with its type.
  const eTypeExpression* numericDomain(std::u16string_view name, std::int64_t min, std::int64_t max) {
    const eMemberDeclaration* domain = fx().builtinDomain(name, 4, runtime::TypeKind::signedIntegralType);
    // The cast is unchecked and relies on builtinDomain having made a domain declaration. The
    // properties are then filled in on that same info, so the type returned at the end refers to a
    // domain that has them.
    auto* info = static_cast<eDomainInfo*>(domain->info);
    eDomainInfo::numericProperties properties{};
    properties.kind = eDomainInfo::numericProperties::Kind::integralproperties;
    // Both bounds belong to the range: for 0 and 255 the value 255 passes and 300 does not. The
    // size is 32 bits for each domain, whatever its range, so it is these bounds and not the
    // storage that reject a value.
    properties.integralMin = {min, true};
    properties.integralMax = {max, true};
    properties.bitSize = 32;
    properties.sizeInBytes = 4;
    info->setNumericProperties(properties);
    info->unifyOperationKind(basicTypes::unifyOperationKind::unifyas_signed);
    return fx().typeName(name);
  }
  const eTerm* number(std::int64_t value, std::uint32_t line, const eTypeExpression* context) {
    eTermInfo* info = eTermInfo::_new(at(line, 9));
    info->setTypeAndContextType(context);
    return mkTerm::constant(info, mkLiteral::integral({value, true}));
  }
  // A type variable bound to `type`, as type analysis leaves one for each constant.
  const eTypeExpression* bound(const eTypeExpression* type) {
    const eTypeExpression* variable = eTools::_mk_eTypeMetaVariable(u"CT");
    // The binding is checked on the spot, so that a variable left unbound fails here and does not
    // surface later as a puzzling difference in the messages.
    EXPECT_TRUE(as<eTypeExpression::typemetavariable>(variable).info->trySetType(bindings_, type));
    return variable;
  }
  const eTerm* typedVariable(std::u16string_view name, const eTypeExpression* type) {
    const eTerm* term = fx().var(name);
    // The type is set on this occurrence and on the variable behind it, because a term that holds
    // only the location, such as the case term below, has no occurrence info to take it from. It
    // calls fx().var, so use it only inside a clause body.
    as<eTerm::location>(term).info->setTypeAndContextType(type);
    eTools::_getVariableInfo(as<eTerm::location>(term).where)->setType(type);
    return term;
  }
  // Passed to each binding made by bound(). It is a member and not a local of that function, so it
  // still exists when checked() runs the pass over the bound types.
  eUndoSource bindings_;
};

// Each literal meets the domain of its own type: 300 fits the wider domain met first, not `byte`.
TEST_F(literalCheckTest, literalsAreTestedAgainstTheRangeOfTheirType) {
  implementation(false);
  const eTypeExpression* byte = numericDomain(u"byte", 0, 255);
  const eTypeExpression* wide = numericDomain(u"wide", 0, 1000);
  const eTerm* unchecked = number(300, 17, byte);
  as<eTerm::constant>(unchecked).info->convertedValueKindOpt(conversionKind::ck_unchecked);
  clause(predicate(u"run", 4, false), 14, [&] {
    const eTerm* b = typedVariable(u"B", byte);
    auto match = [&](std::int64_t value, std::uint32_t line) {
      return mk_eCaseMatch(mkMatch::matchliteral(mkLiteral::integral({value, true})), succeed(line));
    };
    const eTerm* cases = mkTerm::commoncase(eBaseInfo::_new(at(18, 1)), as<eTerm::location>(b).where,
                                            mkList<eCaseMatch>({match(1, 18), match(2, 18), match(300, 18)}),
                                            mkTerm::noterm());
    return conj({fx().unify(fx().var(u"W"), number(300, 19, bound(wide))),
                 fx().unify(fx().var(u"X"), number(300, 15, bound(byte))),
                 fx().unify(fx().var(u"Y"), number(255, 16, byte)), fx().unify(fx().var(u"Z"), unchecked),
                 cases});
  });
  EXPECT_EQ(
      checked(),
      (strings{"15 c224 The value 300 is out of the range [ 0 .. 255 ] for the domain 's::byte' / see 1",
               "18 c224 The value 300 is out of the range [ 0 .. 255 ] for the domain 's::byte' / see 1"}));
}

TEST_F(literalCheckTest, aSuperfluousExplicitConversionIsReportedOnce) {
  implementation(false);
  const eTypeExpression* integer = numericDomain(u"count", -100, 100);
  clause(predicate(u"run", 4, false), 14, [&] {
    eConversionInfo* info = eConversionInfo::_new_Convert(at(15, 1));
    info->isExplicitConversion(true);
    // The variable already has the target type, which makes the conversion superfluous. One term
    // object is used in both unifications, so the pass meets it twice but may report it only once.
    const eTerm* conversion = mkTerm::conversionoperation(info, integer, typedVariable(u"I", integer));
    // The same conversion reached twice.
    return conj({fx().unify(fx().var(u"X"), conversion), fx().unify(fx().var(u"Y"), conversion)});
  });
  EXPECT_EQ(checked(), strings{"15 c656 Superfluous conversion to the domain 's::count' is ignored"});
}

// A conversion that the types need leaves the converted constant its own type (code generation
// converts it); only a superfluous one gives the constant the target type.
TEST_F(literalCheckTest, aNeededConversionOfAConstantKeepsTheConstantsType) {
  implementation(false);
  const eTypeExpression* small = numericDomain(u"small", -100, 100);
  const eTypeExpression* count = numericDomain(u"count", 0, 1000);
  // The value 3 lies in both ranges, so no range message can arise. The domains are different,
  // though, so the conversion is needed and is not reported as superfluous.
  const eTerm* three = number(3, 15, small);
  clause(predicate(u"run", 4, false), 14, [&] {
    eConversionInfo* info = eConversionInfo::_new_Convert(at(15, 1));
    info->isExplicitConversion(true);
    return fx().unify(fx().var(u"X"), mkTerm::conversionoperation(info, count, three));
  });
  EXPECT_EQ(checked(), strings{});
  // Compares pointers: the constant must still hold the very type object that number() gave it,
  // not merely one that looks the same.
  EXPECT_EQ(as<eTerm::constant>(three).info->_getType(), small);
}

// --- Variables --------------------------------------------------------------------------------

TEST_F(commonPassTest, aVariableBoundToAnArgumentSharesItsStorage) {
  implementation(false);
  variableInfo* bound = nullptr;
  clause(predicate(u"run", 4, false), 14, [&] {
    const eTerm* x = fx().var(u"X");
    // Kept outside the body because the variable exists only once the clause is being built, while
    // the marks can be tested only after the pass has run.
    bound = eTools::_getVariableInfo(as<eTerm::location>(x).where);
    const eLocation* argument = mkLocation::argument(eVariableInfo::_new(at(14, 1)), 0);
    // The argument location gets a variable of its own, A0, in the same clause. The bind term then
    // makes X a second name for argument 0.
    as<eLocation::argument>(argument).info->setVariableInfo(
        variableInfo::_newUserVariable(runtime::InsertSymbol(u"A0"), *fx().clauseInfo()));
    return mkTerm::bind(eBaseInfo::_new(at(14, 1)), as<eTerm::location>(x).where,
                        mkTerm::location(eTermInfo::_new(at(14, 1)), argument));
  });
  EXPECT_EQ(checked(), strings{});
  EXPECT_TRUE(bound->isLocationBoundToArgument);
  EXPECT_FALSE(bound->needsNoAllocation);
  // ASSERT leaves the test on a null link, so the next line does not inspect a location that is
  // not there.
  ASSERT_NE(bound->_tryGetSameAsLocation(), nullptr);
  EXPECT_TRUE(is<eLocation::argument>(bound->_tryGetSameAsLocation()));
}

// A variable that shares the storage of a variable the clause no longer has loses the link; the
// deleted variables are those of the clause being visited, clause by clause.
TEST_F(commonPassTest, aLinkToADeletedVariableIsBroken) {
  implementation(false);
  struct row {
    const char* clause;
    bool deleted;
  };
  // The clause that keeps its variable follows two that delete theirs and comes before another
  // that does. Deleted variables carried over from one clause to the next, or collected only once,
  // have a chance to show in this order.
  const std::vector<row> rows{{"first", true}, {"second", true}, {"kept", false}, {"last", true}};
  std::vector<variableInfo*> linked;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const auto line = static_cast<std::uint32_t>(20 + k);
    const std::u16string name = u"run" + std::u16string(1, static_cast<char16_t>(u'a' + k));
    clause(predicate(name, line, false), line, [&] {
      const eTerm* x = fx().var(u"X");
      const eLocation* target = as<eTerm::location>(fx().var(u"D")).where;
      variableInfo* variable = eTools::_getVariableInfo(as<eTerm::location>(x).where);
      // The link from X to D is set by hand, before the pass. D is then recorded as deleted on the
      // clause in progress, which is why this happens inside the body, where clauseInfo() is the
      // info of this very clause.
      variable->setSameAsLocation(target);
      if (rows[k].deleted) fx().clauseInfo()->addDeletedVariableInfo(eTools::_getVariableInfo(target));
      linked.push_back(variable);
      return call(predicate(name + u"q", line, false), line, {x});
    });
  }
  checked();
  // linked was filled in the order of rows, so the same index serves both. Only the links are
  // tested here; the messages of the pass are not.
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(rows[k].clause);
    EXPECT_EQ(linked[k]->_tryGetSameAsLocation() == nullptr, rows[k].deleted);
  }
}

// With size optimisation (the default) a shared term that cannot backtrack and is bigger than one call
// becomes a local subroutine at its second reference.
TEST_F(commonPassTest, aSharedTermReferencedTwiceBecomesALocalSubroutineWhenOptimisingForSize) {
  struct row {
    const char* options;
    bool pair;
    bool expected;
  };
  // The first row meets both conditions. The second turns size optimisation off and the third
  // shrinks the term to one call, so each of these shows that one missing condition is enough to
  // prevent the subroutine.
  const row rows[] = {{"", true, true}, {"/OPTIMIZE:SIZE-", true, false}, {"", false, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.options) + (r.pair ? " two calls" : " one call"));
    // Widens the text character by character, which is enough for these plain ASCII options. They
    // are set before the class is built and cleared at the end of the row; the checks in between
    // are EXPECTs, so a failure does not skip the clearing.
    options(std::u16string(r.options, r.options + std::strlen(r.options)));
    implementation(false);
    const eMemberDeclaration* work = predicate(u"work", 3, false);
    clause(work, 13, [&] { return succeed(13); });
    eTermReferenceInfo* shared = nullptr;
    clause(predicate(u"run", 4, false), 14, [&] {
      const eTerm* body = r.pair ? conj({call(work, 14), call(work, 15)}) : call(work, 14);
      const eTerm* reference = eTermReferenceInfo::_mk_termReference(body);
      shared = as<eTerm::termreference>(reference).info;
      // The same reference stands on both sides of the or, which gives the two usages expected in
      // each row. The outcome therefore depends on the options and the size of the term, not on
      // the number of references.
      return mkTerm::orterm(eFormulaInfo::_new(at(16, 1)), reference, reference);
    });
    EXPECT_EQ(checked(), strings{});
    EXPECT_EQ(shared->totalUsages(), 2u);
    EXPECT_EQ(shared->isLocalSubroutine(), r.expected);
    options(u"");
  }
}

} // namespace
} // namespace cvx::compiler::eTree::testing
