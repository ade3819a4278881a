// Where the C++-style name cannot be made: the fallback name is used (no name here), or, for the
// two states the scheme never expects, an internal error with its exact text. Deep input (a list
// type nested 10,000 deep, a namespace path of 17 names) falls back instead of exhausting the
// stack or storing 2^17 names.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eRunContext.h"
#include "manglingFixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace cvx::compiler::eTree::externalName {
namespace {

using namespace eTree::testing;
using CC = eCallingConvention;

// Gives _tryGetCPPMangling types that it has to refuse and checks for an empty optional or for the
// text of a fatalException. Every predicate is called p and, except in the namespace test, belongs
// to the class c held by owner. The queries object supplies what the mangler asks about an arrow
// type, so a type has to be entered there before mangle is called. Two tests also check a name
// just inside what is accepted.
class ManglingFallback : public ::testing::Test {
protected:
  void SetUp() override {
    messageMgr::reset();
    resetRunContext();
    fileRegion().release();
    runRegion().release();
    // Made only after the regions are released, and reset before they are released again in
    // TearDown, so the scope never spans a release. The path "\\" adds no namespace to the name.
    owner = std::make_unique<namedScope>(u"c", std::vector<std::u16string_view>{u"\\"}, false);
  }
  void TearDown() override {
    owner.reset();
    resetRunContext();
    fileRegion().release();
    runRegion().release();
  }
  std::optional<std::u16string> mangle(const eTypeExpression* type) {
    return _tryGetCPPMangling(predicateToMangle{u"p", false, owner->handle(), type}, queries);
  }
  // Only the exception counts here, so the mangled result is dropped. Without a fatalException the
  // test fails and the empty text is returned.
  std::u16string internalError(const eTypeExpression* type) {
    try {
      mangle(type);
    } catch (const messageMgr::fatalException& e) {
      return e.text();
    }
    ADD_FAILURE() << "no internal error";
    return {};
  }
  const eFlow* compoundFlow() { return mkFlow::compound(nullptr, nullptr, {}); }

  fixtureQueries queries;
  std::unique_ptr<namedScope> owner;
};

TEST_F(ManglingFallback, NoArrowTypeNoName) {
  // Neither a missing type nor a plain type name is an arrow type; both give no name rather than
  // an exception.
  EXPECT_FALSE(mangle(nullptr).has_value());
  EXPECT_FALSE(mangle(named(u"integer")).has_value());
}

TEST_F(ManglingFallback, AnyflowPatternHasNoFlowsToMangle) {
  const eTypeExpression* type = mkTypeExpression::arrowtype(nullptr, nullptr, mkEllipsisType::noellipsis(),
                                                            mkTypeExpression::notypeexpression(),
                                                            mkFlowPattern::anyflowpattern(nullptr));
  // Convention and arguments are entered by hand, so that the flow pattern is what remains to
  // cause the refusal.
  queries.conventions[&as<eTypeExpression::arrowtype>(type)] = CC::cc_ravave;
  queries.arguments[&as<eTypeExpression::arrowtype>(type)] = mkList<eTypeExpression>({named(u"integer")});
  EXPECT_FALSE(mangle(type).has_value());
}

TEST_F(ManglingFallback, CompoundFlowOnAUserDomainOrAListFallsBack) {
  EXPECT_FALSE(mangle(arrow(queries, CC::cc_ravave, {{named(u"point"), compoundFlow()}})).has_value());
  // The built-in integer is refused just like the user domain, while string with the same flow
  // raises the internal error tested below.
  EXPECT_FALSE(mangle(arrow(queries, CC::cc_ravave, {{named(u"integer"), compoundFlow()}})).has_value());
  EXPECT_FALSE(
      mangle(arrow(queries, CC::cc_ravave, {{listOf(named(u"point")), compoundFlow()}})).has_value());
}

TEST_F(ManglingFallback, ListOfATypeVariableFallsBack) {
  const eTypeExpression* variable =
      mkTypeExpression::typevariable(mkTypeVariable::name(nullptr, mkName(u"A"), false));
  // The variable is refused as the element of a list.
  EXPECT_FALSE(mangle(arrow(queries, CC::cc_ravave, {{listOf(variable), in()}})).has_value());
}

TEST_F(ManglingFallback, CompoundFlowOnAStringIsAnInternalError) {
  EXPECT_EQ(internalError(arrow(queries, CC::cc_ravave, {{named(u"string"), compoundFlow()}})),
            u"getStringMangling: Unexpected flow");
}

TEST_F(ManglingFallback, ATypeTheSchemeDoesNotKnowIsAnInternalError) {
  const eTypeExpression* integral = mkTypeExpression::integraltype(nullptr, nullptr, nullptr, nullptr);
  // The text ends with the flow, "o" for out().
  EXPECT_EQ(internalError(arrow(queries, CC::cc_ravave, {{integral, out()}})),
            u"mangleTypeExpression2: Unexpected TypeExpression or Flow: type, o");
}

TEST_F(ManglingFallback, NestedListsMangleUntilTooDeep) {
  const eTypeExpression* twoDeep = listOf(listOf(named(u"integer")));
  // Each list wraps its element in "PAU?$__list_struct@" and "@@". Inside a list integer is
  // written "Uinteger@@" and not as its short code H.
  EXPECT_EQ(mangle(arrow(queries, CC::cc_ravave, {{twoDeep, in()}})),
            u"?p@c@@SAXPAU?$__list_struct@PAU?$__list_struct@Uinteger@@@@@@@Z");
  const eTypeExpression* deep = named(u"integer");
  // Built from the inside out in a loop, so making the term needs no deep recursion either.
  for (int i = 0; i < 10000; ++i) deep = listOf(deep);
  EXPECT_FALSE(mangle(arrow(queries, CC::cc_ravave, {{deep, in()}})).has_value());
  const eTypeExpression* boxes = named(u"integer");
  // Box types nested as deeply are refused as well, so the limit is not one for lists alone.
  for (int i = 0; i < 10000; ++i) boxes = mkTypeExpression::boxtype(boxes);
  EXPECT_FALSE(mangle(arrow(queries, CC::cc_ravave, {{boxes, in()}})).has_value());
}

TEST_F(ManglingFallback, NamespacePathsBeyondSixteenNamesFallBack) {
  std::vector<std::u16string> texts;
  for (int i = 0; i < 17; ++i) texts.push_back(u"n" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
  // The views point into texts, which is complete by now; adding to it later could move the
  // strings and leave the views dangling.
  std::vector<std::u16string_view> path(texts.begin(), texts.end());
  namedScope deep{u"c", path, false};
  const eTypeExpression* type = arrow(queries, CC::cc_ravave, {});
  EXPECT_FALSE(_tryGetCPPMangling(predicateToMangle{u"p", false, deep.handle(), type}, queries).has_value());
  // Drops "nq", the innermost name, which leaves "na" to "np": sixteen names, the longest path
  // tested that still gets a name.
  path.pop_back();
  namedScope sixteen{u"c", path, false};
  const std::optional<std::u16string> name =
      _tryGetCPPMangling(predicateToMangle{u"p", false, sixteen.handle(), type}, queries);
  // Innermost first; "np@" and "nc@" end in "p@" and "c@" but are other names, written out.
  EXPECT_EQ(name, u"?p@c@np@no@nn@nm@nl@nk@nj@ni@nh@ng@nf@ne@nd@nc@nb@na@@SAXXZ");
}

} // namespace
} // namespace cvx::compiler::eTree::externalName
