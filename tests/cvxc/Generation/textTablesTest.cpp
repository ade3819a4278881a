// The unit's string and symbol tables read back with the mingw-w64 objdump: one COMDAT section
// per text under its hash name (known answers for "abc" and ""), its section symbol first and its
// name second, one section however often a text is asked, and the symbol dictionary in code-unit
// order; the table itself over thousands of texts.
#include "cvxc/Generation/DataGeneration/constantTermAllocator.h"
#include "cvxc/Generation/DataGeneration/runTimeStructureGenerator.h"
#include "cvxc/Generation/DataGeneration/stringTable.h"
#include "eTreeTestSupport.h"
#include "runTimeDataFixture.h"

#include <algorithm>
#include <deque>
#include <sstream>

namespace cvx::compiler::Generation::testing {
namespace {

namespace allocator = constantTermAllocator;

class textTablesTest : public runTimeDataTest {
protected:
  // The symbol-table lines (without the leading "[  n]") of the section numbered `number` (from 1).
  std::vector<std::string> symbolsOfSection(int number) {
    std::vector<std::string> result;
    std::istringstream lines(objdump("-t"));
    std::string tag = "(sec" + std::string(number < 10 ? "  " : " ") + std::to_string(number) + ")";
    for (std::string line; std::getline(lines, line);)
      if (line.find(tag) != std::string::npos) result.push_back(line.substr(line.rfind(' ') + 1));
    return result;
  }
};

TEST_F(textTablesTest, aTextLiesInACOMDATSectionOfItsOwnUnderItsHashName) {
  struct row {
    bool symbol;
    std::u16string text;
    std::string section, name, bytes;
    std::uint32_t size, characteristics;
  };
  const std::vector<row> rows = {
      {false, u"abc", "CVXStrs", "$$str$CC946882$abc$$", " 0000 61006200 63000000  ", 8, 0x40301040},
      {true, u"abc", "CVXSymb", "$$sym$CC946882$abc$$", " 0000 61006200 63000000  ", 8, 0x40201040},
      {true, u"", "CVXSymb", "$$sym$04EC889E$$$", " 0000 0000  ", 2, 0x40201040},
      {false, u"", "CVXStrs", "$$str$04EC889E$$$", " 0000 0000  ", 2, 0x40301040},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    written = false;
    generation::cleanup();
    startUnit(u"/DEBUG:OFF t.cvx");
    cgen::TReferedEntity* entity =
        r.symbol ? allocator::_createSymbol(r.text) : allocator::_createString(r.text);
    EXPECT_EQ(r.symbol ? allocator::_createSymbol(r.text) : allocator::_createString(r.text), entity);
    std::vector<coffSection> all = sections();
    EXPECT_EQ(sectionsNamed(r.section), (std::vector<coffSection>{{r.section, r.size, r.characteristics}}));
    EXPECT_NE(contents(r.section).find(r.bytes), std::string::npos) << contents(r.section);
    // The section symbol first, the key second, nothing else in the section.
    int number = 0;
    while (all.at(number).name != r.section) ++number;
    EXPECT_EQ(symbolsOfSection(number + 1), (std::vector<std::string>{r.section, r.name}));
    EXPECT_NE(objdump("-t").find("comdat 2"), std::string::npos);
  }
}

TEST_F(textTablesTest, textsAreKeptApartByTableAndCaseAndNamedUnchanged) {
  cgen::TReferedEntity* string = allocator::_createString(u"Ab");
  EXPECT_NE(allocator::_createSymbol(u"Ab"), string);
  EXPECT_NE(allocator::_createString(u"ab"), string);
  EXPECT_EQ(allocator::_tryGetString(u"Ab"), string);
  EXPECT_EQ(allocator::_tryGetSymbol(u"aB"), nullptr);
  EXPECT_EQ(std::u16string(string->name).substr(0, 15),
            u"$$str$" + std::u16string(u"") + stringTable::_getMangledNameRE(u"str", u"Ab").substr(6, 9));
  EXPECT_EQ(sectionsNamed("CVXStrs").size(), 2u);
  EXPECT_EQ(sectionsNamed("CVXSymb").size(), 1u);
  std::u16string name = stringTable::_getMangledNameRE(u"str", u"a$ b");
  EXPECT_EQ(name.substr(0, 6), u"$$str$");
  EXPECT_EQ(name.substr(14), u"$a$ b$$");
}

TEST_F(textTablesTest, textsOutsideTheCodePageGetNamesOfTheirOwn) {
  // Two texts that the code page cannot hold must not share a name, which would fold them.
  std::u16string first = stringTable::_getMangledNameRE(u"str", u"\u65E5\\");
  std::u16string second = stringTable::_getMangledNameRE(u"str", u"\u672C\\");
  EXPECT_EQ(first.substr(0, 7), u"$$stru$");
  EXPECT_EQ(first.substr(15), u"$\\u65E5\\\\$$");
  EXPECT_NE(first, second);
  // An escape has four digits, leading zeros included.
  EXPECT_EQ(stringTable::_getMangledNameRE(u"str", u"\u0100a").substr(15), u"$\\u0100a$$");
  // A plain text spelling the escape keeps the plain prefix.
  EXPECT_EQ(stringTable::_getMangledNameRE(u"str", u"\\u65E5").substr(0, 6), u"$$str$");
  // Wherever the unit lies that the code page cannot hold, the text gets the escaped name.
  // Texts short and long, read a few units at a time.
  for (std::size_t length : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 25}) {
    for (std::size_t at = 0; at < length; ++at) {
      for (char16_t outside : {u'\u65E5', u'\u0100'}) {
        std::u16string text(length, u'a');
        text[at] = outside;
        EXPECT_EQ(stringTable::_getMangledNameRE(u"str", text).substr(0, 7), u"$$stru$")
            << length << " " << at;
      }
    }
  }
  EXPECT_EQ(stringTable::_getMangledNameRE(u"str", u"\x7F\x7F\x7F\x7F\x7F").substr(0, 6), u"$$str$");
  allocator::_createString(u"\u65E5");
  allocator::_createString(u"\u672C");
  // An escaped text laid right after a plain one is found again as itself.
  allocator::_createString(u"plain");
  cgen::TReferedEntity* escaped = allocator::_createString(u"\u65E5x");
  EXPECT_EQ(allocator::_createString(u"\u65E5x"), escaped);
  EXPECT_EQ(allocator::_tryGetString(u"\u65E5x"), escaped);
  std::string symbols = objdump("-t");
  EXPECT_NE(symbols.find("$\\u65E5$$"), std::string::npos) << symbols;
  EXPECT_NE(symbols.find("$\\u672C$$"), std::string::npos) << symbols;
  EXPECT_NE(contents("CVXStrs").find(" 0000 e5650000  "), std::string::npos) << contents("CVXStrs");
}

TEST_F(textTablesTest, theSymbolDictionaryListsSymbolsInCodeUnitOrder) {
  for (const char16_t* text : {u"b", u"A", u"_", u"b"}) allocator::_createSymbol(text);
  allocator::_createString(u"notASymbol");
  std::vector<std::u16string> order;
  allocator::getSymbol_nd([&](std::u16string_view text, cgen::TReferedEntity*) {
    order.emplace_back(text);
    return true;
  });
  EXPECT_EQ(order, (std::vector<std::u16string>{u"A", u"_", u"b"}));
  runTimeStructureGenerator::generate_SymbolsDictionary();
  EXPECT_EQ(sectionsNamed("CVXsym$C").at(0).rawSize, 12u);
  std::string relocations = objdump("-r -j 'CVXsym$C'");
  std::size_t a = relocations.find("00000000 dir32             $$sym$");
  std::size_t underscore = relocations.find("00000004 dir32             $$sym$");
  std::size_t b = relocations.find("00000008 dir32             $$sym$");
  ASSERT_NE(b, std::string::npos) << relocations;
  EXPECT_EQ(relocations.substr(a + 41, 5), "$A$$\n");
  EXPECT_EQ(relocations.substr(underscore + 41, 5), "$_$$\n");
  EXPECT_EQ(relocations.substr(b + 41, 5), "$b$$\n");
}

// The table alone, its texts laid nowhere: each new text gets the next of a run of entities.
class tableOnly final : public stringTable {
public:
  std::vector<cgen::TReferedEntity*> handedOut;

private:
  std::deque<cgen::TReferedEntity> entities_;
  cgen::TReferedEntity* _string2Segment(std::u16string_view, std::uint32_t) override {
    handedOut.push_back(&entities_.emplace_back());
    return handedOut.back();
  }
};

TEST(textTable, thousandsOfTextsOfEveryLengthAreFoundAgainAndListedInCodeUnitOrder) {
  // Many short texts (the index grows many times), texts that differ only after a NUL unit or in
  // their last unit, the empty text and texts longer than the table's blocks of text.
  std::vector<std::u16string> texts = {u"",
                                       std::u16string(u"a\0b", 3),
                                       u"a",
                                       std::u16string(u"a\0", 2),
                                       u"\uFFFF",
                                       std::u16string(20000, u'x'),
                                       std::u16string(20000, u'x') + u"y"};
  for (int k = 0; k < 3000; ++k) {
    const std::string digits = std::to_string(k * 7919 % 3001);
    texts.push_back(u"t" + std::u16string(digits.begin(), digits.end()) + std::u16string(k % 50, u'-'));
  }
  // Room made ahead for none, a few (the index grows after) or all of the texts.
  for (std::size_t reserved : {0, 100, 5000}) {
    SCOPED_TRACE(reserved);
    tableOnly table;
    table.reserve(reserved);
    for (const std::u16string& text : texts) table._addString(text);
    ASSERT_EQ(table.handedOut.size(), texts.size());
    for (std::size_t k = 0; k < texts.size(); ++k) {
      EXPECT_EQ(table._addString(std::u16string(texts[k])), table.handedOut[k]) << k;
      EXPECT_EQ(table._tryGetStringRE(texts[k]), table.handedOut[k]) << k;
    }
    EXPECT_EQ(table.handedOut.size(), texts.size());
    EXPECT_EQ(table._tryGetStringRE(u"t"), nullptr);
    EXPECT_EQ(table._tryGetStringRE(std::u16string(20001, u'x')), nullptr);
  }

  tableOnly table;
  for (const std::u16string& text : texts) table._addString(text);

  std::vector<std::u16string> listed;
  table.getStringInfo_nd([&](std::u16string_view text, cgen::TReferedEntity* entity) {
    const auto at = std::find(texts.begin(), texts.end(), text);
    EXPECT_EQ(entity, table.handedOut.at(at - texts.begin()));
    listed.emplace_back(text);
    return true;
  });
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(listed, texts);
  std::size_t visited = 0;
  table.getStringInfo_nd([&](std::u16string_view, cgen::TReferedEntity*) { return ++visited < 2; });
  EXPECT_EQ(visited, 2u);
}

TEST_F(textTablesTest, theTablesAreUsableOnlyWhileAUnitIsGenerated) {
  allocator::clear();
  EXPECT_NE(eTree::testing::caughtInternalError([] { allocator::_createString(u"x"); }), u"");
}

} // namespace
} // namespace cvx::compiler::Generation::testing
