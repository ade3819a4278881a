// Literal ranges over the type world: values against ranges (exact whatever the signedness
// flags), ranges inside ranges, the built-in type a value gets by itself, and the diagnostics of
// the literal checks (c224 with a "See also" for program domains only, c504, c204).
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eTools/eLiteralRanges.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "eTreeTestSupport.h"
#include "typeWorld.h"

#include <cstdio>

namespace cvx::compiler::eTree::testing {
namespace {

using basicTypes::compileTimeInt_ex;

// Checks numeric literals against types: whether a value or a range lies in another range, which
// built-in declaration a bare value gets, what the literal check reports, and how ranges and types
// are written. An integer is 64 bits plus a signedness flag, so the same bits can mean two
// different values, and many rows are there to keep those apart. Diagnostics are read back from
// the message manager and compared as plain text.
class literalRangeTest : public entityTest {};

// The flag decides how the bits are read: integral(-1) is minus one, while integral(-1, false) is
// 2^64 - 1.
const eLiteral* integral(std::int64_t value, bool isSigned = true) {
  return mkLiteral::integral(compileTimeInt_ex{value, isSigned});
}

// The recorded diagnostics as "c224 @<line> <text>" with " see @<line>" per see-also position.
std::vector<std::string> diagnostics() {
  std::vector<std::string> lines;
  for (const message::msg& m : messageMgr::recordedMessages()) {
    char head[32];
    // A packed position holds the line above its low 12 bits, so the shift leaves the line number.
    // The longest possible head is 24 characters, which fits the buffer.
    std::snprintf(head, sizeof head, "c%03u @%u ", static_cast<unsigned>(m.code), m.position.start >> 12);
    std::string line = head;
    // Characters outside ASCII become a question mark, which lets the expected texts be ordinary
    // strings.
    for (char16_t c : m.text) line += c < 0x80 ? static_cast<char>(c) : '?';
    for (const basicTypes::cursor& also : m.seeAlso) line += " see @" + std::to_string(also.start >> 12);
    lines.push_back(line);
  }
  return lines;
}

TEST_F(literalRangeTest, valuesAreComparedExactlyWhateverTheirFlags) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  const std::int64_t twoTo63 = INT64_MIN; // as bits; flagged unsigned it is 2^63
  struct row {
    const char* type;
    const eLiteral* literal;
    bool inRange;
  };
  // Most integer rows sit right at a bound: int8 takes 127 and refuses 128, unsigned takes
  // 4294967295 and refuses 4294967296. The two unsigned64 rows with -1 have the same bits and
  // differ in the flag alone, so a comparison of raw bits would get one of them wrong.
  const row rows[] = {
      {"integer64", integral(twoTo63, false), false}, // 2^63 above the signed maximum
      {"integer64", integral(-1, false), false},      // 2^64 - 1
      {"integer64", integral(INT64_MIN), true},
      {"integer64", integral(INT64_MAX, false), true},
      {"unsigned64", integral(twoTo63, false), true},
      {"unsigned64", integral(-1, false), true},
      {"unsigned64", integral(-1), false}, // a negative value never fits an unsigned type
      {"unsigned", integral(-1), false},
      {"unsigned", integral(4294967295LL), true},
      {"unsigned", integral(4294967296LL), false},
      {"integer", integral(2147483648LL, false), false},
      {"integer", integral(-2147483648LL), true},
      {"int8", integral(-128), true},
      {"int8", integral(-129), false},
      {"int8", integral(127, false), true},
      {"int8", integral(128, false), false},
      {"$byte", integral(255), true},
      {"$byte", integral(256), false},
      {"real", integral(3), true}, // an integer lies in the range of a real type
      {"real", mkLiteral::float_(2.5), true},
      {"integer", mkLiteral::float_(2.0), false}, // a real never lies in an integral range
      {"real32", mkLiteral::float_(1e39), false},
      {"integer", mkLiteral::string(u"1"), false},
  };
  for (const row& r : rows) {
    std::u16string name;
    // The table keeps names as char so that a failure can print them. Widening character by
    // character is enough because they are ASCII.
    for (const char* c = r.type; *c; ++c) name += char16_t(*c);
    std::optional<eTypeTools::numericTypeProperties> p =
        eTypeTools::tryGetNumericTypeProperties(w.type(name));
    // This has to be an assertion that ends the test, since p is dereferenced next.
    ASSERT_TRUE(p) << r.type;
    EXPECT_EQ(eTypeTools::isInRange_NumericProperties(p->unifyKind, *p->properties, r.literal), r.inRange)
        << r.type << " "
        << std::string(eTools::_literal2Message(r.literal).begin(),
                       eTools::_literal2Message(r.literal).end());
  }
}

TEST_F(literalRangeTest, rangesLieInsideRanges) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  using U = basicTypes::unifyOperationKind;
  struct row {
    const char16_t *inner, *outer;
    bool inside;
  };
  // Size alone doesn't decide: word16 fits in integer because its values end far below the signed
  // maximum, yet unsigned64 doesn't fit in integer64. An integer type is not inside real, although
  // the previous test accepts the single integer literal 3 there. A type without a numeric range,
  // such as string, contains nothing.
  const row rows[] = {
      {u"int8", u"integer", true},          {u"integer", u"int8", false},
      {u"word16", u"integer", true},        {u"word16", u"int8", false},
      {u"unsigned", u"integer64", true},    {u"unsigned64", u"integer64", false},
      {u"integer64", u"unsigned64", false}, {u"unsigned", u"unsigned64", true},
      {u"integer", u"unsigned", false},     {u"real32", u"real", true},
      {u"real", u"real32", false},          {u"integer", u"real", false},
      {u"int8", u"string", false},
  };
  for (const row& r : rows)
    EXPECT_EQ(eTypeTools::inRange_eTypeExpression(w.type(r.inner), w.type(r.outer)), r.inside)
        << std::string(r.inner, r.inner + std::char_traits<char16_t>::length(r.inner)) << " in "
        << std::string(r.outer, r.outer + std::char_traits<char16_t>::length(r.outer));
  // A signed range with negative values never lies in an unsigned one, whatever its bounds.
  EXPECT_FALSE(eTypeTools::inRange_byProperties(U::unifyas_signed, typeWorld::integral(-1, 10, 32),
                                                U::unifyas_unsigned, typeWorld::integral(-5, 100, 32, true)));
  // 2^63 .. 2^64-1 flagged unsigned does not lie in a signed 64-bit range.
  EXPECT_FALSE(
      eTypeTools::inRange_byProperties(U::unifyas_unsigned, typeWorld::integral(INT64_MIN, -1, 64, false),
                                       U::unifyas_unsigned, typeWorld::integral(INT64_MIN, INT64_MAX, 64)));
}

TEST_F(literalRangeTest, integerAndRealValuesGetTheirBuiltInTypes) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  const auto& d = w.declarations();
  struct row {
    compileTimeInt_ex value;
    const eMemberDeclaration* declaration;
  };
  // Values from zero up change declaration after 2147483647, after 4294967295 and after INT64_MAX;
  // beyond that the value needs the unsigned flag to exist at all. Negative values get integer
  // down to -2147483648 and integer64 below it. The flag itself doesn't matter while the value is
  // the same.
  const row rows[] = {
      {{0, true}, d.integerUnsignedLiteralDeclaration},
      {{2147483647, true}, d.integerUnsignedLiteralDeclaration},
      {{2147483648LL, true}, d.unsignedDeclaration},
      {{4294967295LL, false}, d.unsignedDeclaration},
      {{4294967296LL, true}, d.integerUnsigned64LiteralDeclaration},
      {{INT64_MAX, true}, d.integerUnsigned64LiteralDeclaration},
      {{INT64_MIN, false}, d.unsigned64Declaration},
      {{-1, false}, d.unsigned64Declaration},
      {{-1, true}, d.integerDeclaration},
      {{-2147483648LL, true}, d.integerDeclaration},
      {{-2147483649LL, true}, d.integer64Declaration},
  };
  for (const row& r : rows)
    EXPECT_EQ(eTypeTools::_getIntegralTypeDeclaration_byValue(r.value), r.declaration)
        << r.value.value << (r.value.isSigned ? " signed" : " unsigned");
  // The type suggests a size and the value can overrule it: 1.5 stays real32, but 1e300 is beyond
  // the 32-bit float maximum of about 3.4e38 and gets real. In the other direction nothing
  // shrinks, so 1.5 with type real stays real. With a type that is not real, such as integer, the
  // answer is real.
  EXPECT_EQ(eTypeTools::_getFloatTypeDeclaration_byValue(w.floatType(4), 1.5), d.real32Declaration);
  EXPECT_EQ(eTypeTools::_getFloatTypeDeclaration_byValue(w.floatType(4), 1e300), d.realDeclaration);
  EXPECT_EQ(eTypeTools::_getFloatTypeDeclaration_byValue(w.type(u"real32"), 1.5), d.real32Declaration);
  EXPECT_EQ(eTypeTools::_getFloatTypeDeclaration_byValue(w.type(u"real"), 1.5), d.realDeclaration);
  EXPECT_EQ(eTypeTools::_getFloatTypeDeclaration_byValue(w.type(u"integer"), 1.5), d.realDeclaration);
}

TEST_F(literalRangeTest, literalChecksReportWhatDoesNotFit) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  // The line is asked from the world and not written out, so the expected See also follows
  // wherever the world declares int8.
  const std::uint32_t int8Line = w.lineOf(u"int8");
  // One constant lies outside the byte range 0 to 255 and one inside it, so a binary element that
  // names a constant has to be judged by the constant's value.
  const eMemberDeclaration* big = w.constant(u"big", w.fx.integer(300));
  const eMemberDeclaration* small = w.constant(u"small", w.fx.integer(7));
  const eMemberDeclaration* predicate = w.fx.predicate(u"p", w.fx.predicateType({}));
  struct row {
    const char* name;
    const eTypeExpression* type;
    const eLiteral* literal;
    std::vector<std::string> expected;
  };
  const row rows[] = {
      {"a program domain gets a See also",
       w.type(u"int8"),
       integral(300),
       {"c224 @7 The value 300 is out of the range [ -128 .. 127 ] for the domain 's::int8' see @" +
        std::to_string(int8Line)}},
      {"a built-in domain gets none",
       w.type(u"integer"),
       integral(5000000000LL),
       {"c224 @7 The value 5000000000 is out of the range [ -2147483648 .. 2147483647 ] for the domain "
        "'::integer'"}},
      {"a real where an integer is expected: only the mismatch",
       w.type(u"int8"),
       mkLiteral::float_(1.5),
       {"c504 @7 The expression has type 'real', which is incompatible with the type 'integer'"}},
      {"a value in range", w.type(u"int8"), integral(-128), {}},
      {"a text is not checked", w.type(u"integer"), mkLiteral::string(u"x"), {}},
      {"a non-numeric type is not checked", w.type(u"string"), integral(-1), {}},
      {"binary elements against the byte range",
       w.type(u"binary"),
       mkLiteral::binary(mkList<eTerm>({w.fx.integer(255), w.fx.integer(256), w.nameOf(small)})),
       {"c224 @9 The value 256 is out of the range [ 0 .. 255 ] for the domain '$byte'"}},
      {"binary elements naming a constant and a predicate",
       w.type(u"binary"),
       mkLiteral::binary(mkList<eTerm>({w.nameOf(big), w.nameOf(predicate)})),
       {"c224 @103 The value 300 is out of the range [ 0 .. 255 ] for the domain '$byte'",
        "c204 @103 Not a constant expression"}},
  };
  for (const row& r : rows) {
    // The reset drops what earlier rows recorded, so each row is compared with its own diagnostics
    // alone. The flush comes before the record is read.
    messageMgr::reset();
    // The position given here is where the @7 in the expected texts comes from.
    eTypeTools::check_eLiteral_IsInRange(w.fx.at(7), r.type, r.literal);
    messageMgr::flush();
    EXPECT_EQ(diagnostics(), r.expected) << r.name;
  }
  // After the checks the constant counts as used. The cast relies on big having been made as a
  // constant, since info is reached through the general member declaration.
  EXPECT_EQ(static_cast<eConstantInfo*>(big->info)->_getUsed(), eMemberInfo::isUsedState::usedstate);
}

TEST_F(literalRangeTest, rangeTextsAndTypeTexts) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  EXPECT_EQ(eTypeTools::_getRangeImage(typeWorld::integral(0, 255, 8, false)), u"[ 0 .. 255 ]");
  // With the unsigned flag, -1 is written as 2^64 - 1; written as signed, both bounds would read
  // -1.
  EXPECT_EQ(eTypeTools::_getRangeImage(typeWorld::integral(-1, -1, 64, false)),
            u"[ 18446744073709551615 .. 18446744073709551615 ]");
  // The box leaves no trace in the text, and the $inline_20 application is written as a suffix
  // after its argument. The suffix shows the number for string but not for point.
  EXPECT_EQ(eTypeTools::_format(w.box(w.application(u"$inline_20", {w.type(u"string")}))),
            u"::string [inline(20)]");
  EXPECT_EQ(eTypeTools::_format(w.application(u"$inline_20", {w.type(u"point")})), u"s::point [inline]");
  EXPECT_EQ(eTypeTools::_format(w.box(w.type(u"int8"))), u"s::int8");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
