// The 8-bit engine's names and the kernel's code-page converters must agree byte for byte: a name
// stored by the engine and read back through the kernel (or the other way round) is the same text.
#include "cvxchain/core/frontEnd.h"
#include "cvxkern/osWrappers.h"

#include <gtest/gtest.h>
#include <string>

namespace cvx::chain::test {
namespace {

TEST(CodePages, EngineAndKernelConvertAlike) {
  frontEnd& narrow = narrowEngine();
  const std::uint32_t saved = narrow.codePage();
  for (std::uint32_t codePage : {0u, 1252u, 65001u}) {
    narrow.setCodePage(codePage);
    // Every single byte, read as a name.
    for (unsigned b = 1; b < 256; ++b) {
      const char bytes[2] = {static_cast<char>(b), 0};
      char16_t units[8] = {};
      ASSERT_GT(kernel::OSConvertAnsiToUnicode(bytes, units, 8, codePage), 0) << b;
      EXPECT_EQ(narrow.text(unitString{char16_t(b)}), std::u16string(units)) << codePage << " byte " << b;
    }
    // Characters inside the page, written as names (the engine refuses the others, which the
    // kernel writes as "?").
    for (const char16_t* text : {u"caf\u00e9", u"\u20ac\u201c\u0178", u"\u00a0\u00ff"}) {
      char bytes[32] = {};
      ASSERT_GT(kernel::OSConvertUnicodeToANSI(text, bytes, 32, codePage), 0);
      unitString expected;
      for (const char* p = bytes; *p; ++p) expected.push_back(static_cast<unsigned char>(*p));
      EXPECT_EQ(narrow.units(text), expected) << codePage;
    }
  }
  narrow.setCodePage(saved);
}

} // namespace
} // namespace cvx::chain::test
