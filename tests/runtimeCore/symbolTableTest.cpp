#include "runtimeCore/symbolTable.h"

#include "platform/singleThread.h"
#include "runtimeCore/hashValueString.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace cvx::runtime {
namespace {

TEST(SymbolTable, EqualTextsAtDifferentAddressesGiveOneNewPointer) {
  std::u16string a = u"symbolTableTest.equal";
  std::u16string b = a;
  Symbol sa = InsertSymbol(a.c_str());
  Symbol sb = InsertSymbol(b.c_str());
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, a.c_str());
  EXPECT_NE(sa, b.c_str());
  EXPECT_EQ(std::u16string(sa), a);
}

TEST(SymbolTable, WithLengthTakesOnlyThePrefix) {
  const char16_t text[] = u"prefixRest";
  Symbol prefix = InsertSymbolWithLength(text, 6);
  EXPECT_EQ(prefix, InsertSymbol(u"prefix"));
  EXPECT_NE(prefix, InsertSymbol(u"prefixRest"));
  // A stored longer text must not match a shorter search.
  EXPECT_NE(InsertSymbolWithLength(text, 3), prefix);
}

TEST(SymbolTable, WithHashTakesOnlyThePrefixAsWithLength) {
  const char16_t text[] = u"hashedPrefixRest";
  Symbol prefix = InsertSymbolWithHash(text, 12, symbolHash(text, 12));
  EXPECT_EQ(prefix, InsertSymbol(u"hashedPrefix"));
  EXPECT_EQ(InsertSymbolWithHash(text, 16, symbolHash(text, 16)), InsertSymbolWithLength(text, 16));
}

TEST(SymbolTable, GrowsPastSeventyPercentAndKeepsEverySymbol) {
  std::vector<Symbol> symbols;
  std::vector<std::u16string> texts;
  const std::size_t before = symbolTableStatistics().count;
  for (int i = 0; static_cast<std::size_t>(i) + before <= 761; ++i) {
    texts.push_back(u"grow." + std::u16string(1, char16_t(u'a' + i % 26)) + char16_t(0x100 + i));
    symbols.push_back(InsertSymbol(texts.back()));
  }
  SymbolTableStatistics stats = symbolTableStatistics();
  EXPECT_GE(stats.capacity, 2175u);
  EXPECT_EQ(stats.limit, stats.capacity * 70 / 100);
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(InsertSymbol(texts[i]), symbols[i]);
  // A process of one thread keeps no earlier, smaller generation; one that ran others keeps them
  // for readers that may still probe them.
  if (platform::runsOnlyThisThread())
    EXPECT_EQ(stats.heldSlots, stats.capacity);
  else
    EXPECT_GT(stats.heldSlots, stats.capacity);
}

TEST(SymbolTable, NewTextsStayIntactOverManyBlocksOfTheirRegion) {
  // Lengths around the largest text a shared block takes (a quarter of 32,768 units) and beyond,
  // between short ones, for several blocks' worth: a text that overlapped another, lost its end
  // or was cut would read differently afterwards.
  const std::size_t lengths[] = {1, 5, 8190, 8191, 8192, 40000, 2};
  std::vector<std::u16string> texts;
  std::vector<Symbol> symbols;
  for (int round = 0; round < 6; ++round) {
    for (std::size_t length : lengths) {
      std::u16string text(length, u'\0');
      for (std::size_t i = 0; i < length; ++i)
        text[i] = char16_t(0x4E00 + (i * 31 + texts.size() * 7) % 4000);
      text[0] = char16_t(0x3400 + texts.size()); // each text its own
      texts.push_back(text);
      symbols.push_back(InsertSymbol(text));
    }
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(std::u16string(symbols[i]), texts[i]) << "text " << i;
    EXPECT_EQ(InsertSymbol(texts[i]), symbols[i]) << "text " << i;
  }
}

// A releasable symbol of `text`, as the lexer makes one.
Symbol releasable(const std::u16string& text) {
  return InsertReleasableSymbol(text.data(), text.size(), symbolHash(text.data(), text.size()));
}

// What a stretch takes back and what it keeps, each case on texts of its own. Symbols made for
// good in the middle of the stretch, and between its symbols in the probe runs of the table,
// stay where they are; a text taken back is made anew when it is asked for again.
TEST(SymbolTable, AStretchOfReleasableSymbolsIsTakenBackUnlessAnotherInsertionMetOne) {
  if (!platform::runsOnlyThisThread())
    GTEST_SKIP() << "another thread ran in this process: nothing is taken back";
  struct row {
    const char* what;
    bool metByOtherInsertion; // InsertSymbol asks for one of the stretch's symbols
    bool released;
  };
  const row rows[] = {
      {"names only the stretch made", false, true},
      {"a name that a holder interned too", true, false},
  };
  int round = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::u16string prefix = u"stretch" + std::u16string(1, char16_t(u'a' + round++)) + u".";
    const Symbol before = InsertSymbol(prefix + u"before");
    const std::size_t count = symbolTableStatistics().count;
    markReleasableSymbols();
    std::vector<std::u16string> lasting, released;
    std::vector<Symbol> lastingSymbols;
    for (int k = 0; k < 600; ++k) {
      std::u16string text = prefix;
      for (char c : std::to_string(k)) text.push_back(char16_t(c));
      released.push_back(text + u".file");
      releasable(released.back());
      lasting.push_back(text + u".run");
      lastingSymbols.push_back(InsertSymbol(lasting.back()));
    }
    EXPECT_EQ(releasable(prefix + u"before"), before) << "a symbol made before the mark is found, not made";
    EXPECT_EQ(symbolTableStatistics().releasable, released.size());
    const Symbol met = releasable(released[7]);
    if (r.metByOtherInsertion) {
      EXPECT_EQ(InsertSymbol(released[7]), met);
    }
    EXPECT_EQ(releaseSymbolsSinceMark(), r.released);
    EXPECT_EQ(symbolTableStatistics().releasable, 0u);
    EXPECT_EQ(symbolTableStatistics().count, count + lasting.size() + (r.released ? 0 : released.size()));
    EXPECT_EQ(InsertSymbol(prefix + u"before"), before);
    for (std::size_t k = 0; k < lasting.size(); ++k)
      ASSERT_EQ(InsertSymbol(lasting[k]), lastingSymbols[k]) << k;
    if (!r.released) {
      EXPECT_EQ(InsertSymbol(released[7]), met);
    }
    // Asked for again, a text taken back is a symbol with that text.
    const Symbol again = InsertSymbol(released[7]);
    EXPECT_EQ(std::u16string(again), released[7]);
    EXPECT_EQ(InsertSymbol(released[7]), again);
    clearReleasableSymbolsMark();
  }
}

// Without a mark a releasable symbol is made for good; a mark set anew keeps the stretch before it.
TEST(SymbolTable, ReleasableSymbolsStayWithoutAMarkOrBeforeTheLastOne) {
  const Symbol unmarked = releasable(u"stretch.unmarked");
  markReleasableSymbols();
  const Symbol kept = releasable(u"stretch.beforeTheLastMark");
  markReleasableSymbols();
  releasable(u"stretch.afterTheLastMark");
  EXPECT_EQ(symbolTableStatistics().releasable, 1u);
  releaseSymbolsSinceMark();
  clearReleasableSymbolsMark();
  EXPECT_EQ(InsertSymbol(u"stretch.unmarked"), unmarked);
  EXPECT_EQ(InsertSymbol(u"stretch.beforeTheLastMark"), kept);
  EXPECT_EQ(std::u16string(InsertSymbol(u"stretch.afterTheLastMark")), u"stretch.afterTheLastMark");
}

TEST(SymbolTable, ConcurrentInsertersAgreeWhileTheTableGrows) {
  constexpr int threads = 4;
  constexpr int perThread = 5000;
  std::vector<std::vector<Symbol>> results(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([t, &results] {
      for (int i = 0; i < perThread; ++i) {
        // Every thread inserts the same texts, in different orders.
        int k = (t % 2 == 0) ? i : perThread - 1 - i;
        std::u16string text = u"concurrent.";
        for (char c : std::to_string(k)) text.push_back(char16_t(c));
        results[t].push_back(InsertSymbol(text));
      }
    });
  }
  for (auto& w : workers) w.join();
  for (int t = 1; t < threads; ++t) {
    for (int i = 0; i < perThread; ++i) {
      int k = (t % 2 == 0) ? i : perThread - 1 - i;
      EXPECT_EQ(results[t][i], results[0][k]); // thread 0 inserted k at index k
    }
  }
  // The table grew while other threads could read it: its earlier generations stay.
  const SymbolTableStatistics stats = symbolTableStatistics();
  EXPECT_GT(stats.heldSlots, stats.capacity);
}

TEST(HashValueString, IsNeverZeroAndDependsOnOrder) {
  EXPECT_NE(HashValueString(u""), 0u);
  EXPECT_NE(HashValueString(u"ab"), HashValueString(u"ba"));
  EXPECT_NE(HashValueString(u"abc"), HashValueString(u"abd"));
}

} // namespace
} // namespace cvx::runtime
