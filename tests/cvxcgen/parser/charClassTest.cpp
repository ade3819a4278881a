// Character classes beyond ASCII: one answer on every machine, whatever the locale.
#include "platform/charClass.h"

#include <gtest/gtest.h>

namespace {

using namespace cvx::platform;

struct ClassCase {
  char16_t c;
  bool lower, upper, alpha, alnum;
  char16_t lowered;
};

TEST(CharClass, ClassifiesAndLowerCases) {
  const ClassCase cases[] = {
      {u'a', true, false, true, true, u'a'},        {u'Z', false, true, true, true, u'z'},
      {u'5', false, false, false, true, u'5'},      {u'_', false, false, false, false, u'_'},
      {0x00E9, true, false, true, true, 0x00E9},   // e acute
      {0x00C9, false, true, true, true, 0x00E9},   // E acute
      {0x0416, false, true, true, true, 0x0436},   // Cyrillic Zhe
      {0x0436, true, false, true, true, 0x0436},   // Cyrillic zhe
      {0x0100, false, true, true, true, 0x0101},   // A macron (alternating case pairs)
      {0x0101, true, false, true, true, 0x0101},   //
      {0x4E2D, false, false, true, true, 0x4E2D},  // a CJK ideograph: a letter of no case
      {0x0660, false, false, false, true, 0x0660}, // Arabic-Indic digit zero
      {0x00A0, false, false, false, false, 0x00A0}, {0x00D7, false, false, false, false, 0x00D7},
      {0xD800, false, false, false, false, 0xD800}, // surrogate half
  };
  for (const ClassCase& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.c));
    EXPECT_EQ(isCharLower(k.c), k.lower);
    EXPECT_EQ(isCharUpper(k.c), k.upper);
    EXPECT_EQ(isCharAlpha(k.c), k.alpha);
    EXPECT_EQ(isCharAlphaNumeric(k.c), k.alnum);
    EXPECT_EQ(charLower(k.c), k.lowered);
  }
}

} // namespace
