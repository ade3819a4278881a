// The expression reducer on hand-built clauses in normal form, with the numeric domains of the
// type world: the shapes no source reaches, debug values of removed variables, unchecked
// conversions, closures, properties, deprecated members and decided goals. What it makes of a
// source's constants, tests and conversions shows in the P08 goldens of tests/programs/analysis.
#include "cvxc/Normalize/expressionsReduction.h"

#include "cvxc/Support/compilerOptions/compilerOptions.h"
#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/attribute/declarationAttributes.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTypeAnswers.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "eTreeTestSupport.h"
#include "messageTexts.h"
#include "printedTerms.h"
#include "typeWorld.h"

#include <functional>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

using B = basicTypes::speciallyHandledPredicates;

class expressionsReductionTest : public entityTest {
protected:
  void SetUp() override {
    entityTest::SetUp();
    calculate::resetEvaluatorContext();
    eTools::cleanup();
    world.emplace(fileRegion());
    world->numericDomain(u"lvl", typeWorld::integral(1, 10, 32));
    world->numericDomain(u"one", typeWorld::integral(5, 5, 32));
    fx().beginClause(3);
  }
  void TearDown() override {
    world.reset();
    entityTest::TearDown();
  }
  entityFixture& fx() { return world->fx; }
  const eTypeExpression* type(std::u16string_view name) { return world->type(name); }

  // The variable's occurrence, the variable typed.
  const eTerm* var(std::u16string_view name, std::u16string_view typeName = u"integer") {
    const eTerm* term = fx().var(name);
    const eTypeExpression* t = type(typeName);
    as<eTerm::location>(term).where->info->_getVariableInfo()->resetType(t);
    as<eTerm::location>(term).info->setTypeAndContextType(t);
    return term;
  }
  const eLocation* at(const eTerm* variable) { return as<eTerm::location>(variable).where; }
  const eTerm* bind(const eTerm* variable, const eTerm* value) {
    return mkTerm::bind(eBaseInfo::_new(fx().at(5, 3)), at(variable), value);
  }
  const eTerm* num(std::int64_t value, std::u16string_view typeName = u"integer") {
    eTermInfo* info = eTermInfo::_new(fx().at(9));
    info->setTypeAndContextType(type(typeName));
    return mkTerm::constant(info, mkLiteral::integral({value, true}));
  }
  const eTerm* op(B which, std::u16string_view name, const eTerm* a, const eTerm* b) {
    ePredicateInfo* info = ePredicateInfo::_new_SpecialPredicate(
        fx().at(5), 2, fx().region().copyText(name), &fx().scope(), fx().predicateType({}), which);
    const eMemberDeclaration* declared = mkMemberDeclaration::predicate(
        info, mk_eMemberName(mkName(name)), eMemberKind::classmember, mkTerm::noterm());
    const eTerm* callee = fx().name(name);
    as<eTerm::namedterm>(callee).selector->info->setMemberDeclaration(declared);
    eApplicationInfo* application = eApplicationInfo::_new(fx().at(6, 7));
    application->setTypeAndContextType(type(u"integer"));
    return mkTerm::termapplication(application, callee, mkList<eTerm>({a, b}));
  }
  const eTerm* conj(std::initializer_list<const eTerm*> goals) {
    std::vector<const eTerm*> list(goals);
    const eTerm* out = list.back();
    for (std::size_t k = list.size() - 1; k-- > 0;) out = fx().conj(list[k], out);
    return out;
  }
  const eTerm* literalMatch(const eTerm* variable, const eLiteral* literal, bool mustMatch = false) {
    return mkTerm::literalmatch(eUnifyTermInfo::_new(fx().at(8, 5), mustMatch), at(variable), literal);
  }
  const eTerm* convert(std::u16string_view target, const eTerm* operand, bool isExplicit = true) {
    eConversionInfo* info = eConversionInfo::_new_Convert(fx().at(10, 4));
    info->isExplicitConversion(isExplicit);
    info->setTypeAndContextType(type(target));
    return mkTerm::conversionoperation(info, type(target), operand);
  }

  // An unsigned literal in a context: the type it is to be made in once its clause is reduced.
  struct literalInContext {
    std::int64_t value;
    const char16_t* context;
    const char16_t* madeIn;
  };
  const eTerm* literal(const literalInContext& c) {
    const eTerm* made = num(c.value, u"$integerUnsignedLiteral");
    as<eTerm::constant>(made).info->resetContextType(type(c.context));
    return made;
  }
  void expectMadeIn(const eTerm* made, const literalInContext& c, std::size_t k) {
    EXPECT_TRUE(
        eTypeTools::isEqual_eTypeExpression(as<eTerm::constant>(made).info->_getType(), type(c.madeIn)))
        << "constant " << k;
  }

  // The body reduced, as printed.
  std::string reduced(const eTerm* body) {
    const eClause* c = fx().clause(u"c", {}, nullptr, body);
    return printedTerm(expressionsReduction::_reduceClause(c, &fx().scope())->body);
  }

  struct row {
    const char* what;
    std::function<const eTerm*()> body;
    const char* expected;
    std::vector<std::string> messages;
  };
  // Each row a clause of its own, reduced and printed.
  void runRows(const std::vector<row>& rows) {
    for (const row& r : rows) {
      SCOPED_TRACE(r.what);
      messageMgr::reset();
      fx().beginClause(3);
      EXPECT_EQ(reduced(r.body()), r.expected);
      EXPECT_EQ(recordedMessageTexts(), r.messages);
    }
  }

  regionGuard guard_{fileRegion()};
  std::optional<typeWorld> world;
};

// With full debug information a variable whose bind went keeps its value for the debugger.
TEST_F(expressionsReductionTest, aRemovedVariableKeepsItsValueUnderFullDebugInformation) {
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "full" : "none");
    compilerState::initiate(compilerOptions::_parseCommandLine(full ? u"/debug:full a.cvx" : u"a.cvx"));
    fx().beginClause(3);
    const eTerm* x = var(u"X");
    EXPECT_EQ(reduced(conj({bind(x, num(3)), fx().call(u"use", {var(u"X")})})), "succeed,\nuse(3)");
    const variableInfo* variable = at(x)->info->_getVariableInfo();
    if (full) {
      ASSERT_NE(variable->valueOpt, nullptr);
      EXPECT_EQ(printedTerm(variable->valueOpt), "3");
    } else {
      EXPECT_EQ(variable->valueOpt, nullptr);
    }
  }
}

// Matches and unifications decided by ranges and known values, and constants folded, show in
// the P08 goldens of tests/programs/analysis (rangeDecidedTests, reduceDecidedTests,
// reduceConstantsFolded), and so do conversions that change nothing (superfluousConversion,
// reduceConversions). Here the shapes that the normal form leaves no source: a real literal
// matched against an integral domain (the normal form decides a source's first) and a unification
// of a variable with a constant (a source's becomes a match first) stay as they are.
TEST_F(expressionsReductionTest, shapesNoSourceReachesStayWhenNothingDecidesThem) {
  const std::vector<row> rows = {
      {"a real literal for an integral domain",
       [&] { return literalMatch(var(u"L", u"lvl"), mkLiteral::float_(20.5)); },
       "match L to 20.5",
       {}},
      {"a variable inside the range",
       [&] { return fx().unify(var(u"L", u"lvl"), num(5)); },
       "unify L with 5",
       {}},
  };
  runRows(rows);
}

// An unchecked conversion of a boxed variable of a functorless domain, read through a one-argument
// application in an unboxed context, is the variable itself, typed as the target.
TEST_F(expressionsReductionTest, anUncheckedConversionOfAFunctorlessBoxedVariableIsTheVariable) {
  // A compound domain of `functors` functors, named by a type name bound to it.
  auto compound = [&](std::u16string_view name, std::int32_t functors) {
    regionGuard guard(fx().region());
    const eTypeExpression* type = mkTypeExpression::compoundtype({}, mkTerm::noterm());
    eDomainInfo* info = eDomainInfo::_new_compound(fx().at(30), 0, name, &fx().scope(), type, functors, {});
    eTypeNameInfo* nameInfo = eTypeNameInfo::_new(fx().at(31));
    nameInfo->setDeclaration(mkMemberDeclaration::domain(info, mk_eMemberName(mkName(name)), {}));
    return mkTypeExpression::typename_(mk_eTypeName(nameInfo, mkScopeExprOpt::noscope(), mkName(name)));
  };
  const eTypeExpression* single = compound(u"single", 1);
  const eTypeExpression* pair = compound(u"pair", 2);
  struct shape {
    const char* what;
    bool unchecked, boxed;
    const eTypeExpression* source;
    const char* expected;
  };
  const std::vector<shape> rows = {
      {"the variable", true, true, single, "use(V)"},
      {"a checked conversion stays", false, true, single, "use(convert(s::int32, read(V)))"},
      {"an unboxed variable stays", true, false, single, "use(uncheckedConvert(s::int32, read(V)))"},
      {"a domain with functors stays", true, true, pair, "use(uncheckedConvert(s::int32, read(V)))"},
  };
  for (const shape& r : rows) {
    SCOPED_TRACE(r.what);
    messageMgr::reset();
    fx().beginClause(3);
    const eTerm* v = var(u"V");
    eTermInfo* vInfo = as<eTerm::location>(v).info;
    vInfo->resetType(r.boxed ? world->box(r.source) : r.source);
    vInfo->resetContextType(r.source);
    const eTerm* read = fx().call(u"read", {v});
    as<eTerm::termapplication>(read).info->setTypeAndContextType(r.source);
    eConversionInfo* info = r.unchecked ? eConversionInfo::_new_UncheckedConvert(fx().at(10, 4))
                                        : eConversionInfo::_new_Convert(fx().at(10, 4));
    info->setTypeAndContextType(type(u"int32"));
    const eTerm* conversion = mkTerm::conversionoperation(info, type(u"int32"), read);
    EXPECT_EQ(reduced(fx().call(u"use", {conversion})), r.expected);
    const bool replaced = std::string(r.expected) == "use(V)";
    EXPECT_EQ(eTypeTools::isEqual_eTypeExpression(vInfo->_getType(), type(u"int32")), replaced);
  }
}

// The parts of a closure left in the clause are reduced again silently: its own clause reports.
TEST_F(expressionsReductionTest, aClosureIsReducedAgainWithoutReports) {
  const eTerm* division = op(B::intdivpredicate, u"div", num(7), num(0));
  eAnonymousPredicateTermInfo* info = eAnonymousPredicateTermInfo::_new(fx().at(12, 20), u"anonymous");
  info->predicateDeclaration(fx().predicate(u"anonymous$1", fx().predicateType({})));
  const eTerm* closure =
      mkTerm::anonymouspredicateterm(info, nullptr, mkTerm::noterm(),
                                     fx().conj(bind(var(u"X"), division), fx().unify(num(1), num(2), true)));
  messageMgr::reset();
  reduced(fx().call(u"all", {closure}));
  EXPECT_TRUE(recordedMessageTexts().empty());
}

// Reads and assignments of properties show in tests/programs/analysis/reduceProperties.

// A monitor whose scope is not a class implementation of the compiler cannot be rewritten: the
// compiler never makes one, so meeting one is an internal error, never a clause handed on silently.
TEST_F(expressionsReductionTest, aMonitorWithoutItsClassScopeIsAnInternalError) {
  messageMgr::reset();
  fx().scope().monitor = true;
  EXPECT_THROW(reduced(fx().call(u"use", {num(1)})), messageMgr::fatalException);
  fx().scope().monitor = false;
  messageMgr::reset();
  reduced(fx().call(u"use", {num(1)}));
  EXPECT_TRUE(recordedMessageTexts().empty());
}

// A property that holds a predicate value, applied: the value is read once through the readable
// form's get predicate into a "Prop" variable, which is called; without a readable form c283.
TEST_F(expressionsReductionTest, aPredicateValueHeldByAPropertyIsReadOnceAndCalled) {
  const eTypeExpression* handlerType = fx().predicateType({type(u"integer")});
  // The property "handler" that can be written; `readable`: it also has a readable form.
  auto applied = [&](bool readable) {
    ePropertyInfo* info = ePropertyInfo::_new(fx().at(6), u"handler", &fx().scope(), handlerType,
                                              mkFlow::input(eBaseInfo::_new(fx().at(6))));
    const eMemberName* name = mk_eMemberName(mkName(u"handler"));
    info->createPredicateDeclaration_IfNeed(name, eMemberKind::classmember);
    info->setNativeArrowType(handlerType);
    if (readable) {
      ePropertyInfo* getter = ePropertyInfo::_new(fx().at(6), u"handler", &fx().scope(), handlerType,
                                                  mkFlow::output(eBaseInfo::_new(fx().at(6))));
      getter->createPredicateDeclaration_IfNeed(name, eMemberKind::classmember);
      info->roPropertyOpt(getter);
    }
    const eTerm* term = fx().name(u"handler");
    as<eTerm::namedterm>(term).selector->info->setMemberDeclaration(
        mkMemberDeclaration::property(info, name, eMemberKind::classmember));
    return fx().apply(term, {num(1)});
  };
  const std::vector<row> rows = {
      {"with a readable form", [&] { return applied(true); }, "bind Prop#0 to handler(),\nProp#0(1)", {}},
      {"without a readable form",
       [&] { return applied(false); },
       "handler()(1)",
       {"c283 The property 's::handler' is write-only"}},
      // Once per application.
      {"twice without",
       [&] {
         return conj({applied(false), applied(false)});
       },
       "handler()(1),\nhandler()(1)",
       {"c283 The property 's::handler' is write-only", "c283 The property 's::handler' is write-only"}},
  };
  runRows(rows);
}

// A constant whose value names a predicate stands for that predicate where a literal names it.
TEST_F(expressionsReductionTest, aConstantNamingAPredicateStandsForIt) {
  const eTerm* value = fx().name(u"onTick");
  const eMemberDeclaration* handler = fx().predicate(u"onTick", fx().predicateType({}));
  as<eTerm::namedterm>(value).selector->info->setMemberDeclaration(handler);
  eConstantInfo* info =
      eConstantInfo::_new(fx().at(6), u"tickHandler", &fx().scope(), fx().predicateType({}), value);
  const eMemberDeclaration* constant =
      mkMemberDeclaration::constant(info, mk_eMemberName(mkName(u"tickHandler")));
  auto reference = [&](const eMemberDeclaration* named, std::u16string_view text) {
    const eSelector* selector = mk_eSelector(eNamedTermInfo::_new(fx().at(8)), mkName(text));
    selector->info->setMemberDeclaration(named);
    return mkLiteral::predicate(mkTerm::noterm(), selector);
  };
  const std::vector<row> rows = {
      {"the constant",
       [&] { return literalMatch(var(u"H"), reference(constant, u"tickHandler")); },
       "match H to onTick",
       {}},
      {"the predicate itself",
       [&] { return literalMatch(var(u"H"), reference(handler, u"onTick")); },
       "match H to onTick",
       {}},
  };
  runRows(rows);
  EXPECT_EQ(as<eTerm::namedterm>(value).selector->info->constantSubstitutionOpt(), info);
}

// A match of a variable with a property names the property's value: a unification with its read.
TEST_F(expressionsReductionTest, aMatchWithAPropertyUnifiesWithItsRead) {
  ePropertyInfo* info = ePropertyInfo::_new(fx().at(6), u"level", &fx().scope(), type(u"integer"),
                                            mkFlow::output(eBaseInfo::_new(fx().at(6))));
  const eMemberName* name = mk_eMemberName(mkName(u"level"));
  info->createPredicateDeclaration_IfNeed(name, eMemberKind::classmember);
  const eMemberDeclaration* property = mkMemberDeclaration::property(info, name, eMemberKind::classmember);
  auto reference = [&] {
    const eSelector* selector = mk_eSelector(eNamedTermInfo::_new(fx().at(8)), mkName(u"level"));
    selector->info->setMemberDeclaration(property);
    return mkLiteral::predicate(mkTerm::noterm(), selector);
  };
  const std::vector<row> rows = {
      {"a property with a get predicate",
       [&] { return literalMatch(var(u"L"), reference()); },
       "unify L with level()",
       {}},
  };
  runRows(rows);
}

// A constant that would need an implicit conversion to its context type is made in that type when
// it fits there.
TEST_F(expressionsReductionTest, aConstantThatFitsItsContextIsMadeInTheContextType) {
  auto inContext = [&](std::int64_t value) {
    const eTerm* constant = num(value, u"$integerUnsignedLiteral");
    as<eTerm::constant>(constant).info->resetContextType(type(u"lvl"));
    reduced(fx().call(u"use", {constant}));
    return as<eTerm::constant>(constant).info->_getType();
  };
  EXPECT_TRUE(eTypeTools::isEqual_eTypeExpression(inContext(5), type(u"lvl")));
  EXPECT_TRUE(eTypeTools::isEqual_eTypeExpression(inContext(30), type(u"$integerUnsignedLiteral")));
}

// Constants of one clause in several contexts: each is decided by its own context, also where the
// same literal type meets a context of another domain, or the same domain again, one after the other.
TEST_F(expressionsReductionTest, constantsOfOneClauseAreEachMadeInTheirOwnContextType) {
  const std::vector<literalInContext> constants = {
      {5, u"lvl", u"lvl"}, {30, u"lvl", u"$integerUnsignedLiteral"},
      {5, u"one", u"one"}, {6, u"one", u"$integerUnsignedLiteral"},
      {7, u"lvl", u"lvl"}, {5, u"one", u"one"},
  };
  std::vector<const eTerm*> uses, made;
  for (const literalInContext& c : constants) {
    made.push_back(literal(c));
    uses.push_back(fx().call(u"use", {made.back()}));
  }
  const eTerm* body = uses.back();
  for (std::size_t k = uses.size() - 1; k-- > 0;) body = fx().conj(uses[k], body);
  reduced(body);
  for (std::size_t k = 0; k < constants.size(); ++k) expectMadeIn(made[k], constants[k], k);
}

// The same, each constant in a clause of its own while the types are settled (as phase 8 reduces
// them): a pair of literal type and context decided in a clause before is decided as it was, and
// never stands for a pair of another context.
TEST_F(expressionsReductionTest, constantsOfSuccessiveClausesAreEachMadeInTheirOwnContextType) {
  const std::vector<literalInContext> constants = {
      {5, u"lvl", u"lvl"}, {6, u"one", u"$integerUnsignedLiteral"},  {7, u"lvl", u"lvl"},
      {5, u"one", u"one"}, {30, u"lvl", u"$integerUnsignedLiteral"}, {6, u"one", u"$integerUnsignedLiteral"},
  };
  typeAnswers::freeze settled;
  for (std::size_t k = 0; k < constants.size(); ++k) {
    fx().beginClause(3);
    const eTerm* made = literal(constants[k]);
    reduced(fx().call(u"use", {made}));
    expectMadeIn(made, constants[k], k);
  }
}

// A member that a clause names is announced to its attributes once per place of use; a deprecated
// predicate may use deprecated members without a report, a retired one is still an error.
TEST_F(expressionsReductionTest, aUseOfADeprecatedOrRetiredMemberIsReportedAtTheUse) {
  auto marked = [&](std::u16string_view name, bool retired) {
    regionGuard guard(fx().region());
    const eTerm* reason =
        fx().call(retired ? u"retired" : u"deprecated",
                  {mkTerm::constant(eTermInfo::_new(fx().at(40)), mkLiteral::string(u"use fresh"))});
    attribute* mark = retired ? static_cast<attribute*>(deprecateAttribute::_new_retired(reason))
                              : deprecateAttribute::_new_deprecated(reason);
    ePredicateInfo* info = ePredicateInfo::_new(fx().at(41), 0, fx().region().copyText(name), &fx().scope(),
                                                fx().predicateType({}), mkList<attribute>({mark}));
    return mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(name)), eMemberKind::classmember,
                                          mkTerm::noterm());
  };
  const eMemberDeclaration* old = marked(u"old", false);
  const eMemberDeclaration* gone = marked(u"gone", true);
  const eMemberDeclaration* legacy = marked(u"legacy", false);
  auto callOf = [&](const eMemberDeclaration* declared) {
    const eTerm* call = fx().call(std::u16string_view(declared->name->name.text), {});
    as<eTerm::namedterm>(as<eTerm::termapplication>(call).applied)
        .selector->info->setMemberDeclaration(declared);
    return call;
  };
  struct use {
    const char* what;
    const eMemberDeclaration* clauseOf; // the predicate the clause implements; nullptr: none
    const eMemberDeclaration* called;
    std::vector<std::string> expected;
  };
  const std::vector<use> rows = {
      {"a deprecated predicate", nullptr, old, {"c304 Deprecated entity 's::old/0': use fresh"}},
      {"a retired predicate", nullptr, gone, {"c304 Retired entity 's::gone/0': use fresh"}},
      {"a deprecated predicate inside a deprecated one", legacy, old, {}},
      {"a retired predicate inside a deprecated one",
       legacy,
       gone,
       {"c304 Retired entity 's::gone/0': use fresh"}},
  };
  for (const use& r : rows) {
    SCOPED_TRACE(r.what);
    messageMgr::reset();
    fx().beginClause(3);
    if (r.clauseOf) fx().clauseInfo()->setMemberDeclaration(r.clauseOf);
    reduced(conj({callOf(r.called), fx().call(u"q", {})}));
    EXPECT_EQ(recordedMessageTexts(), r.expected);
  }
}

// An unchecked conversion between a platform-dependent type and one that is not is suspicious.
TEST_F(expressionsReductionTest, anUncheckedConversionAcrossPlatformDependenceIsSuspicious) {
  auto conversion = [&](bool unchecked, std::u16string_view from, std::u16string_view to) {
    eConversionInfo* info = unchecked ? eConversionInfo::_new_UncheckedConvert(fx().at(10, 4))
                                      : eConversionInfo::_new_Convert(fx().at(10, 4));
    info->setTypeAndContextType(type(to));
    return fx().call(u"use", {mkTerm::conversionoperation(info, type(to), var(u"P", from))});
  };
  const std::string suspicious = "c527 Suspicious conversion from type '::pointer' to type '::integer'";
  const std::vector<row> rows = {
      {"pointer to integer, unchecked",
       [&] { return conversion(true, u"pointer", u"integer"); },
       "use(uncheckedConvert(::integer, P))",
       {suspicious}},
      {"pointer to integer, checked",
       [&] { return conversion(false, u"pointer", u"integer"); },
       "use(convert(::integer, P))",
       {}},
      {"integer to a domain of integers, unchecked",
       [&] { return conversion(true, u"integer", u"int32"); },
       "use(uncheckedConvert(s::int32, P))",
       {}},
      {"a constant converts silently",
       [&] {
         eConversionInfo* info = eConversionInfo::_new_UncheckedConvert(fx().at(10, 4));
         info->setTypeAndContextType(type(u"pointer"));
         return fx().call(u"use", {mkTerm::conversionoperation(info, type(u"pointer"), num(0))});
       },
       "use(0)",
       {}},
  };
  runRows(rows);
}

// A toBoolean whose goal is decided becomes the boolean functor it gives; `not` of a decided goal
// the opposite goal.
TEST_F(expressionsReductionTest, aDecidedGoalFoldsToBooleanAndNot) {
  using builtInScopes = builtIn::embeddedScopesBuilder;
  builtInScopes::_class_facts_initializer();
  builtInScopes::_mk_BuiltinClassDeclaration(basicTypes::_createPredefinedCursor());
  const std::string fails = "c666 Due to the range of the involved domain this test always fails";
  const std::string succeeds = "c666 Due to the range of the involved domain this test always succeeds";
  auto integral = [](std::int64_t v) { return mkLiteral::integral({v, true}); };
  auto toBoolean = [&](const eTerm* goal) {
    eTermInfo* info = eTermInfo::_new(fx().at(11, 2));
    info->setTypeAndContextType(type(u"integer"));
    return mkTerm::tobooleanoperation(info, goal);
  };
  auto notTerm = [&](const eTerm* goal) { return mkTerm::notterm(eFormulaInfo::_new(fx().at(12)), goal); };
  const std::vector<row> rows = {
      {"toBoolean of a goal that always succeeds",
       [&] { return toBoolean(literalMatch(var(u"V", u"one"), integral(5))); },
       "true()",
       {succeeds}},
      {"toBoolean of a goal that always fails",
       [&] { return toBoolean(literalMatch(var(u"L", u"lvl"), integral(20))); },
       "false()",
       {fails}},
      {"toBoolean of an undecided goal",
       [&] { return toBoolean(literalMatch(var(u"L", u"lvl"), integral(5))); },
       "toBoolean(match L to 5)",
       {}},
      {"not of a goal that always fails",
       [&] { return notTerm(literalMatch(var(u"L", u"lvl"), integral(20))); },
       "succeed",
       {fails}},
  };
  runRows(rows);
  builtInScopes::_class_facts_initializer();
}

TEST_F(expressionsReductionTest, aClauseInErrorComesBackAsItWas) {
  const eClause* c = fx().clause(u"c", {}, nullptr, bind(var(u"X"), num(1)));
  c->info->errorFlag(true);
  EXPECT_EQ(expressionsReduction::_reduceClause(c, &fx().scope()), c);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
