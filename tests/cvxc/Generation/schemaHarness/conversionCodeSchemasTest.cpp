// Conversions: checked numeric conversions through the run time's range-checking routines (with
// real descriptors of the test's domains), conversions that need no check, try-conversions that
// fail instead of raising, unchecked conversions that keep the bits, 64-bit targets through the
// universal conversion, and the exponent of a power converted to `unsigned`. The runs are made
// under the emulator by the i386 tree (schemaRun_conversion).
#include "cvxc/Generation/CodesGeneration/CodeSchemas/conversionCodeSchemas.h"

#include "cvxc/eTree/Scope/eScopeInfo.h"
#include "cvxc/eTree/eScopeClasses.h"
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

// A try-conversion that the run time checks runs inside a trap frame whose handler fails: a real
// beyond the integers, a negative value into an unsigned 64-bit target. On success the value is
// the checked conversion's; the trap is removed by restoring the trap top and a local cut.
TEST_F(conversionSchemas, trappedTryConversionsFailOnTheRunTimesError) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  struct row {
    const char* name;
    const eClause* clause;
    std::vector<expectedRun> runs;
  } rows[] = {
      {"tryRealFits",
       literalConversionClause(u"tryRealFits", conversionKind::ck_try, integer(), realNumber(2.5, real())),
       {{"tryRealFits:ravave out out", {"3 0", "fail"}}}},
      {"tryRealTooBig",
       literalConversionClause(u"tryRealTooBig", conversionKind::ck_try, integer(), realNumber(1e10, real())),
       {{"tryRealTooBig:ravave out out", {"fail"}}}},
      {"tryUnsigned64",
       [&] {
         // The 64-bit output takes two words: R and the pad after it.
         f.beginClauseOf(tested(u"tryUnsigned64", {{integer()}, {unsigned64(), true}, {integer(), true}}),
                         20);
         const eTerm* i = f.argument(0);
         const eTerm* out = f.argument(1);
         const eTerm* pad = f.argument(2);
         return f.clauseOf({i, out, pad}, bind(out, convert(conversionKind::ck_try, unsigned64(), i)));
       }(),
       {{"tryUnsigned64:ravave -1 out out", {"fail"}}, {"tryUnsigned64:ravave 7 out out", {"7 0", "fail"}}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(writeCase(r.name, {r.clause}, r.runs)) << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    EXPECT_EQ(text.find("c998"), std::string::npos) << text;
    EXPECT_NE(text.find("?StkTrap@Kernel@CVX@@"), std::string::npos) << text;
    EXPECT_NE(text.find("?LocalCut2@Kernel@CVX@@"), std::string::npos) << text;
    EXPECT_EQ(count("backentry"), 1u) << text;
  }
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

// convert(T, toAny(integer, V)): the run time converts the universal value by its type library,
// checking the value against T's range.
TEST_F(conversionSchemas, universalValuesConvertToNumbersThroughTheirTypeLibraries) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  f.builtinDomain(u"any", 4, runtime::TypeKind::anyType);
  const eTypeExpression* any = f.typeName(u"any");
  const eMemberDeclaration* toAny = nullptr;
  {
    regionGuard guard(eTree::fileRegion());
    auto* info = ePredicateInfo::_new_SpecialPredicate(
        f.at(5), 2, u"toAny", &f.scope(),
        f.arrow({{integer()}, {integer()}}, eCallingConvention::cc_c, false, any), shp::toanypredicate);
    toAny = mkMemberDeclaration::predicate(info, mk_eMemberName(mkName(u"toAny")), eMemberKind::classmember,
                                           mkTerm::noterm());
  }
  struct row {
    const char* name;
    const eTypeExpression* target;
    expectedRun run;
  } rows[] = {
      {"fromAny", integer(), {"fromAny:ravave 5 out", {"5", "fail"}}},
      {"fromAnyNegative",
       unsignedType(),
       {"fromAnyNegative:ravave -1 out", {}, 46, "error r302: The value '-1' is not in range"}},
      {"fromAnyUnsigned", unsignedType(), {"fromAnyUnsigned:ravave 7 out", {"7", "fail"}}},
  };
  for (const row& r : rows) {
    f.beginClauseOf(tested(widen(r.name), {{integer()}, {r.target, true}}), 20);
    const eTerm* v = f.argument(0);
    const eTerm* out = f.argument(1);
    const eTerm* library = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      library =
          mkTerm::typelib(eTermInfo::_new(f.at(11)), as<eTypeExpression::typename_>(integer()).name, {});
    }
    ASSERT_TRUE(writeCase(r.name,
                          {f.clauseOf({v, out}, bind(out, convert(conversionKind::ck_checked, r.target,
                                                                  apply(toAny, {library, v}, any))))},
                          {r.run}))
        << recordedMessageTexts() << lastException;
  }
}

// Conversions with a type variable go through the run time's general conversion with both type
// libraries. A value converted to T stays a word (an integer) or becomes a reference to its bytes
// (a real, passed by the address of a copy); T converted back to a number is range-checked.
TEST_F(conversionSchemas, conversionsWithATypeVariableUseTheGeneralConversion) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eTypeExpression* t = f.typeVariable(u"T");
  const eTypeExpression* byte = numeric(u"byte", 8, false);
  auto library = [&](const eTypeExpression* type) {
    regionGuard guard(eTree::fileRegion());
    return mkTerm::typelib(eTermInfo::_new(f.at(11)), as<eTypeExpression::typename_>(type).name, {});
  };
  // The conversion with the type libraries of the actual target and source types.
  auto general = [&](conversionKind kind, const eTypeExpression* target, const eTypeExpression* known,
                     const eTerm* operand, const eTypeExpression* knownSource = nullptr) {
    const eTerm* conversion = convert(kind, target, operand);
    eConversionInfo* info = as<eTerm::conversionoperation>(conversion).info;
    regionGuard guard(eTree::fileRegion());
    info->targetTypeLibraryOpt(library(known));
    info->sourceTypeLibraryOpt(library(knownSource ? knownSource : known));
    return conversion;
  };
  const eMemberDeclaration* printInteger = f.predicateOf(
      u"printInteger", f.arrow({{t}}, eCallingConvention::cc_stdcall), u"?PrintInteger@Probe@CVX@@YGXH@Z");
  const eMemberDeclaration* printWords =
      f.predicateOf(u"printWords", f.arrow({{t}, {integer()}}, eCallingConvention::cc_stdcall),
                    u"?PrintWords@Probe@CVX@@YGXPBXI@Z");
  sharedMembers = {printInteger, printWords};
  // toT(A) :- printInteger(convert(T, A)).
  f.beginClauseOf(tested(u"integerToT", {{integer()}}), 20);
  const eTerm* a = f.argument(0);
  ASSERT_TRUE(writeCase(
      "integerToT",
      {f.clauseOf({a}, f.callOf(printInteger, {general(conversionKind::ck_checked, t, integer(), a)}))},
      {{"integerToT:ravave 5", {"5", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_NE(narrow(listing).find("?generalConversion@RunTime@CVX@@"), std::string::npos) << narrow(listing);
  EXPECT_NE(narrow(listing).find("constant(intg(1))"), std::string::npos) << narrow(listing); // mode 1
  // realToT :- printWords(convert(T, 2.5), 2): the real's 8 bytes reach the routine by address.
  f.beginClauseOf(tested(u"realToT", {}), 20);
  ASSERT_TRUE(writeCase("realToT",
                        {f.clauseOf({}, f.callOf(printWords, {general(conversionKind::ck_checked, t, real(),
                                                                      realNumber(2.5, real())),
                                                              number(2, integer())}))},
                        {{"realToT:ravave", {"00000000 40040000", "", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_NE(narrow(listing).find("varaddr"), std::string::npos) << narrow(listing);
  // fromT(A, R) :- R = convert(byte, A) with A of T holding an integer; tryConvert fails where convert
  // raises.
  for (conversionKind kind : {conversionKind::ck_checked, conversionKind::ck_try}) {
    std::string name = kind == conversionKind::ck_checked ? "tToByte" : "tryTToByte";
    f.beginClauseOf(tested(widen(name), {{t}, {byte, true}}), 20);
    const eTerm* v = f.argument(0);
    const eTerm* out = f.argument(1);
    std::vector<expectedRun> runs = {{name + ":ravave 200 out", {"200", "fail"}}};
    runs.push_back(kind == conversionKind::ck_try
                       ? expectedRun{name + ":ravave 300 out", {"fail"}}
                       : expectedRun{name + ":ravave 300 out", {}, 46, "error r302"});
    ASSERT_TRUE(
        writeCase(name, {f.clauseOf({v, out}, bind(out, general(kind, byte, byte, v, integer())))}, runs))
        << recordedMessageTexts() << lastException;
  }
  // An unchecked conversion is the operand alone.
  f.beginClauseOf(tested(u"uncheckedT", {{t}, {integer(), true}}), 20);
  const eTerm* v = f.argument(0);
  const eTerm* out = f.argument(1);
  ASSERT_TRUE(writeCase(
      "uncheckedT",
      {f.clauseOf({v, out}, bind(out, general(conversionKind::ck_unchecked, integer(), integer(), v)))},
      {{"uncheckedT:ravave 9 out", {"9", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_EQ(count("callruntime"), 0u) << narrow(listing);
}

// A boxed numeric target is a heap block holding the converted value, checked by the run time.
TEST_F(conversionSchemas, boxedTargetsHoldTheConvertedValueInABlock) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  struct row {
    const char* name;
    const eTypeExpression* inner;
    std::uint32_t words;
    std::vector<expectedRun> runs;
  } rows[] = {
      {"boxedWide",
       integer64(),
       2,
       {{"boxedWide:ravave -1", {"ffffffff ffffffff", "", "fail"}},
        {"boxedWide:ravave 7", {"00000007 00000000", "", "fail"}}}},
      {"boxedUnsigned",
       unsignedType(),
       1,
       {{"boxedUnsigned:ravave 7", {"00000007", "", "fail"}},
        {"boxedUnsigned:ravave -1", {}, 46, "error r302: The value '-1' is not in range"}}},
  };
  for (const row& r : rows) {
    const eTypeExpression* boxed = nullptr;
    {
      regionGuard guard(eTree::fileRegion());
      boxed = mkTypeExpression::boxtype(r.inner);
    }
    const eMemberDeclaration* printWords =
        f.predicateOf(u"printWords", f.arrow({{boxed}, {integer()}}, eCallingConvention::cc_stdcall),
                      u"?PrintWords@Probe@CVX@@YGXPBXI@Z");
    f.beginClauseOf(tested(widen(r.name), {{integer()}}), 20);
    const eTerm* a = f.argument(0);
    ASSERT_TRUE(
        writeCase(r.name,
                  {f.clauseOf({a}, f.callOf(printWords, {convert(conversionKind::ck_checked, boxed, a),
                                                         number(r.words, integer())}))},
                  r.runs))
        << recordedMessageTexts() << lastException;
    EXPECT_NE(narrow(listing).find("AllocAtomicHeap"), std::string::npos) << narrow(listing);
  }
}

// Object references converted to interfaces: interface A supports B first and C second. A to A is
// the operand alone; A to B goes through the first-branch routine (also in a try-conversion); A to
// C through the checked routine, or the try routine in a try-conversion.
TEST_F(conversionSchemas, objectConversionsChooseTheirRoutineAtCompileTime) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  eInterfaceDefinitionScope* interfaces[3] = {};
  const eTypeExpression* types[3] = {};
  {
    regionGuard guard(eTree::fileRegion());
    const char16_t* names[] = {u"shapeA", u"shapeB", u"shapeC"};
    for (int i = 0; i < 3; ++i) {
      interfaces[i] = eInterfaceDefinitionScope::_new(
          mk_eScopeExpr(eScopeInfo::_new(f.at(2)), {}, mkName(names[i]), {}), f.at(3));
      types[i] = mkTypeExpression::objecttype(interfaces[i], {});
    }
    for (int i : {1, 2}) {
      eScopeInfo* info = eScopeInfo::_new(f.at(2));
      info->setScope(interfaces[i]);
      interfaces[0]->_scopeSupport()->addSupportedInterface(mk_eScopeExpr(info, {}, mkName(names[i]), {}));
    }
  }
  struct row {
    const char* name;
    conversionKind kind;
    int target;
    const char* routine; // null: no call
  } rows[] = {
      {"sameInterface", conversionKind::ck_checked, 0, nullptr},
      {"firstBranch", conversionKind::ck_checked, 1, "?FirstBranchConvertObject@RunTime@CVX@@"},
      {"tryFirstBranch", conversionKind::ck_try, 1, "?FirstBranchConvertObject@RunTime@CVX@@"},
      {"secondBranch", conversionKind::ck_checked, 2, "?ConvertObject@RunTime@CVX@@"},
      {"trySecondBranch", conversionKind::ck_try, 2, "?TryConvertObject@RunTime@CVX@@"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    f.beginClauseOf(tested(widen(r.name), {{types[0]}, {types[r.target], true}}), 20);
    const eTerm* o = f.argument(0);
    const eTerm* out = f.argument(1);
    ASSERT_TRUE(writeCase(r.name, {f.clauseOf({o, out}, bind(out, convert(r.kind, types[r.target], o)))}))
        << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    if (!r.routine) {
      EXPECT_EQ(count("callruntime"), 0u) << text;
      continue;
    }
    EXPECT_EQ(count("callruntime"), 1u) << text;
    EXPECT_NE(text.find(r.routine), std::string::npos) << text;
  }
}

// Between integral types of one size and signedness, only the bounds of the target that the
// source's values can pass are tested inline; the range error is called only when one is passed.
// With the range check off the operand is taken as it stands. A 64-bit value (given as its high and
// low words, printed low word first) that fails a test goes to the universal conversion, which raises the
// error: the word-sized error routines would take half of it off the stack.
TEST_F(conversionSchemas, inlineRangeChecksTestOnlyTheBoundsTheSourceCanPass) {
  constexpr std::int64_t minimum = INT32_MIN, maximum = INT32_MAX;
  struct row {
    const char* name;
    const char16_t* options;
    std::uint32_t bits;
    bool isSigned;
    std::int64_t low, high;
    std::size_t tests;
    const char* routine; // null: no call
    std::vector<expectedRun> runs;
  } rows[] = {
      {"toSmall",
       u"/DEBUG:OFF t.cvx",
       32,
       true,
       -100,
       100,
       2,
       "?ErrorRangeSigned@RunTime@CVX@@",
       {{"toSmall:ravave 100 out", {"100", "fail"}},
        {"toSmall:ravave -100 out", {"-100", "fail"}},
        {"toSmall:ravave 101 out", {}, 46, "error r302: The value '101' is not in range"},
        {"toSmall:ravave -101 out", {}, 46, "error r302: The value '-101' is not in range"}}},
      {"toAtMostHundred",
       u"/DEBUG:OFF t.cvx",
       32,
       true,
       minimum,
       100,
       1,
       "?ErrorRangeSigned@RunTime@CVX@@",
       {{"toAtMostHundred:ravave -2147483648 out", {"-2147483648", "fail"}},
        {"toAtMostHundred:ravave 101 out", {}, 46, "error r302: The value '101' is not in range"}}},
      {"toAtLeastMinusHundred",
       u"/DEBUG:OFF t.cvx",
       32,
       true,
       -100,
       maximum,
       1,
       "?ErrorRangeSigned@RunTime@CVX@@",
       {{"toAtLeastMinusHundred:ravave 2147483647 out", {"2147483647", "fail"}},
        {"toAtLeastMinusHundred:ravave -101 out", {}, 46, "error r302: The value '-101' is not in range"}}},
      {"toThousand",
       u"/DEBUG:OFF t.cvx",
       32,
       false,
       0,
       1000,
       1,
       "?ErrorRangeUnsigned@RunTime@CVX@@",
       {{"toThousand:ravave 1000 out", {"1000", "fail"}},
        {"toThousand:ravave -1 out", {}, 46, "error r302: The value '4294967295' is not in range"}}},
      {"toSmallUnchecked",
       u"/DEBUG:OFF /CHECK:range- t.cvx",
       32,
       true,
       -100,
       100,
       0,
       nullptr,
       {{"toSmallUnchecked:ravave 101 out", {"101", "fail"}}}},
      {"toSmall64",
       u"/DEBUG:OFF t.cvx",
       64,
       true,
       -100,
       100,
       2,
       "?UniversalNumericConvert8_ravave@RunTime@CVX@@",
       {{"toSmall64:ravave -1 -100 out out", {"-100 -1", "fail"}},
        {"toSmall64:ravave 0 100 out out", {"100 0", "fail"}},
        {"toSmall64:ravave 1 0 out out", {}, 46, "error r302: The value '4294967296' is not in range"},
        {"toSmall64:ravave -1 -101 out out", {}, 46, "error r302: The value '-101' is not in range"}}},
      {"toBillions64",
       u"/DEBUG:OFF t.cvx",
       64,
       false,
       0,
       10000000000,
       1,
       "?UniversalNumericConvert8_ravave@RunTime@CVX@@",
       {{"toBillions64:ravave 2 1410065408 out out", {"1410065408 2", "fail"}},
        {"toBillions64:ravave 2 1410065409 out out",
         {},
         46,
         "error r302: The value '10000000001' is not in range"}}},
      {"toSmall64Unchecked",
       u"/DEBUG:OFF /CHECK:range- t.cvx",
       64,
       true,
       -100,
       100,
       0,
       nullptr,
       {{"toSmall64Unchecked:ravave 1 0 out out", {"0 1", "fail"}}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    generationFixture::startRun(r.options);
    domains.clear();
    declarations.clear();
    const eTypeExpression* source =
        r.bits == 64 ? (r.isSigned ? integer64() : unsigned64()) : (r.isSigned ? integer() : unsignedType());
    const eTypeExpression* target = subrange(widen(r.name) + u"Domain", r.bits, r.isSigned, r.low, r.high);
    const eClause* clause = nullptr;
    if (r.bits == 64) {
      // The 64-bit output takes two words: R and the pad after it.
      f.beginClauseOf(tested(widen(r.name), {{source}, {target, true}, {integer(), true}}), 20);
      const eTerm* i = f.argument(0);
      const eTerm* out = f.argument(1);
      const eTerm* pad = f.argument(2);
      clause = f.clauseOf({i, out, pad}, bind(out, convert(conversionKind::ck_checked, target, i)));
    } else {
      clause = conversionClause(widen(r.name), conversionKind::ck_checked, target, source);
    }
    ASSERT_TRUE(writeCase(r.name, {clause}, r.runs)) << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    EXPECT_EQ(count("test_then"), r.tests) << text;
    EXPECT_EQ(count("callruntime"), r.routine ? 1u : 0u) << text;
    if (r.routine) {
      EXPECT_NE(text.find(r.routine), std::string::npos) << text;
    }
    EXPECT_EQ(text.find("?Convert"), std::string::npos) << text;
  }
}

// V = X + 1 narrows V's range for a conversion in the goals after the binding: where X's range
// makes every sum fit the target, no test is made. A binding in one branch of an or is not known
// after the or (V may come from the other branch), and a sum that can wrap around (overflow check
// off) narrows nothing.
TEST_F(conversionSchemas, savedBindingsNarrowTheSourceOnlyWhereTheyHold) {
  struct row {
    const char* name;
    const char16_t* options;
    bool inOr, isSigned;
    std::int64_t sourceLow, sourceHigh, targetLow, targetHigh;
    std::size_t tests;
    std::vector<expectedRun> runs;
  } rows[] = {
      {"narrowedSum",
       u"/DEBUG:OFF t.cvx",
       false,
       false,
       0,
       1000,
       0,
       5000,
       0,
       {{"narrowedSum:ravave 1000 out", {"1001", "fail"}}}},
      {"sumInOneBranch",
       u"/DEBUG:OFF t.cvx",
       true,
       false,
       0,
       1000,
       0,
       5000,
       1,
       {{"sumInOneBranch:ravave 1000 out", {"1001"}, 46, "error r302: The value '1000000' is not in range"}}},
      {"sumThatTraps",
       u"/DEBUG:OFF t.cvx",
       false,
       true,
       INT32_MIN,
       INT32_MAX,
       -INT64_C(2147483647),
       INT32_MAX,
       0,
       {{"sumThatTraps:ravave 5 out", {"6", "fail"}},
        {"sumThatTraps:ravave 2147483647 out", {}, 1, "Integral overflow"}}},
      {"sumThatWraps",
       u"/DEBUG:OFF /CHECK:integralOverflow- t.cvx",
       false,
       true,
       INT32_MIN,
       INT32_MAX,
       -INT64_C(2147483647),
       INT32_MAX,
       1,
       {{"sumThatWraps:ravave 2147483647 out",
         {},
         46,
         "error r302: The value '-2147483648' is not in range"}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    generationFixture::startRun(r.options);
    domains.clear();
    declarations.clear();
    const eTypeExpression* word = r.isSigned ? integer() : unsignedType();
    const eTypeExpression* source =
        subrange(widen(r.name) + u"Source", 32, r.isSigned, r.sourceLow, r.sourceHigh);
    const eTypeExpression* target =
        subrange(widen(r.name) + u"Target", 32, r.isSigned, r.targetLow, r.targetHigh);
    const eMemberDeclaration* plus = binary(u"+", shp::pluspredicate, word);
    const eMemberDeclaration* times = binary(u"*", shp::mulpredicate, word);
    f.beginClauseOf(tested(widen(r.name), {{source}, {target, true}}), 20);
    const eTerm* x = f.argument(0);
    const eTerm* out = f.argument(1);
    variableInfo* v = f.variable(u"V", word);
    auto typedUse = [&] {
      regionGuard guard(eTree::fileRegion());
      eVariableInfo* occurrence = eVariableInfo::_new(f.at(7));
      occurrence->setVariableInfo(v);
      return mkTerm::location(eTermInfo::_new(f.at(7), word, word),
                              mkLocation::variablename(occurrence, mkName(v->name())));
    };
    const eTerm* sum = bind(typedUse(), apply(plus, {x, number(1, word)}, word));
    // In the or, the sum is a goal of the left branch's conjunction, followed by a test.
    const eTerm* binding = r.inOr ? orOf(f.conj(sum, f.unify(x, x)),
                                         bind(typedUse(), apply(times, {x, number(1000, word)}, word)))
                                  : sum;
    const eTerm* body = f.conj(binding, bind(out, convert(conversionKind::ck_checked, target, typedUse())));
    ASSERT_TRUE(writeCase(r.name, {f.clauseOf({x, out}, body)}, r.runs))
        << recordedMessageTexts() << lastException;
    std::string text = narrow(listing);
    EXPECT_EQ(count("test_then"), r.tests) << text;
    EXPECT_EQ(text.find("?Convert"), std::string::npos) << text;
  }
}

// Inline texts: a checked conversion measures the text against the target's count (error 330
// quoting the text's length with its zero) and copies exactly its characters into a zeroed block;
// an unchecked one between inline types copies no more than the source holds, and one to a number
// wider than the source's data reads it through a zeroed temporary. Nothing is read past a source.
TEST_F(conversionSchemas, inlineTextsAreCopiedWithinBothSizes) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  f.builtinDomain(u"string", 4, runtime::TypeKind::stringType);
  const eTypeExpression* string = f.typeName(u"string");
  f.inlineDomain(u"inline4", 4);
  f.inlineDomain(u"inline2", 2);
  const eTypeExpression* text4 = f.inlineType(u"inline4", string);
  const eTypeExpression* text2 = f.inlineType(u"inline2", string);
  auto text = [&](std::u16string_view value) {
    regionGuard guard(eTree::fileRegion());
    return mkTerm::constant(eTermInfo::_new(f.at(9), string, string),
                            mkLiteral::string(eTree::fileRegion().copyText(value)));
  };
  const eMemberDeclaration* printWords =
      f.predicateOf(u"printWords", f.arrow({{text4}, {integer()}}, eCallingConvention::cc_stdcall),
                    u"?PrintWords@Probe@CVX@@YGXPBXI@Z");
  struct row {
    const char* name;
    const eTerm* converted; // into text4, printed as two words; null: `wide` into an output
    std::vector<expectedRun> runs;
  } rows[] = {
      {"textToInline",
       convert(conversionKind::ck_checked, text4, text(u"abc")),
       {{"textToInline:ravave", {"00620061 00000063", "", "fail"}}}},
      {"textTooLong",
       convert(conversionKind::ck_checked, text4, text(u"abcd")),
       {{"textTooLong:ravave", {}, 74, "Size '5' of inline term overruns the maximal allowed size '4'"}}},
      {"shorterInline",
       convert(conversionKind::ck_unchecked, text4, convert(conversionKind::ck_checked, text2, text(u"a"))),
       {{"shorterInline:ravave", {"00000061 00000000", "", "fail"}}}},
      {"inlineToWide", nullptr, {{"inlineToWide:ravave out out", {"97 0", "fail"}}}},
      // A try-conversion fails where the checked one reports the overrun.
      {"tryTextFits",
       convert(conversionKind::ck_try, text4, text(u"abc")),
       {{"tryTextFits:ravave", {"00620061 00000063", "", "fail"}}}},
      {"tryTextTooLong",
       convert(conversionKind::ck_try, text4, text(u"abcd")),
       {{"tryTextTooLong:ravave", {"fail"}}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.converted) {
      f.beginClauseOf(tested(widen(r.name), {}), 20);
      ASSERT_TRUE(writeCase(
          r.name, {f.clauseOf({}, f.callOf(printWords, {r.converted, number(2, integer())}))}, r.runs))
          << recordedMessageTexts() << lastException;
    } else {
      f.beginClauseOf(tested(widen(r.name), {{integer64(), true}, {integer(), true}}), 20);
      const eTerm* out = f.argument(0);
      const eTerm* pad = f.argument(1);
      const eTerm* wide = convert(conversionKind::ck_unchecked, integer64(),
                                  convert(conversionKind::ck_checked, text2, text(u"a")));
      ASSERT_TRUE(writeCase(r.name, {f.clauseOf({out, pad}, bind(out, wide))}, r.runs))
          << recordedMessageTexts() << lastException;
    }
    std::string listed = narrow(listing);
    EXPECT_EQ(listed.find("c998"), std::string::npos) << listed;
    // Every copy lands in zeroed memory; a checked one copies the text's measured length.
    EXPECT_NE(listed.find("?OSZeroMemory@Kernel@CVX@@"), std::string::npos) << listed;
    EXPECT_NE(listed.find("?OSMoveMemory@Kernel@CVX@@"), std::string::npos) << listed;
    EXPECT_NE(listed.find("?OSlstrlen@Kernel@CVX@@"), std::string::npos) << listed;
  }
}

} // namespace
} // namespace cvx::compiler::Generation::testing
