// The keyword hash set and the keyword tables of the colouring types.
#include "cvxedit/core/keywordSet.h"

#include "cvxedit/core/editorError.h"
#include "cvxedit/core/keywordTables.h"
#include "editorFixture.h"

#include <gtest/gtest.h>

namespace cvx::edit {
namespace {

// The tests cover the hash, the insert and lookup rules of the keyword set, the built-in tables
// that fill it, and the editor's switch between colouring types. A set is created for a fixed
// payload size in bytes; insert stores the payload with the key and lookup writes it back through
// the caller's pointer. This helper reads a two-byte class that way and returns -1 for a word not
// in the set, so it suits only sets with two-byte payloads.
int classOf(KeywordSet& set, std::u16string_view word) {
  std::uint16_t keywordClass = 0;
  return set.lookup(word, static_cast<int>(word.size()), &keywordClass) ? keywordClass : -1;
}

TEST(KeywordSet, HashOfClassIsChain30) {
  // The high bytes are 0 but still use up a shift, so the letters take shifts 3 and 1 in turn: 536
  // + 152 + 520 + 166 + 664 = 2038, and 2038 % 251 = 30.
  EXPECT_EQ(KeywordSet::hash(u"CLASS", 5), 30);
  // Bytes low first, shifted by 3, 2, 1, 0 in turn: 'A' = 0x41 << 3, its high byte 0 << 2.
  EXPECT_EQ(KeywordSet::hash(u"A", 1), (0x41 << 3) % 251);
  EXPECT_EQ(KeywordSet::hash(u"AB", 2), ((0x41 << 3) + (0x42 << 1)) % 251);
  EXPECT_EQ(KeywordSet::hash(u"\u0100\u0100", 2), (1 << 2) + (1 << 0)); // high bytes take shifts 2 and 0
}

TEST(KeywordSet, InsertOnceAndFindIgnoringAsciiCaseOverTheGivenLength) {
  // The size must match the payload variable: two bytes for a 16-bit class.
  auto set = KeywordSet::create(2);
  std::uint16_t payload = 10;
  EXPECT_EQ(set->insert(u"class", 5, &payload, true), 1);
  EXPECT_EQ(set->insert(u"class", 5, &payload, true), 0);
  // Only the first five units of the probe count, so "classes" matches "class". The shorter "clas"
  // does not, as the lengths must agree.
  for (std::u16string_view probe : {u"CLASS", u"Class", u"cLaSs", u"classes"})
    EXPECT_EQ(set->lookup(probe, 5, &payload), 1) << std::u16string(probe).size();
  EXPECT_EQ(set->lookup(u"clas", 4, &payload), 0);
}

TEST(KeywordSet, KeysOf256UnitsAreNeitherStoredNorFound) {
  auto set = KeywordSet::create(2);
  std::uint16_t payload = 1;
  std::u16string key(256, u'k');
  EXPECT_EQ(set->insert(key, 256, &payload, false), 0);
  EXPECT_EQ(set->lookup(key, 256, &payload), 0);
  std::u16string longest(255, u'k');
  EXPECT_EQ(set->insert(longest, 255, &payload, false), 1);
  EXPECT_EQ(set->lookup(longest, 255, &payload), 1);
  // A payload may have at most 256 bytes; a larger size gives no set at all.
  EXPECT_EQ(KeywordSet::create(257), nullptr);
}

TEST(KeywordSet, KeepCaseComparesLettersOutsideAsciiExactly) {
  std::uint16_t payload = 1;
  auto kept = KeywordSet::create(2);
  // The flag matters only outside ASCII: with it a capital E-acute does not find the small one,
  // without it both match. ASCII letters match in either case even when it is set.
  kept->insert(u"\u00e9t\u00e9", 3, &payload, true);
  EXPECT_EQ(kept->lookup(u"\u00c9t\u00e9", 3, &payload), 0);
  auto folded = KeywordSet::create(2);
  folded->insert(u"\u00e9t\u00e9", 3, &payload, false);
  EXPECT_EQ(folded->lookup(u"\u00c9t\u00e9", 3, &payload), 1);
}

TEST(KeywordSet, ManyEntriesSpillIntoNewBlocksUpToSeven) {
  auto set = KeywordSet::create(256);
  // Payloads of 256 bytes make the entries large, so the seven blocks fill up before the 1000
  // words are in.
  std::uint8_t payload[256] = {};
  int added = 0;
  for (int k = 0; k < 1000; ++k) {
    // The pair k % 26 and k / 26 differs for every k, so no word repeats and a 0 from insert means
    // a full set, not a duplicate.
    std::u16string word = u"w" + std::u16string(1, static_cast<char16_t>(u'a' + k % 26)) +
                          std::u16string(1, static_cast<char16_t>(u'a' + k / 26));
    added += set->insert(word, 3, payload, false);
  }
  EXPECT_EQ(set->blockCount(), 7);
  EXPECT_LT(added, 1000);
  EXPECT_EQ(set->entryCount(), added);
  // The first word is still found after later inserts were turned away.
  EXPECT_EQ(set->lookup(u"waa", 3, payload), 1);
}

TEST(KeywordTables, CountsAndClassesOfTheBuiltInTables) {
  KeywordTables tables;
  struct Case {
    int type;
    std::size_t count;
  } cases[] = {{0, 77}, {1, 32}, {2, 6}, {3, 68}, {4, 0}, {5, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(tables.list(c.type).size(), c.count) << c.type;
    auto set = KeywordSet::forColoringType(tables, c.type);
    // Equal counts show that no table entry is lost as a duplicate. Types 4 and 5 have no keywords
    // but still yield a set, an empty one.
    EXPECT_EQ(set->entryCount(), static_cast<int>(c.count)) << c.type;
  }
  auto language = KeywordSet::forColoringType(tables, 0);
  auto cpp = KeywordSet::forColoringType(tables, 3);
  // One word can have another class in another type, so a class means something only together with
  // its colouring type.
  EXPECT_EQ(classOf(*language, u"#include"), 11);
  EXPECT_EQ(classOf(*cpp, u"#include"), 10);
  EXPECT_EQ(classOf(*language, u"div"), 12);
  EXPECT_EQ(classOf(*language, u"@short"), 13);
  EXPECT_EQ(classOf(*language, u"properties"), 10);
}

TEST(KeywordTables, RenamingTheLanguageKeepsClassesByPosition) {
  KeywordTables tables;
  tables.renameLanguage({u"alpha", u"beta-gamma-delta-long"}, 0);
  auto list = tables.list(0);
  // An assertion rather than an expectation, because the lines below index both entries.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, u"alpha");
  EXPECT_EQ(list[0].keywordClass, 11);
  // The name has 21 units and is cut to its first 16.
  EXPECT_EQ(list[1].name, u"beta-gamma-delta");
  EXPECT_EQ(list[1].keywordClass, 11);
  EXPECT_EQ(list[1].keepCase, 0);
}

TEST(SetColoring, ReplacesTheKeywordSetAndRefusesUnknownTypes) {
  test::EditorFixture f(u"x", maxPages, EditorKind::plain, u"a.c");
  EXPECT_EQ(f.editor.coloringType, 3);
  EXPECT_EQ(classOf(*f.editor.keywordSet, u"#include"), 10);
  edit_SetColoring(f.editor, 0);
  EXPECT_EQ(classOf(*f.editor.keywordSet, u"#include"), 11);
  try {
    // The types run from 0 to 5, so 6 is the first one refused. The type set before must survive
    // the error.
    edit_SetColoring(f.editor, 6);
    ADD_FAILURE() << "accepted";
  } catch (const EditorError& e) {
    EXPECT_EQ(e.code(), 6912);
    EXPECT_EQ(e.text(), u"edit_SetColoring: Unsupported coloring type");
  }
  EXPECT_EQ(f.editor.coloringType, 0);
}

} // namespace
} // namespace cvx::edit
