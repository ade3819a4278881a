// Conversions: checked numeric conversions through the run time's range-checking routines (with
// real descriptors of the test's domains), conversions that need no check, try-conversions that
// fail instead of raising, unchecked conversions that keep the bits, 64-bit targets through the
// universal conversion, and the exponent of a power converted to `unsigned`. The runs are made
// under the emulator by the i386 tree (schemaRun_conversion).
#include "cvxc/Generation/CodesGeneration/CodeSchemas/conversionCodeSchemas.h"

#include "cvxc/eTree/eTools/eBasicDeclarations.h"
#include "operationSchemasFixture.h"

#include <algorithm>

namespace cvx::compiler::Generation::testing {
namespace {

using rtf = runTimeFunctionKind;

class conversionSchemas : public operationSchemaHarness {
protected:
  std::size_t count(const std::string& name) const {
    std::vector<std::string> names = instructions();
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
  }
  const eTerm* convert(conversionKind kind, const eTypeExpression* target, const eTerm* operand) {
    regionGuard guard(eTree::fileRegion());
    eConversionInfo* info = kind == conversionKind::ck_checked ? eConversionInfo::_new_Convert(f.at(25))
                            : kind == conversionKind::ck_unchecked
                                ? eConversionInfo::_new_UncheckedConvert(f.at(25))
                                : eConversionInfo::_new_TryConvert(f.at(25));
    info->setType(target);
    info->setContextType(target);
    return mkTerm::conversionoperation(info, target, operand);
  }
  // name(I, R) :- R = <kind>(target, I).
  const eClause* conversionClause(std::u16string_view name, conversionKind kind,
                                  const eTypeExpression* target, const eTypeExpression* source) {
    f.beginClauseOf(tested(name, {{source}, {target, true}}), 20);
    const eTerm* i = f.argument(0);
    const eTerm* r = f.argument(1);
    return f.clauseOf({i, r}, bind(r, convert(kind, target, i)));
  }
  // name(R, Pad) :- R = <kind>(target, literal).
  const eClause* literalConversionClause(std::u16string_view name, conversionKind kind,
                                         const eTypeExpression* target, const eTerm* literal) {
    f.beginClauseOf(tested(name, {{target, true}, {integer(), true}}), 20);
    const eTerm* r = f.argument(0);
    const eTerm* pad = f.argument(1);
    return f.clauseOf({r, pad}, bind(r, convert(kind, target, literal)));
  }
};

TEST(numericConversionRoutines, eachPairOfKindsHasItsRoutine) {
  struct row {
    bool sourceReal, sourceSigned, targetReal, targetSigned;
    rtf routine;
  } rows[] = {
      {false, true, false, true, rtf::rtf_convertnumeric_ii},
      {false, true, false, false, rtf::rtf_convertnumeric_iu},
      {false, true, true, true, rtf::rtf_convertnumeric_ir},
      {false, false, false, false, rtf::rtf_convertnumeric_uu},
      {false, false, false, true, rtf::rtf_convertnumeric_ui},
      {false, false, true, false, rtf::rtf_convertnumeric_ur},
      {true, true, true, true, rtf::rtf_convertnumeric_rr},
      {true, false, false, true, rtf::rtf_convertnumeric_ri},
      {true, true, false, false, rtf::rtf_convertnumeric_ru},
  };
  for (const row& r : rows)
    EXPECT_EQ(conversionCodeSchemas::numericConversionRoutineOf(r.sourceReal, r.sourceSigned, r.targetReal,
                                                                r.targetSigned),
              r.routine)
        << static_cast<int>(r.routine);
}

TEST_F(conversionSchemas, checkedNumericConversionsRaiseTheRangeError) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* byte = numeric(u"byte", 8, false);
  ASSERT_TRUE(writeCase(
      "toUnsigned", {conversionClause(u"toUnsigned", conversionKind::ck_checked, unsignedType(), integer())},
      {{"toUnsigned:ravave 5 out", {"5", "fail"}},
       {"toUnsigned:ravave -1 out", {}, 46, "error r302: The value '-1' is not in range"}}))
      << recordedMessageTexts() << lastException;
  EXPECT_NE(narrow(listing).find("?ConvertIU@RunTime@CVX@@"), std::string::npos) << narrow(listing);
  ASSERT_TRUE(writeCase("toByte", {conversionClause(u"toByte", conversionKind::ck_checked, byte, integer())},
                        {{"toByte:ravave 255 out", {"255", "fail"}},
                         {"toByte:ravave 256 out", {}, 46, "error r302: The value '256' is not in range"}}))
      << recordedMessageTexts() << lastException;
  // A byte fits an integer: no routine.
  ASSERT_TRUE(writeCase("fromByte",
                        {conversionClause(u"fromByte", conversionKind::ck_checked, integer(), byte)},
                        {{"fromByte:ravave 200 out", {"200", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_EQ(count("callruntime"), 0u) << narrow(listing);
}

TEST_F(conversionSchemas, realsRoundToTheNearestIntegerAwayFromHalves) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  struct row {
    const char* name;
    double value;
    const char* result;
  } rows[] = {{"roundUp", 2.5, "3 0"}, {"roundNegative", -2.5, "-2 0"}};
  for (const row& r : rows) {
    std::string name = r.name;
    ASSERT_TRUE(writeCase(name,
                          {literalConversionClause(widen(name), conversionKind::ck_checked, integer(),
                                                   realNumber(r.value, real()))},
                          {{name + ":ravave out out", {r.result, "fail"}}}))
        << recordedMessageTexts() << lastException;
    EXPECT_NE(narrow(listing).find("?ConvertRI@RunTime@CVX@@"), std::string::npos) << narrow(listing);
  }
}

TEST_F(conversionSchemas, tryConversionsFailWhereCheckedOnesRaise) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* byte = numeric(u"byte", 8, false);
  ASSERT_TRUE(writeCase(
      "tryUnsigned", {conversionClause(u"tryUnsigned", conversionKind::ck_try, unsignedType(), integer())},
      {{"tryUnsigned:ravave -1 out", {"fail"}}, {"tryUnsigned:ravave 7 out", {"7", "fail"}}}))
      << recordedMessageTexts() << lastException;
  ASSERT_TRUE(writeCase("tryByte", {conversionClause(u"tryByte", conversionKind::ck_try, byte, integer())},
                        {{"tryByte:ravave 256 out", {"fail"}},
                         {"tryByte:ravave -1 out", {"fail"}},
                         {"tryByte:ravave 255 out", {"255", "fail"}},
                         {"tryByte:ravave 0 out", {"0", "fail"}}}))
      << recordedMessageTexts() << lastException;
  // A literal out of range fails; it is never cut to its low bits.
  ASSERT_TRUE(writeCase(
      "tryByteLiteral",
      {literalConversionClause(u"tryByteLiteral", conversionKind::ck_try, byte, number(300, integer()))},
      {{"tryByteLiteral:ravave out out", {"fail"}}}))
      << recordedMessageTexts() << lastException;
  ASSERT_TRUE(writeCase(
      "tryByteFits",
      {literalConversionClause(u"tryByteFits", conversionKind::ck_try, byte, number(200, integer()))},
      {{"tryByteFits:ravave out out", {"200 0", "fail"}}}))
      << recordedMessageTexts() << lastException;
}

TEST_F(conversionSchemas, uncheckedConversionsKeepTheBits) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  ASSERT_TRUE(writeCase(
      "uncheckedUnsigned",
      {conversionClause(u"uncheckedUnsigned", conversionKind::ck_unchecked, unsignedType(), integer())},
      {{"uncheckedUnsigned:ravave -1 out", {"-1", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_EQ(count("callruntime"), 0u) << narrow(listing);
}

TEST_F(conversionSchemas, sixtyFourBitTargetsUseTheUniversalConversion) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  f.beginClauseOf(tested(u"toInteger64", {{integer()}, {integer64(), true}, {integer(), true}}), 20);
  const eTerm* i = f.argument(0);
  const eTerm* r = f.argument(1);
  const eTerm* pad = f.argument(2);
  ASSERT_TRUE(writeCase(
      "toInteger64", {f.clauseOf({i, r, pad}, bind(r, convert(conversionKind::ck_checked, integer64(), i)))},
      {{"toInteger64:ravave -7 out out", {"-7 -1", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_NE(narrow(listing).find("UniversalNumericConvert4_ravave"), std::string::npos) << narrow(listing);
  // A literal that fits is folded.
  ASSERT_TRUE(writeCase(
      "literal64",
      {literalConversionClause(u"literal64", conversionKind::ck_checked, integer64(), number(-7, integer()))},
      {{"literal64:ravave out out", {"-7 -1", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_EQ(count("callruntime"), 0u) << narrow(listing);
}

// The declarations of the type tools with this test's `unsigned`.
eTree::eTypeTools::basicDeclarations testDeclarations;
const eTree::eTypeTools::basicDeclarations& testDeclarationSource() {
  return testDeclarations;
}

TEST_F(conversionSchemas, aSignedExponentIsConvertedToUnsignedFirst) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  unsignedType();
  testDeclarations = eTree::eTypeTools::currentBasicDeclarations();
  testDeclarations.unsignedDeclaration = declarations.at(u"unsigned");
  auto previous = eTree::eTypeTools::setBasicDeclarationSource(&testDeclarationSource);
  const eMemberDeclaration* pow = binary(u"^", shp::powpredicate, integer());
  bool written =
      writeCase("signedPower", {[&] {
                  f.beginClauseOf(tested(u"signedPower", {{integer()}, {integer()}, {integer(), true}}), 20);
                  const eTerm* a = f.argument(0);
                  const eTerm* b = f.argument(1);
                  const eTerm* r = f.argument(2);
                  return f.clauseOf({a, b, r}, bind(r, apply(pow, {a, b}, integer())));
                }()},
                {{"signedPower:ravave 2 30 out", {"1073741824", "fail"}},
                 {"signedPower:ravave 2 31 out", {}, 1, "Integral overflow"},
                 {"signedPower:ravave 2 -1 out", {}, 46, "error r302"}});
  eTree::eTypeTools::setBasicDeclarationSource(previous);
  ASSERT_TRUE(written) << recordedMessageTexts() << lastException;
  EXPECT_NE(narrow(listing).find("?ConvertIU@RunTime@CVX@@"), std::string::npos) << narrow(listing);
}

} // namespace
} // namespace cvx::compiler::Generation::testing
