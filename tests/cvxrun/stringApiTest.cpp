/*
 * Checks the string exports by direct calls: creation, search, replacement, trimming, tokens,
 * hexadecimal text and conversion to system strings. Results are compared as views, or as pointers
 * where a function returns part of its argument instead of a copy. Errors are caught with trapped
 * and failures with fails, which are different outcomes: a failure carries no code.
 */
#include "cvxrun/stringExports.h"
#include "platform/systemStrings.h"
#include "runtimeCore/termArena.h"
#include "runtimeTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace cvx::runtime::test {
namespace {

using std::u16string_view;

TEST(StringApi, CreateSearchReplaceAndTrim) {
  EXPECT_EQ(u16string_view(api::create(3)), u"   ");
  EXPECT_EQ(u16string_view(api::create(5, u"ab")), u"ababa");
  // An empty fill cannot supply even one character, but it is accepted for length 0, as shown
  // below.
  EXPECT_EQ(trapped([] { api::create(1, u""); }).code, 305u);
  EXPECT_STREQ(api::create8(2), "  ");
  EXPECT_EQ(u16string_view(api::create(0, u"")), u"");
  // Lengths the heap cannot hold are its error 206, not a crash.
  struct TooLong {
    const char* what;
    void (*create)();
  };
  // The sizes sit near the 32-bit limit: 0x7FFFFFFF characters take 0xFFFFFFFE bytes and a
  // two-byte terminator wraps that to 0, as a one-byte terminator does for create8(0xFFFFFFFF).
  const TooLong tooLong[] = {
      {"create", [] { api::create(0x7FFFFFFF); }},
      {"create with fill", [] { api::create(0x40000000, u"ab"); }},
      {"create8", [] { api::create8(0xFFFFFFFF); }},
      {"create8 near the top", [] { api::create8(0xFFFFFFFE); }},
  };
  for (const TooLong& c : tooLong) EXPECT_EQ(trapped(c.create).code, 206u) << c.what;
  std::uint32_t position = 99;
  EXPECT_EQ(api::search(u"abcabc", u"ca", &position), api::languageTrue);
  EXPECT_EQ(position, 2u);
  EXPECT_EQ(api::search(u"", u"", &position), api::languageFalse);
  // The search runs from the end, so it finds the match at 4 and not the one at 1.
  EXPECT_EQ(api::searchBack(u"abcabc", u"bc", &position), api::languageTrue);
  EXPECT_EQ(position, 4u);
  EXPECT_EQ(api::searchBackCh(u"abc", u'a'), 1u);
  std::uint32_t count = 0;
  // The count -1 replaces every match and languageFalse ignores case. The replacement takes on the
  // case of the text it replaces: Cat gives Dog and CAT gives DOG.
  EXPECT_EQ(u16string_view(api::replace(u"Cat CAT", u"cat", u"dog", -1, api::languageFalse, &count)),
            u"Dog DOG");
  EXPECT_EQ(count, 2u);
  const char16_t* unchanged = u"abc";
  // Without a match the argument itself comes back, not a copy.
  EXPECT_EQ(api::replace(unchanged, u"x", u"y", 1, api::languageFalse), unchanged);
  const char16_t* padded = u"  a  b ";
  EXPECT_EQ(api::trimFront(padded), padded + 2);
  EXPECT_EQ(u16string_view(api::trimLast(padded)), u"  a  b");
  // Only the run between the words shrinks to one space; the leading and trailing spaces stay.
  EXPECT_EQ(u16string_view(api::trimInner(padded)), u"  a b ");
  EXPECT_EQ(api::isAlpha(u""), api::languageTrue);
}

TEST(StringApi, FrontTokenAndCompactHexadecimal) {
  const char16_t* text = u"  x1_2+3";
  const char16_t* token = nullptr;
  const char16_t* rest = nullptr;
  EXPECT_EQ(api::frontToken(text, &token, &rest), api::languageTrue);
  EXPECT_EQ(u16string_view(token), u"x1_2");
  // Two leading spaces and the four characters of x1_2 put the rest at the plus sign.
  EXPECT_EQ(rest, text + 6);
  // Here the plus belongs to the number's exponent, so the token runs to the end.
  const char16_t* last = u" 1.5e+3";
  EXPECT_EQ(api::frontToken(last, &token, &rest), api::languageTrue);
  EXPECT_EQ(token, last + 1); // a token that reaches the end is the rest of the text itself
  EXPECT_EQ(api::frontToken(u"   ", &token, &rest), api::languageFalse);

  TermArena arena = TermArena::atMachineAddresses();
  EXPECT_EQ(u16string_view(api::toStringCompact(reinterpret_cast<const void*>(arena.binary({0x0A, 0xFF})))),
            u"0AFF");
  const auto* bytes = static_cast<const std::uint8_t*>(api::toBinaryCompact(u"0aff"));
  EXPECT_EQ(bytes[0], 0x0A);
  EXPECT_EQ(bytes[1], 0xFF);
}

TEST(StringApi, SystemStringsCarryZeroAndFFFF) {
  const std::u16string language = u"\xFFFF\xFFFF";
  char16_t* system = api::toBstr(language.c_str());
  ASSERT_EQ(platform::systemStringLength(system), 1u);
  EXPECT_EQ(system[0], 0);
  const char16_t mixed[] = {u'a', 0, 0xFFFF, u'b'};
  char16_t* back = platform::allocSystemString(mixed, 4);
  // Zero and 0xFFFF each become a pair starting with 0xFFFF, followed by 0xFFFF or 0xFFFE, so the
  // four characters need 1 + 2 + 2 + 1 = 6.
  EXPECT_EQ(api::getRavaveStringLength(back), 6u);
  std::u16string escaped(6, u'?');
  api::toString(back, escaped.data());
  // The literal is split because b would otherwise be read as another hexadecimal digit of the
  // escape.
  EXPECT_EQ(escaped, u"a\xFFFF\xFFFF\xFFFF\xFFFE"
                     u"b");
  EXPECT_EQ(u16string_view(api::toBstr(u"x"), 1), u"x");
  platform::freeSystemString(system);
  platform::freeSystemString(back);
}

TEST(StringApi, FailingForms) {
  // An odd number of digits fails, as do characters that are not hexadecimal digits.
  EXPECT_TRUE(fails([] { api::toBinaryCompact(u"0af"); }));
  EXPECT_TRUE(fails([] { api::toBinaryCompactNonAtomic(u"zz"); }));
  EXPECT_FALSE(fails([] { api::toBinaryCompact(u"00"); }));
  // The last argument is the number of characters searched: 2 leaves out the c at index 2, and 3
  // includes it.
  EXPECT_TRUE(fails([] { api::searchForChar(u"abc", u'c', 2); }));
  EXPECT_FALSE(fails([] { EXPECT_EQ(api::searchForChar(u"abc", u'c', 3), 2u); }));
  // A position may equal the length, which is the end of the text, but not exceed it.
  EXPECT_TRUE(fails([] { api::tryCheckPosition(4, u"abc"); }));
  EXPECT_FALSE(fails([] { api::tryCheckPosition(3, u"abc"); }));
  // Static, so that the lambdas can use the arrays without capturing them.
  static const std::uint8_t data[] = {1, 2, 3, 4, 5};
  static const std::uint8_t tail[] = {4, 5};
  EXPECT_FALSE(fails([] { EXPECT_EQ(api::binarySearch(data, 5, tail, 2), 3u); }));
  // With 4 bytes searched, the match at index 3 would run past the end.
  EXPECT_TRUE(fails([] { api::binarySearch(data, 4, tail, 2); }));
  EXPECT_TRUE(fails([] { api::binarySearch(data, 0, tail, 0); }));
  // Failed and successful calls alike must leave no backtrack point behind.
  EXPECT_EQ(kernel::GetBackTrackPoints(), 0u);
}

} // namespace
} // namespace cvx::runtime::test
