// The options' list of source names keeps a name as what it adds to the one before, in byte-sized
// units one byte a unit and any other two: every name must come back exactly, whatever the names
// beside it are kept as.
#include "cvxc/Support/compilerOptions/sourceNameList.h"

#include <gtest/gtest.h>

namespace cvx::compiler {
namespace {

// The list made of the names gives each back, and tells it from the name one unit longer.
void expectEveryNameBack(const std::vector<std::u16string>& names) {
  const sourceNameList list(names);
  ASSERT_EQ(list.size(), names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(list[k], names[k]);
    EXPECT_TRUE(list.nameIs(k, names[k]));
    EXPECT_FALSE(list.nameIs(k, names[k] + u"x"));
  }
  EXPECT_EQ(list, names);
}

TEST(sourceNameList, everyNameComesBackAsItWasGivenBesideNamesOfTheOtherForm) {
  const std::vector<std::u16string> names = {
      u"a.cvx",
      u"d\u00e9j\u00e0\u00ff.cvx",     // every unit fits in a byte
      u"\u0444\u0430\u0439\u043b.cvx", // Cyrillic: two bytes a unit
      u"",                             // an empty name between two others
      u"x\u0100.cvx",                  // the first unit above a byte
      u"\U0001F600.cvx",               // a surrogate pair
      u"last name.cvx",
  };
  expectEveryNameBack(names);
}

// Names of one folder are kept as what each adds to the one before: prefixes of every length
// (also past what one byte counts), a name that is all prefix, the wide and the narrow form on
// either side of the shared part, across the names kept whole at every sixteenth place.
TEST(sourceNameList, namesSharingTheirFoldersComeBackAcrossTheNamesKeptWhole) {
  const std::u16string longFolder = u"/" + std::u16string(300, u'd') + u"/";
  const std::u16string kinds[] = {
      longFolder + u"module.cvx",
      longFolder + u"module.cvx", // the same name again: nothing added
      longFolder + u"module",     // all of it shared
      longFolder + u"\u0444.cvx", // wide after a narrow prefix
      longFolder + u"\u0444\u0430.cvx",
      longFolder + u"x.cvx", // narrow after a wide name
      u"other/a.cvx",        // nothing shared
      u"other/b.cvx",
      u"",
  };
  std::vector<std::u16string> names;
  for (std::size_t k = 0; k < 50; ++k)
    names.push_back(kinds[k % std::size(kinds)] + (k % 4 == 0 ? u"" : u"~"));
  expectEveryNameBack(names);
}

TEST(sourceNameList, aNameIsNotAnotherThatSharesItsBytes) {
  struct row {
    std::u16string kept, asked;
  };
  const row rows[] = {
      {u"a.cvx", u"a.cv"},             // a prefix
      {u"a.cv", u"a.cvx"},             // longer
      {u"\u0161.cvx", u"a\u0001.cvx"}, // the wide name's bytes read as two narrow units
      {u"a\u0001.cvx", u"\u0161.cvx"}, // and the other way round
      {u"\u00e0.cvx", u"\u01e0.cvx"},  // the same low byte
      {u"", u"x"},
  };
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    SCOPED_TRACE(k);
    const row& r = rows[k];
    const sourceNameList list{u"before", r.kept, u"after"};
    EXPECT_FALSE(list.nameIs(1, r.asked));
    EXPECT_TRUE(list.nameIs(1, r.kept));
  }
}

} // namespace
} // namespace cvx::compiler
