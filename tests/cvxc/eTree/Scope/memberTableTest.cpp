// Member tables: growth of the index table, how many slots a search reads, the arity rules of both tables,
// enumeration orders (the members of shared names among them), early stops, and a randomized comparison of
// every look-up with a std::multimap model.
#include "cvxc/eTree/Scope/nameTable/memberTable.h"

#include "cvxc/eTree/Scope/nameTable/memberTableEx.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace cvx::compiler::eTree {
namespace {

symbol sym(std::u16string_view text) {
  return runtime::InsertSymbol(text);
}

template <typename Table> std::vector<int> found(const Table& table, symbol name, arityOptional arity) {
  std::vector<int> ids;
  table.find_nd(name, arity, [&](const int& id) {
    ids.push_back(id);
    return true;
  });
  return ids;
}

template <typename Table> std::vector<int> homonyms(const Table& table) {
  std::vector<int> ids;
  table.get_nd_homonyms([&](const auto& m) {
    ids.push_back(m.declaration);
    return true;
  });
  return ids;
}

template <typename Table> std::vector<int> all(const Table& table) {
  std::vector<int> ids;
  table.get_nd([&](const auto& m) {
    ids.push_back(m.declaration);
    return true;
  });
  return ids;
}

TEST(memberTable, NeverInsertedTableHasNoArrayAndFindsNothing) {
  memberTable<int> table;
  EXPECT_EQ(table.slotCount(), 0u);
  EXPECT_TRUE(found(table, sym(u"p"), noArity).empty());
  EXPECT_TRUE(all(table).empty());
}

TEST(memberTable, IndexTableGrowsFourfoldWhenMoreThanHalfFull) {
  struct step {
    int inserts;
    std::uint32_t slots;
  };
  const step steps[] = {{1, 8}, {5, 8}, {6, 32}, {17, 32}, {18, 128}, {65, 128}, {66, 512}};
  for (const step& s : steps) {
    memberTable<int> table;
    std::vector<int> expected;
    for (int i = 0; i < s.inserts; ++i) {
      table.insert(
          sym(u"m" + std::u16string(1, char16_t(u'a' + i % 26)) + std::u16string(1, char16_t(u'a' + i / 26))),
          0, i);
      expected.push_back(i);
    }
    EXPECT_EQ(table.slotCount(), s.slots) << s.inserts << " inserts";
    EXPECT_EQ(all(table), expected);
    for (int i = 0; i < s.inserts; ++i) {
      const auto name =
          sym(u"m" + std::u16string(1, char16_t(u'a' + i % 26)) + std::u16string(1, char16_t(u'a' + i / 26)));
      EXPECT_EQ(found(table, name, 0), std::vector<int>{i});
    }
  }
}

// A table reserved for some members has the index table the growth rule reaches for that many
// names at once, keeps it while it is filled up to them, and answers as a table that grew: one
// reserved after some members were entered places them again.
TEST(memberTable, AReservedTableKeepsItsIndexTableWhileFilledAndAnswersAsOneThatGrew) {
  struct row {
    int before;          // members entered before the reservation
    int reserved;        // the reservation
    int inserts;         // members in the end
    std::uint32_t slots; // after the reservation, and while filled up to it
  };
  const row rows[] = {{0, 1, 1, 8},     {0, 5, 5, 8},     {0, 6, 6, 32},    {0, 17, 17, 32}, {0, 18, 18, 128},
                      {0, 66, 66, 512}, {4, 40, 40, 128}, {20, 6, 20, 128}, {0, 6, 30, 32}};
  const auto nameOf = [](int i) {
    return sym(u"r" + std::u16string(1, char16_t(u'a' + i % 26)) +
               std::u16string(1, char16_t(u'a' + i / 26)));
  };
  for (const row& r : rows) {
    memberTable<int> table;
    std::vector<int> expected;
    const auto enter = [&](int i) {
      table.insert(nameOf(i), 0, i);
      expected.push_back(i);
    };
    for (int i = 0; i < r.before; ++i) enter(i);
    table.reserve(r.reserved);
    EXPECT_EQ(table.slotCount(), r.slots) << r.reserved;
    for (int i = r.before; i < std::max(r.reserved, r.before); ++i) enter(i);
    EXPECT_EQ(table.slotCount(), r.slots) << r.reserved;
    for (int i = static_cast<int>(expected.size()); i < r.inserts; ++i) enter(i);
    EXPECT_EQ(all(table), expected);
    for (int i = 0; i < r.inserts; ++i) EXPECT_EQ(found(table, nameOf(i), 0), std::vector<int>{i});
    EXPECT_TRUE(found(table, sym(u"absent"), noArity).empty());
  }
}

// The members of one name share one slot of the index table, in insertion order, however many
// there are: entering them does not walk past the earlier ones.
TEST(memberTable, ManyMembersOfOneNameTakeOneSlot) {
  memberTable<int> table;
  std::vector<int> expected;
  for (int i = 0; i < 1000; ++i) {
    table.insert(sym(u"same"), static_cast<arityOptional>(i % 3), i);
    if (i % 3 == 1) expected.push_back(i);
  }
  table.insert(sym(u"other"), 1, 1000);
  EXPECT_EQ(table.slotCount(), 8u);
  EXPECT_EQ(found(table, sym(u"same"), 1), expected);
  EXPECT_EQ(found(table, sym(u"same"), noArity).size(), 1000u);
  EXPECT_EQ(found(table, sym(u"other"), noArity), std::vector<int>{1000});
}

// Names made one after another, as a scope's declarations make them, are spread over the index
// table: a search reads as few slots among 200,000 names as among 1,000, so entering and finding
// names stays linear in their number.
TEST(memberTable, SearchesReadFewSlotsHoweverManyNames) {
  for (const int names : {1000, 200000}) {
    memberTable<int> table;
    std::vector<symbol> made;
    for (int i = 0; i < names; ++i) {
      const std::string digits = std::to_string(i);
      made.push_back(sym(u"spread" + std::u16string(digits.begin(), digits.end())));
      table.insert(made.back(), 0, i);
    }
    std::uint64_t read = 0;
    for (const symbol name : made) read += table.slotsReadFor(name);
    EXPECT_LT(static_cast<double>(read) / names, 2.0) << names << " names";
  }
}

TEST(memberTable, ArityFiltersTheMembersOfOneName) {
  memberTable<int> table;
  const symbol p = sym(u"p"), q = sym(u"q");
  table.insert(p, 1, 10);
  table.insert(q, 2, 20);
  table.insert(p, 2, 11);
  table.insert(p, noArity, 12);
  table.insert(p, 2, 13); // a second equal (name, arity) is kept
  struct row {
    symbol name;
    arityOptional arity;
    std::vector<int> ids;
  };
  const row rows[] = {{p, 2, {11, 12, 13}}, {p, 1, {10, 12}},   {p, noArity, {10, 11, 12, 13}}, {p, 7, {12}},
                      {q, 1, {}},           {q, noArity, {20}}, {sym(u"r"), noArity, {}}};
  for (const row& r : rows)
    EXPECT_EQ(found(table, r.name, r.arity), r.ids) << int(r.name[0]) << "/" << r.arity;
}

TEST(memberTable, VisitsStopWhenTheVisitorSaysSo) {
  memberTable<int> table;
  const symbol p = sym(u"p");
  for (int i = 0; i < 5; ++i) table.insert(p, i, i);
  int seen = 0;
  EXPECT_FALSE(table.find_nd(p, noArity, [&](const int&) { return ++seen < 2; }));
  EXPECT_EQ(seen, 2);
  seen = 0;
  EXPECT_FALSE(table.get_nd([&](const auto&) { return ++seen < 3; }));
  EXPECT_EQ(seen, 3);
  seen = 0;
  EXPECT_FALSE(table.get_nd_homonyms([&](const auto&) { return ++seen < 4; }));
  EXPECT_EQ(seen, 4);
}

// Many names, many of them sharing probe sequences, with every arity form; each look-up must give
// what a multimap in insertion order gives.
TEST(memberTable, AgreesWithAMultimapModelOnRandomInsertions) {
  std::mt19937 random(20261213);
  for (int round = 0; round < 4; ++round) {
    const int names = round == 0 ? 3 : 40 * round;
    const int inserts = 200 + 1500 * round;
    std::vector<symbol> pool;
    for (int i = 0; i < names; ++i)
      pool.push_back(sym(u"rnd" + std::u16string(1, char16_t(u'A' + i % 50)) +
                         std::u16string(1, char16_t(u'A' + i / 50))));
    memberTable<int> table;
    std::multimap<symbol, std::pair<arityOptional, int>> model;
    std::vector<int> order;
    std::vector<symbol> nameOf;
    for (int id = 0; id < inserts; ++id) {
      const symbol name = pool[random() % pool.size()];
      nameOf.push_back(name);
      const arityOptional arity = static_cast<arityOptional>(random() % 5) - 1; // noArity included
      table.insert(name, arity, id);
      model.emplace(name, std::pair{arity, id});
      order.push_back(id);
      if (id % 97 != 0 && id != inserts - 1) continue;
      std::vector<int> sharing;
      for (int earlier = 0; earlier <= id; ++earlier)
        if (model.count(nameOf[earlier]) > 1) sharing.push_back(earlier);
      ASSERT_EQ(homonyms(table), sharing) << "round " << round << " after " << id;
      for (const symbol probe : pool) {
        for (const arityOptional arity : {noArity, 0u, 1u, 2u, 3u, 4u}) {
          std::vector<int> expected;
          const auto [first, last] = model.equal_range(probe);
          for (auto it = first; it != last; ++it) {
            if (matchArity(it->second.first, arity)) expected.push_back(it->second.second);
          }
          ASSERT_EQ(found(table, probe, arity), expected) << "round " << round << " after " << id;
        }
      }
    }
    EXPECT_EQ(all(table), order);
  }
}

TEST(memberTable_ex, EllipsisMembersAreFoundFromTheirFixedArityUp) {
  memberTable_ex<int> table;
  const symbol p = sym(u"p");
  table.insert(p, 1, 1, true); // p(A, ...)
  table.insert(p, 3, 2, false);
  table.insert(sym(u"q"), 0, 3, false);
  struct row {
    arityOptional arity;
    std::vector<int> ids;
  };
  const row rows[] = {{0, {}}, {1, {1}}, {2, {1}}, {3, {2, 1}}, {9, {1}}, {noArity, {2, 1}}};
  for (const row& r : rows) EXPECT_EQ(found(table, p, r.arity), r.ids) << r.arity;
  EXPECT_EQ(all(table), (std::vector<int>{2, 3, 1})); // the ellipsis member after all others
}

TEST(memberTable_ex, FactVariableOfAPredicateDomainIsFoundUnderBothArities) {
  memberTable_ex<int> table;
  const symbol fv = sym(u"fv");
  table.insert(fv, 0, 7, false, 2); // entered under 0, its type takes two arguments
  table.insert(sym(u"plain"), 0, 8, false, 0);
  struct row {
    arityOptional arity;
    std::vector<int> ids;
  };
  const row rows[] = {{0, {7}}, {1, {}}, {2, {7}}, {3, {}}, {noArity, {7}}};
  for (const row& r : rows) EXPECT_EQ(found(table, fv, r.arity), r.ids) << r.arity;
  EXPECT_EQ(found(table, sym(u"plain"), 0), std::vector<int>{8});
  // A fact variable whose own arity is none is found under its key arity only.
  table.insert(sym(u"fvnone"), 0, 9, false, noArity);
  EXPECT_EQ(found(table, sym(u"fvnone"), 3), std::vector<int>{});
  EXPECT_EQ(found(table, sym(u"fvnone"), 0), std::vector<int>{9});
  EXPECT_EQ(all(table), (std::vector<int>{7, 8, 9})); // listed once
}

TEST(memberTable_ex, StopsInsideEachGroup) {
  memberTable_ex<int> table;
  const symbol p = sym(u"p");
  table.insert(p, 2, 1, false);
  table.insert(p, 0, 2, true);
  table.insert(p, 0, 3, true);
  table.insert(p, 0, 4, false, 2);
  for (int limit = 1; limit <= 4; ++limit) {
    int seen = 0;
    EXPECT_FALSE(table.find_nd(p, 2, [&](const int&) { return ++seen < limit; }));
    EXPECT_EQ(seen, limit);
  }
  EXPECT_EQ(found(table, p, 2), (std::vector<int>{1, 2, 3, 4}));
}

} // namespace
} // namespace cvx::compiler::eTree
