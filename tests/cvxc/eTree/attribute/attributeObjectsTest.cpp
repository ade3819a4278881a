// Attribute objects as the translator and the later phases drive them, with the exact texts of
// their reports: creation and legality by context, the duplication rule over a list, unknown
// attributes, deprecated and retired uses, the inline size (calculated, refused, checked against
// the type), by-value arguments and functorless unions.
#include "../entityFixture.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/attribute/argumentAttributes.h"
#include "cvxc/eTree/attribute/attributeCreation.h"
#include "cvxc/eTree/attribute/declarationAttributes.h"
#include "cvxc/eTree/eRunContext.h"
#include "recordedDiagnostics.h"

#include <gtest/gtest.h>

namespace cvx::compiler::attributes {
namespace {

using namespace eTree;
using C = attribute::attributeContext;
using compiler::testing::recordedDiagnostics;

// Holds the state shared by all tests of this file: a clean message store and run context, empty
// regions, and a guard on the run region under which the terms, attributes and declarations of a
// test are built. Reports are compared as whole texts, so anything left over from an earlier test
// would show up as an unexpected entry.
class AttributeObjects : public ::testing::Test {
public:
  // The regions are released before the guard is opened and the fixture built. The fixture is
  // created on the run region, so releasing that region afterwards would take away what the
  // fixture had just placed there.
  void SetUp() override {
    messageMgr::reset();
    resetRunContext();
    fileRegion().release();
    runRegion().release();
    guard = std::make_unique<regionGuard>(runRegion());
    fixture = std::make_unique<eTree::testing::entityFixture>(runRegion());
  }
  // Undoes SetUp in reverse: the fixture goes before the guard, and the regions are released only
  // when neither is left. The constant calculator is a global hook that the inline tests install,
  // so it is cleared here or it would still answer in the next test.
  void TearDown() override {
    setConstantCalculator(nullptr);
    fixture.reset();
    guard.reset();
    messageMgr::reset();
    resetRunContext();
    fileRegion().release();
    runRegion().release();
  }
  // An attribute term written `text` (its symbol lower-cased, as the lexer makes it) at @line.
  const eTerm* attr(std::u16string_view text, std::uint32_t line) {
    // The lowered text serves the symbol only; the name keeps the spelling as written.
    std::u16string lower(text);
    // Only the letters A to Z are shifted, by 32: 'I' (73) becomes 'i' (105). Digits, lower-case
    // letters and non-ASCII characters pass unchanged.
    for (char16_t& c : lower) c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    // For "In" the symbol is that of "in" while the text stays "In". The text is copied into the
    // run region, so the term does not depend on how long the caller's buffer lives.
    const eName name{runtime::InsertSymbol(lower), runRegion().copyText(text)};
    return mkTerm::namedterm(eTermInfo::_new(at(line)), mkScopeExprOpt::noscope(),
                             mk_eSelector(eNamedTermInfo::_new(at(line)), name));
  }
  // The application and the name inside it get the same position, so a report about inline(4)
  // reads @1 whichever of the two terms supplies the cursor.
  const eTerm* attr(std::u16string_view text, std::uint32_t line,
                    std::initializer_list<const eTerm*> arguments) {
    return mkTerm::termapplication(eApplicationInfo::_new(at(line)), attr(text, line),
                                   mkList<eTerm>(arguments));
  }
  // Passing false for isSigned marks the literal as unsigned, as the table does for 4294967295;
  // the other callers keep the signed default, which -1 needs.
  const eTerm* number(std::int64_t value, std::uint32_t line, bool isSigned = true) {
    return mkTerm::constant(eTermInfo::_new(at(line)), mkLiteral::integral({value, isSigned}));
  }
  const eTerm* text(std::u16string_view value, std::uint32_t line) {
    return mkTerm::constant(eTermInfo::_new(at(line)), mkLiteral::string(runRegion().copyText(value)));
  }
  // The id fills both numbers of the cursor and is what the expected reports print after '@', so a
  // term made at 3 is reported as @3.
  static cursor at(std::uint32_t id) { return cursor{nullptr, id, id}; }
  // The result holds just the attributes that survived creation: refused terms and dropped
  // duplicates are missing from it, which is why the tests check its size before they index it.
  // The context defaults to an argument's; attributes of a declaration need
  // actx_memberdeclaration.
  std::vector<attribute*> list(std::vector<const eTerm*> terms, C context = C::actx_argument) {
    return makeAttributeList(terms, context, 1, illegalAttributeTerm);
  }

  // Declared before the fixture, so that plain member destruction would also remove the fixture
  // first and the guard second.
  std::unique_ptr<regionGuard> guard;
  std::unique_ptr<eTree::testing::entityFixture> fixture;
};

// Two ways to be refused at creation: 'in' is a known attribute, but one for arguments and not for
// member declarations, and a string literal is no attribute in any spelling. Both give the same
// warning, with the term printed as source text, quotes included.
TEST_F(AttributeObjects, TermsThatAreNoAttributeOrStandInTheWrongPlace) {
  EXPECT_TRUE(list({attr(u"in", 3)}, C::actx_memberdeclaration).empty());
  EXPECT_TRUE(list({text(u"x", 4)}).empty());
  EXPECT_EQ(recordedDiagnostics(),
            (std::vector<std::string>{"W c191 @3 Unsupported or unexpected attribute: 'in'",
                                      "W c191 @4 Unsupported or unexpected attribute: '\"x\"'"}));
}

// Names are matched through the lower-cased symbol, so "In" and "FormatString" find their kinds.
// The number of arguments counts too: inline with two arguments is not the inline attribute but
// becomes a user argument attribute, and creation says nothing about it.
TEST_F(AttributeObjects, KindsByNameArityAndLetterCase) {
  const auto made = list({attr(u"In", 1), attr(u"FormatString", 2),
                          attr(u"inline", 3, {number(1, 4), number(2, 5)}), attr(u"byVal", 6)});
  ASSERT_EQ(made.size(), 4u);
  EXPECT_EQ(made[0]->name(), u"in");
  EXPECT_EQ(made[1]->name(), u"formatstring");
  EXPECT_EQ(made[2]->name(), u"userArgumentAttribute");
  EXPECT_EQ(made[3]->name(), u"byval");
  EXPECT_TRUE(recordedDiagnostics().empty());
}

// The four lists are built one after the other without a reset, so the expected reports at the end
// cover all of them in order.
TEST_F(AttributeObjects, DuplicatesAndConflictsKeepTheFirstWritten) {
  auto made = list({attr(u"in", 1), attr(u"in", 2)});
  EXPECT_EQ(made.size(), 1u);
  // 'in' and 'out' are different names but exclude each other. The surviving attribute must be the
  // first one written, which its input flow proves.
  made = list({attr(u"in", 3), attr(u"out", 4)});
  ASSERT_EQ(made.size(), 1u);
  EXPECT_NE(static_cast<argumentAttribute*>(made[0])->_tryGetFlow(), nullptr);
  EXPECT_EQ(static_cast<argumentAttribute*>(made[0])->_tryGetFlow()->kind,
            static_cast<std::uint8_t>(eFlow::Kind::input));
  // Both later copies refer to @5 and not to each other, because a dropped duplicate is never what
  // a later one is compared with.
  made = list({attr(u"used", 5), attr(u"used", 6), attr(u"used", 7)}, C::actx_memberdeclaration);
  EXPECT_EQ(made.size(), 1u);
  // Unknown attributes take no part in the duplication rule: both copies of 'foo' stay in the list
  // and no warning is added.
  made = list({attr(u"foo", 8), attr(u"foo", 9)});
  EXPECT_EQ(made.size(), 2u);
  EXPECT_EQ(recordedDiagnostics(),
            (std::vector<std::string>{
                "W c192 @2 Attribute duplication or conflict is ignored: 'in' see @1",
                "W c192 @4 Attribute duplication or conflict is ignored: 'out' see @3",
                "W c192 @6 Attribute duplication or conflict is ignored: 'used' see @5",
                "W c192 @7 Attribute duplication or conflict is ignored: 'used' see @5",
            }));
}

// A retired attribute whose argument is a number is reported as unsupported, yet it still enters
// the duplicate check and there clashes with the deprecated one. That is why a single term at @3
// gives two warnings and only the deprecated attribute is left.
TEST_F(AttributeObjects, AnInvalidRetiredIsADuplicateOfADeprecated) {
  const auto made = list({attr(u"deprecated", 1, {text(u"use q", 2)}), attr(u"retired", 3, {number(5, 4)})},
                         C::actx_memberdeclaration);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(made[0]->isDeprecated());
  EXPECT_EQ(recordedDiagnostics(),
            (std::vector<std::string>{
                "W c191 @3 Unsupported or unexpected attribute: 'retired(5)'",
                "W c192 @3 Attribute duplication or conflict is ignored: 'retired(5)' see @1"}));
}

// 'deprecated' without its text is treated like the unknown 'foo': creation accepts both.
TEST_F(AttributeObjects, UnknownAttributesAreReportedAtTheirInitialSemantic) {
  const auto made = list({attr(u"foo", 1), attr(u"deprecated", 2)}, C::actx_memberdeclaration);
  ASSERT_EQ(made.size(), 2u);
  const eMemberDeclaration* p = fixture->predicate(u"p", fixture->predicateType({}));
  // The warnings come from this step, one for each attribute at its own position.
  for (attribute* a : made) a->initialSemantic(p);
  EXPECT_EQ(recordedDiagnostics(), (std::vector<std::string>{"W c193 @1 Unknown attribute: 'foo'",
                                                             "W c193 @2 Unknown attribute: 'deprecated'"}));
}

// The two attributes differ in three ways checked here: repeated use by one user is reported once,
// a use inside a deprecated context silences the deprecated attribute but not the retired one, and
// the first gives a warning (W) while the second gives an error (E).
TEST_F(AttributeObjects, DeprecatedAndRetiredUsesAreReportedOncePerUser) {
  const eMemberDeclaration* p = fixture->predicate(u"p", fixture->predicateType({}));
  attribute* deprecated =
      list({attr(u"deprecated", 1, {text(u"use q", 2)})}, C::actx_memberdeclaration).at(0);
  attribute* retired = list({attr(u"retired", 3, {text(u"gone", 4)})}, C::actx_memberdeclaration).at(0);
  eBaseInfo* user1 = eBaseInfo::_new(at(10));
  eBaseInfo* user2 = eBaseInfo::_new(at(11));
  // The kinds of the attributes around the use; passing it with length 1 says that the user is
  // itself deprecated.
  const attribute::attributeKind deprecatedContext[] = {attribute::attributeKind::ak_deprecated};
  deprecated->onUse(p, *user1, nullptr, 0);
  deprecated->onUse(p, *user1, nullptr, 0);
  deprecated->onUse(p, *user2, deprecatedContext, 1);
  retired->onUse(p, *user2, deprecatedContext, 1);
  const std::vector<std::string> diagnostics = recordedDiagnostics();
  ASSERT_EQ(diagnostics.size(), 2u);
  // Only the start and the end are compared, which leaves the printed form of the entity in
  // between open.
  EXPECT_TRUE(diagnostics[0].starts_with("W c304 @10 Deprecated entity '")) << diagnostics[0];
  EXPECT_TRUE(diagnostics[0].ends_with("': use q")) << diagnostics[0];
  EXPECT_TRUE(diagnostics[1].starts_with("E c304 @11 Retired entity '")) << diagnostics[1];
  EXPECT_TRUE(diagnostics[1].ends_with("': gone")) << diagnostics[1];
}

// --- inline ----------------------------------------------------------------------------------------

const eTerm* constantOfK(const eTerm* term) {
  // The size term "k" stands for 8, "r" for a real, anything else for no constant.
  if (!is<eTerm::namedterm>(term)) return term && is<eTerm::constant>(term) ? term : nullptr;
  const std::u16string_view name = as<eTerm::namedterm>(term).selector->name.text;
  // The constants carry positions of their own, 50 and 51, instead of that of the size term. A
  // report about the value of "r" is therefore expected at @51, though the term stands at @5.
  if (name == u"k")
    return mkTerm::constant(eTermInfo::_new(cursor{nullptr, 50, 50}), mkLiteral::integral({8, true}));
  if (name == u"r") return mkTerm::constant(eTermInfo::_new(cursor{nullptr, 51, 51}), mkLiteral::float_(1.5));
  // No constant: the caller reports this at the size term itself, as the row with "x" at @5 shows.
  return nullptr;
}

// One row of the inline table: how to write the attribute, the type it is applied to, and what
// must come out.
struct inlineCase {
  const char* name;
  // A function and not a finished term, because the rows are created when the tests are
  // registered, before SetUp has prepared the region in which the terms are built.
  std::function<const eTerm*(AttributeObjects&)> attribute;
  // The table also uses "integer", as a type that cannot be inlined.
  const char16_t* argumentType; // "string", "string8" or a structure "point"
  // Empty when the size is refused or missing.
  std::optional<std::uint32_t> size;
  // The complete list of reports in order; an empty list demands silence.
  std::vector<std::string> expected;
};

class InlineAttribute : public AttributeObjects, public ::testing::WithParamInterface<inlineCase> {};

// The functor point(<type>) of a functorless domain; the attribute term is at @1, the argument's
// type name at @2 (the fixture's type names).
TEST_P(InlineAttribute, CalculatesAndChecksTheSize) {
  const inlineCase& c = GetParam();
  // Must be installed before onCalculate, which gets the value of a named size such as "k" through
  // it.
  setConstantCalculator(constantOfK);
  fixture->builtinDomain(u"string", 4, runtime::TypeKind::stringType);
  fixture->builtinDomain(u"string8", 4, runtime::TypeKind::string8Type);
  const eTypeExpression* argument = fixture->typeName(c.argumentType);
  eArrowTypeInfo* arrowInfo =
      eArrowTypeInfo::_new(at(30), basicTypes::predicateMode::pm_procedure, eCallingConvention::cc_ravave);
  // Set by hand to agree with the single argument type in the list below.
  arrowInfo->originalArity(1);
  const eTypeExpression* type = mkTypeExpression::arrowtype(
      arrowInfo, eTypeExpressionList::_fixed(mkList<eTypeExpression>({argument})),
      mkEllipsisType::noellipsis(), mkTypeExpression::notypeexpression(), mkFlowPattern::flowpattern({}));
  eFunctorInfo* info = eFunctorInfo::_new(at(31), 1, u"point", &fixture->scope(), type);
  const eMemberDeclaration* functor = mkMemberDeclaration::functor(info, mk_eMemberName(mkName(u"point")));
  eDomainInfo* structure = eDomainInfo::_new_compound(
      at(32), 0, u"point", &fixture->scope(),
      mkTypeExpression::compoundtype(mkList<eMemberDeclaration>({functor}), mkTerm::noterm()), 1);
  // The functor and its domain refer to each other: the domain's compound type lists the functor,
  // so the functor must exist first, and the link back can be set only once the domain is
  // declared.
  info->setDomain(fixture->declareDomain(structure, u"point"));
  // at(0) throws if creation refused the attribute, so each row relies on its term being accepted
  // here.
  attribute* a = list({c.attribute(*this)}).at(0);
  a->onCalculate(functor);
  // Without that guard a failing row would list its report twice.
  a->onCalculate(functor); // a second calculation does nothing
  EXPECT_EQ(static_cast<argumentAttribute*>(a)->_tryGetInlineSizeOpt(), c.size);
  EXPECT_EQ(recordedDiagnostics(), c.expected);
}

// The smallest size depends on the type: one byte is refused for string but accepted for string8.
// Reports about the size value point at the size term (@5), those about the attribute as a whole
// at @1. The row's name becomes part of the test name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, InlineAttribute,
    ::testing::Values(
        inlineCase{"stringWithSize",
                   [](auto& t) { return t.attr(u"inline", 1, {t.number(2, 5)}); },
                   u"string",
                   2u,
                   {}},
        inlineCase{"string8OfOneByte",
                   [](auto& t) { return t.attr(u"inline", 1, {t.number(1, 5)}); },
                   u"string8",
                   1u,
                   {}},
        inlineCase{"sizeFromAConstant",
                   [](auto& t) { return t.attr(u"inline", 1, {t.attr(u"k", 5)}); },
                   u"string",
                   8u,
                   {}},
        inlineCase{"stringWithoutSize",
                   [](auto& t) { return t.attr(u"inline", 1); },
                   u"string",
                   std::nullopt,
                   {"E c200 @8193 Size for inline type 's::string' is expected see @1"}},
        inlineCase{"stringOfOneByte",
                   [](auto& t) { return t.attr(u"inline", 1, {t.number(1, 5)}); },
                   u"string",
                   std::nullopt,
                   {"E c156 @1 The 'unexpected size value 1 for the inline type 's::string'' is "
                    "ignored here see @8193"}},
        inlineCase{"negativeSize",
                   [](auto& t) { return t.attr(u"inline", 1, {t.number(-1, 5)}); },
                   u"string",
                   std::nullopt,
                   {"W c156 @5 The 'unexpected integral value -1' is ignored here"}},
        inlineCase{"sizeOf2Power32Minus1",
                   [](auto& t) { return t.attr(u"inline", 1, {t.number(4294967295, 5, false)}); },
                   u"string",
                   std::nullopt,
                   {"W c156 @5 The 'unexpected integral value 4294967295' is ignored here"}},
        inlineCase{"notAConstant",
                   [](auto& t) { return t.attr(u"inline", 1, {t.attr(u"x", 5)}); },
                   u"string",
                   std::nullopt,
                   {"E c204 @5 Not a constant expression"}},
        inlineCase{"notIntegral",
                   [](auto& t) { return t.attr(u"inline", 1, {t.attr(u"r", 5)}); },
                   u"string",
                   std::nullopt,
                   {"E c202 @51 Not an integral expression"}},
        inlineCase{"typeThatCannotBeInlined",
                   [](auto& t) { return t.attr(u"inline", 1, {t.number(4, 5)}); },
                   u"integer",
                   std::nullopt,
                   {"W c191 @1 Unsupported or unexpected attribute: 'inline(4)'"}}),
    [](const ::testing::TestParamInfo<inlineCase>& info) { return std::string(info.param.name); });

// The argument is a string and 4 would be a usable size, so the refusal comes from the declaration
// being a predicate and not a functor. The size must stay unset.
TEST_F(AttributeObjects, InlineOnAPredicateIsIllegal) {
  const eMemberDeclaration* p =
      fixture->predicate(u"p", fixture->predicateType({fixture->typeName(u"string")}));
  attribute* a = list({attr(u"inline", 1, {number(4, 2)})}).at(0);
  a->onCalculate(p);
  EXPECT_EQ(static_cast<argumentAttribute*>(a)->_tryGetInlineSizeOpt(), std::nullopt);
  EXPECT_EQ(recordedDiagnostics(),
            std::vector<std::string>{"W c191 @1 Unsupported or unexpected attribute: 'inline(4)'"});
}

// Creation accepts the attribute, since it cannot yet know the predicate. The refusal comes in
// onCalculate, which also leaves the error flag set on the attribute.
TEST_F(AttributeObjects, ByValueNeedsAForeignConvention) {
  const eMemberDeclaration* p =
      fixture->predicate(u"p", fixture->predicateType({fixture->typeName(u"point")}));
  attribute* a = list({attr(u"byval", 1)}).at(0);
  a->onCalculate(p);
  EXPECT_TRUE(a->errorFlag());
  EXPECT_EQ(recordedDiagnostics(),
            std::vector<std::string>{"W c191 @1 Unsupported or unexpected attribute: 'byval'"});
}

} // namespace
} // namespace cvx::compiler::attributes
