// Type queries over a meta-variable that is not bound yet: the queries that must know the bound
// type raise the meta-variable's "Type not set" exception, the others answer quietly, and both
// look through a bound meta-variable to its type.
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eConversions.h"
#include "cvxc/eTree/eTools/eDescriptorKinds.h"
#include "cvxc/eTree/eTools/eEquality.h"
#include "cvxc/eTree/eTools/eGenericParameters.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"
#include "cvxc/eTree/eUndoSource.h"
#include "cvxc/eTree/entityException.h"
#include "cvxc/eTree/genericNotation.h"
#include "eTreeTestSupport.h"
#include "typeWorld.h"

#include <functional>
#include <string>

namespace cvx::compiler::eTree::testing {
namespace {

// Puts a meta-variable into the type queries before and after it is bound. One test expects
// queries to raise an entityException with an exact text, which raised hands back; one expects
// plain answers; the last binds two meta-variables through trySetType and expects answers about
// the bound types. A world is set up in each test, since it supplies the basic declarations that
// the type tools read.
class unboundMetaVariableTest : public entityTest {};

using query = std::function<void(const eTypeExpression*)>;

// The text of the entity exception that `action` raises, or "" when it returns.
std::u16string raised(const std::function<void()>& action) {
  // Only entityException is turned into text; another kind of exception leaves the function and
  // fails the test.
  try {
    action();
  } catch (const entityException& e) {
    return e.qualifiedText();
  }
  return {};
}

TEST_F(unboundMetaVariableTest, FirmQueriesRaiseTheMetaVariablesException) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  const eTypeExpression* meta = eTools::_mk_eTypeMetaVariable(u"M");
  const auto number = as<eTypeExpression::typemetavariable>(meta).number;
  // The number is written as a single digit, so 3 gives (M$3). The ASSERT_LT below guards that: 12
  // would come out as 2.
  const std::u16string expected = u"eTree/eTypeMetaVariableInfo::getType: Type not set (M$" +
                                  std::u16string(1, u'0' + number % 10) + u")";
  ASSERT_LT(number, 10u);
  struct row {
    const char* name;
    query ask;
  };
  // The results are cast to void because the exception is the thing under test; a query that
  // returns yields an empty text and fails the comparison.
  const row rows[] = {
      {"compound functors", [](auto t) { (void)eTypeTools::_tryGetCompoundTypeFunctors(t); }},
      {"integral", [](auto t) { (void)eTypeTools::is_IntegralType(t); }},
      {"real or boxed real", [](auto t) { (void)eTypeTools::isBoxRealOrRealType(t); }},
      {"scope", [](auto t) { (void)eTypeTools::_tryGetScope_eTypeExpression(t); }},
      {"bit size", [](auto t) { (void)eTypeTools::_tryGetBitsSize_integralType(t); }},
      {"size in memory", [](auto t) { (void)eTypeTools::_getTypeSize_InMemory(t); }},
      {"descriptor kind", [](auto t) { (void)eTypeTools::_tryGetTypeDescriptorKind(t); }},
  };
  for (const row& r : rows) EXPECT_EQ(raised([&] { r.ask(meta); }), expected) << r.name;
}

TEST_F(unboundMetaVariableTest, SoftQueriesAnswerWithoutTheBinding) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  const eTypeExpression* meta = eTools::_mk_eTypeMetaVariable(u"M");
  EXPECT_EQ(eTypeTools::_tryGetOriginalBoxedType(meta), nullptr);
  EXPECT_FALSE(eTypeTools::is_TypeRepresentedByValue(meta));
  EXPECT_EQ(eTypeTools::_tryGetTypeVariable(meta), nullptr);
  EXPECT_FALSE(eTypeTools::isPolymorphicType_inConversion(meta));
  EXPECT_FALSE(eTypeTools::isPlatformDependentKnownType(meta));
  EXPECT_EQ(eTypeTools::_tryGetArrowTypeFromType(meta), nullptr);
  EXPECT_FALSE(eTypeTools::isIllegalTypeForCompoundFlow(meta));
  // An unknown type counts as needing a box, the one positive answer among the yes-or-no queries
  // here.
  EXPECT_TRUE(eTypeTools::isBoxNeeded(meta));
  // The same node comes back, since there is no bound type to go on to.
  EXPECT_EQ(eTypeTools::_getEffectiveType(meta), meta);
}

TEST_F(unboundMetaVariableTest, BoundMetaVariablesAreLookedThrough) {
  regionGuard guard(fileRegion());
  typeWorld w(fileRegion());
  eUndoSource undo;
  const eTypeExpression* integer = w.type(u"integer");
  const eTypeExpression* variable = w.fx.typeVariable(u"T");
  const eTypeExpression* toInteger = eTools::_mk_eTypeMetaVariable(u"I");
  const eTypeExpression* toVariable = eTools::_mk_eTypeMetaVariable(u"V");
  // Binding must succeed first: without it queries below, such as is_IntegralType, would raise as
  // in the first test.
  ASSERT_TRUE(as<eTypeExpression::typemetavariable>(toInteger).info->trySetType(undo, integer));
  ASSERT_TRUE(as<eTypeExpression::typemetavariable>(toVariable).info->trySetType(undo, variable));
  EXPECT_TRUE(eTypeTools::is_IntegralType(toInteger));
  EXPECT_EQ(eTypeTools::_tryGetBitsSize_integralType(toInteger), std::optional<std::uint32_t>(32));
  EXPECT_EQ(eTypeTools::_getTypeSize_InMemory(toInteger), 4u);
  EXPECT_TRUE(eTypeTools::is_TypeRepresentedByValue(toInteger));
  // The comparison is with the effective type of integer, since that need not be the type name
  // node itself.
  EXPECT_EQ(eTypeTools::_getEffectiveType(toInteger), eTypeTools::_getEffectiveType(integer));
  EXPECT_EQ(eTypeTools::_tryGetTypeVariable(toVariable),
            as<eTypeExpression::typevariable>(variable).variable);
  // The same query runs through two bindings: a type variable is illegal here and integer is not,
  // so the answer comes from the bound type.
  EXPECT_TRUE(eTypeTools::isIllegalTypeForCompoundFlow(toVariable));
  EXPECT_FALSE(eTypeTools::isIllegalTypeForCompoundFlow(toInteger));
}

} // namespace
} // namespace cvx::compiler::eTree::testing
