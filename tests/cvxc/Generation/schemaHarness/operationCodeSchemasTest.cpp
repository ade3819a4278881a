// The operation schemas: arithmetic with its shortcuts, overflow checks and 64-bit routines, the
// division family and powers, and comparisons (inline, by functor number, 64-bit and inside an
// inline-backtracking or). The runs are made under the emulator by the i386 tree
// (schemaRun_operations); here the listings, object symbols and internal errors are checked.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemas.h"

#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemasComparisonTable.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemasRoutineTables.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "operationSchemasFixture.h"
#include "smallStack.h"

#include <algorithm>

namespace cvx::compiler::Generation::testing {
namespace {

using ok = cgen::virType::virOperationKind;
using ck = cgen::virType::virCompKind;
using rtf = runTimeFunctionKind;
using unifyKind = cgen::basicTypes::unifyOperationKind;

// Generates small predicates around one operator each, then compares the listing, the object file
// and the results of running them with known answers. A test builds its operator with binary, op
// or relation, opens a clause with f.beginClauseOf, and only then asks f.argument for that
// clause's arguments. The finished clause goes to writeCase with the runs it must satisfy, after
// which listing and count describe that case. Table-driven tests repeat this per row, so anything
// read from the listing has to be read before the next writeCase. Two tests need no generated code
// and check the lookup tables directly.
class operationSchemas : public operationSchemaHarness {
protected:
  // Compares whole instruction names, so counting "operation" does not pick up longer names that
  // merely contain it. The tests call it right after writeCase, because the next case brings its
  // own instructions.
  std::size_t count(const std::string& name) const {
    std::vector<std::string> names = instructions();
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
  }
  // name(A, B, R) :- R = A <op> B, over `type`.
  const eClause* binaryClause(std::u16string_view name, const eMemberDeclaration* operation,
                              const eTypeExpression* type, const eTypeExpression* rightType = nullptr) {
    // The right operand may have its own type, as in a power with an integer base and an unsigned
    // exponent; a null rightType makes both operands share `type`. The result has the type of the
    // left operand in either case.
    f.beginClauseOf(tested(name, {{type}, {rightType ? rightType : type}, {type, true}}), 20);
    const eTerm* a = f.argument(0);
    const eTerm* b = f.argument(1);
    const eTerm* r = f.argument(2);
    return f.clauseOf({a, b, r}, bind(r, apply(operation, {a, b}, type)));
  }
  void deeplyNestedExpression();
  // An integral literal of the type with the signedness mark given (false: read as unsigned).
  const eTerm* marked(std::int64_t value, bool isSigned, const eTypeExpression* type) {
    // The value is held as a signed 64-bit integer and the mark decides how it is read: {-1, true}
    // is minus one, while {-1, false} has the same bits and means 2^64 - 1.
    regionGuard guard(eTree::fileRegion());
    return mkTerm::constant(eTermInfo::_new(f.at(9), type, type),
                            mkLiteral::integral(basicTypes::compileTimeInt_ex{value, isSigned}));
  }
  // name(R) :- R = <left> <op> <right>, with literals.
  const eClause* literalClause(std::u16string_view name, const eMemberDeclaration* operation,
                               const eTypeExpression* type, std::int64_t left, std::int64_t right,
                               const eTypeExpression* rightType = nullptr) {
    // The second output is never bound by the body. With a 32-bit result it shows as 0, so -7 div
    // 2 is expected as "-4 0". A 64-bit result spreads over both words, so the same division is
    // expected as "-4 -1", low word first. Callers therefore pass two outs and list two numbers
    // for either width.
    f.beginClauseOf(tested(name, {{type, true}, {integer(), true}}), 20);
    const eTerm* r = f.argument(0);
    const eTerm* pad = f.argument(1);
    return f.clauseOf(
        {r, pad},
        bind(r, apply(operation, {number(left, type), number(right, rightType ? rightType : type)}, type)));
  }
};

std::string decimal(std::int64_t value) {
  return std::to_string(value);
}

// The mirror is the comparison that keeps its truth when the operands change places: 1 < X holds
// exactly when X > 1, so ltcomp and gtcomp swap, while eqcomp and necomp stay as they are. The
// negation is true exactly where the kind is false, which can be read off the three flags: lecomp
// has true, true, false and its negation gtcomp has false, false, true.
TEST(comparisonKinds, mirrorsNegationsAndCompileTimeResultsFollowTheTable) {
  struct row {
    ck kind, mirror, negation;
    bool less, equal, greater;
  } rows[] = {
      {ck::eqcomp, ck::eqcomp, ck::necomp, false, true, false},
      {ck::lecomp, ck::gecomp, ck::gtcomp, true, true, false},
      {ck::gecomp, ck::lecomp, ck::ltcomp, false, true, true},
      {ck::necomp, ck::necomp, ck::eqcomp, true, false, true},
      {ck::ltcomp, ck::gtcomp, ck::gecomp, true, false, false},
      {ck::gtcomp, ck::ltcomp, ck::lecomp, false, false, true},
  };
  for (const row& r : rows) {
    EXPECT_EQ(operationCodeSchemas::_getActualCompKindForInlineTestThen_IfLeftConstant(r.kind), r.mirror);
    EXPECT_EQ(operationCodeSchemas::comparisonRow(r.kind).negation, r.negation);
    // The three flags belong to the pairs (1, 2), (2, 2) and (3, 2), so each kind is tried with
    // the left value below, equal to and above the right one.
    EXPECT_EQ(operationCodeSchemas::comparisonHolds(r.kind, 1, 2), r.less);
    EXPECT_EQ(operationCodeSchemas::comparisonHolds(r.kind, 2, 2), r.equal);
    EXPECT_EQ(operationCodeSchemas::comparisonHolds(r.kind, 3, 2), r.greater);
  }
}

// An integral operation is looked up by its kind together with its signedness, so plus has two
// rows with different routines. An empty result means that no 64-bit routine exists for the pair,
// as for unaryminus, realdiv and plus on reals.
TEST(routineTables, sixtyFourBitOperationsAndPowersCallTheirRowsRoutine) {
  struct i64Row {
    ok kind;
    unifyKind unify;
    std::optional<rtf> routine;
  } i64Rows[] = {
      {ok::plus, unifyKind::unifyas_signed, rtf::rtf_addinteger64},
      {ok::plus, unifyKind::unifyas_unsigned, rtf::rtf_addunsigned64},
      {ok::minus, unifyKind::unifyas_signed, rtf::rtf_subinteger64},
      {ok::minus, unifyKind::unifyas_unsigned, rtf::rtf_subunsigned64},
      {ok::mult, unifyKind::unifyas_signed, rtf::rtf_mulinteger64},
      {ok::mult, unifyKind::unifyas_unsigned, rtf::rtf_mulunsigned64},
      {ok::intdiv, unifyKind::unifyas_signed, rtf::rtf_divinteger64},
      {ok::intdiv, unifyKind::unifyas_unsigned, rtf::rtf_divunsigned64},
      {ok::intquot, unifyKind::unifyas_signed, rtf::rtf_quotinteger64},
      {ok::intquot, unifyKind::unifyas_unsigned, rtf::rtf_quotunsigned64},
      {ok::intmod, unifyKind::unifyas_signed, rtf::rtf_modinteger64},
      {ok::intmod, unifyKind::unifyas_unsigned, rtf::rtf_modunsigned64},
      {ok::intrem, unifyKind::unifyas_signed, rtf::rtf_reminteger64},
      {ok::intrem, unifyKind::unifyas_unsigned, rtf::rtf_remunsigned64},
      {ok::unaryminus, unifyKind::unifyas_signed, std::nullopt},
      {ok::realdiv, unifyKind::unifyas_signed, std::nullopt},
      {ok::plus, unifyKind::unifyas_real, std::nullopt},
  };
  for (const i64Row& r : i64Rows)
    EXPECT_EQ(operationCodeSchemas::i64RoutineOf(r.kind, r.unify), r.routine) << static_cast<int>(r.kind);
  using size = cgen::basisType::size;
  // For integers the width matters only in that 64 bits has a routine of its own: the signed 8-bit
  // and 32-bit rows share one. For reals it is the 32-bit size that stands apart, and 64 and 80
  // bits share a routine. Strings and binaries have no power.
  struct powerRow {
    unifyKind unify;
    size bits;
    std::optional<rtf> routine;
  } powerRows[] = {
      {unifyKind::unifyas_signed, size::bit_64_size, rtf::rtf_power_i64ui64},
      {unifyKind::unifyas_signed, size::bit_32_size, rtf::rtf_power_iui},
      {unifyKind::unifyas_signed, size::bit_8_size, rtf::rtf_power_iui},
      {unifyKind::unifyas_unsigned, size::bit_64_size, rtf::rtf_power_u64uu64},
      {unifyKind::unifyas_unsigned, size::bit_16_size, rtf::rtf_power_uuu},
      {unifyKind::unifyas_real, size::bit_32_size, rtf::rtf_power_rrr_32},
      {unifyKind::unifyas_real, size::bit_64_size, rtf::rtf_power_rrr},
      {unifyKind::unifyas_real, size::bit_80_size, rtf::rtf_power_rrr},
      {unifyKind::unifyas_string, size::bit_32_size, std::nullopt},
      {unifyKind::unifyas_binary, size::bit_32_size, std::nullopt},
  };
  for (const powerRow& r : powerRows)
    EXPECT_EQ(operationCodeSchemas::powerRoutineOf(r.unify, r.bits), r.routine) << static_cast<int>(r.unify);
}

// div, mod, quot and rem of integers: toward negative infinity (div, mod) and toward zero (quot,
// rem), with the operands as input arguments and as literals.
TEST_F(operationSchemas, theDivisionFamilyGivesTheRunTimesResults) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  struct row {
    const char* name;
    shp special;
    // Each quotient and its remainder must rebuild the dividend. For -7 and 2, div and mod give -4
    // * 2 + 1 = -7, and quot and rem give -3 * 2 - 1 = -7. The signs follow from the rounding: mod
    // takes the sign of the divisor, rem that of the dividend.
    std::int64_t results[3]; // (-7, 2), (7, -2), (-7, -2)
  } rows[] = {
      {"div", shp::intdivpredicate, {-4, -4, 3}},
      {"mod", shp::modpredicate, {1, -1, -1}},
      {"quot", shp::quotpredicate, {-3, -3, 3}},
      {"rem", shp::rempredicate, {-1, 1, -1}},
  };
  const std::int64_t operands[3][2] = {{-7, 2}, {7, -2}, {-7, -2}};
  for (const row& r : rows) {
    const eMemberDeclaration* operation = binary(widen(r.name), r.special, integer());
    std::string name = std::string(r.name) + "Inputs";
    std::vector<expectedRun> runs;
    // The first runs pass the operands as input arguments, so the compiler cannot know their
    // values and has to emit a real division.
    for (int i = 0; i < 3; ++i)
      runs.push_back({name + ":ravave " + decimal(operands[i][0]) + " " + decimal(operands[i][1]) + " out",
                      {decimal(r.results[i]), "fail"}});
    // A division by zero has an empty list of results and is recognised by its message instead.
    // Only the div row adds this run.
    if (std::string(r.name) == "div")
      runs.push_back({name + ":ravave 5 0 out", {}, 1, "Integral divide by zero"});
    ASSERT_TRUE(writeCase(name, {binaryClause(widen(name), operation, integer())}, runs))
        << recordedMessageTexts() << lastException;
    // A single `operation` instruction must stand for the whole computation, also for div and mod,
    // whose results differ from a division that truncates toward zero.
    EXPECT_EQ(count("operation"), 1u) << narrow(listing);
    // The same operand pairs again as literals, to show that known operands give the same numbers
    // as unknown ones. The index in the name keeps the three cases apart. No instruction count is
    // checked here, so the test does not fix how a literal division is coded.
    for (int i = 0; i < 3; ++i) {
      std::string literalName = std::string(r.name) + "Literals" + std::to_string(i);
      ASSERT_TRUE(
          writeCase(literalName,
                    {literalClause(widen(literalName), operation, integer(), operands[i][0], operands[i][1])},
                    {{literalName + ":ravave out out", {decimal(r.results[i]) + " 0", "fail"}}}))
          << recordedMessageTexts() << lastException;
    }
  }
}

// A dividend of 0 is the result only beside a divisor known not to be 0.
TEST_F(operationSchemas, aZeroDividendStillDividesByAnUnknownDivisor) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eMemberDeclaration* div = binary(u"div", shp::intdivpredicate, integer());
  // Y is the only input and the dividend is the literal 0. Replacing 0 div Y by 0 would be right
  // for Y = 5 but would lose the trap for Y = 0, which is why both runs are listed and one
  // `operation` must remain.
  f.beginClauseOf(tested(u"zeroByY", {{integer()}, {integer(), true}}), 20);
  const eTerm* y = f.argument(0);
  const eTerm* r = f.argument(1);
  ASSERT_TRUE(writeCase(
      "zeroByY", {f.clauseOf({y, r}, bind(r, apply(div, {number(0, integer()), y}, integer())))},
      {{"zeroByY:ravave 5 out", {"0", "fail"}}, {"zeroByY:ravave 0 out", {}, 1, "Integral divide by zero"}}))
      << recordedMessageTexts() << lastException;
  EXPECT_EQ(count("operation"), 1u) << narrow(listing);
  // 0 div 5: the constant 0 alone.
  ASSERT_TRUE(writeCase("zeroByFive", {literalClause(u"zeroByFive", div, integer(), 0, 5)},
                        {{"zeroByFive:ravave out out", {"0 0", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_EQ(count("operation"), 0u) << narrow(listing);
}

TEST_F(operationSchemas, overflowTrapsOnlyUnderTheCheck) {
  struct row {
    const char* options;
    const char* suffix;
    bool checked;
  } rows[] = {{"/DEBUG:OFF /CHECK:INTEGRALOVERFLOW t.cvx", "Checked", true},
              {"/DEBUG:OFF /CHECK:NONE t.cvx", "Unchecked", false}};
  for (const row& r : rows) {
    generationFixture::startRun(widen(r.options));
    // Each round starts a new run with other options, so what domains held from the round before
    // is dropped before the types and operators are built again.
    domains.clear();
    const eMemberDeclaration* plus = binary(u"+", shp::pluspredicate, integer());
    const eMemberDeclaration* mul = binary(u"*", shp::mulpredicate, integer());
    const eMemberDeclaration* minus = binary(u"-", shp::minuspredicate, unsignedType());
    // Gives the outcome for the current row: the message when the check is on, or the wrapped
    // value when it is off. The call is left empty and must be filled in through run.call before
    // the run is used.
    auto overflow = [&](const char* value) -> expectedRun {
      return r.checked ? expectedRun{"", {}, 1, "Integral overflow"} : expectedRun{"", {value, "fail"}};
    };
    // A + 1 for the largest integer.
    std::string name = std::string("increment") + r.suffix;
    f.beginClauseOf(tested(widen(name), {{integer()}, {integer(), true}}), 20);
    const eTerm* a = f.argument(0);
    const eTerm* out = f.argument(1);
    // 2147483647 + 1 does not fit a signed 32-bit word and wraps to -2147483648. The second run, 5
    // + 1 = 6, is expected under both options, so the check must not disturb a sum that fits.
    expectedRun run = overflow("-2147483648");
    run.call = name + ":ravave 2147483647 out";
    ASSERT_TRUE(
        writeCase(name, {f.clauseOf({a, out}, bind(out, apply(plus, {a, number(1, integer())}, integer())))},
                  {run, {name + ":ravave 5 out", {"6", "fail"}}}))
        << recordedMessageTexts() << lastException;
    // A * B for 65536 * 65536.
    name = std::string("product") + r.suffix;
    // 65536 * 65536 is 2^32, whose low 32 bits are all 0, so the unchecked product is 0.
    run = overflow("0");
    run.call = name + ":ravave 65536 65536 out";
    ASSERT_TRUE(writeCase(name, {binaryClause(widen(name), mul, integer())}, {run}))
        << recordedMessageTexts() << lastException;
    // U - 1 for an unsigned 0: the carry.
    name = std::string("decrement") + r.suffix;
    // A new clause has its own arguments, so u and out are fetched again after beginClauseOf
    // rather than carried over from the increment case.
    f.beginClauseOf(tested(widen(name), {{unsignedType()}, {unsignedType(), true}}), 20);
    const eTerm* u = f.argument(0);
    out = f.argument(1);
    // 0 - 1 wraps to 4294967295 in an unsigned word. The run shows the word as a signed number,
    // hence "-1". The same bits are a valid signed result, so only a check that respects the
    // unsigned type can trap here.
    run = overflow("-1");
    run.call = name + ":ravave 0 out";
    ASSERT_TRUE(writeCase(
        name, {f.clauseOf({u, out}, bind(out, apply(minus, {u, number(1, unsignedType())}, unsignedType())))},
        {run}))
        << recordedMessageTexts() << lastException;
  }
}

// -U and 0 - U of an unsigned word trap under the check for every U but 0.
TEST_F(operationSchemas, negatingAnUnsignedWordTrapsUnderTheCheck) {
  generationFixture::startRun(u"/DEBUG:OFF /CHECK:INTEGRALOVERFLOW t.cvx");
  // Negation and subtraction share the special kind minuspredicate and differ only in the number
  // of operands, so the one-operand operator is built with op and the two-operand one with binary.
  const eMemberDeclaration* negate = op(u"-", shp::minuspredicate, {unsignedType()}, unsignedType());
  const eMemberDeclaration* minus = binary(u"-", shp::minuspredicate, unsignedType());
  struct row {
    const char* name;
    bool unary;
  } rows[] = {{"negateUnsigned", true}, {"zeroMinusUnsigned", false}};
  for (const row& r : rows) {
    f.beginClauseOf(tested(widen(r.name), {{unsignedType()}, {unsignedType(), true}}), 20);
    const eTerm* u = f.argument(0);
    const eTerm* out = f.argument(1);
    // Both forms compute the same value. For U = 0 nothing is borrowed and the result is 0; for U
    // = 1 the true result is -1, which no unsigned word can hold, so the run must end in the
    // overflow message.
    const eTerm* value = r.unary ? apply(negate, {u}, unsignedType())
                                 : apply(minus, {number(0, unsignedType()), u}, unsignedType());
    std::string name = r.name;
    ASSERT_TRUE(writeCase(
        name, {f.clauseOf({u, out}, bind(out, value))},
        {{name + ":ravave 0 out", {"0", "fail"}}, {name + ":ravave 1 out", {}, 1, "Integral overflow"}}))
        << recordedMessageTexts() << lastException;
  }
}

// A * 2 is an addition; A * 1, 1 * A, A + 0, 0 + A, A - 0 and A div 1 emit no operation; A * 0 is the
// constant 0.
TEST_F(operationSchemas, shortcutsEmitNoOperationOrAnAddition) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eMemberDeclaration* mul = binary(u"*", shp::mulpredicate, integer());
  const eMemberDeclaration* plus = binary(u"+", shp::pluspredicate, integer());
  const eMemberDeclaration* minus = binary(u"-", shp::minuspredicate, integer());
  const eMemberDeclaration* div = binary(u"div", shp::intdivpredicate, integer());
  const eMemberDeclaration* mod = binary(u"mod", shp::modpredicate, integer());
  struct row {
    const char* name;
    const eMemberDeclaration* operation;
    std::int64_t constant;
    bool constantLeft;
    // The number of `operation` instructions the case may contain. Two rows mark where the
    // shortcuts stop: A mod 1 still emits its operation although the result is 0 for A = 7, and 0
    // - A emits one, unlike A - 0.
    std::size_t operations;
    const char* result; // for A = 7
  } rows[] = {
      {"timesTwo", mul, 2, false, 1, "14"},   {"twoTimes", mul, 2, true, 1, "14"},
      {"timesOne", mul, 1, false, 0, "7"},    {"oneTimes", mul, 1, true, 0, "7"},
      {"timesZero", mul, 0, false, 0, "0"},   {"plusZero", plus, 0, false, 0, "7"},
      {"zeroPlus", plus, 0, true, 0, "7"},    {"minusZero", minus, 0, false, 0, "7"},
      {"divOne", div, 1, false, 0, "7"},      {"modOne", mod, 1, false, 1, "0"},
      {"zeroMinus", minus, 0, true, 1, "-7"},
  };
  for (const row& r : rows) {
    f.beginClauseOf(tested(widen(r.name), {{integer()}, {integer(), true}}), 20);
    const eTerm* a = f.argument(0);
    const eTerm* out = f.argument(1);
    const eTerm* c = number(r.constant, integer());
    // The constant goes on the side the row names, because the sides are not interchangeable for
    // minus: A - 0 is A itself, while 0 - A is -7 for A = 7.
    const eTerm* value =
        r.constantLeft ? apply(r.operation, {c, a}, integer()) : apply(r.operation, {a, c}, integer());
    std::string name = r.name;
    ASSERT_TRUE(writeCase(name, {f.clauseOf({a, out}, bind(out, value))},
                          {{name + ":ravave 7 out", {r.result, "fail"}}}))
        << recordedMessageTexts() << lastException;
    EXPECT_EQ(count("operation"), r.operations) << r.name << "\n" << narrow(listing);
  }
  // The loop only counts instructions, and a multiplication by 2 would count as one as well. The
  // case is therefore written once more, since the listing now belongs to the last row, and it is
  // checked for its kind of operation and for the absence of imul in the machine code.
  f.beginClauseOf(tested(u"timesTwoAgain", {{integer()}, {integer(), true}}), 20);
  const eTerm* a = f.argument(0);
  const eTerm* out = f.argument(1);
  ASSERT_TRUE(writeCase("timesTwoAgain",
                        {f.clauseOf({a, out}, bind(out, apply(mul, {a, number(2, integer())}, integer())))}));
  EXPECT_NE(narrow(listing).find("operation(1,int32"), std::string::npos) << narrow(listing);
  EXPECT_EQ(objdump("timesTwoAgain", "-d").find("imul"), std::string::npos) << objdump("timesTwoAgain", "-d");
}

// The largest signed 64-bit value plus 1 must trap under both options, unlike 32-bit sums, which
// wrap under /CHECK:NONE. Although both operands are literals, the sum has to stay a call to the
// routine.
TEST_F(operationSchemas, sixtyFourBitArithmeticCallsTheRoutinesThatAlwaysCheck) {
  for (const char* options : {"/DEBUG:OFF /CHECK:NONE t.cvx", "/DEBUG:OFF /CHECK:INTEGRALOVERFLOW t.cvx"}) {
    generationFixture::startRun(widen(options));
    domains.clear();
    const eMemberDeclaration* plus = binary(u"+", shp::pluspredicate, integer64());
    ASSERT_TRUE(writeCase("add64Max", {literalClause(u"add64Max", plus, integer64(), 9223372036854775807, 1)},
                          {{"add64Max:ravave out out", {}, 1, "Integral overflow"}}))
        << recordedMessageTexts() << lastException;
    // No `operation` may appear, and the routine's symbol must be in the object file: together
    // they show that the addition is done by the call and not inline.
    EXPECT_EQ(count("operation"), 0u) << narrow(listing);
    EXPECT_NE(objdump("add64Max", "-t").find("?addInteger64_ravave@RunTime@CVX@@YG_J_J0@Z"),
              std::string::npos)
        << objdump("add64Max", "-t");
  }
  struct row {
    const char* name;
    shp special;
    // The two words are printed as signed numbers. -7 div 2 is -4, whose low word is -4 and whose
    // high word is all ones, giving "-4 -1"; -7 mod 2 is 1, with a high word of 0, giving "1 0".
    // These rows use the run started last, the one with the check on.
    const char* result; // low and high word of -7 <op> 2
  } rows[] = {{"div64", shp::intdivpredicate, "-4 -1"},
              {"mod64", shp::modpredicate, "1 0"},
              {"quot64", shp::quotpredicate, "-3 -1"},
              {"rem64", shp::rempredicate, "-1 -1"},
              {"sum64", shp::pluspredicate, "-5 -1"}};
  for (const row& r : rows) {
    const eMemberDeclaration* operation = binary(widen(r.name), r.special, integer64());
    std::string name = r.name;
    ASSERT_TRUE(writeCase(name, {literalClause(widen(name), operation, integer64(), -7, 2)},
                          {{name + ":ravave out out", {r.result, "fail"}}}))
        << recordedMessageTexts() << lastException;
  }
}

TEST_F(operationSchemas, powersCallTheRunTimeOrMultiply) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eMemberDeclaration* pow = op(u"^", shp::powpredicate, {integer(), unsignedType()}, integer());
  // 2 ^ 30 = 1073741824 still fits a signed word and 2 ^ 31 does not, so the second run traps even
  // though the options do not ask for an overflow check. The negative base shows that the sign
  // survives an odd exponent.
  ASSERT_TRUE(writeCase("power", {binaryClause(u"power", pow, integer(), unsignedType())},
                        {{"power:ravave 2 30 out", {"1073741824", "fail"}},
                         {"power:ravave 2 31 out", {}, 1, "Integral overflow"},
                         {"power:ravave 0 0 out", {"1", "fail"}},
                         {"power:ravave -3 3 out", {"-27", "fail"}}}))
      << recordedMessageTexts() << lastException;
  EXPECT_NE(narrow(listing).find("?Power@RunTime@CVX@@YGHHI@Z"), std::string::npos) << narrow(listing);
  const eMemberDeclaration* pow64 = op(u"^", shp::powpredicate, {integer64(), unsignedType()}, integer64());
  // 2 ^ 62 has a low word of 0 and a high word of 2 ^ 30 = 1073741824, so a power cut down to 32
  // bits would be noticed at once.
  ASSERT_TRUE(writeCase("power64", {literalClause(u"power64", pow64, integer64(), 2, 62, unsignedType())},
                        {{"power64:ravave out out", {"0 1073741824", "fail"}}}))
      << recordedMessageTexts() << lastException;
  // X ^ 2 is X * X; 0 ^ 0 calls the run time (1), 0 ^ 3 is the constant 0.
  struct row {
    const char* name;
    std::int64_t base, exponent;
    // The number of callruntime instructions expected. A base of 0 alone is not enough to fold the
    // power to 0, because 0 ^ 0 is 1; the exponent must also be known not to be 0, as in 0 ^ 3. 5
    // ^ 2 becomes 5 * 5 = 25 without a call.
    std::size_t calls;
    const char* result;
  } rows[] = {
      {"squareLiteral", 5, 2, 0, "25 0"}, {"zeroToZero", 0, 0, 1, "1 0"}, {"zeroCubed", 0, 3, 0, "0 0"}};
  for (const row& r : rows) {
    std::string name = r.name;
    ASSERT_TRUE(writeCase(name,
                          {literalClause(widen(name), pow, integer(), r.base, r.exponent, unsignedType())},
                          {{name + ":ravave out out", {r.result, "fail"}}}))
        << recordedMessageTexts() << lastException;
    EXPECT_EQ(count("callruntime"), r.calls) << narrow(listing);
  }
}

TEST_F(operationSchemas, operatorsWithTheWrongNumberOfOperandsAreInternalErrors) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eMemberDeclaration* plus = binary(u"+", shp::pluspredicate, integer());
  const eMemberDeclaration* mul = binary(u"*", shp::mulpredicate, integer());
  const eMemberDeclaration* less = relation(u"<", shp::ltpredicate, integer());
  struct row {
    const eMemberDeclaration* operation;
    // The loop below builds calls with 1, 3 or 4 operands only. A row with another count would
    // leave the call null, so it needs a branch of its own there.
    int operands;
    const char* text;
  } rows[] = {
      {plus, 3, "illegalOperationArity2 : Illegal number of arguments for operation '+'"},
      {mul, 1, "illegalOperationArity2 : Illegal number of arguments for operation '*'"},
      {less, 1, "illegalOperationArity2 : Illegal number of arguments for operation '<'"},
      {less, 4, "illegalOperationArity2 : Illegal number of arguments for operation '<'"},
  };
  for (const row& r : rows) {
    // The two rows for '<' look for the same text, so a message left from the first could satisfy
    // the second if the messages were not cleared between them.
    messageMgr::reset();
    f.beginClauseOf(tested(u"badArity", {{integer(), true}}), 20);
    const eTerm* out = f.argument(0);
    const eTerm* one = number(1, integer());
    const eTerm* call = nullptr;
    if (r.operands == 1) call = apply(r.operation, {one}, integer());
    if (r.operands == 3) call = apply(r.operation, {one, one, one}, integer());
    if (r.operands == 4) call = apply(r.operation, {one, one, one, one});
    // A comparison yields no value and stands as the body itself, while an arithmetic call has to
    // be bound to the output.
    const eTerm* body = r.operation == less ? call : bind(out, call);
    EXPECT_FALSE(writeCase("badArity", {f.clauseOf({out}, body)}));
    // The text is accepted from the recorded messages or from the exception, so the test does not
    // depend on which of the two carries it.
    EXPECT_NE((recordedMessageTexts() + lastException).find(r.text), std::string::npos)
        << recordedMessageTexts() << lastException;
  }
}

// ((A + 1) + 1) + ... 50,000 deep is coded without exhausting a small stack.
TEST_F(operationSchemas, aDeeplyNestedExpressionIsCoded) {
  // Building the terms and writing the case both happen inside the call, so any step that recursed
  // once per nesting level would run out of stack here.
  eTree::testing::onSmallStack([&] { deeplyNestedExpression(); });
}

void operationSchemas::deeplyNestedExpression() {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const eMemberDeclaration* plus = binary(u"+", shp::pluspredicate, integer());
  f.beginClauseOf(tested(u"deepSum", {{integer()}, {integer(), true}}), 20);
  const eTerm* a = f.argument(0);
  const eTerm* out = f.argument(1);
  const eTerm* sum = a;
  // Each pass makes the sum so far the left operand of a new addition, which gives a tree 50,000
  // levels deep on its left side. It is built by a loop, so the test itself does not recurse. For
  // A = 5 the result is 5 + 50000 = 50005.
  for (int i = 0; i < 50000; ++i) sum = apply(plus, {sum, number(1, integer())}, integer());
  ASSERT_TRUE(writeCase("deepSum", {f.clauseOf({a, out}, bind(out, sum))},
                        {{"deepSum:ravave 5 out", {"50005", "fail"}}}))
      << recordedMessageTexts() << lastException;
}

// Literals at the edges of 64 bits (2^63 - 1, -2^63, and 2^63 and 2^64 - 1 marked unsigned) in every
// operation and conversion: the compiler codes them (or reports them) without trapping, and what
// it codes computes what the run time does.
TEST_F(operationSchemas, literalsAtTheEdgesOf64BitsNeverTrapTheCompiler) {
  generationFixture::startRun(u"/DEBUG:OFF t.cvx");
  const std::int64_t minimum = std::numeric_limits<std::int64_t>::min();
  struct edge {
    std::int64_t value;
    bool isSigned;
  } edges[] = {
      {std::numeric_limits<std::int64_t>::max(), true}, {minimum, true}, {minimum, false}, {-1, false}};
  const std::pair<const char16_t*, shp> operations[] = {
      {u"+", shp::pluspredicate},     {u"-", shp::minuspredicate},   {u"*", shp::mulpredicate},
      {u"div", shp::intdivpredicate}, {u"quot", shp::quotpredicate}, {u"mod", shp::modpredicate},
      {u"rem", shp::rempredicate},    {u"^", shp::powpredicate}};
  int n = 0;
  // The two 32-bit types take part with the same literals, most of which do not fit them, so
  // narrowing is exercised along with the arithmetic.
  for (const eTypeExpression* type : {integer64(), unsigned64(), integer(), unsignedType()})
    for (const auto& [name, special] : operations)
      for (const edge& left : edges)
        for (const edge& right :
             {edges[0], edges[1], edges[3], edge{1, true}, edge{0, true}, edge{-1, true}}) {
          // Clearing the messages ties the check at the end of the loop body to this combination;
          // otherwise an earlier report would excuse a later case that failed silently.
          messageMgr::reset();
          const eMemberDeclaration* operation = binary(name, special, type);
          // One object file for all: none of them is run.
          std::string caseName = "edge" + std::to_string(n++);
          f.beginClauseOf(tested(widen(caseName), {{type, true}}), 20);
          const eTerm* r = f.argument(0);
          bool written =
              writeCase("edge", {f.clauseOf({r}, bind(r, apply(operation,
                                                               {marked(left.value, left.isSigned, type),
                                                                marked(right.value, right.isSigned, type)},
                                                               type)))});
          // Coded, or reported: never a crash of the compiler.
          EXPECT_TRUE(written || !recordedMessageTexts().empty() || !lastException.empty()) << caseName;
        }
  // Known answers: the edges stay whole through the 64-bit routines and the folded conversions.
  const eMemberDeclaration* minus64 = binary(u"-", shp::minuspredicate, integer64());
  // -2^63 - 1 lies one below the smallest signed value. Had the literal lost bits on the way to
  // the routine, the subtraction would fit and no overflow would be reported.
  f.beginClauseOf(tested(u"belowMinimum", {{integer64(), true}, {integer(), true}}), 20);
  // The 64-bit result fills the output and the pad after it.
  const eTerm* r = f.argument(0);
  const eTerm* pad = f.argument(1);
  ASSERT_TRUE(writeCase(
      "belowMinimum",
      {f.clauseOf({r, pad},
                  bind(r, apply(minus64, {marked(minimum, true, integer64()), marked(1, true, integer64())},
                                integer64())))},
      {{"belowMinimum:ravave out out", {}, 1, "Integral overflow"}}))
      << recordedMessageTexts() << lastException;
  const eMemberDeclaration* plusU64 = binary(u"+", shp::pluspredicate, unsigned64());
  // 2^64 - 1 plus 0 keeps all 64 bits set. Each half is shown as a signed word, so the expected
  // text is "-1 -1"; a result cut to 32 bits would leave a different high word.
  f.beginClauseOf(tested(u"topUnsigned", {{unsigned64(), true}, {integer(), true}}), 20);
  r = f.argument(0);
  pad = f.argument(1);
  ASSERT_TRUE(writeCase(
      "topUnsigned",
      {f.clauseOf({r, pad},
                  bind(r, apply(plusU64, {marked(-1, false, unsigned64()), marked(0, true, unsigned64())},
                                unsigned64())))},
      {{"topUnsigned:ravave out out", {"-1 -1", "fail"}}}))
      << recordedMessageTexts() << lastException;
}

} // namespace
} // namespace cvx::compiler::Generation::testing
