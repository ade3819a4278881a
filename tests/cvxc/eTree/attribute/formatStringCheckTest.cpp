// The format-string check over the calls of a predicate with a formatstring argument: each row is
// a format, the kinds of the values after the fixed arguments (each after its type library) and
// the exact warnings; then hostile formats that must only give diagnostics.
#include "cvxc/eTree/attribute/formatStringCheck.h"

#include "recordedDiagnostics.h"

#include <gtest/gtest.h>
#include <vector>

namespace cvx::compiler::eTree::formatString {
namespace {

using compiler::testing::at;
using compiler::testing::recordedDiagnostics;

// The position of the format, where a wrong number of values is reported; wrong types are reported
// at the value.
constexpr std::uint32_t formatAt = 1;
const std::string typeWarning = " Invalid format string: illegal argument type";
const std::string countWarning = "W c801 @1 Invalid format string: illegal number of arguments";

std::string typeAt(std::uint32_t position) {
  return "W c801 @" + std::to_string(position) + typeWarning;
}

// The trailing terms of a call: each value (at positions 11, 12, ...) after its type library.
std::vector<trailingTerm> paired(const std::vector<std::optional<TypeKind>>& kinds) {
  std::vector<trailingTerm> terms;
  // The first value is at 11, so typeAt(12) in the table means the second value.
  std::uint32_t position = 11;
  for (const std::optional<TypeKind>& kind : kinds) {
    // The library gets the value's position plus 100, so in the table rows a warning placed on a
    // library by mistake would show as 111 and not as 11.
    terms.push_back({std::nullopt, at(100 + position), false});
    // The position moves on only after both terms of the pair have used it.
    terms.push_back({kind, at(position++), false});
  }
  return terms;
}

// One row of the table; values holds the kinds of the values alone, as paired adds the libraries.
struct formatCase {
  const char* name;
  std::u16string_view format;
  std::vector<std::optional<TypeKind>> values;
  std::vector<std::string> expected;
};

// Messages are cleared on both sides of a test, so neither earlier nor later tests see its
// reports.
class FormatCheck : public ::testing::TestWithParam<formatCase> {
protected:
  void SetUp() override { messageMgr::reset(); }
  void TearDown() override { messageMgr::reset(); }
};

TEST_P(FormatCheck, GivesExactlyTheWarnings) {
  const formatCase& c = GetParam();
  const std::vector<trailingTerm> terms = paired(c.values);
  // No layout is named, so the terms are read as pairs of library and value.
  checkAll(at(formatAt), c.format, terms);
  EXPECT_EQ(recordedDiagnostics(), c.expected);
}

const auto integer = TypeKind::signedIntegralType;
const auto real = TypeKind::floatType;
const auto text = TypeKind::stringType;
const auto predicateValue = TypeKind::ravaveArrowType;
// No conversion letter accepts this kind, so a list is always a type error.
const auto list = TypeKind::compoundType;

// A piece that cannot be checked still uses up its value: "%.f" and "%z" with one integer give
// nothing, not even a count warning. In "%%%" the first two signs are the escape and the last one
// counts as a conversion of its own, which pairs with any value. "%s %d" with one integer first
// reports the type at 11 and then the missing second value, so checking does not stop at the first
// error.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatCheck,
    ::testing::Values(
        formatCase{"integerAsDecimal", u"%d items", {integer}, {}},
        formatCase{"integerAsText", u"%s", {integer}, {typeAt(11)}},
        formatCase{"twoConversionsOneValue", u"%d %d", {integer}, {countWarning}},
        formatCase{"oneConversionTwoValues", u"%d", {integer, integer}, {countWarning}},
        formatCase{"escapedPercentOnly", u"100%% done", {}, {}},
        formatCase{"escapedPercentWithValue", u"100%% done", {integer}, {countWarning}},
        formatCase{"widthAndPrecision", u"%5.2f", {real}, {}},
        formatCase{"leftAlignedText", u"%-8s", {text}, {}},
        formatCase{"pointWithoutDigitIsNotChecked", u"%.f", {integer}, {}},
        formatCase{"secondPointEndsThePiece", u"%.1.2s", {integer}, {}},
        formatCase{"noConversionLetter", u"%z", {integer}, {}},
        formatCase{"predicateValue", u"%P", {predicateValue}, {}},
        formatCase{"predicateValueAsHex", u"%x", {predicateValue}, {typeAt(11)}},
        formatCase{"listFitsNoLetter", u"%d", {list}, {typeAt(11)}},
        formatCase{"typeWithoutKind", u"%d", {std::nullopt}, {typeAt(11)}},
        formatCase{"textAfterTheLetterIsPlain", u"%dxyz%s", {integer, text}, {}},
        formatCase{"eachBadValueOnce", u"%s %d %s", {integer, text, text}, {typeAt(11), typeAt(12)}},
        formatCase{"piecesBeforeTheCountAreChecked", u"%s %d", {integer}, {typeAt(11), countWarning}},
        formatCase{"trailingPercentCountsAsConversion", u"100%", {}, {countWarning}},
        formatCase{"trailingPercentPairsWithAValue", u"100%", {text}, {}},
        formatCase{"threePercentsLeaveOne", u"%%%", {integer}, {}},
        formatCase{"escapedThenConversion", u"%%%d", {text}, {typeAt(11)}},
        formatCase{"characterOutsideThePlane", u"%\U0001F600d", {integer}, {}},
        formatCase{"emptyFormat", u"", {}, {}},
        formatCase{"emptyFormatWithValue", u"", {integer}, {countWarning}}),
    [](const ::testing::TestParamInfo<formatCase>& info) { return std::string(info.param.name); });

class FormatCheckEdges : public ::testing::Test {
protected:
  void SetUp() override { messageMgr::reset(); }
  void TearDown() override { messageMgr::reset(); }
};

// The number of handed-on values is unknown, so two conversions against this single term give no
// report.
TEST_F(FormatCheckEdges, APassedOnEllipsisAloneIsNotChecked) {
  const trailingTerm ellipsis{std::nullopt, at(20), true};
  checkAll(at(formatAt), u"%d %s", std::span(&ellipsis, 1));
  EXPECT_TRUE(recordedDiagnostics().empty());
}

// Here "%d" takes the integer and "%s" meets the "...", which is no pair, so the count warning
// follows. Compare the test above, where the "..." stands first.
TEST_F(FormatCheckEdges, AValueBeforeAPassedOnEllipsisLeavesTheNextConversionUnpaired) {
  std::vector<trailingTerm> terms = paired({integer});
  terms.push_back({std::nullopt, at(20), true});
  checkAll(at(formatAt), u"%d %s", terms);
  EXPECT_EQ(recordedDiagnostics(), std::vector<std::string>{countWarning});
}

// With the bare layout no library is skipped: the integer at 11 fits the first "%d", and the text
// at 12 fails the second.
TEST_F(FormatCheckEdges, BareValuesPairOneToOne) {
  const std::vector<trailingTerm> terms = {{integer, at(11), false}, {text, at(12), false}};
  checkAll(at(formatAt), u"%d %d", terms, trailingLayout::bare);
  EXPECT_EQ(recordedDiagnostics(), std::vector<std::string>{typeAt(12)});
}

TEST_F(FormatCheckEdges, TenThousandConversionsAreCheckedInALoop) {
  std::u16string format;
  std::vector<std::optional<TypeKind>> kinds;
  // Builds a format of 20000 characters and one kind for each conversion.
  for (int i = 0; i < 10000; ++i) format += u"%d", kinds.push_back(integer);
  // Only the last value is wrong, so the single warning at 11 + 9999 = 10010 proves that the check
  // went through all the pairs before it and kept them aligned.
  kinds[9999] = text;
  checkAll(at(formatAt), format, paired(kinds));
  EXPECT_EQ(recordedDiagnostics(), std::vector<std::string>{typeAt(11 + 9999)});
}

// The strings are compared whole, so the order of the letters matters as well as the set. An empty
// string means that no conversion fits, which holds for anyType and for a value without a kind.
TEST_F(FormatCheckEdges, EveryKindAcceptsItsLetters) {
  EXPECT_EQ(acceptedLetters(TypeKind::symbolType), u"s");
  EXPECT_EQ(acceptedLetters(TypeKind::string8Type), u"s");
  EXPECT_EQ(acceptedLetters(TypeKind::characterType), u"c");
  EXPECT_EQ(acceptedLetters(TypeKind::binaryType), u"B");
  EXPECT_EQ(acceptedLetters(TypeKind::handleType), u"xX");
  EXPECT_EQ(acceptedLetters(TypeKind::pointerType), u"xX");
  EXPECT_EQ(acceptedLetters(TypeKind::unsigned64IntegralType), u"xoduXODU");
  EXPECT_EQ(acceptedLetters(TypeKind::othersArrowType), u"P");
  EXPECT_EQ(acceptedLetters(TypeKind::anyType), u"");
  EXPECT_EQ(acceptedLetters(std::nullopt), u"");
}

} // namespace
} // namespace cvx::compiler::eTree::formatString
