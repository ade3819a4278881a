// Constants and the evaluation modes: functor terms rebuilt from their arguments' values in a
// constant's value, constants calculated once and marked used, recursive constants reported once,
// superfluous explicit conversions warned once, the report switch restored on every way out (also
// when an error escapes), a faulty constant reported even when first needed by a silent
// evaluation, and deep terms that end in a diagnostic instead of exhausting the machine stack.
#include "calculateFixture.h"

#include <stdexcept>

namespace cvx::compiler::calculate::testing {
namespace {

// Gives the tests one declared functor f for terms that have nothing to calculate at the top.
// GoogleTest makes a new fixture object for each test, so the declaration is not shared between
// tests.
class constantEvaluation : public calculateTest {
public:
  const eTerm* functorApplication(std::initializer_list<const eTerm*> arguments) {
    if (!functor_) {
      eFunctorInfo* info = eFunctorInfo::_new(at(50), 1, u"f", nullptr, mkTypeExpression::notypeexpression());
      functor_ = mkMemberDeclaration::functor(info, mk_eMemberName(mkName(u"f")));
    }
    return apply(named(functor_, u"f"), arguments);
  }
  const eMemberDeclaration* functor_ = nullptr;
};

TEST_F(constantEvaluation, FunctorTermsAreRebuiltOnlyInConstantValues) {
  const eTerm* term = functorApplication({plus(num(1), num(2))});
  const termValue common = _calculateTerm(term);
  ASSERT_TRUE(isValue(common));
  // The ordinary evaluation accepts f(1+2) as it stands and hands back the very same term, its
  // argument still a sum.
  EXPECT_EQ(common.term, term);

  const termValue constant = _calculateConstantValue(term);
  ASSERT_TRUE(isValue(constant));
  ASSERT_NE(constant.term, term);
  const auto& rebuilt = as<eTerm::termapplication>(constant.term);
  EXPECT_EQ(rebuilt.info, as<eTerm::termapplication>(term).info);
  EXPECT_EQ(rebuilt.applied, as<eTerm::termapplication>(term).applied);
  EXPECT_EQ(describe(value(rebuilt.arguments[0])), "value 3u");

  // The rebuilding needs a value for the argument, so a variable there ends in nocalculate. The
  // ordinary evaluation does not need it and still answers f(_).
  EXPECT_EQ(describe(_calculateConstantValue(functorApplication({variable(u"integer")}))), "nocalculate");
  EXPECT_EQ(describe(_calculateTerm(functorApplication({variable(u"integer")}))), "value f(_)");
  EXPECT_EQ(messages(), "");
}

TEST_F(constantEvaluation, ConstantsAreCalculatedOnceAndMarkedUsed) {
  const eMemberDeclaration* a = constant(u"a", plus(num(40), num(2)));
  // Only b is evaluated directly, and that also calculates a: 40 + 2 gives 42, then 42 + 1 gives
  // 43. The checks on a's info below rely on this.
  const eMemberDeclaration* b = constant(u"b", plus(named(a, u"a"), num(1)));
  EXPECT_EQ(describe(_calculateTerm(named(b, u"b"))), "value 43u");
  const auto* aInfo = static_cast<eConstantInfo*>(a->info);
  ASSERT_TRUE(aInfo->_tryGetValue());
  EXPECT_EQ(describe(*aInfo->_tryGetValue()), "value 42u");
  EXPECT_EQ(aInfo->_getUsed(), eMemberInfo::isUsedState::usedstate);
  const eTerm* stored = aInfo->_tryGetValue()->term;
  // The pointers are compared, not just the numbers: a second use of a returns the stored term and
  // not a fresh 42.
  EXPECT_EQ(_calculateTerm(named(a, u"a")).term, stored);
  EXPECT_EQ(messages(), "");
}

TEST_F(constantEvaluation, RecursiveConstantsAreReportedOnce) {
  // The two constants refer to each other, so a starts with a null value term, b is built on it,
  // and setValueTerm then closes the circle.
  eConstantInfo* aInfo =
      eConstantInfo::_new(at(70), u"a", nullptr, mkTypeExpression::notypeexpression(), nullptr);
  const eMemberDeclaration* a = mkMemberDeclaration::constant(aInfo, mk_eMemberName(mkName(u"a")));
  const eMemberDeclaration* b = constant(u"b", plus(named(a, u"a"), num(1)));
  aInfo->setValueTerm(plus(named(b, u"b"), num(1)));
  EXPECT_EQ(describe(_calculateTerm(named(a, u"a"))), "fatalerror");
  // Evaluation enters a, goes on to b and meets a again while a is still being calculated; the
  // message names b, whose value holds the closing reference. Reading messages() also empties it,
  // so the later check sees only what the repeated evaluations add.
  EXPECT_EQ(messages(), "c211 Recursive declaration 'b'");
  EXPECT_EQ(describe(_calculateTerm(named(a, u"a"))), "fatalerror");
  EXPECT_EQ(describe(_calculateTerm(named(b, u"b"))), "fatalerror");
  EXPECT_EQ(messages(), "");
  // No constant may stay registered once the outermost evaluation has returned, not even after an
  // error.
  EXPECT_TRUE(context().constantsUnderWay.empty());
}

TEST_F(constantEvaluation, AFaultyConstantIsReportedAlsoWhenFirstNeededSilently) {
  const eMemberDeclaration* c = constant(u"c", op(B::intdivpredicate, u"div", {num(7), num(0)}));
  // Written directly into a silently calculated term, 7 div 0 reports nothing, but behind a
  // constant it must. Later uses of a failed constant are quiet, so an error swallowed at this
  // first use would be lost.
  EXPECT_EQ(describe(_calculateTerm_Silent(plus(named(c, u"c"), num(1)))), "fatalerror");
  EXPECT_EQ(messages(), "c225 Division by zero | c514 The operator 'div' cannot be applied to '7' and '0'");
  EXPECT_FALSE(context().reportSwitch == false);
}

TEST_F(constantEvaluation, SuperfluousConversionIsWarnedOnceInConstantsOnly) {
  // The same term object goes through all three evaluations, so a forgotten warning would show up
  // twice in the last check. The ordinary evaluation comes first and must neither warn nor use up
  // the warning.
  const eTerm* conversion = convert(conversionKind::ck_checked, u"integer", num(5));
  EXPECT_EQ(describe(_calculateTerm(conversion)), "value 5u");
  EXPECT_EQ(messages(), "");
  EXPECT_EQ(describe(_calculateConstantValue(conversion)), "value 5u");
  EXPECT_EQ(describe(_calculateConstantValue(conversion)), "value 5u");
  EXPECT_EQ(messages(), "warning c656 Superfluous conversion to the domain 'integer' is ignored");
  // Not superfluous: out of the range, not explicit, a type that is no built-in one.
  EXPECT_EQ(
      describe(_calculateConstantValue(convert(conversionKind::ck_unchecked, u"integer", num(4294967295)))),
      "value -1s");
  _calculateConstantValue(convert(conversionKind::ck_checked, u"integer", num(6), false));
  _calculateConstantValue(convert(conversionKind::ck_checked, u"byte", num(6)));
  EXPECT_EQ(messages(), "");
}

class throwingServices : public tableServices {
public:
  std::optional<numericTypeProperties> tryGetNumericTypeProperties(const eTypeExpression*) override {
    throw std::runtime_error("type tools failed");
  }
};

TEST_F(constantEvaluation, ReportSwitchIsRestoredOnEveryWayOut) {
  // The function returns the setting it replaces: true at first, then the false just set. The
  // second call also turns reporting on again for the rest of the test.
  EXPECT_TRUE(specialPredicates::_calc_SetErrorReportMode(false));
  EXPECT_FALSE(specialPredicates::_calc_SetErrorReportMode(true));
  {
    // A silent evaluation inside a silent scope has to go back to the previous value, false here,
    // and not simply switch reporting on.
    reportSwitchScope off(false);
    _calculateTerm_Silent(num(1));
    EXPECT_FALSE(context().reportSwitch) << "a nested silent evaluation keeps the outer setting";
  }
  EXPECT_TRUE(context().reportSwitch);

  throwingServices failing;
  // The evaluator now uses a local object through a pointer, so the fixture's services must be put
  // back before the test ends.
  useCalculateServices(&failing);
  const eTerm* reference = domainOperator(u"lowerbound", u"byte");
  // The bound of byte needs the type's numeric properties, so the override above throws in the
  // middle of a silent evaluation. The exception must reach the caller and still leave the switch
  // on and mainterm null.
  EXPECT_THROW(_calculateTerm_Silent(reference), std::runtime_error);
  useCalculateServices(&services_);
  EXPECT_TRUE(context().reportSwitch);
  EXPECT_EQ(context().mainterm, nullptr);
}

TEST_F(constantEvaluation, DomainOperatorReferencesAreCalculatedOnce) {
  const eTerm* reference = domainOperator(u"lowerbound", u"string");
  EXPECT_EQ(describe(_calculateTerm(reference)), "value -2147483648s");
  EXPECT_EQ(messages(), "c200 Numeric domain is expected");
  EXPECT_TRUE(as<eTerm::termreference>(reference).info->isCalculated());
  EXPECT_EQ(describe(_calculateTerm(reference)), "value -2147483648s");
  EXPECT_EQ(messages(), "");
}

TEST_F(constantEvaluation, NamesThatAreNoConstants) {
  // A name without a declaration is left undecided, a predicate name counts as a value, and a
  // domain name is an error. The single c204 read below covers these three evaluations together.
  EXPECT_EQ(describe(_calculateTerm(named(nullptr, u"unknown"))), "nocalculate");
  EXPECT_EQ(describe(_calculateTerm(predicateValue(eCallingConvention::cc_c))), "value p");
  eDomainInfo* d = eDomainInfo::_new(at(40), 0, u"d", nullptr, mkTypeExpression::notypeexpression());
  EXPECT_EQ(
      describe(_calculateTerm(named(mkMemberDeclaration::domain(d, mk_eMemberName(mkName(u"d")), {}), u"d"))),
      "fatalerror");
  EXPECT_EQ(messages(), "c204 Not a constant expression");
  // The reporting variant adds a c204 message for an undecided term, but its result stays
  // nocalculate.
  EXPECT_EQ(describe(_calculateTerm_withReport(variable(u"integer"))), "nocalculate");
  EXPECT_EQ(messages(), "c204 Not a constant expression");
  EXPECT_EQ(describe(_calculateTerm(mkTerm::failterm(eBaseTermInfo::_new(at(3))))), "nocalculate");
}

TEST_F(constantEvaluation, VariableComparedWithItself) {
  eTermInfo* info = eTermInfo::_new(at(5));
  // Both terms share this location while their infos and source positions differ, so the variable
  // has to be recognised by its location and not by the term object.
  const eLocation* where = mkLocation::argument(eVariableInfo::_new(at(5)), 1);
  const eTerm* x1 = mkTerm::location(info, where);
  const eTerm* x2 = mkTerm::location(eTermInfo::_new(at(6)), where);
  struct {
    B builtin;
    const char* expected;
  } cases[] = {{B::eqpredicate, "succeed"}, {B::lepredicate, "succeed"},
               {B::gepredicate, "succeed"}, {B::mustunifypredicate, "succeed"},
               {B::nepredicate, "fail"},    {B::ltpredicate, "fail"},
               {B::gtpredicate, "fail"},    {B::pluspredicate, "nocalculate"}};
  // No value is known, yet x compared with x has a fixed answer: =, <=, >= and must-unify hold,
  // while <>, < and > do not. A sum would need the value and stays nocalculate.
  for (const auto& c : cases) EXPECT_EQ(describe(_calculateTerm(op(c.builtin, u"op", {x1, x2}))), c.expected);
  EXPECT_EQ(describe(_calculateTerm(unify_(x1, x2))), "succeed");
  EXPECT_EQ(messages(), "");
}

TEST_F(constantEvaluation, DeepTermsEndInADiagnostic) {
  const eTerm* term = num(1);
  for (int i = 0; i < 10000; ++i) term = plus(term, num(1));
  EXPECT_EQ(describe(_calculateTerm(term)), "fatalerror");
  EXPECT_EQ(messages(), "c204 Not a constant expression");
  // The depth count must be wound back on the error path too, or the next evaluation would start
  // with part of the limit used up.
  EXPECT_EQ(context().depth, 0u);

  // Long lists compare in a loop: no depth limit applies to their length.
  std::vector<const eTerm*> items;
  for (int i = 0; i < 50000; ++i) items.push_back(num(i));
  const eTerm* longList = list({});
  const eTerm* otherList = list({});
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    // The one-element list is built only to borrow its applied part for a new cell in front of the
    // rest, which is why the items are taken from last to first. The two lists share their items
    // but have cells of their own, so equal pointers at the top cannot settle the comparison.
    longList = apply(as<eTerm::termapplication>(list({num(0)})).applied, {*it, longList});
    otherList = apply(as<eTerm::termapplication>(list({num(0)})).applied, {*it, otherList});
  }
  EXPECT_EQ(specialPredicates::_compareTerm(longList, otherList), specialPredicates::eqResult::eq);
}

// The semantic hook of phase 4 computes a domain's properties on first need; it is asked for the
// base domain behind a synonym (through a box too), once per domain operator that needs it.
class recordingSemantic : public defaultCalculateServices {
public:
  // Each request is noted before the early return below, so this counts requests and not
  // computations.
  std::vector<const eDomainInfo*> asked;
  void domainSemantic(eDomainInfo& domain) override {
    asked.push_back(&domain);
    if (domain._tryGetNumericProperties()) return;
    Props p{};
    p.kind = Props::Kind::integralproperties;
    p.integralMin = {0, false};
    p.integralMax = {9, false};
    p.bitSize = 8;
    domain.setNumericProperties(p);
    domain.unifyOperationKind(basicTypes::unifyOperationKind::unifyas_unsigned);
  }
};

TEST_F(constantEvaluation, DomainSemanticRunsOnTheBaseDomainWhenNeeded) {
  auto domainNamed = [&](std::u16string_view name, const eTypeExpression* type) {
    eDomainInfo* info = eDomainInfo::_new(at(45), 0, runRegion().copyText(name), nullptr, type);
    return mkMemberDeclaration::domain(info, mk_eMemberName(mkName(name)), {});
  };
  auto typeNamed = [&](const eMemberDeclaration* domain) {
    eTypeNameInfo* info = eTypeNameInfo::_new(at(46));
    info->setDeclaration(domain);
    return mkTypeExpression::typename_(mk_eTypeName(info, mkScopeExprOpt::noscope(), domain->name->name));
  };
  // Both ends of the range are left open, so the 0 and 9 expected below can only come from the
  // semantic hook.
  const eMemberDeclaration* base = domainNamed(
      u"digit", mkTypeExpression::integraltype(eIntegralTypeInfo::_new(at(47)), nullptr,
                                               mk_eRange(mkTerm::noterm(), mkTerm::noterm()), num(8)));
  const eMemberDeclaration* alias = domainNamed(u"alias", typeNamed(base));
  static_cast<eDomainInfo*>(alias->info)->setSynonymType(typeNamed(base));
  auto operatorOn = [&](std::u16string_view name, const eTypeExpression* type) {
    return eTermReferenceInfo::_mk_termReference(
        apply(named(nullptr, name), {mkTerm::typeexpressionterm(eBaseInfo::_new(at(48)), type)}));
  };
  recordingSemantic semantic;
  useCalculateServices(&semantic);
  EXPECT_EQ(describe(_calculateTerm(operatorOn(u"upperbound", mkTypeExpression::boxtype(typeNamed(alias))))),
            "value 9u");
  EXPECT_EQ(describe(_calculateTerm(operatorOn(u"lowerbound", typeNamed(alias)))), "value 0u");
  EXPECT_EQ(describe(_calculateTerm(operatorOn(u"sizeofdomain", typeNamed(alias)))), "value 1u");
  useCalculateServices(&services_);
  EXPECT_EQ(messages(), "");
  const eDomainInfo* baseInfo = static_cast<eDomainInfo*>(base->info);
  // Three operators lead to two requests: upperbound has the properties computed, lowerbound finds
  // them present, and sizeofdomain asks again. The synonym itself does not appear in the list.
  EXPECT_EQ(semantic.asked, (std::vector<const eDomainInfo*>{baseInfo, baseInfo}))
      << "once to compute, once for the size";
}

TEST_F(constantEvaluation, ComponentNamesComeFromStringLiteralsAndStringConstants) {
  const eMemberDeclaration* library = constant(u"library", str(u"shapes.dll"));
  const eMemberDeclaration* count = constant(u"count", num(3));
  const eMemberDeclaration* faulty = constant(u"faulty", op(B::intdivpredicate, u"div", {num(1), num(0)}));
  struct row {
    const char* what;
    const eTerm* component;
    std::u16string name;
    std::string messages;
  };
  const row rows[] = {
      {"a string literal", str(u"draw.dll"), u"draw.dll", ""},
      {"a constant of string value", named(library, u"library"), u"shapes.dll", ""},
      {"a constant of another value", named(count, u"count"), u"",
       "c200 String literal or constant is expected"},
      {"a name that is no member", named(nullptr, u"nothing"), u"",
       "c200 String literal or constant is expected"},
      {"an expression of strings", plus(str(u"a"), str(u"b")), u"",
       "c200 String literal or constant is expected"},
      {"a faulty constant", named(faulty, u"faulty"), u"",
       "c225 Division by zero | c514 The operator 'div' cannot be applied to '1' and '0' | c200 String "
       "literal or constant is expected"},
  };
  for (const row& r : rows) {
    // A component that yields no string gives an empty name and c200; for the faulty constant its
    // own two errors come first. Reading messages() in each round keeps one row's text out of the
    // next.
    EXPECT_EQ(services_.getFromComponentName(r.component), r.name) << r.what;
    EXPECT_EQ(messages(), r.messages) << r.what;
  }
}

// Phase 4 installs its scope linker and semantic calculation behind the evaluator's services; until
// then linking a generated member stops with an internal error instead of going on unlinked.
TEST_F(constantEvaluation, LinkingAMemberNeedsTheInstalledScopeLinker) {
  const eMemberDeclaration* member = constant(u"c", num(1));
  struct recordingLinker : tableServices {
    void linkMemberDeclarationWithCurrentScope(const eMemberDeclaration* m, eScope* s) override {
      linked.emplace_back(m, s);
    }
    std::vector<std::pair<const eMemberDeclaration*, eScope*>> linked;
  } linker;
  useCalculateServices(&linker);
  services().linkMemberDeclarationWithCurrentScope(member, nullptr);
  useCalculateServices(&services_);
  EXPECT_EQ(linker.linked.size(), 1u);
  // With the fixture's services back in place the same call must throw, and it leaves a message as
  // well, of which only a part is compared.
  EXPECT_THROW(services().linkMemberDeclarationWithCurrentScope(member, nullptr), std::exception);
  EXPECT_NE(messages().find("linkMemberDeclarationWithCurrentScope: no scope linker is installed"),
            std::string::npos);
}

} // namespace
} // namespace cvx::compiler::calculate::testing
