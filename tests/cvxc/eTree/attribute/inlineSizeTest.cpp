// The size rules of the inline attribute: which calculated values are sizes (negative ones and
// those of 2^31 and above are refused with c156 as a warning, never taken as a size of about
// 4 GB), the size against the inlined type with exact texts and positions, and the message text.
#include "cvxc/eTree/attribute/inlineSize.h"

#include "recordedDiagnostics.h"

#include <gtest/gtest.h>

namespace cvx::compiler::eTree::inlineSize {
namespace {

using basicTypes::compileTimeInt_ex;
using compiler::testing::at;
using compiler::testing::recordedDiagnostics;

// Both hooks clear the message manager, whose record is shared by the whole process. The tests
// compare the complete record, so a diagnostic left behind by one of them would turn up as an
// extra line in the next.
class InlineSizeTest : public ::testing::Test {
protected:
  void SetUp() override { messageMgr::reset(); }
  void TearDown() override { messageMgr::reset(); }
};

struct valueCase {
  // The second member tells how the 64 bits of the first are read: {-1, true} is the number -1,
  // while {-1, false} is 2^64 - 1 and is reported as 18446744073709551615. Both are refused, but
  // with different texts.
  compileTimeInt_ex value;
  std::optional<std::uint32_t> size;
  const char* warning; // the text of c156, or null
};

TEST_F(InlineSizeTest, SizeValuesFrom0To2147483647AreTakenAndOthersRefused) {
  const valueCase cases[] = {
      {{0, false}, 0u, nullptr},
      {{16, false}, 16u, nullptr},
      {{2147483647, false}, 2147483647u, nullptr},
      {{2147483647, true}, 2147483647u, nullptr},
      {{-1, true}, std::nullopt, "The 'unexpected integral value -1' is ignored here"},
      {{-2147483648LL, true}, std::nullopt, "The 'unexpected integral value -2147483648' is ignored here"},
      {{2147483648LL, false}, std::nullopt, "The 'unexpected integral value 2147483648' is ignored here"},
      {{4294967295LL, false}, std::nullopt, "The 'unexpected integral value 4294967295' is ignored here"},
      {{4294967296LL, false}, std::nullopt, "The 'unexpected integral value 4294967296' is ignored here"},
      {{-1, false}, std::nullopt, "The 'unexpected integral value 18446744073709551615' is ignored here"},
  };
  for (const valueCase& c : cases) {
    // With a reset per row the expected list is the whole output of one call. An accepted value
    // must therefore also be silent: for 2147483647 the list is empty.
    messageMgr::reset();
    EXPECT_EQ(acceptSizeValue(c.value, at(5)), c.size) << c.value.value;
    const std::vector<std::string> expected =
        c.warning ? std::vector<std::string>{std::string("W c156 @5 ") + c.warning}
                  : std::vector<std::string>{};
    EXPECT_EQ(recordedDiagnostics(), expected) << c.value.value;
  }
}

struct sizeCase {
  const char* name;
  std::optional<std::uint32_t> size;
  bool isText;
  // The size is measured against this number: one byte is refused for a text type with elements of
  // 2 bytes and accepted for elements of 1 byte. Rows whose type is not text give 0 here.
  std::uint32_t elementSize;
  // This needs its own column because the severity does not tell the result: the struct with size
  // 4 yields just a warning, yet checkSize returns false for it.
  bool valid;
  std::vector<std::string> expected;
};

// The attribute term is at @3, the argument's type at @9.
TEST_F(InlineSizeTest, SizeAgainstTheInlinedType) {
  const sizeCase cases[] = {
      {"stringWithoutSize",
       std::nullopt,
       true,
       2,
       false,
       {"E c200 @9 Size for inline type 'string' is expected see @3"}},
      {"stringOfOneByte",
       1u,
       true,
       2,
       false,
       {"E c156 @3 The 'unexpected size value 1 for the inline type 'string'' is ignored here see @9"}},
      {"stringOfZeroBytes",
       0u,
       true,
       2,
       false,
       {"E c156 @3 The 'unexpected size value 0 for the inline type 'string'' is ignored here see @9"}},
      {"stringOfTwoBytes", 2u, true, 2, true, {}},
      {"string8OfOneByte", 1u, true, 1, true, {}},
      {"structWithSize",
       4u,
       false,
       0,
       false,
       {"W c156 @3 The 'unexpected size value 4 for the inline type 'point'' is ignored here see @9"}},
      {"structWithoutSize", std::nullopt, false, 0, true, {}},
  };
  for (const sizeCase& c : cases) {
    messageMgr::reset();
    const inlinedType type{c.isText, c.elementSize, c.isText ? u"string" : u"point", at(9)};
    EXPECT_EQ(checkSize(c.size, type, at(3)), c.valid) << c.name;
    EXPECT_EQ(recordedDiagnostics(), c.expected) << c.name;
  }
}

// A calculated size wins over the written expression, the expression is shown when there is no
// size, and with neither of them the brackets are left out too.
TEST_F(InlineSizeTest, MessageTextPrefersTheCalculatedSize) {
  EXPECT_EQ(toMessage(16u, u"k"), u"inline(16)");
  EXPECT_EQ(toMessage(std::nullopt, u"k + 1"), u"inline(k + 1)");
  EXPECT_EQ(toMessage(std::nullopt, std::nullopt), u"inline");
}

} // namespace
} // namespace cvx::compiler::eTree::inlineSize
