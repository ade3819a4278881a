// Argument-type lists of arrow types: reads and the setter through chains of links in every
// state, and binding for type analysis (boxing of the other list's types, undo, lists whose
// chains already end in the same list, which must neither change nor loop).
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/entityException.h"
#include "eTreeTestSupport.h"
#include "typeWorld.h"

#include <functional>
#include <optional>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

using L = eTypeExpressionList;

class typeExpressionListTest : public entityTest {};

std::vector<std::u16string> texts(eList<eTypeExpression> types) {
  std::vector<std::u16string> out;
  for (const eTypeExpression* t : types) out.push_back(eTools::_typeExpression2Message(t));
  return out;
}

bool raisesFreeElement(const std::function<void()>& read) {
  try {
    read();
  } catch (const entityException& e) {
    return e.description() == u"eTypeExpressionList contains a free element" && e.operation() == u"list";
  }
  return false;
}

TEST_F(typeExpressionListTest, readsFollowLinksToTheEndOfTheChain) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  const auto two = mkList<eTypeExpression>({w.type(u"integer"), w.type(u"string")});
  eUndoSource undo;
  struct row {
    const char* name;
    std::function<L*()> make;
    std::optional<std::vector<std::u16string>> types; // nullopt: open
  };
  const row rows[] = {
      {"free", [] { return L::_free(); }, std::nullopt},
      {"fixed", [&] { return L::_fixed(two); }, std::vector<std::u16string>{u"::integer", u"::string"}},
      {"fixed empty", [] { return L::_fixed({}); }, std::vector<std::u16string>{}},
      {"linked to a free list",
       [&] {
         L* a = L::_free();
         EXPECT_TRUE(a->tryBind(undo, L::_free()));
         return a;
       },
       std::nullopt},
      {"linked twice to a list fixed later",
       [&] {
         L *a = L::_free(), *b = L::_free(), *c = L::_free();
         EXPECT_TRUE(a->tryBind(undo, b));
         EXPECT_TRUE(b->tryBind(undo, c));
         c->list(two);
         return a;
       },
       std::vector<std::u16string>{u"::integer", u"::string"}},
  };
  for (const row& r : rows) {
    const L* list = r.make();
    eList<eTypeExpression> read;
    EXPECT_EQ(list->_tryGetList(read), r.types.has_value()) << r.name;
    EXPECT_EQ(list->isOpen(), !r.types.has_value()) << r.name;
    if (r.types) {
      EXPECT_EQ(texts(list->list()), *r.types) << r.name;
      EXPECT_EQ(texts(list->_getListOrEmpty()), *r.types) << r.name;
      EXPECT_EQ(list->_getArity(), r.types->size()) << r.name;
    } else {
      EXPECT_TRUE(raisesFreeElement([&] { (void)list->list(); })) << r.name;
      EXPECT_TRUE(raisesFreeElement([&] { (void)list->_getArity(); })) << r.name;
      EXPECT_TRUE(list->_getListOrEmpty().empty()) << r.name;
    }
  }
}

TEST_F(typeExpressionListTest, theSetterFixesTheEndOfTheChainOnce) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  const auto ints = mkList<eTypeExpression>({w.type(u"integer")});
  const auto strings = mkList<eTypeExpression>({w.type(u"string")});

  L* fixed = L::_fixed(ints);
  auto [code, arguments] = caughtCoreError([&] { fixed->list(strings); });
  EXPECT_EQ(code, runtime::ErrorCode::determFactAsserted);
  EXPECT_EQ(arguments, (std::vector<std::string>{"value", "eTree/eTypeExpressionList"}));
  EXPECT_EQ(texts(fixed->list()), std::vector<std::u16string>{u"::integer"});

  // Setting a linked list sets the list it is linked to; the link stays.
  eUndoSource undo;
  L *a = L::_free(), *b = L::_free();
  ASSERT_TRUE(a->tryBind(undo, b));
  a->list(strings);
  EXPECT_EQ(a->ownState(), L::state::linked);
  EXPECT_EQ(texts(b->list()), std::vector<std::u16string>{u"::string"});
  auto [linkedCode, linkedArguments] = caughtCoreError([&] { a->list(ints); });
  EXPECT_EQ(linkedCode, runtime::ErrorCode::determFactAsserted);
  EXPECT_EQ(texts(a->list()), std::vector<std::u16string>{u"::string"});
}

TEST_F(typeExpressionListTest, bindingNeedsBoxedTypesAndIsUndone) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  struct row {
    const char* name;
    std::vector<const eTypeExpression*> other;
    bool binds;
  };
  const row rows[] = {
      {"integer and string", {w.type(u"integer"), w.type(u"string")}, true},
      {"empty", {}, true},
      {"integer64 needs a box", {w.type(u"integer"), w.type(u"integer64")}, false},
      {"a box of integer64", {w.box(w.type(u"integer64"))}, true},
      {"real needs a box", {w.type(u"real")}, false},
      {"a program 64-bit domain", {w.type(u"int64")}, false},
      {"a type variable", {w.fx.typeVariable(u"A")}, false},
      {"no type", {mkTypeExpression::notypeexpression()}, false},
      {"an object type", {mkTypeExpression::objecttype(&w.fx.scope(), {})}, true},
  };
  for (const row& r : rows) {
    eUndoSource undo;
    L* a = L::_free();
    L* b = L::_fixed(mkList<eTypeExpression>(r.other));
    EXPECT_EQ(a->tryBind(undo, b), r.binds) << r.name;
    EXPECT_EQ(a->isOpen(), !r.binds) << r.name;
    EXPECT_EQ(undo.hasActionListener(), r.binds) << r.name;
    if (r.binds) {
      // A copy of the other's types, not a link.
      EXPECT_EQ(a->ownState(), L::state::fixed) << r.name;
      EXPECT_EQ(a->_getArity(), r.other.size()) << r.name;
    }
    undo.sendAction();
    EXPECT_EQ(a->ownState(), L::state::free) << r.name;
  }
}

TEST_F(typeExpressionListTest, unboundMetaVariablesBecomeBoxesOfFreshOnes) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  const eTypeExpression* m = eTools::_mk_eTypeMetaVariable(u"T");
  eTypeMetaVariableInfo* info = as<eTypeExpression::typemetavariable>(m).info;
  eUndoSource undo;
  L* a = L::_free();
  ASSERT_TRUE(a->tryBind(undo, L::_fixed(mkList<eTypeExpression>({m}))));
  const eTypeExpression* bound = info->_tryGetType();
  ASSERT_NE(bound, nullptr);
  ASSERT_TRUE(is<eTypeExpression::boxtype>(bound));
  const eTypeExpression* inner = as<eTypeExpression::boxtype>(bound).type;
  ASSERT_TRUE(is<eTypeExpression::typemetavariable>(inner));
  EXPECT_EQ(as<eTypeExpression::typemetavariable>(inner).info->name(), u"BX");
  EXPECT_EQ(as<eTypeExpression::typemetavariable>(inner).info->_tryGetType(), nullptr);
  // A meta-variable bound to a box already is left alone.
  eUndoSource second;
  EXPECT_TRUE(L::_free()->tryBind(second, L::_fixed(mkList<eTypeExpression>({m}))));
  EXPECT_EQ(info->_tryGetType(), bound);
  undo.sendAction();
  EXPECT_EQ(info->_tryGetType(), nullptr);
  EXPECT_TRUE(a->isOpen());

  // A failure after a meta-variable keeps that binding recorded, so undo still takes it back.
  eUndoSource partial;
  L* b = L::_free();
  EXPECT_FALSE(b->tryBind(partial, L::_fixed(mkList<eTypeExpression>({m, w.type(u"integer64")}))));
  EXPECT_TRUE(b->isOpen());
  EXPECT_NE(info->_tryGetType(), nullptr);
  partial.sendAction();
  EXPECT_EQ(info->_tryGetType(), nullptr);
}

TEST_F(typeExpressionListTest, bindingByChainShape) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  const auto ints = mkList<eTypeExpression>({w.type(u"integer")});
  const auto strings = mkList<eTypeExpression>({w.type(u"string")});
  // Three lists a, b, c arranged by the row; then a.tryBind(other) is tried.
  struct lists {
    L *a, *b, *c;
  };
  struct row {
    const char* name;
    std::function<L*(lists&, eUndoSource&)> arrange; // gives the other list
    bool binds;
    bool changes; // whether the binding records an undo action
  };
  const row rows[] = {
      {"to itself, free", [](lists& l, eUndoSource&) { return l.a; }, true, false},
      {"to itself, fixed",
       [&](lists& l, eUndoSource&) {
         l.a->list(ints);
         return l.a;
       },
       true, false},
      {"to a list linked to it",
       [](lists& l, eUndoSource& u) {
         EXPECT_TRUE(l.b->tryBind(u, l.a));
         return l.b;
       },
       true, false},
      {"to a list linked to it through another",
       [](lists& l, eUndoSource& u) {
         EXPECT_TRUE(l.b->tryBind(u, l.a));
         EXPECT_TRUE(l.c->tryBind(u, l.b));
         return l.c;
       },
       true, false},
      {"while linked, to the list it is linked to",
       [](lists& l, eUndoSource& u) {
         EXPECT_TRUE(l.a->tryBind(u, l.b));
         return l.b;
       },
       true, false},
      {"while linked, to a list linked to the same end",
       [](lists& l, eUndoSource& u) {
         EXPECT_TRUE(l.a->tryBind(u, l.b));
         EXPECT_TRUE(l.c->tryBind(u, l.b));
         return l.c;
       },
       true, false},
      {"while linked, to another free list",
       [](lists& l, eUndoSource& u) {
         EXPECT_TRUE(l.a->tryBind(u, l.b));
         return l.c;
       },
       true, true},
      {"fixed, to an equal fixed list",
       [&](lists& l, eUndoSource&) {
         l.a->list(ints);
         return L::_fixed(ints);
       },
       false, false},
      {"fixed, to a free list",
       [&](lists& l, eUndoSource&) {
         l.a->list(ints);
         return l.b;
       },
       false, false},
      {"linked to a fixed list, to a free one",
       [&](lists& l, eUndoSource& u) {
         l.b->list(ints);
         EXPECT_TRUE(l.a->tryBind(u, l.b));
         return l.c;
       },
       false, false},
  };
  for (const row& r : rows) {
    lists l{L::_free(), L::_free(), L::_free()};
    eUndoSource arranging, binding;
    L* other = r.arrange(l, arranging);
    EXPECT_EQ(l.a->tryBind(binding, other), r.binds) << r.name;
    EXPECT_EQ(binding.hasActionListener(), r.changes) << r.name;
    // Every chain still ends, and both now read as one list once it is fixed.
    if (r.binds) {
      if (l.a->isOpen()) other->list(strings);
      eList<eTypeExpression> fromA, fromOther;
      ASSERT_TRUE(l.a->_tryGetList(fromA)) << r.name;
      ASSERT_TRUE(other->_tryGetList(fromOther)) << r.name;
      EXPECT_EQ(texts(fromA), texts(fromOther)) << r.name;
    }
  }
}

TEST_F(typeExpressionListTest, linkedListsShareLaterFixing) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  eUndoSource undo;
  L *a = L::_free(), *b = L::_free();
  ASSERT_TRUE(a->tryBind(undo, b));
  EXPECT_EQ(a->ownState(), L::state::linked);
  b->list(mkList<eTypeExpression>({w.type(u"integer"), w.type(u"string")}));
  EXPECT_EQ(texts(a->list()), (std::vector<std::u16string>{u"::integer", u"::string"}));
  // The other list is fixed now; a fixed list does not take a binding.
  EXPECT_FALSE(b->tryBind(undo, L::_fixed({})));
  undo.sendAction();
  EXPECT_TRUE(a->isOpen());
  EXPECT_FALSE(b->isOpen()); // fixed by its own setter, which no undo takes back
}

// A fixed list reads back the place and count of its types whatever the count (large counts are
// kept apart from the state) and however it was fixed: made so, set, or bound and, once an undo
// freed it, fixed again with another count. The items are never read here, only compared.
TEST_F(typeExpressionListTest, aFixedListReadsBackItsItemsAndCountWhateverTheCount) {
  typeWorld w(fileRegion());
  regionGuard guard(fileRegion());
  static const eTypeExpression* const items[1] = {nullptr};
  const auto holds = [](const L* list, eList<eTypeExpression> types) {
    eList<eTypeExpression> read;
    return list->_tryGetList(read) && read.items == types.items && read.count == types.count &&
           list->ownState() == L::state::fixed;
  };
  const auto two = mkList<eTypeExpression>({w.type(u"integer"), w.type(u"string")});
  for (std::uint32_t count : {0u, 1u, 7u, (1u << 25) + 3, (1u << 26) - 1, 1u << 26, (1u << 26) + 5, ~0u}) {
    const eList<eTypeExpression> types{items, count};
    EXPECT_TRUE(holds(L::_fixed(types), types)) << count;
    L* set = L::_free();
    set->list(types);
    EXPECT_TRUE(holds(set, types)) << count;
    eUndoSource undo;
    L* bound = L::_free();
    ASSERT_TRUE(bound->tryBind(undo, L::_fixed(two)));
    EXPECT_TRUE(holds(bound, two)) << count;
    undo.sendAction();
    EXPECT_TRUE(bound->isOpen()) << count;
    bound->list(types);
    EXPECT_TRUE(holds(bound, types)) << count;
    // Bound again, as a link: the count it had is no part of its chain's list.
    L* relinked = L::_free();
    L* target = L::_free();
    eUndoSource again;
    ASSERT_TRUE(relinked->tryBind(again, L::_fixed(two)));
    again.sendAction();
    ASSERT_TRUE(relinked->tryBind(again, target));
    target->list(types);
    EXPECT_EQ(relinked->ownState(), L::state::linked) << count;
    EXPECT_TRUE(holds(relinked->end(), types)) << count;
  }
}

} // namespace
} // namespace cvx::compiler::eTree::testing
