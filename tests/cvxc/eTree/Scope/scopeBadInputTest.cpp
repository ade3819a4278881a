// Whatever the translator hands over, look-up ends with the right answer: ten thousand opened
// scopes are searched in their order (a hit in the last, a miss through all, one report), and names
// of 4,096 characters are found, qualified and reported in full.
#include "scopeFixture.h"

#include <gtest/gtest.h>

namespace cvx::compiler::eTree::testing {
namespace {

std::u16string numbered(std::u16string_view prefix, int n) {
  std::u16string text(prefix);
  for (char c : std::to_string(n)) text += char16_t(c);
  return text;
}

TEST_F(scopeTest, TenThousandOpenedScopesAreSearchedInTheirOrder) {
  auto* user = classDecl(u"user");
  std::vector<eClassDeclarationScope*> opened;
  for (int i = 0; i < 10000; ++i) {
    opened.push_back(classDecl(numbered(u"o", i)));
    user->support().addOpenedScope(ref(opened.back()));
  }
  const auto* last = predicate(opened.back(), u"last", 0);
  const auto* middle = predicate(opened[5000], u"both", 0);
  predicate(opened[7000], u"both", 0);
  const auto silent = [](std::u16string_view name) {
    return use(name, 0, eScope::lookUpKind::nodomainAny(), false);
  };
  const auto inLast = user->support()._lookUp(silent(u"last"));
  ASSERT_EQ(inLast.size(), 1u);
  EXPECT_EQ(inLast[0], last);
  const auto both = user->support()._lookUp(silent(u"both"));
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0], middle);
  EXPECT_TRUE(user->support()._lookUp(silent(u"none")).empty());
  EXPECT_TRUE(diagnostics().empty());
  EXPECT_TRUE(user->support()._lookUp(use(u"none", 0)).empty());
  EXPECT_EQ(diagnostics(), (std::vector<diagnostic>{{229, u"Undeclared identifier 'none/0'", {}}}));
}

TEST_F(scopeTest, NamesOfFourThousandCharactersAreFoundAndReportedInFull) {
  std::u16string name(4095, u'n');
  name += u'x';
  auto* owner = classDecl(name, nullptr, path({name}));
  const auto* p = predicate(owner, name, 1);
  const auto found = owner->support()._lookUp(use(name, 1));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], p);
  EXPECT_EQ(owner->support()._lookUp_qualified(use(name, 1)).size(), 1u);
  EXPECT_TRUE(owner->support()._lookUp(use(name, 2)).empty());
  const auto reported = diagnostics();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].code, 229);
  EXPECT_EQ(reported[0].text, u"Undeclared identifier '" + name + u"/2', the identifier is known as '" +
                                  name + u"\\" + name + u"::" + name + u"/1'");
}

} // namespace
} // namespace cvx::compiler::eTree::testing
