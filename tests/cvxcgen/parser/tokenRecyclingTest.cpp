// Recycled token records: the pool keeps what was marked, poisons and frees the rest, and grows
// when most slots stay in use; a parse that recycles records after nearly every token gives the
// same tree, positions and messages as one that never recycles, on the corpus, on mutated corpus
// texts and on long and deeply nested sources.
#include "cvxcgen/parser/grammarTokens.h"
#include "cvxcgen/parser/parseSession.h"
#include "cvxcgen/parser/tokenMemory.h"
#include "dumpBuilder.h"
#include "syntaxCorpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory_resource>
#include <random>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace cvx::cgen;
using namespace cvx::cgen::parser;
using namespace cvx::cgen::parsertest;

std::vector<TokenRecord*> takeAll(TokenRecords& pool) {
  std::vector<TokenRecord*> taken;
  while (TokenRecord* r = pool.take()) taken.push_back(r);
  return taken;
}

TEST(TokenRecords, SweepKeepsMarkedRecordsAndPoisonsTheRest) {
  std::pmr::monotonic_buffer_resource upstream;
  TokenRecords pool(upstream, 8);
  std::vector<TokenRecord*> taken = takeAll(pool);
  ASSERT_EQ(taken.size(), 8u);
  for (std::size_t i = 0; i < taken.size(); ++i) {
    EXPECT_TRUE(taken[i]->recycled());
    *taken[i] = TokenRecord{int(i), 1, u"x", u"x", 10 + std::uint32_t(i), 20};
  }
  pool.startMarking();
  pool.mark(taken[1]);
  pool.mark(taken[6]);
  int outside = 0;
  pool.mark(&outside);                                    // not a slot of the pool
  pool.mark(nullptr);                                     // no value
  pool.mark(reinterpret_cast<const char*>(taken[3]) + 4); // inside a slot, not its start
  pool.sweep();
  EXPECT_EQ(pool.capacity(), 8u);
  EXPECT_EQ(taken[1]->kind, 1);
  EXPECT_EQ(taken[1]->start, 11u);
  EXPECT_EQ(taken[6]->kind, 6);
  for (std::size_t i : {0, 2, 3, 4, 5, 7}) {
    EXPECT_TRUE(taken[i]->recycled()) << i;
    EXPECT_EQ(taken[i]->text, u"");
    EXPECT_EQ(taken[i]->symbolLength, 0u);
  }
  std::vector<TokenRecord*> again = takeAll(pool);
  std::set<TokenRecord*> freed(again.begin(), again.end());
  EXPECT_EQ(freed, (std::set<TokenRecord*>{taken[0], taken[2], taken[3], taken[4], taken[5], taken[7]}));
}

struct GrowthCase {
  std::size_t marked; // of 8 slots
  std::size_t capacityAfter;
};

TEST(TokenRecords, GrowsOnlyWhenMoreThanHalfStayInUse) {
  const GrowthCase cases[] = {{0, 8}, {4, 8}, {5, 16}, {8, 16}};
  for (const GrowthCase& c : cases) {
    SCOPED_TRACE(c.marked);
    std::pmr::monotonic_buffer_resource upstream;
    TokenRecords pool(upstream, 8);
    std::vector<TokenRecord*> taken = takeAll(pool);
    for (TokenRecord* r : taken) r->kind = 1;
    pool.startMarking();
    for (std::size_t i = 0; i < c.marked; ++i) pool.mark(taken[i]);
    pool.sweep();
    EXPECT_EQ(pool.capacity(), c.capacityAfter);
    std::vector<TokenRecord*> again = takeAll(pool);
    EXPECT_EQ(again.size(), c.capacityAfter - c.marked);
    for (std::size_t i = 0; i < c.marked; ++i) {
      EXPECT_EQ(taken[i]->kind, 1);
      EXPECT_EQ(std::count(again.begin(), again.end(), taken[i]), 0);
    }
  }
}

// A pool of two blocks (8 slots, then 8 more): whichever slots are kept, in either block, at
// either end of one, every other slot is handed out again exactly once and the kept ones keep
// their content.
TEST(TokenRecords, SweepOverTwoBlocksFreesExactlyTheSlotsNotKept) {
  const std::vector<std::size_t> keptSets[] = {
      {}, {0}, {15}, {7, 8}, {0, 7, 8, 15}, {3, 3, 12}, {1, 2, 3, 4, 9, 10, 11, 12}, {14, 6, 0, 9},
  };
  for (const auto& keep : keptSets) {
    SCOPED_TRACE(::testing::PrintToString(keep));
    std::pmr::monotonic_buffer_resource upstream;
    TokenRecords pool(upstream, 8);
    std::vector<TokenRecord*> first = takeAll(pool);
    pool.startMarking();
    for (std::size_t i = 0; i < 5; ++i) pool.mark(first[i]); // more than half: a second block
    pool.sweep();
    ASSERT_EQ(pool.capacity(), 16u);
    std::vector<TokenRecord*> slots = takeAll(pool);
    slots.insert(slots.end(), first.begin(), first.begin() + 5);
    ASSERT_EQ(std::set<TokenRecord*>(slots.begin(), slots.end()).size(), 16u);
    std::sort(slots.begin(), slots.end());
    for (std::size_t i = 0; i < slots.size(); ++i)
      *slots[i] = TokenRecord{int(i), 1, u"x", u"x", std::uint32_t(i), 0};
    pool.startMarking();
    for (std::size_t i : keep) pool.mark(slots[i]);
    pool.sweep();
    std::set<std::size_t> kept(keep.begin(), keep.end());
    std::vector<TokenRecord*> again = takeAll(pool);
    std::set<TokenRecord*> freed(again.begin(), again.end());
    EXPECT_EQ(freed.size(), again.size());
    EXPECT_EQ(again.size(), 16u - kept.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (kept.count(i)) {
        EXPECT_EQ(slots[i]->kind, int(i));
        EXPECT_EQ(freed.count(slots[i]), 0u) << i;
      } else {
        EXPECT_TRUE(slots[i]->recycled()) << i;
        EXPECT_EQ(freed.count(slots[i]), 1u) << i;
      }
    }
  }
}

struct Outcome {
  std::string tree;
  std::vector<std::string> messages;
};

Outcome parseWithRecords(std::u16string text, std::size_t firstRecordBlock) {
  TestSourceFile file;
  DumpBuilder builder(true);
  MessageRecorder messages;
  ParseSession session(&file, text.data(), text.size(), builder, messages, firstRecordBlock);
  auto tree = session.parse();
  return {tree ? DumpBuilder::text(tree) : "no tree", messages.lines};
}

// Recycling after nearly every token must not change anything a parse produces.
// Returns the messages of the parse.
std::vector<std::string> expectRecyclingInvisible(const std::u16string& text) {
  Outcome recycling = parseWithRecords(text, 1);
  Outcome keeping = parseWithRecords(text, 1 << 16);
  EXPECT_EQ(recycling.tree, keeping.tree);
  EXPECT_EQ(recycling.messages, keeping.messages);
  for (const std::string& m : recycling.messages) EXPECT_EQ(m.find(" c98 "), std::string::npos) << m;
  return recycling.messages;
}

TEST(TokenRecycling, CorpusAndMutatedCorpusParseAlike) {
  auto texts = syntaxCorpusTexts();
  ASSERT_FALSE(texts.empty());
  for (const auto& text : texts) expectRecyclingInvisible(text);
  // Mutations reach the error paths that hold tokens longest: recovery, the pushed-back token.
  const std::u16string specials = u"\"'#%/*\\\n(){}[]|.,:;=-_ ";
  std::mt19937 random(4242);
  for (int round = 0; round < 400; ++round) {
    std::u16string text = texts[random() % texts.size()];
    for (int e = 1 + int(random() % 6); e > 0 && !text.empty(); --e) {
      std::size_t at = random() % text.size();
      if (random() % 2)
        text.erase(at, 1 + random() % 12);
      else
        text.insert(text.begin() + at, specials[random() % specials.size()]);
    }
    SCOPED_TRACE(round);
    expectRecyclingInvisible(text);
  }
}

TEST(TokenRecycling, LongAndDeepSourcesParseAlike) {
  std::string nested = "X";
  for (int i = 0; i < 600; ++i)
    nested = "f" + std::to_string(i) + "(" + nested + ", \"s" + std::to_string(i) + "\")";
  std::string many = "implement m\nclauses\n";
  for (int i = 0; i < 2000; ++i)
    many += "  p" + std::to_string(i) + "(X) :- q" + std::to_string(i) + "(X, 'c', 1.5e3), r(X).\n";
  many += "end implement m\n";
  std::string list = "0";
  for (int i = 1; i < 1500; ++i) list += ", " + std::to_string(i);
  const std::string sources[] = {
      "goal\n  Y = " + nested + ".\n",
      many,
      "implement m\nclauses\n  p(X) :- X = [" + list + "].\nend implement m\n",
      // Errors in a long text: each section resumes after the section-level token.
      many.substr(0, many.size() / 2) + "clauses p( :- .\npredicates\n  a : () )\n" +
          many.substr(many.size() / 2),
  };
  for (std::size_t i = 0; i < std::size(sources); ++i) {
    SCOPED_TRACE(i);
    auto messages = expectRecyclingInvisible(fromUtf8(sources[i]));
    EXPECT_EQ(messages.empty(), i < 3);
  }
}

// A long text is given back behind the reading point while it is parsed; the tokens the driver
// still holds from far behind keep their texts: a clause head's name stays a token on the stack
// until its closing parenthesis, here after a long comment. The comment in front puts the name on
// a whole page, which is given back with the rest.
TEST(TokenRecycling, TextGivenBackBehindTheReadingPointLeavesHeldTokensWhole) {
  const std::string source =
      "/*" + std::string(std::size_t{1} << 14, '-') + "*/\nimplement m\nclauses\n  far_Head(/*" +
      std::string(std::size_t{3} << 19, '*') + "*/X) :- X = \"Text\".\nend implement m\n";
  const Outcome outcome = parseWithRecords(fromUtf8(source), 1);
  EXPECT_TRUE(outcome.messages.empty()) << outcome.messages.front();
  EXPECT_NE(outcome.tree.find(R"(Name(@4:3-4:11, "far_head", "far_Head"))"), std::string::npos)
      << outcome.tree;
}

// The test hook reads tokens without the driver: each record holds until the next read, also
// when every read recycles the one before.
std::vector<std::string> lexAll(std::u16string text, std::size_t firstRecordBlock) {
  TestSourceFile file;
  DumpBuilder builder;
  MessageRecorder messages;
  ParseSession session(&file, text.data(), text.size(), builder, messages, firstRecordBlock);
  std::vector<std::string> tokens;
  for (;;) {
    const int code = session.lexNext(4);
    const TokenRecord* t = session.currentToken();
    EXPECT_FALSE(t->recycled());
    tokens.push_back(std::to_string(code) + " " + (t->symbol ? toUtf8({t->symbol, t->symbolLength}) : "") +
                     " " + std::to_string(t->start) + "-" + std::to_string(t->end));
    if (code == token::END_OF_TEXT) break;
  }
  return tokens;
}

TEST(TokenRecycling, TokensReadOneByOneHoldUntilTheNextRead) {
  std::string source;
  for (int i = 0; i < 300; ++i) source += "p" + std::to_string(i) + "(X, \"a\" \"b\", 0x1F) :- #if.\n";
  const auto recycling = lexAll(fromUtf8(source), 1);
  EXPECT_EQ(recycling, lexAll(fromUtf8(source), 1 << 16));
  EXPECT_GT(recycling.size(), 3000u);
}

} // namespace
