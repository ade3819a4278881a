// The predefined operators: the 249 overloads in their order with the counts of each group, the
// rows that mix signs or exist only once, the 64 homogeneous records with their look-ups, and a
// rebuild that leaves only the current build's records (look-ups never bind to a discarded
// built-in scope).
#include "cvxc/eTree/Scope/builtIn/builtInOperators.h"

#include <gtest/gtest.h>
#include <string>

namespace cvx::compiler::eTree::builtIn {
namespace {

using K = operationArgument::kind;

// Each UTF-16 unit is cut to one char, which keeps the text intact just for ASCII names such as
// those in the operator table.
std::string narrow(std::u16string_view text) {
  return std::string(text.begin(), text.end());
}

// "name(left,right)->result" with "A" for the type variable and "-" for no result.
std::string signature(const operation& op) {
  std::string text = narrow(op.name) + "(";
  for (std::size_t i = 0; i < op.arguments.size(); ++i) text += (i ? "," : "") + narrow(op.arguments[i].name);
  return text + ")->" + (op.result.form == K::oa_none ? "-" : narrow(op.result.name));
}

// The counts add up to the table size: six comparisons of 15 fill positions 0 to 89, binary "+"
// starts at 90, "div" at 164, unary "+" at 236, and "sizeof" is the last at 248. The position runs
// on across the groups, so one overload too many or too few shifts all that follow and is noticed.
TEST(BuiltInOperators, GroupsInTableOrderWithTheirCounts) {
  const std::vector<operation>& table = builtInOperations();
  ASSERT_EQ(table.size(), 249u);
  struct group {
    const char* name;
    std::size_t arity, count;
  };
  const group groups[] = {{"<", 2, 15},  {"<=", 2, 15},  {">", 2, 15},    {">=", 2, 15},  {"<>", 2, 15},
                          {"><", 2, 15}, {"+", 2, 20},   {"*", 2, 20},    {"^", 2, 10},   {"-", 2, 22},
                          {"/", 2, 2},   {"div", 2, 18}, {"quot", 2, 18}, {"mod", 2, 18}, {"rem", 2, 18},
                          {"+", 1, 6},   {"-", 1, 6},    {"sizeof", 1, 1}};
  std::size_t at = 0;
  for (const group& g : groups) {
    for (std::size_t i = 0; i < g.count; ++i, ++at) {
      ASSERT_LT(at, table.size());
      EXPECT_EQ(narrow(table[at].name), g.name) << at;
      EXPECT_EQ(table[at].arguments.size(), g.arity) << at;
    }
  }
  EXPECT_EQ(at, table.size());
}

TEST(BuiltInOperators, SelectedOverloadsByPosition) {
  const std::vector<operation>& t = builtInOperations();
  // Positions are part of what is tested, because the order of overloads is fixed. Rows 92 and 94
  // show why a signature needs its result: both take (unsigned,integer), but one gives integer and
  // the other unsigned.
  const std::pair<std::size_t, const char*> rows[] = {
      {0, "<(integer,integer)->-"},
      {14, "<(A,A)->-"},
      {13, "<(handle,handle)->-"},
      {90, "+(integer,integer)->integer"},
      {92, "+(unsigned,integer)->integer"},
      {94, "+(unsigned,integer)->unsigned"},
      {102, "+(integernative,integernative)->integernative"},
      {108, "+(real,real)->real"},
      {109, "+(real32,real32)->real32"},
      {136, "^(integer64,unsigned)->integer64"},
      {137, "^(unsigned64,unsigned)->unsigned64"},
      {140, "-(integer,integer)->integer"},
      {160, "-(unsigned,unsigned)->integer"},
      {161, "-(unsigned64,unsigned64)->integer64"},
      {162, "/(real,real)->real"},
      {163, "/(real32,real32)->real32"},
      {164, "div(integer,integer)->integer"},
      {236, "+(integer)->integer"},
      {244, "-(unsigned)->integer"},
      {245, "-(unsigned64)->integer64"},
      {246, "-(real)->real"},
      {248, "sizeof(A)->integer"},
  };
  for (const auto& [position, expected] : rows) EXPECT_EQ(signature(t[position]), expected) << position;
  EXPECT_EQ(t[0].mode, basicTypes::predicateMode::pm_determ);
  EXPECT_EQ(t[90].mode, basicTypes::predicateMode::pm_procedure);
  // Positions 60 and 75 are the first overloads of "<>" and "><", after four and five groups of
  // 15. The two spellings must share one special handling.
  EXPECT_EQ(t[60].special, basicTypes::speciallyHandledPredicates::nepredicate);
  EXPECT_EQ(t[75].special, basicTypes::speciallyHandledPredicates::nepredicate);
}

TEST(BuiltInOperators, NoOverloadMixesFamiliesOrIntegralWithReal) {
  // Asking for a named result leaves out the comparisons, which have none, so the check covers
  // binary operators that calculate a value.
  for (const operation& op : builtInOperations())
    if (op.arguments.size() == 2 && op.result.form == K::oa_typename) {
      const std::string left = narrow(op.arguments[0].name), right = narrow(op.arguments[1].name);
      EXPECT_FALSE(left == "integer" && right == "integer64") << signature(op);
      EXPECT_FALSE(left == "integer" && right == "real") << signature(op);
    }
}

// Plain integers serve as declarations here, so a look-up result tells its origin: 1236 is
// position 236 of build 1, and 2090 is position 90 of build 2.
class OperatorRecords : public ::testing::Test {
protected:
  // One build: every overload gets a declaration numbered build * 1000 + its position.
  void build(int number) {
    // This has to come before the first maybeAdd of a build, as it separates the new records from
    // those of the build before.
    records.beginBuild();
    const std::vector<operation>& table = builtInOperations();
    // maybeAdd also returns true for an overload it does not record: all 249 calls must succeed,
    // though 64 records remain.
    for (std::size_t i = 0; i < table.size(); ++i)
      ASSERT_TRUE(records.maybeAdd(table[i], number * 1000 + int(i)));
  }
  operatorDeclarations<int> records;
};

TEST_F(OperatorRecords, SixtyFourHomogeneousOverloadsAndTheirLookUps) {
  build(1);
  EXPECT_EQ(records.records().size(), 64u);
  EXPECT_EQ(records.tryGet(u"+", 2, u"integer"), 1090);
  EXPECT_EQ(records.tryGet(u"+", 1, u"integer"), 1236);
  EXPECT_EQ(records.tryGet(u"-", 1, u"integer"), 1242);
  // An absent result has several causes: unary "-" on unsigned gives integer, so its types differ;
  // "<" has no result; "/" has no integer overload; "^" on integer64 takes an unsigned exponent;
  // and the argument of "sizeof" is a type variable.
  EXPECT_EQ(records.tryGet(u"-", 1, u"unsigned"), std::nullopt);
  EXPECT_EQ(records.tryGet(u"<", 2, u"integer"), std::nullopt);
  EXPECT_EQ(records.tryGet(u"/", 2, u"integer"), std::nullopt);
  EXPECT_EQ(records.tryGet(u"div", 2, u"unsignednative"), 1164 + 13);
  EXPECT_EQ(records.tryGet(u"^", 2, u"integer64"), std::nullopt);
  EXPECT_EQ(records.tryGet(u"sizeof", 1, u"integer"), std::nullopt);
}

TEST_F(OperatorRecords, ARebuildKeepsOnlyTheCurrentBuildsRecords) {
  build(1);
  build(2);
  EXPECT_EQ(records.records().size(), 64u);
  EXPECT_EQ(records.tryGet(u"+", 2, u"integer"), 2090);
}

TEST_F(OperatorRecords, AHomogeneousOverloadWithoutNamedTypeIsRefused) {
  // Both arguments and the result are built by default and so are alike, but they carry no type
  // name to file the record under. The false returned here is a refusal, unlike the true that a
  // merely unrecorded overload gets.
  const operation test{u"<",
                       {operationArgument{}, operationArgument{}},
                       operationArgument{},
                       basicTypes::predicateMode::pm_determ,
                       basicTypes::speciallyHandledPredicates::ltpredicate};
  EXPECT_FALSE(records.maybeAdd(test, 1));
  EXPECT_TRUE(records.records().empty());
}

} // namespace
} // namespace cvx::compiler::eTree::builtIn
