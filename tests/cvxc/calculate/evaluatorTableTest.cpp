// The evaluator's answers over hand-built terms, one row per case: the value (with the integral
// mark), and the exact diagnostics. Every row is calculated a second time silently: the same
// value, and only the diagnostics that no report switch silences (range tests, conversion ranges).
#include "calculateFixture.h"

#include <functional>

namespace cvx::compiler::calculate::testing {
namespace {

// Terms are built through a fixture, which exists only while a test runs, whereas the tables are
// set up outside any test. A row therefore keeps a function that builds its term, not the term
// itself.
struct row {
  const char* name;
  std::function<const eTerm*(calculateTest&)> build;
  // In these tables u follows a non-negative integral value and s a negative one, and real
  // precedes a floating-point value. The words succeed, fail, nocalculate and fatalerror are
  // outcomes without a value.
  const char* value;
  // The messages of one evaluation in the order of reporting, joined by a bar; an empty text means
  // that none may appear.
  const char* diagnostics;
  // Only rows whose messages survive a silent evaluation fill this in, and there it repeats the
  // normal text.
  const char* silentDiagnostics = "";
};

class evaluatorTable : public calculateTest {
public:
  // Each evaluation is followed by a read of messages(), which also empties the collected text.
  // That lets all rows of a table share one fixture without seeing each other's messages.
  void check(const row& r) {
    // Adds the row's name to a failure, since the failing source line is the same for all rows.
    SCOPED_TRACE(r.name);
    const eTerm* term = r.build(*this);
    EXPECT_EQ(describe(_calculateTerm(term)), r.value);
    EXPECT_EQ(messages(), r.diagnostics);
    // A second term is needed because some terms remember their result: a domain operator that was
    // calculated before answers again without any report, so reusing it would make the silent
    // check prove nothing.
    const eTerm* again = r.build(*this);
    EXPECT_EQ(describe(_calculateTerm_Silent(again)), r.value) << "silent";
    EXPECT_EQ(messages(), r.silentDiagnostics) << "silent";
    EXPECT_TRUE(context().reportSwitch);
  }

  // Shorthands for the rows.
  const eTerm* bin2(B which, std::u16string_view name, const eTerm* a, const eTerm* b) {
    // The name is what diagnostics print for the operator, as in '^(2, 64)', so it has to be kept
    // in step with the builtin.
    return op(which, name, {a, b});
  }
  // Integral powers may reach 2^64-1 and go down to -2^63: 2^63 and (-2)^63 fit, while 2^64 and
  // (-2)^64 overflow with c302. A base of 4294967296 is refused as an operand with c514 instead,
  // though 65536 ^ 2 gives 4294967296. Also refused are 2 ^ -1 and a negative base with a real
  // exponent.
  const eTerm* pow(const eTerm* a, const eTerm* b) { return bin2(B::powpredicate, u"^", a, b); }
  // The result is real even when it comes out whole: 6 / 3 gives real 2.
  const eTerm* rdiv(const eTerm* a, const eTerm* b) { return bin2(B::realdivpredicate, u"/", a, b); }
  // Rounds down: the quotient of 7 and -2 is -3.5, hence -4. 4294967295 div 3 gives 1431655765,
  // but 4294967296 div 3 no longer fits 32 bits and is left undecided. A zero divisor is noticed
  // even then, with c225 alone, whereas 7 div 0 adds c514.
  const eTerm* idiv(const eTerm* a, const eTerm* b) { return bin2(B::intdivpredicate, u"div", a, b); }
  // Goes with div, so the result takes the divisor's sign: 7 mod -2 is 7 - (-2 * -4) = -1, and -7
  // mod 2 is -7 - (2 * -4) = 1.
  const eTerm* mod(const eTerm* a, const eTerm* b) { return bin2(B::modpredicate, u"mod", a, b); }
  // Cuts toward zero: 7 quot -2 is -3, where div gives -4.
  const eTerm* quot(const eTerm* a, const eTerm* b) { return bin2(B::quotpredicate, u"quot", a, b); }
  // Goes with quot, so the result takes the dividend's sign: 7 rem -2 is 7 - (-2 * -3) = 1, and -7
  // rem 2 is -7 - (2 * -3) = -1.
  const eTerm* rem(const eTerm* a, const eTerm* b) { return bin2(B::rempredicate, u"rem", a, b); }
  // Overflow begins above 2^64-1 and not at the signed limit: 9223372036854775807 * 2 gives
  // 18446744073709551614, while 18446744073709551615 * 2 ends in c302.
  const eTerm* mul(const eTerm* a, const eTerm* b) { return bin2(B::mulpredicate, u"*", a, b); }
  const eTerm* sub(const eTerm* a, const eTerm* b) { return bin2(B::minuspredicate, u"-", a, b); }
  // The first difference orders two lists, so [1,3] < [2,1], and a list that ends earlier is the
  // smaller one. Binaries go by length before content: three bytes of 9 are less than four bytes
  // of 1.
  const eTerm* lt(const eTerm* a, const eTerm* b) { return bin2(B::ltpredicate, u"<", a, b); }
  const eTerm* gt(const eTerm* a, const eTerm* b) { return bin2(B::gtpredicate, u">", a, b); }
  // A byte variable <> 300 is decided from the range 0..255, yet the same pair under = stays
  // nocalculate.
  const eTerm* ne(const eTerm* a, const eTerm* b) { return bin2(B::nepredicate, u"<>", a, b); }
};

using T = calculateTest;
using E = evaluatorTable;
// The cast is needed because a row's function takes the base fixture; it holds as long as check,
// which passes an evaluatorTable, is the caller. Braced lists may be used in a row only inside the
// parentheses of a call, or their commas would split the macro argument.
#define ROW(expression)                                                                                      \
  [](T& t_) -> const eTerm* {                                                                                \
    auto& t = static_cast<E&>(t_);                                                                           \
    return expression;                                                                                       \
  }

// num(-1) stands for 18446744073709551615, so a negative number is written as minus applied to
// num. Mixed signs add exactly: that value plus -1 gives 18446744073709551614. A type passed to op
// limits the result of the two-argument minus: 3 - 5 is refused for unsigned and gives -2 for
// integer, whereas the one-argument minus passes -5 even for unsigned.
const row arithmeticRows[] = {
    {"7 / 2", ROW(t.rdiv(t.num(7), t.num(2))), "value real 3.5", ""},
    {"6 / 3 is real", ROW(t.rdiv(t.num(6), t.num(3))), "value real 2", ""},
    {"5 + 2.5", ROW(t.plus(t.num(5), t.real(2.5))), "value real 7.5", ""},
    {"0 ^ 0", ROW(t.pow(t.num(0), t.num(0))), "value 1u", ""},
    {"2 ^ 10", ROW(t.pow(t.num(2), t.num(10))), "value 1024u", ""},
    {"2 ^ 63", ROW(t.pow(t.num(2), t.num(63))), "value 9223372036854775808u", ""},
    {"2 ^ 64", ROW(t.pow(t.num(2), t.num(64))), "fatalerror",
     "c302 Numeric overflow for the value '^(2, 64)'"},
    {"(-2) ^ 3", ROW(t.pow(t.minus(t.num(2)), t.num(3))), "value -8s", ""},
    {"(-2) ^ 2", ROW(t.pow(t.minus(t.num(2)), t.num(2))), "value 4u", ""},
    {"(-2) ^ 63 is the lowest signed value", ROW(t.pow(t.minus(t.num(2)), t.num(63))),
     "value -9223372036854775808s", ""},
    {"(-2) ^ 64", ROW(t.pow(t.minus(t.num(2)), t.num(64))), "fatalerror",
     "c302 Numeric overflow for the value '^(-(2), 64)'"},
    {"2 ^ -1", ROW(t.pow(t.num(2), t.minus(t.num(1)))), "fatalerror",
     "c514 The operator '^' cannot be applied to '2' and '-1'"},
    {"(-8) ^ 2.0", ROW(t.pow(t.minus(t.num(8)), t.real(2.0))), "fatalerror",
     "c514 The operator '^' cannot be applied to '-8' and '2'"},
    {"0.0 ^ -1.0", ROW(t.pow(t.real(0.0), t.real(-1.0))), "fatalerror",
     "c302 Numeric overflow for the value '^(0, -1)'"},
    {"1.0e308 * 10.0", ROW(t.mul(t.real(1.0e308), t.real(10.0))), "fatalerror",
     "c302 Numeric overflow for the value "
     "'*(1e+308, 10)'"},
    {"4294967296 ^ 2", ROW(t.pow(t.num(4294967296), t.num(2))), "fatalerror",
     "c514 The operator '^' cannot be applied to '4294967296' and '2'"},
    {"65536 ^ 2", ROW(t.pow(t.num(65536), t.num(2))), "value 4294967296u", ""},
    {"\"a\" / 2", ROW(t.rdiv(t.str(u"a"), t.num(2))), "fatalerror",
     "c514 The operator '/' cannot be applied to '\"a\"' and '2'"},
    {"7 div 0", ROW(t.idiv(t.num(7), t.num(0))), "fatalerror",
     "c225 Division by zero | c514 The operator 'div' cannot be applied to '7' and '0'"},
    {"7.0 / 0.0", ROW(t.rdiv(t.real(7.0), t.real(0.0))), "fatalerror",
     "c225 Division by zero | c514 The operator '/' cannot be applied to '7' and '0'"},
    {"7.5 div 2", ROW(t.idiv(t.real(7.5), t.num(2))), "fatalerror",
     "c514 The operator 'div' cannot be applied to '7.5' and '2'"},
    {"4294967296 div 0", ROW(t.idiv(t.num(4294967296), t.num(0))), "fatalerror", "c225 Division by zero"},
    {"4294967296 div 3", ROW(t.idiv(t.num(4294967296), t.num(3))), "nocalculate", ""},
    {"4294967295 div 3", ROW(t.idiv(t.num(4294967295), t.num(3))), "value 1431655765u", ""},
    {"7 div -2", ROW(t.idiv(t.num(7), t.minus(t.num(2)))), "value -4s", ""},
    {"7 mod -2", ROW(t.mod(t.num(7), t.minus(t.num(2)))), "value -1s", ""},
    {"7 quot -2", ROW(t.quot(t.num(7), t.minus(t.num(2)))), "value -3s", ""},
    {"7 rem -2", ROW(t.rem(t.num(7), t.minus(t.num(2)))), "value 1u", ""},
    {"-7 mod 2", ROW(t.mod(t.minus(t.num(7)), t.num(2))), "value 1u", ""},
    {"-7 rem 2", ROW(t.rem(t.minus(t.num(7)), t.num(2))), "value -1s", ""},
    {"-2147483648 div -1", ROW(t.idiv(t.minus(t.num(2147483648)), t.minus(t.num(1)))), "value 2147483648u",
     ""},
    {"-7 div 4294967295", ROW(t.idiv(t.minus(t.num(7)), t.num(4294967295))), "value -1s", ""},
    {"-2147483649 mod 2 is left to run time", ROW(t.mod(t.minus(t.num(2147483649)), t.num(2))), "nocalculate",
     ""},
    {"18446744073709551615 + (-1)", ROW(t.plus(t.num(-1), t.minus(t.num(1)))), "value 18446744073709551614u",
     ""},
    {"-(-3 + 8)", ROW(t.minus(t.plus(t.minus(t.num(3)), t.num(8)))), "value -5s", ""},
    {"18446744073709551615 * 2", ROW(t.mul(t.num(-1), t.num(2))), "fatalerror",
     "c302 Numeric overflow for the value '*(18446744073709551615, 2)'"},
    {"9223372036854775807 * 2", ROW(t.mul(t.num(INT64_MAX), t.num(2))), "value 18446744073709551614u", ""},
    {"-(-9223372036854775808) is 2^63", ROW(t.minus(t.minus(t.num(INT64_MIN)))), "value 9223372036854775808u",
     ""},
    {"-\"a\"", ROW(t.minus(t.str(u"a"))), "fatalerror", "c514 The operator '-' cannot be applied to '\"a\"'"},
    {"3 - 5 of type unsigned", ROW(t.op(B::minuspredicate, u"-", {t.num(3), t.num(5)}, t.type(u"unsigned"))),
     "fatalerror", "c224 The value -2 is out of the range [0..4294967295] for the domain 'unsigned'"},
    {"3 - 5 of type integer", ROW(t.op(B::minuspredicate, u"-", {t.num(3), t.num(5)}, t.type(u"integer"))),
     "value -2s", ""},
    {"-5 of type unsigned is not checked",
     ROW(t.op(B::minuspredicate, u"-", {t.num(5)}, t.type(u"unsigned"))), "value -5s", ""},
    {"plus with three arguments", ROW(t.op(B::pluspredicate, u"+", {t.num(1), t.num(2), t.num(3)})),
     "fatalerror", "c204 Not a constant expression"},
};

// Numbers compare by exact value: signed 5 equals unsigned 5, 18446744073709551615 differs from
// -1, and 9007199254740993 differs from 9007199254740992, although both become the same 64-bit
// float. A variable is decided only where its range settles the answer: a byte is below 256 in any
// case, but < 100 stays open. An operand's error passes through a sum, which adds no message of
// its own.
const row comparisonRows[] = {
    {"2 ^ 10 = 1024", ROW(t.eq(t.pow(t.num(2), t.num(10)), t.num(1024))), "succeed", ""},
    {"not equal: 9007199254740993 = 9007199254740992",
     ROW(t.eq(t.num(9007199254740993), t.num(9007199254740992))), "fail", ""},
    {"18446744073709551615 = -1", ROW(t.eq(t.num(-1), t.minus(t.num(1)))), "fail", ""},
    {"5 signed = 5 unsigned", ROW(t.eq(t.snum(5), t.num(5))), "succeed", ""},
    {"1 = 1.0", ROW(t.eq(t.num(1), t.real(1.0))), "succeed", ""},
    {"2 > 1.5", ROW(t.gt(t.num(2), t.real(1.5))), "succeed", ""},
    {"-(-3 + 8) > 0", ROW(t.gt(t.minus(t.plus(t.minus(t.num(3)), t.num(8))), t.num(0))), "fail", ""},
    {"[1,3] < [2,1]", ROW(t.lt(t.list({t.num(1), t.num(3)}), t.list({t.num(2), t.num(1)}))), "succeed", ""},
    {"[1,2] < [1,3]", ROW(t.lt(t.list({t.num(1), t.num(2)}), t.list({t.num(1), t.num(3)}))), "succeed", ""},
    {"[] < [1]", ROW(t.lt(t.list({}), t.list({t.num(1)}))), "succeed", ""},
    {"[1,2] > [1]", ROW(t.gt(t.list({t.num(1), t.num(2)}), t.list({t.num(1)}))), "succeed", ""},
    {"[1,\"a\"] <> [1,2] cannot be compared",
     ROW(t.ne(t.list({t.num(1), t.str(u"a")}), t.list({t.num(1), t.num(2)}))), "fatalerror",
     "c204 Not a constant expression"},
    {"\"ab\" < \"b\"", ROW(t.lt(t.str(u"ab"), t.str(u"b"))), "succeed", ""},
    {"'a' < 'b'", ROW(t.lt(t.chr(u'a'), t.chr(u'b'))), "succeed", ""},
    {"binary of 3 < binary of 4", ROW(t.lt(t.bin({9, 9, 9}), t.bin({1, 1, 1, 1}))), "succeed", ""},
    {"'a' = \"a\"", ROW(t.eq(t.chr(u'a'), t.str(u"a"))), "fatalerror", "c204 Not a constant expression"},
    {"must-unify 1 and 2", ROW(t.op(B::mustunifypredicate, u"==", {t.num(1), t.num(2)})), "fail",
     "c540 The term '1' cannot be matched with the term '2'"},
    {"\"a\" = 1 as unification", ROW(t.unify_(t.str(u"a"), t.num(1))), "fatalerror", "c500 Type error"},
    {"byte variable < 256", ROW(t.lt(t.variable(u"byte"), t.num(256))), "succeed",
     "warning c666 Due to the range of the involved domain this test always succeeds",
     "warning c666 Due to the range of the involved domain this test always succeeds"},
    {"byte variable > 255", ROW(t.gt(t.variable(u"byte"), t.num(255))), "fail",
     "warning c666 Due to the range of the involved domain this test always fails",
     "warning c666 Due to the range of the involved domain this test always fails"},
    {"byte variable <> 300", ROW(t.ne(t.variable(u"byte"), t.num(300))), "succeed",
     "warning c666 Due to the range of the involved domain this test always succeeds",
     "warning c666 Due to the range of the involved domain this test always succeeds"},
    {"byte variable = 300 is not decided", ROW(t.eq(t.variable(u"byte"), t.num(300))), "nocalculate", ""},
    {"byte variable < 100 is not decided", ROW(t.lt(t.variable(u"byte"), t.num(100))), "nocalculate", ""},
    {"compare 1 and 2", ROW(t.op(B::comparepredicate, u"compare", {t.num(1), t.num(2)})), "value less()", ""},
    {"compare [1,3] and [2,1]",
     ROW(t.op(B::comparepredicate, u"compare", {t.list({t.num(1), t.num(3)}), t.list({t.num(2), t.num(1)})})),
     "value less()", ""},
    {"compare 2 and 2", ROW(t.op(B::comparepredicate, u"compare", {t.num(2), t.num(2)})), "value equal()",
     ""},
    {"fail()", ROW(t.op(B::failpredicate, u"fail", {})), "fail", ""},
    {"succeed(1)", ROW(t.op(B::succeedpredicate, u"succeed", {t.num(1)})), "fatalerror",
     "c204 Not a constant expression"},
    {"toString(1)", ROW(t.op(B::tostringpredicate, u"toString", {t.num(1)})), "fatalerror",
     "c204 Not a constant expression"},
    {"1 + variable is left to run time", ROW(t.plus(t.num(1), t.variable(u"integer"))), "nocalculate", ""},
    {"1 + (7 div 0) keeps the first error", ROW(t.plus(t.num(1), t.idiv(t.num(7), t.num(0)))), "fatalerror",
     "c225 Division by zero | c514 The operator 'div' cannot be applied to '7' and '0'"},
};

// A string takes two bytes a character plus one extra character: "abc" gives (3 + 1) * 2 = 8 and
// the empty string 2. A binary takes 4 bytes more than its data, so 3 bytes give 7. An untyped 5
// takes 4 bytes but 1 when typed as byte, and a predicate's size depends on its calling
// convention.
const row sizeRows[] = {
    {"sizeof \"abc\"", ROW(t.op(B::sizeofpredicate, u"sizeof", {t.str(u"abc")})), "value 8u", ""},
    {"sizeof \"\"", ROW(t.op(B::sizeofpredicate, u"sizeof", {t.str(u"")})), "value 2u", ""},
    {"sizeof binary of 3", ROW(t.op(B::sizeofpredicate, u"sizeof", {t.bin({1, 2, 3})})), "value 7u", ""},
    {"sizeof 2.5", ROW(t.op(B::sizeofpredicate, u"sizeof", {t.real(2.5)})), "value 8u", ""},
    {"sizeof 'a'", ROW(t.op(B::sizeofpredicate, u"sizeof", {t.chr(u'a')})), "value 2u", ""},
    {"sizeof untyped 5", ROW(t.op(B::sizeofpredicate, u"sizeof", {t.num(5)})), "value 4u", ""},
    {"sizeof byte-typed 5",
     ROW(t.op(B::sizeofpredicate, u"sizeof", {t.lit(mkLiteral::integral({5, false}), t.type(u"byte"))})),
     "value 1u", ""},
    {"sizeof of a language-convention predicate",
     ROW(t.op(B::sizeofpredicate, u"sizeof", {t.predicateValue(eCallingConvention::cc_ravave)})), "value 8u",
     ""},
    {"sizeof of a C predicate",
     ROW(t.op(B::sizeofpredicate, u"sizeof", {t.predicateValue(eCallingConvention::cc_c)})), "value 4u", ""},
    {"sizeof with two arguments", ROW(t.op(B::sizeofpredicate, u"sizeof", {t.num(1), t.num(2)})),
     "fatalerror", "c204 Not a constant expression"},
};

// A domain of the wrong kind is reported but still gets an answer: the bounds of string fall back
// to -2147483648 and 2147483647, and digitsof(integer) to 16. sizebitsof(string) is accepted and
// gives 32. The c200 messages obey the report switch, so no row here fills in the silent text.
const row domainRows[] = {
    {"lowerbound(byte)", ROW(t.domainOperator(u"lowerbound", u"byte")), "value 0u", ""},
    {"upperbound(int8)", ROW(t.domainOperator(u"upperbound", u"int8")), "value 127u", ""},
    {"lowerbound(int8)", ROW(t.domainOperator(u"lowerbound", u"int8")), "value -128s", ""},
    {"lowerbound(string)", ROW(t.domainOperator(u"lowerbound", u"string")), "value -2147483648s",
     "c200 Numeric domain is expected"},
    {"upperbound(string)", ROW(t.domainOperator(u"upperbound", u"string")), "value 2147483647u",
     "c200 Numeric domain is expected"},
    {"upperbound(real32)", ROW(t.domainOperator(u"upperbound", u"real32")), "value real 3.4e+38", ""},
    {"sizeofdomain(byte)", ROW(t.domainOperator(u"sizeofdomain", u"byte")), "value 1u", ""},
    {"sizebitsof(real32)", ROW(t.domainOperator(u"sizebitsof", u"real32")), "value 32u", ""},
    {"sizebitsof(string)", ROW(t.domainOperator(u"sizebitsof", u"string")), "value 32u", ""},
    {"digitsof(integer)", ROW(t.domainOperator(u"digitsof", u"integer")), "value 16u",
     "c200 Float point domain is expected"},
    {"digitsof(real)", ROW(t.domainOperator(u"digitsof", u"real")), "value 15u", ""},
    {"maxdigits(real32)", ROW(t.domainOperator(u"maxdigits", u"real32")), "value 16u", ""},
};

const row conversionRows[] = {
    {"tryConvert is never folded", ROW(t.convert(conversionKind::ck_try, u"byte", t.num(5))), "nocalculate",
     ""},
    {"convert -1 to byte", ROW(t.convert(conversionKind::ck_checked, u"byte", t.minus(t.num(1)))),
     "value 255u", "c224 The value -1 is out of the range [0..255] for the domain 'byte'",
     "c224 The value -1 is out of the range [0..255] for the domain 'byte'"},
    {"uncheckedConvert -300 to byte",
     ROW(t.convert(conversionKind::ck_unchecked, u"byte", t.minus(t.num(300)))), "value 212u", ""},
    {"uncheckedConvert 300 to byte", ROW(t.convert(conversionKind::ck_unchecked, u"byte", t.num(300))),
     "value 44u", ""},
    {"uncheckedConvert 200 to int8", ROW(t.convert(conversionKind::ck_unchecked, u"int8", t.num(200))),
     "value -56s", ""},
    {"uncheckedConvert -1 to unsigned",
     ROW(t.convert(conversionKind::ck_unchecked, u"unsigned", t.minus(t.num(1)))), "value 4294967295u", ""},
    {"uncheckedConvert 4294967295 to integer",
     ROW(t.convert(conversionKind::ck_unchecked, u"integer", t.num(4294967295))), "value -1s", ""},
    {"uncheckedConvert 7 to unsigned", ROW(t.convert(conversionKind::ck_unchecked, u"unsigned", t.num(7))),
     "value 7u", ""},
    {"convert 3.5 to integer", ROW(t.convert(conversionKind::ck_checked, u"integer", t.real(3.5))),
     "value convert(integer,3.5)",
     "c504 The expression has type 'real', which is incompatible with the type 'integer'",
     "c504 The expression has type 'real', which is incompatible with the type 'integer'"},
    {"uncheckedConvert 5 to real", ROW(t.convert(conversionKind::ck_unchecked, u"real", t.num(5))),
     "value real 5", ""},
    {"convert 0.1 to real32 rounds", ROW(t.convert(conversionKind::ck_checked, u"real32", t.real(0.1))),
     "value real 0.10000000149011612", ""},
    {"convert 1.0e39 to real32 stays", ROW(t.convert(conversionKind::ck_checked, u"real32", t.real(1.0e39))),
     "value convert(real32,1e+39)",
     "c224 The value 1e+39 is out of the range [-3.4e+38..3.4e+38] "
     "for the domain 'real32'",
     "c224 The value 1e+39 is out of the range [-3.4e+38..3.4e+38] "
     "for the domain 'real32'"},
    {"convert of a variable", ROW(t.convert(conversionKind::ck_checked, u"byte", t.variable(u"integer"))),
     "nocalculate", ""},
};

// The checks are EXPECTs, so a failing row is noted and the remaining rows still run.
TEST_F(evaluatorTable, Arithmetic) {
  for (const row& r : arithmeticRows) check(r);
}
TEST_F(evaluatorTable, Comparisons) {
  for (const row& r : comparisonRows) check(r);
}
TEST_F(evaluatorTable, SizeOf) {
  for (const row& r : sizeRows) check(r);
}
TEST_F(evaluatorTable, DomainOperators) {
  for (const row& r : domainRows) check(r);
}
// The errors of checked conversions must come out in both runs, so silencing them would break the
// second half of check and not the first.
TEST_F(evaluatorTable, Conversions) {
  for (const row& r : conversionRows) check(r);
}

} // namespace
} // namespace cvx::compiler::calculate::testing
