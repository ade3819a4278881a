// The bindings of plain type names remembered while a look-up window keeps its answers: a binding
// answers only its own scope, name and arity (also once the table has grown), nothing is remembered
// without a window, and a name declared, a change of the look-ups, or the window closing forgets
// every binding, as the window forgets its own answers. Whether a binding recorded only the scope's
// dependency comes back with it. A binding of a name only the built-in scope declares answers
// every scope while no other scope declares the name.
#include "cvxc/Semantics/typeNameAnswers.h"

#include "cvxc/eTree/Scope/declarationWatch.h"
#include "cvxc/eTree/Scope/declaredNames.h"
#include "cvxc/eTree/Scope/eScope/lookUpMemo.h"
#include "runtimeCore/symbolTable.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace cvx::compiler::scopeLinker {
namespace {

using binding = typeNameAnswers::binding;
using eTree::eScope;
using eTree::eSymbol;

// Distinct addresses that stand for scopes and declarations: the answers only compare them. The
// odd declarations stand for bindings that recorded only the scope's dependency.
struct stand {
  char scopes[4];
  char declarations[4];
  const eScope* scope(int k) const { return reinterpret_cast<const eScope*>(&scopes[k]); }
  binding bound(int k) const {
    return {{reinterpret_cast<const eTree::eMemberDeclaration*>(&declarations[k]), nullptr}, k % 2 == 1};
  }
} ids;

eSymbol symbol(const std::u16string& text) {
  return runtime::InsertSymbol(text);
}

std::optional<binding> answer(typeNameAnswers& answers, int scope, const std::u16string& name,
                              std::uint32_t arity) {
  const binding* found = answers.find(ids.scope(scope), symbol(name), arity);
  return found ? std::optional(*found) : std::nullopt;
}

TEST(TypeNameAnswers, ABindingAnswersOnlyItsOwnScopeNameAndArity) {
  typeNameAnswers answers;
  const eTree::lookUpMemo::window window;
  answers.keep(ids.scope(0), symbol(u"d"), 0, ids.bound(0));
  answers.keep(ids.scope(1), symbol(u"d"), 0, ids.bound(1));
  answers.keep(ids.scope(0), symbol(u"d"), 2, ids.bound(2));
  struct row {
    int scope;
    std::u16string name;
    std::uint32_t arity;
    std::optional<binding> found;
  };
  const row rows[] = {
      {0, u"d", 0, ids.bound(0)}, {1, u"d", 0, ids.bound(1)}, {0, u"d", 2, ids.bound(2)},
      {1, u"d", 2, std::nullopt}, {0, u"e", 0, std::nullopt}, {2, u"d", 0, std::nullopt},
      {0, u"d", 1, std::nullopt},
  };
  for (std::size_t k = 0; k < std::size(rows); ++k)
    EXPECT_EQ(answer(answers, rows[k].scope, rows[k].name, rows[k].arity), rows[k].found) << "row " << k;
}

// Each name and arity bound in three scopes, to another declaration in each: in a table this full
// the search for one passes the others' slots.
TEST(TypeNameAnswers, ManyBindingsKeepTheirOwnAnswersAsTheTableGrows) {
  typeNameAnswers answers;
  const eTree::lookUpMemo::window window;
  constexpr std::uint32_t bindings = 3000;
  const auto name = [](std::uint32_t k) { return u"n" + std::u16string(1, u'a' + k / 3 % 26); };
  for (std::uint32_t k = 0; k < bindings; ++k)
    answers.keep(ids.scope(k % 3), symbol(name(k)), k / 3, ids.bound(k % 4));
  for (std::uint32_t k = 0; k < bindings; ++k)
    ASSERT_EQ(answer(answers, k % 3, name(k), k / 3), ids.bound(k % 4)) << k;
}

// What happens after a binding is kept in an open window, and whether it is still answered.
TEST(TypeNameAnswers, WhatTheWindowForgetsTheBindingsForgetToo) {
  using eTree::lookUpMemo::window;
  struct row {
    const char* what;
    void (*after)(std::optional<window>& open);
    bool stillAnswered;
  };
  const row rows[] = {
      {"nothing", [](std::optional<window>&) {}, true},
      {"an inner window opened and closed", [](std::optional<window>&) { window inner; }, true},
      {"a name declared",
       [](std::optional<window>&) { eTree::declarationWatch::declared(runtime::InsertSymbol(u"x")); }, false},
      {"the look-ups changed", [](std::optional<window>&) { eTree::declarationWatch::lookUpsChanged(); },
       false},
      {"the window closed and another opened",
       [](std::optional<window>& open) {
         open.reset();
         open.emplace();
       },
       false},
  };
  for (const row& r : rows) {
    typeNameAnswers answers;
    std::optional<window> open;
    open.emplace();
    answers.keep(ids.scope(0), symbol(u"d"), 0, ids.bound(0));
    r.after(open);
    EXPECT_EQ(answer(answers, 0, u"d", 0).has_value(), r.stillAnswered) << r.what;
  }
}

// A binding of a name only the built-in scope declares answers every scope (and no scope's own
// question), by its name and arity; a name declared in another scope is neither kept so nor
// answered so any more, also while the window keeps its answers.
TEST(TypeNameAnswers, ABindingOfEveryScopeHoldsWhileNoOtherScopeDeclaresTheName) {
  typeNameAnswers answers;
  const eTree::lookUpMemo::window window;
  const eSymbol builtInOnly = symbol(u"onlyTheBuiltInScopeDeclaresThis");
  const eSymbol declaredBefore = symbol(u"declaredInAScopeBeforeItWasBound");
  const eSymbol declaredAfter = symbol(u"declaredInAScopeAfterItWasBound");
  eTree::declaredNames::noteDeclared(declaredBefore);
  answers.keepForEveryScope(builtInOnly, 0, ids.bound(1));
  answers.keepForEveryScope(declaredBefore, 0, ids.bound(2));
  answers.keepForEveryScope(declaredAfter, 0, ids.bound(3));
  eTree::declaredNames::noteDeclared(declaredAfter);
  const auto everywhere = [&](eSymbol name, std::uint32_t arity) {
    const binding* found = answers.findInEveryScope(name, arity);
    return found ? std::optional(*found) : std::nullopt;
  };
  EXPECT_EQ(everywhere(builtInOnly, 0), ids.bound(1));
  EXPECT_EQ(everywhere(builtInOnly, 1), std::nullopt);
  EXPECT_EQ(everywhere(declaredBefore, 0), std::nullopt);
  EXPECT_EQ(everywhere(declaredAfter, 0), std::nullopt);
  for (int scope = 0; scope < 3; ++scope)
    EXPECT_EQ(answers.find(ids.scope(scope), builtInOnly, 0), nullptr) << "scope " << scope;
}

TEST(TypeNameAnswers, NothingIsRememberedWithoutAWindowOrAfterAClear) {
  typeNameAnswers answers;
  answers.keep(ids.scope(0), symbol(u"d"), 0, ids.bound(0));
  {
    const eTree::lookUpMemo::window window;
    EXPECT_FALSE(answer(answers, 0, u"d", 0));
    answers.keep(ids.scope(0), symbol(u"d"), 0, ids.bound(0));
    EXPECT_TRUE(answer(answers, 0, u"d", 0));
    answers.clear();
    EXPECT_FALSE(answer(answers, 0, u"d", 0));
  }
  EXPECT_FALSE(answer(answers, 0, u"d", 0));
}

} // namespace
} // namespace cvx::compiler::scopeLinker
