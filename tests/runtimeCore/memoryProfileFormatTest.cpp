/*
 * Builds profile records from words and texts and compares the finished word sequence, including
 * the leading word that holds the type and the length.
 */
#include "runtimeCore/memoryProfileFormat.h"

#include <gtest/gtest.h>

namespace cvx::runtime::memoryProfile {
namespace {

TEST(MemoryProfileRecord, CountsWordsAndPadsTextsToWholeWords) {
  struct Case {
    const char* name;
    std::uint32_t type;
    std::vector<std::uint32_t> words;
    std::vector<std::u16string_view> texts;
    std::vector<std::uint32_t> expected;
  };
  // The first word has the type in its high half and the number of following words in its low
  // half. The definition has 4: the id, one for "x" and two for "yz" with terminator and padding.
  const Case cases[] = {
      {"bookmark: text and terminator fill one word, then a padding word",
       bookmarkRecord,
       {},
       {u"ab"},
       {0x00030002, 0x00620061, 0}},
      {"odd units: the terminator completes the word", bookmarkRecord, {}, {u"a"}, {0x00030001, 0x00000061}},
      {"header", headerRecord, {formatVersion}, {}, {0x00FF0001, 6}},
      {"definition: id, name and a field name",
       definitionRecord,
       {77},
       {u"x", u"yz"},
       {0x00040004, 77, 0x00000078, 0x007A0079, 0}},
  };
  for (const Case& c : cases) {
    record r(c.type);
    for (std::uint32_t w : c.words) r.word(w);
    for (std::u16string_view t : c.texts) r.text(t);
    EXPECT_EQ(r.finish(), c.expected) << c.name;
  }
}

} // namespace
} // namespace cvx::runtime::memoryProfile
