// Narrowing names to the ANSI code page: a plain ASCII name is its units' low bytes, whatever its
// length; one unit at or above 0x80 anywhere (in a run the narrowing takes at once or in the tail
// after the runs) makes the name not plain, and then goes through the code page.
#include "cvxcgen/backend/ansiCodePage.h"

#include <gtest/gtest.h>
#include <string>

namespace cvx::cgen {
namespace {

std::u16string asciiName(size_t length) {
  std::u16string name;
  for (size_t i = 0; i < length; ++i) name += static_cast<char16_t>(u'a' + i % 26);
  return name;
}

TEST(AnsiCodePage, APlainNameOfAnyLengthIsItsLowBytes) {
  for (size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 24, 41}) {
    const std::u16string name = asciiName(length);
    std::string out(length + 1, '#');
    EXPECT_TRUE(narrowPlainAscii(name, out.data())) << length;
    EXPECT_EQ(out, std::string(name.begin(), name.end()) + '#') << length; // nothing written past it
  }
}

TEST(AnsiCodePage, OneUnitAbove0x7FAnywhereMakesTheNameNotPlain) {
  struct row {
    size_t length, at;
    char16_t unit;
  };
  const row rows[] = {
      {8, 0, u'\u0080'},  {8, 7, u'\u00E9'},   {9, 8, u'\u0100'},   {16, 3, u'\u8000'},
      {17, 9, u'\uFF41'}, {17, 16, u'\u0080'}, {24, 23, u'\u00FF'}, {41, 40, u'\u0400'},
  };
  for (const row& r : rows) {
    std::u16string name = asciiName(r.length);
    name[r.at] = r.unit;
    std::string out(r.length, '#');
    EXPECT_FALSE(narrowPlainAscii(name, out.data())) << r.length << "/" << r.at;
  }
  EXPECT_EQ(tryToAnsiName(u"caf\u00E9"), std::optional<std::string>("caf\xE9"));
  EXPECT_EQ(toAnsiNameOrStandIn(u"x\u4E00y"), "???toASCIIChar???");
}

} // namespace
} // namespace cvx::cgen
