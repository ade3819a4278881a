/*
 * Converts values between numeric domains and checks the range errors raised on the way. Small
 * builders make the domain descriptors, some of them shared as constants. convertNumeric takes a
 * source domain, a value and a destination domain, and convertError wraps it to return the
 * arguments of the error for comparison. Words as held in memory are first turned into values by
 * readNumericWord, which depends on the domain's size and signedness.
 */
#include "runtimeCore/numericConversion.h"

#include "runtimeCore/coreError.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace cvx::runtime {
namespace {

// Sets only the signed bounds. A domain has separate fields for signed, unsigned and real bounds,
// and its kind tells which pair applies, so kind and bounds must be set together.
NumericDomain signedDomain(std::uint32_t size, std::int64_t lo, std::int64_t hi, const char* name) {
  NumericDomain d;
  d.kind = TypeKind::signedIntegralType;
  d.size = size;
  d.signedMin = lo;
  d.signedMax = hi;
  d.name = name;
  return d;
}

NumericDomain unsignedDomain(std::uint32_t size, std::uint64_t lo, std::uint64_t hi, const char* name) {
  NumericDomain d;
  d.kind = TypeKind::unsignedIntegralType;
  d.size = size;
  d.unsignedMin = lo;
  d.unsignedMax = hi;
  d.name = name;
  return d;
}

// Reals are 8 bytes here, and their bounds are kept as doubles.
NumericDomain realDomain(double lo, double hi, const char* name) {
  NumericDomain d;
  d.kind = TypeKind::floatType;
  d.size = 8;
  d.realMin = lo;
  d.realMax = hi;
  d.name = name;
  return d;
}

const NumericDomain integer = signedDomain(4, INT32_MIN, INT32_MAX, "::integer");
const NumericDomain byteDomain = unsignedDomain(1, 0, 255, "::byte");
const NumericDomain unsignedDomain32 = unsignedDomain(4, 0, UINT32_MAX, "::unsigned");
const NumericDomain real = realDomain(-1e308, 1e308, "::real");

// The arguments come in the order value, lower bound, upper bound, domain name, all as text.
struct RangeError {
  bool raised = false;
  std::vector<std::string> arguments;
};

// Returns an empty result when the conversion succeeds, so a later at(0) throws and fails the test
// instead of passing unnoticed. A CoreError with another code is recorded as a failure here.
RangeError convertError(const NumericDomain& from, NumericValue v, const NumericDomain& to) {
  try {
    convertNumeric(from, v, to);
  } catch (const CoreError& e) {
    EXPECT_EQ(e.code(), ErrorCode::valueOutOfRange);
    return {true, e.arguments()};
  }
  return {};
}

TEST(NumericConversion, RealsRoundHalfUpThenCheck) {
  EXPECT_EQ(std::get<std::int64_t>(convertNumeric(real, 2.5, integer)), 3);
  EXPECT_EQ(std::get<std::int64_t>(convertNumeric(real, -2.5, integer)), -2);
  EXPECT_EQ(std::get<std::uint64_t>(convertNumeric(real, 255.4, byteDomain)), 255u);
  EXPECT_EQ(std::get<std::uint64_t>(convertNumeric(real, -0.4, byteDomain)), 0u);
  // The value in the error is the rounded one: 255.6 becomes 256 before it is compared with the
  // bound 255. In the same way -0.6 is reported as -1.
  const RangeError tooBig = convertError(real, 255.6, byteDomain);
  EXPECT_TRUE(tooBig.raised);
  EXPECT_EQ(tooBig.arguments, (std::vector<std::string>{"256", "0", "255", "::byte"}));
  EXPECT_EQ(convertError(real, -0.6, byteDomain).arguments.at(0), "-1");
  EXPECT_TRUE(convertError(real, std::nan(""), integer).raised);
  EXPECT_TRUE(convertError(real, 1e300, integer).raised);
  EXPECT_EQ(std::get<std::int64_t>(convertNumeric(real, 0.49999999999999994, integer)), 0)
      << "exact rounding";
}

TEST(NumericConversion, IntegralSourcesReadBySizeAndSignedness) {
  const NumericDomain int8 = signedDomain(1, -128, 127, "::int8");
  // The same low byte 0xFF reads as -1 in a signed 1-byte domain and as 255 in an unsigned one.
  // Higher bytes of the word do not count.
  EXPECT_EQ(std::get<std::int64_t>(readNumericWord(int8, 0x000000FF)), -1);
  EXPECT_EQ(std::get<std::uint64_t>(readNumericWord(byteDomain, 0xFFFFFFFF)), 255u);
  EXPECT_EQ(std::get<std::int64_t>(convertNumeric(int8, readNumericWord(int8, 0xFF), integer)), -1);
  // Reported as -1 and not as 4294967295, so the sign has to be examined before the value is
  // turned into an unsigned one.
  EXPECT_EQ(convertError(integer, std::int64_t{-1}, unsignedDomain32).arguments,
            (std::vector<std::string>{"-1", "0", "4294967295", "::unsigned"}));
  EXPECT_EQ(convertError(unsignedDomain32, std::uint64_t{3000000000u}, integer).arguments.at(0),
            "3000000000");
  // A 64-bit value that a 4-byte destination cannot hold, before the destination's bounds.
  NumericDomain int64;
  int64.kind = TypeKind::signed64IntegralType;
  int64.size = 8;
  int64.signedMin = std::numeric_limits<std::int64_t>::min();
  int64.signedMax = std::numeric_limits<std::int64_t>::max();
  int64.name = "::integer64";
  // The low 32 bits of 2^40 are all zero. Narrowing first would produce a 0 that passes the
  // bounds.
  EXPECT_EQ(convertError(int64, std::int64_t{1} << 40, integer).arguments.at(0), "1099511627776");
  NumericDomain uint64;
  uint64.kind = TypeKind::unsigned64IntegralType;
  uint64.size = 8;
  uint64.unsignedMax = std::numeric_limits<std::uint64_t>::max();
  uint64.name = "::unsigned64";
  // Reread as signed, this value would be -1 and lie within the bounds of the destination.
  EXPECT_EQ(convertError(uint64, std::numeric_limits<std::uint64_t>::max(), int64).arguments.at(0),
            "18446744073709551615");
  // A double cannot hold 2^64 - 1, so the nearest one, 2^64, is expected and no error is raised.
  EXPECT_EQ(std::get<double>(convertNumeric(uint64, std::numeric_limits<std::uint64_t>::max(), real)),
            18446744073709551616.0);
}

TEST(NumericConversion, RangeChecks) {
  const NumericDomain small = realDomain(0, 1, "::fraction");
  EXPECT_NO_THROW(checkRealRange(small, 1.0));
  try {
    // A NaN is neither below 0 nor above 1, yet it must be refused. The bounds appear in the error
    // as "0" and "1".
    checkRealRange(small, std::nan(""));
    ADD_FAILURE();
  } catch (const CoreError& e) {
    EXPECT_EQ(e.arguments().at(1), "0");
    EXPECT_EQ(e.arguments().at(2), "1");
  }
  EXPECT_NO_THROW(checkIntegralRange(byteDomain, 0x1FF)); // only the low byte counts
  // 200 fits in a byte but exceeds this domain's own maximum of 100, so the size alone does not
  // decide.
  EXPECT_THROW(checkIntegralRange(unsignedDomain(1, 0, 100, "::percent"), 200), CoreError);
  // As a signed 4-byte value this word is -1, which is in range.
  EXPECT_NO_THROW(checkIntegralRange(integer, 0xFFFFFFFF));
  try {
    // A real domain has no integral bounds to check against, so the error concerns the descriptor
    // and names its kind.
    checkIntegralRange(real, 0);
    ADD_FAILURE();
  } catch (const CoreError& e) {
    EXPECT_EQ(e.code(), ErrorCode::unsupportedTypeDescriptor);
    EXPECT_EQ(e.arguments().at(0), "floatType");
  }
}

// Kind numbers without a name are shown in lowercase hexadecimal, such as 0x17 for 23. In
// qualified names the braces with type parameters are cut off, and the scopes _anonymous and @x
// are left out, which leaves "::t".
TEST(TypeNames, KindNamesAndQualifiedNames) {
  EXPECT_EQ(typeKindName(1), "stringType");
  EXPECT_EQ(typeKindName(25), "anyType");
  EXPECT_EQ(typeKindName(23), "0x17");
  EXPECT_EQ(typeKindName(26), "0x1a");
  EXPECT_EQ(typeKindName(0), "0x0");
  EXPECT_EQ(qualifiedTypeName(u"list{T}", u"t"), u"list::t");
  EXPECT_EQ(qualifiedTypeName(u"_anonymous", u"t"), u"::t");
  EXPECT_EQ(qualifiedTypeName(u"@x", u"t"), u"::t");
  EXPECT_EQ(qualifiedTypeName(u"core", u"integer"), u"core::integer");
}

} // namespace
} // namespace cvx::runtime
