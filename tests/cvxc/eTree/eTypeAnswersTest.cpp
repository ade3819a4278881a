// Remembered answers of the type queries: kept only while a freeze lives, by the address asked,
// and forgotten when the freeze ends, a region is released (its addresses come back as others) or
// a type changes (a meta-variable bound or unbound, a list of argument types fixed, linked or
// freed again).
#include "cvxc/eTree/eTools/eTypeAnswers.h"

#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eBaseInfo.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/eUndoSource.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace cvx::compiler::eTree::testing {
namespace {

class typeAnswersTest : public entityTest {
protected:
  // Asks the memo about `key`; the answer says how many computations there were so far.
  int ask(const void* key) {
    return answers_(key, [&] { return ++computed_; });
  }
  int computed() const { return computed_; }

private:
  typeAnswers::memo<int> answers_;
  int computed_ = 0;
};

TEST_F(typeAnswersTest, nothingIsRememberedWhileTypesMayChange) {
  int type = 0;
  EXPECT_EQ(ask(&type), 1);
  EXPECT_EQ(ask(&type), 2);
}

TEST_F(typeAnswersTest, aFreezeRemembersEachAddressItsOwnAnswer) {
  long long types[2] = {}; // neighbouring slots
  typeAnswers::freeze settled;
  EXPECT_EQ(ask(&types[0]), 1);
  EXPECT_EQ(ask(&types[1]), 2);
  EXPECT_EQ(ask(&types[0]), 1);
  EXPECT_EQ(ask(&types[1]), 2);
  EXPECT_EQ(computed(), 2);
}

TEST_F(typeAnswersTest, answersEndWithTheirFreeze) {
  int type = 0;
  {
    typeAnswers::freeze settled;
    EXPECT_EQ(ask(&type), 1);
  }
  EXPECT_EQ(ask(&type), 2);
  typeAnswers::freeze again;
  EXPECT_EQ(ask(&type), 3);
  EXPECT_EQ(ask(&type), 3);
}

TEST_F(typeAnswersTest, anInnerFreezeLeavesTheOuterOneRememberingAfresh) {
  int type = 0;
  typeAnswers::freeze outer;
  EXPECT_EQ(ask(&type), 1);
  { typeAnswers::freeze inner; }
  EXPECT_EQ(ask(&type), 2);
  EXPECT_EQ(ask(&type), 2);
}

TEST_F(typeAnswersTest, releasingARegionForgetsEveryAnswer) {
  typeAnswers::freeze settled;
  const void* address = nullptr;
  {
    regionGuard guard(fileRegion());
    address = eBaseInfo::_new(at(1, 1));
  }
  EXPECT_EQ(ask(address), 1);
  endSourceFile(); // the same address may now be given to something else
  EXPECT_EQ(ask(address), 2);
  EXPECT_EQ(ask(address), 2);
}

TEST_F(typeAnswersTest, addressesSharingASlotDisplaceEachOther) {
  // 256 slots by address / 8: these two share one.
  std::vector<long long> block(257);
  const void* first = &block[0];
  const void* second = &block[256];
  typeAnswers::freeze settled;
  EXPECT_EQ(ask(first), 1);
  EXPECT_EQ(ask(second), 2);
  EXPECT_EQ(ask(first), 3);
}

// Every change of a type makes the answers go, taken back or not: a remembered answer may be about
// a type that holds the changed part.
TEST_F(typeAnswersTest, everyChangeOfATypeForgetsEveryAnswer) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  fx.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
  const eTypeExpression* integer = fx.typeName(u"integer");
  const eList<eTypeExpression> integers = mkList<eTypeExpression>({integer});
  const auto bind = [&](eUndoSource& undo) {
    eTypeMetaVariableInfo* variable =
        as<eTypeExpression::typemetavariable>(eTools::_mk_eTypeMetaVariable(u"M")).info;
    EXPECT_TRUE(variable->trySetType(undo, integer));
  };
  const auto link = [&](eUndoSource& undo) {
    EXPECT_TRUE(eTypeExpressionList::_free()->tryBind(undo, eTypeExpressionList::_fixed(integers)));
  };
  const auto nothing = [](eUndoSource&) {};
  const auto takeBack = [](eUndoSource& undo) { undo.sendAction(); };
  // Each row's change follows what its preparation made (before the answer is remembered).
  const struct {
    const char* change;
    std::function<void(eUndoSource&)> prepare;
    std::function<void(eUndoSource&)> make;
  } rows[] = {
      {"a meta-variable bound", nothing, bind},
      {"a binding taken back", bind, takeBack},
      {"a list fixed", nothing, [&](eUndoSource&) { eTypeExpressionList::_free()->list(integers); }},
      {"a list linked", nothing, link},
      {"a linked list freed again", link, takeBack},
  };
  int type = 0;
  typeAnswers::freeze settled;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.change);
    eUndoSource undo;
    row.prepare(undo);
    const int before = ask(&type);
    EXPECT_EQ(ask(&type), before);
    row.make(undo);
    EXPECT_EQ(ask(&type), before + 1);
  }
}

// A query about a meta-variable answers for the type it is bound to once it is bound, and for the
// open variable again once the binding is taken back.
TEST_F(typeAnswersTest, aQueryAboutAMetaVariableAnswersForWhatItIsBoundTo) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  fx.builtinDomain(u"integer", 4, runtime::TypeKind::signedIntegralType);
  const eTypeExpression* integer = fx.typeName(u"integer");
  const eTypeExpression* variable = eTools::_mk_eTypeMetaVariable(u"M");
  typeAnswers::freeze settled;
  EXPECT_EQ(eTypeTools::_tryGetOriginalBoxedType(variable), nullptr);
  eUndoSource undo;
  ASSERT_TRUE(as<eTypeExpression::typemetavariable>(variable).info->trySetType(
      undo, mkTypeExpression::boxtype(integer)));
  EXPECT_EQ(eTypeTools::_tryGetOriginalBoxedType(variable), integer);
  undo.sendAction();
  EXPECT_EQ(eTypeTools::_tryGetOriginalBoxedType(variable), nullptr);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
