// The unary minus of a literal: literals arrive unsigned from the translator; the negation is
// marked signed exactly when it is negative, 2^63 gives the signed minimum silently, larger
// values and the negation of the signed minimum give c302 quoting the literal with its minus.
#include "cvxc/RewriteReservedTerms/reservedTermsRewriter.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "scopeFixture.h"

#include <limits>

namespace cvx::compiler::eTree::testing {
namespace {

// Builds unary minus applications by hand, so that the rewriter is called directly on a term
// without a source text being parsed.
class unaryMinusTest : public scopeTest {
protected:
  // The term is a one-argument application of an unqualified name. Passing another name gives the
  // same shape with a different operator, which the rewriter must refuse.
  const eTerm* minusOf(const eLiteral* literal, std::u16string_view name = u"-") {
    const eTerm* argument = mkTerm::constant(eTermInfo::_new(at(2, 6)), literal);
    const eTerm* function = mkTerm::namedterm(eTermInfo::_new(at(2, 5)), mkScopeExprOpt::noscope(),
                                              mk_eSelector(eNamedTermInfo::_new(at(2, 5)), mkName(name)));
    return mkTerm::termapplication(eApplicationInfo::_new(at(2, 5)), function, mkList<eTerm>({argument}));
  }
};

TEST_F(unaryMinusTest, IntegralLiteralsAreNegatedWithTheirSignMark) {
  constexpr std::int64_t minimum = std::numeric_limits<std::int64_t>::min();
  struct row {
    const char* what;
    // The value's 64 bits, then the signed mark. The mark decides how the bits read: {-1, false}
    // is 18446744073709551615, and {minimum, false} is 2^63.
    basicTypes::compileTimeInt_ex literal, negated;
    std::vector<diagnostic> messages;
  } rows[] = {
      {"five", {5, false}, {-5, true}, {}},
      {"zero stays unsigned", {0, false}, {0, false}, {}},
      {"2^63 is the signed minimum", {minimum, false}, {minimum, true}, {}},
      {"2^64-1 overflows",
       {-1, false},
       {-1, true},
       {{302, u"Numeric overflow for the value '-18446744073709551615'", {}}}},
      {"a signed negative value becomes positive", {-7, true}, {7, false}, {}},
      {"the signed minimum overflows",
       {minimum, true},
       {minimum, true},
       {{302, u"Numeric overflow for the value '9223372036854775808'", {}}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const eTerm* result =
        reservedTermsRewriter::tryRewriteUnaryMinus(minusOf(mkLiteral::integral(r.literal)));
    // The overflow rows must pass here too: c302 is reported, yet a constant comes back with the
    // literal's bits unchanged and marked signed, so 2^64-1 gives {-1, true}.
    ASSERT_TRUE(result && is<eTerm::constant>(result));
    EXPECT_EQ(as<eLiteral::integral>(as<eTerm::constant>(result).literal).value, r.negated);
    // Each row is compared with its own messages only; the row after the 2^64-1 overflow expects
    // none.
    EXPECT_EQ(diagnostics(), r.messages);
  }
}

TEST_F(unaryMinusTest, RealsAreNegatedAndOtherTermsAreLeftAlone) {
  const eTerm* real = reservedTermsRewriter::tryRewriteUnaryMinus(minusOf(mkLiteral::float_(2.5)));
  ASSERT_TRUE(real && is<eTerm::constant>(real));
  // 2.5 has an exact binary form, so comparing for equality is sound.
  EXPECT_EQ(as<eLiteral::float_>(as<eTerm::constant>(real).literal).value, -2.5);
  // A null result means the term was not rewritten. Here only the name differs from a minus.
  EXPECT_EQ(reservedTermsRewriter::tryRewriteUnaryMinus(minusOf(mkLiteral::integral({5, false}), u"plus")),
            nullptr);
  // A bare constant is no application, so there is nothing to negate.
  EXPECT_EQ(reservedTermsRewriter::tryRewriteUnaryMinus(
                mkTerm::constant(eTermInfo::_new(at(1, 1)), mkLiteral::integral({5, false}))),
            nullptr);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
