// Fact databases as text: the exact text that saving writes (the empty database, escapes, every
// representation), save then consult reproducing the facts in order, and a table of consulted
// texts with the facts they assert or the error they raise, with exact messages.
#include "runtimeCore/factDatabaseText.h"

#include "platform/textEncoding.h"
#include "runtimeCore/coreError.h"
#include "runtimeCore/factLayout.h"
#include "runtimeCore/fastStringTarget.h"
#include "runtimeCore/termTextWriter.h"
#include "termZoo.h"

#include <gtest/gtest.h>

namespace cvx::runtime::test {
namespace {

class FactTextFixture : public ::testing::Test {
protected:
  TermArena arena{4u << 20};
  TermZoo zoo{arena};
  TermMemory memory = arena.memory();
  // The position in this list is the fact number, counted from 1, which SetUp uses to find each
  // fact. The names item and items share a prefix on purpose for the consult table, and Upper
  // tests a functor that starts with a capital.
  TermAddress descriptor = zoo.types.compound(u"db",
                                              {{u"item", {zoo.string, zoo.integer}, 0xFFFF},
                                               {u"flag", {}, 0},
                                               {u"count", {zoo.integer}, 0},
                                               {u"items", {zoo.string}, 0xFFFF},
                                               {u"Upper", {zoo.integer}, 0}},
                                              TypeKind::classFactsDatabaseType);
  TermAddress database = zoo.types.library(descriptor);

  void SetUp() override {
    // One representation per fact in declaration order: flag (3) and count (2) hold a single
    // value, the other three (4) hold chains.
    const std::uint32_t representations[] = {4, 3, 2, 4, 4};
    for (std::uint32_t n = 1; n <= 5; ++n) {
      // The first fact descriptor is at word 5 of the database descriptor. Each fact gets two
      // fresh zero words as storage, so calling SetUp again empties the database.
      const TermAddress fact = memory.word(descriptor, 4 + n);
      arena.set(fact, factDescriptor::representation, representations[n - 1]);
      arena.set(fact, factDescriptor::storage, arena.words({0, 0}));
    }
  }

  // Stores a full term as the fact routines would: at the end of a chain, or as the single value.
  void assertz(TermAddress term) {
    // The first word of a term is its functor number, which selects the fact.
    const FactView fact = factOf(memory, database, memory.word(term));
    const TermAddress storage = factStorage(fact, 0);
    const TermWord value = factValueOfTerm(arena, fact, term);
    // A fact outside representation 4 has one value word, so a second assert replaces the first.
    if (fact.representation() != 4) {
      memory.setWord(storage, value);
      return;
    }
    // A chain item is two words, the value and the address of the next item. Storage word 0 is the
    // head and word 1 the tail. A first item becomes the head; a later one is linked from the old
    // tail, which must be read before the last line moves the tail to the new item.
    const TermAddress item = arena.words({value, 0});
    if (memory.word(storage) == 0)
      memory.setWord(storage, item);
    else
      memory.setWord(memory.word(storage, 1) + 4, item);
    memory.setWord(storage + 4, item);
  }

  std::u16string save() {
    FastStringTarget target;
    OutputStream out(target);
    saveDatabase(out, memory, arena, database, 0);
    return target.text(out);
  }
  // The facts asserted, in their text form, one per line; then "error N: message" when it raised.
  std::string consult(std::u16string_view text) {
    StringSource source(text);
    InputStream in(source);
    std::string result;
    try {
      // The callback runs for each fact as it is read, so facts before an error are both listed in
      // the result and kept in the database.
      consultDatabase(in, memory, arena, zoo.validator, database, [&](TermAddress term) {
        result += platform::utf16ToUtf8(termToString(memory, arena, database, term)) + ";";
        assertz(term);
      });
    } catch (const CoreError& e) {
      result += "error " + std::to_string(static_cast<std::uint32_t>(e.code())) + ": " +
                fillErrorTemplate(errorTemplate(e.code()), e.arguments());
    }
    return result;
  }
};

TEST_F(FactTextFixture, SavingTheEmptyDatabaseWritesTheMarker) {
  EXPECT_EQ(save(), u"\nclauses\n%<--noFacts-->%");
  EXPECT_EQ(consult(save()), "");
}

TEST_F(FactTextFixture, SaveThenConsultReproducesTheFactsInOrder) {
  // The input mixes spellings that saving makes uniform: @"c" comes back as "c", a bare flag as
  // flag(), and each fact gets a full stop and its own line.
  EXPECT_EQ(consult(u"item(\"a\\\"b\\\\\\n\",1) item(@\"c\",2) flag count(-3) items(\"\") Upper(4)"),
            "item(\"a\\\"b\\\\\\n\",1);item(\"c\",2);flag();count(-3);items(\"\");Upper(4);");
  const std::u16string saved = save();
  EXPECT_EQ(saved,
            u"\nclauses\nitem(\"a\\\"b\\\\\\n\",1).\nitem(\"c\",2).\nflag().\ncount(-3).\nitems(\"\").\n"
            u"Upper(4).\n");
  SetUp(); // empty storage again
  // Without the emptying above, the chained facts would be appended to the first set, and the
  // second save would list them twice.
  EXPECT_EQ(consult(saved), "item(\"a\\\"b\\\\\\n\",1);item(\"c\",2);flag();count(-3);items(\"\");Upper(4);");
  EXPECT_EQ(save(), saved);
}

TEST_F(FactTextFixture, ConsultsOrRefusesEachText) {
  struct Case {
    std::u16string_view text;
    std::string expected;
  };
  // The rows show that input capitals may stand for a lower-case functor or keyword, as FLAG does
  // for flag, but upper does not match Upper. Block comments nest, and a line comment inside one
  // hides its end mark. The marker counts only when written exactly, otherwise it is a plain line
  // comment. A second clauses after a fact ends reading, so the garbage behind it is not looked
  // at.
  const Case cases[] = {
      {u"flag", "flag();"},
      {u"flag.", "flag();"},
      {u"flag()", "flag();"},
      {u" flag ( \n) . ", "flag();"},
      {u"CLAUSES flag", "flag();"},
      {u"cLaUsEs\nFLAG", "flag();"},
      {u"ITEM(\"x\",1)", "item(\"x\",1);"},
      {u"Upper(1)", "Upper(1);"},
      {u"upper(1)",
       "error 309: The functor 'u' is not in the domain '::db'. The nearest context is: 'upper(1)'"},
      {u"items(\"a\") item(\"b\",2)", "items(\"a\");item(\"b\",2);"},
      {u"itemz(1)",
       "error 309: The functor 'itemz' is not in the domain '::db'. The nearest context is: 'itemz(1)'"},
      {u"ite(1)",
       "error 309: The functor 'ite(' is not in the domain '::db'. The nearest context is: 'ite(1)'"},
      {u"clause",
       "error 309: The functor 'clause' is not in the domain '::db'. The nearest context is: 'clause'"},
      {u"/ flag", "flag();"},
      {u"/* a /* b */ c */ flag", "flag();"},
      {u"% comment */\nflag % more", "flag();"},
      {u"%\nflag", "flag();"},
      {u"%<--no\nflag", "flag();"},
      {u"/* open", "error 323: Illegal comment"},
      {u"/* /* */", "error 323: Illegal comment"},
      {u"clauses flag clauses garbage(", "flag();"},
      {u"clauses clauses", "error 324: Illegal usage of keyword 'clauses'"},
      {u"flag %<--noFacts-->%", "flag();error 324: Illegal usage of keyword '<noFacts> marker'"},
      {u"%<--noFacts-->% rest\nflag", "error 324: Illegal usage of keyword '<noFacts> marker'"},
      {u"%<--noFacts-->%", ""},
      {u"%<--noFacts-->% rest of line\n clauses", ""},
      {u"/* %<--noFacts-->%\n */ flag", "flag();"},
      {u"/* % a line comment hides the end */ flag", "error 323: Illegal comment"},
      {u"%<--noFacts--> not quite\nflag", "flag();"},
      {u"item(\"x\" 1)",
       "error 327: Expected symbol ',', got '1' for domain '::db'. The nearest context is: 'item(\"x\" 1)'"},
      {u"item \"x\"",
       "error 327: Expected symbol '(', got '\"' for domain '::db'. The nearest context is: 'item \"x\"'"},
      {u"flag(x", "error 327"},
      {u"flag item(\"x\",1", "flag();error 319: Unexpected end of stream"},
      {u"item(1,1)", "error 327"},
      {u"count(\"x\")", "error 317"},
  };
  for (const Case& c : cases) {
    // Each row starts from an empty database.
    SetUp();
    std::string got = consult(c.text);
    // An expected text of nine characters, such as "error 327", compares only the code and ignores
    // the message. "Upper(1);" is also nine long, but a result that does not begin with "error "
    // is left whole.
    if (c.expected.size() == 9 && got.rfind("error ", 0) == 0) got = got.substr(0, 9);
    EXPECT_EQ(got, c.expected) << platform::utf16ToUtf8(c.text);
  }
}

// Mutated texts are consulted or refused with an error, never followed into a crash or a hang.
TEST_F(FactTextFixture, MutatedTextsAreConsultedOrRefused) {
  consult(u"item(\"a\",1) /* c /* d */ */ items(\"b\") flag. count(2) Upper(3) % end");
  const std::u16string saved = save();
  static const std::u16string noise = u"()/*%,.\"\\ \nab_Cl";
  // The fixed seed gives the same mutations on every run, so a failure can be repeated.
  std::mt19937 random(111);
  for (int n = 0; n < 400; ++n) {
    // Each round starts again from the saved text, so at most three one-character edits separate
    // it from valid input.
    std::u16string mutated = saved;
    for (int k = 0; k < 3; ++k) {
      // The position may equal the length: an insertion then appends, and an erasure is skipped.
      const std::size_t at = random() % (mutated.size() + 1);
      if (random() % 2 != 0)
        mutated.insert(at, 1, noise[random() % noise.size()]);
      else if (at < mutated.size())
        mutated.erase(at, 1);
    }
    SetUp();
    const std::string result = consult(mutated);
    // The result is empty, ends with the semicolon of the last fact, or contains an error. An
    // exception other than CoreError would leave consult and fail the test.
    EXPECT_TRUE(result.empty() || result.back() == ';' || result.find("error ") != std::string::npos)
        << result;
  }
}

} // namespace
} // namespace cvx::runtime::test
