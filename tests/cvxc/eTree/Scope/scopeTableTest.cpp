// The nested-scope table: several scopes under one name in registration order, and removal of one
// registration by identity.
#include "cvxc/eTree/Scope/nameTable/scopeTable.h"

#include <gtest/gtest.h>
#include <vector>

namespace cvx::compiler::eTree {
namespace {

// Collects the scopes in the order in which the table visits them. The visitor returns true to go
// on to the next one; an unknown name gives an empty vector.
std::vector<int*> found(const scopeTable<int*>& table, symbol name) {
  std::vector<int*> scopes;
  table.find_nd(name, [&](int* const& s) {
    scopes.push_back(s);
    return true;
  });
  return scopes;
}

// The entry for y is inserted between the two for x, so the order within one name must hold even
// when registrations are mixed. Entries are told apart by pointer, not by the int they point to.
TEST(scopeTable, KeepsEveryScopeOfANameAndRemovesOneByIdentity) {
  int a = 1, b = 2, c = 3;
  const symbol x = runtime::InsertSymbol(u"x"), y = runtime::InsertSymbol(u"y");
  scopeTable<int*> table;
  EXPECT_TRUE(found(table, x).empty());
  table.insert(x, &a);
  table.insert(y, &c);
  table.insert(x, &b);
  EXPECT_EQ(found(table, x), (std::vector<int*>{&a, &b}));
  table.remove(x, &c); // registered under another name: nothing changes
  EXPECT_EQ(found(table, x), (std::vector<int*>{&a, &b}));
  table.remove(x, &a);
  EXPECT_EQ(found(table, x), std::vector<int*>{&b});
  EXPECT_EQ(found(table, y), std::vector<int*>{&c});
  // Removing under a name that was never inserted must simply do nothing.
  table.remove(runtime::InsertSymbol(u"never"), &a);
}

TEST(scopeTable, ManyScopesOfOneNameStayInRegistrationOrder) {
  std::vector<int> scopes(100000);
  const symbol x = runtime::InsertSymbol(u"x");
  scopeTable<int*> table;
  // The table holds pointers into the vector, which is not resized afterwards, so they stay valid.
  for (int& s : scopes) table.insert(x, &s);
  table.remove(x, &scopes.back());
  const auto all = found(table, x);
  ASSERT_EQ(all.size(), scopes.size() - 1);
  for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], &scopes[i]);
}

} // namespace
} // namespace cvx::compiler::eTree
