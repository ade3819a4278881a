// The name table of phase 6: names are told apart by address (two texts of the same characters
// are two names), every name keeps its value while the table grows past many collisions, and a
// name never added is absent.
#include "cvxc/BindAnalysis/nameTable.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace cvx::compiler::bindAnalysis {
namespace {

TEST(nameTableTest, namesKeepTheirValuesWhileTheTableGrows) {
  constexpr int count = 3000;
  // Texts side by side, so that their addresses differ in the low bits only.
  std::vector<std::u16string> texts;
  texts.reserve(count + 1);
  for (int i = 0; i <= count; ++i)
    texts.push_back(u"V" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)));
  nameTable<std::vector<int>> table;
  EXPECT_EQ(table.find(texts[0].c_str()), nullptr);
  for (int i = 0; i < count; ++i) {
    table[texts[i].c_str()].push_back(i);
    if (i % 2 == 0) table[texts[i].c_str()].push_back(-i);
  }
  for (int i = 0; i < count; ++i) {
    const std::vector<int>* found = table.find(texts[i].c_str());
    ASSERT_NE(found, nullptr) << i;
    const std::vector<int> expected = i % 2 == 0 ? std::vector<int>{i, -i} : std::vector<int>{i};
    EXPECT_EQ(*found, expected) << i;
  }
  // The same characters at another address are another name.
  EXPECT_EQ(table.find(texts[count].c_str()), nullptr);
  EXPECT_TRUE(table[texts[count].c_str()].empty());
}

} // namespace
} // namespace cvx::compiler::bindAnalysis
