// A copied arrow-type information keeps what the original knew: its mode and calling convention
// (also when the original only knows them through the arrow type it was unified with), its
// declared arity and the predicate domain that stands for it. A copy that lost the arity or the
// domain would make a predicate value's type forget which declaration its arguments come from.
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/eTreeMake.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"

namespace cvx::compiler::eTree::testing {
namespace {

using basicTypes::predicateMode;

class arrowTypeInfoCopyTest : public entityTest {};

TEST_F(arrowTypeInfoCopyTest, aCopyKeepsModeConventionArityAndPredicateDomain) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  const eMemberDeclaration* domain = fx.builtinDomain(u"handler", 4, runtime::TypeKind::signedIntegralType);

  eArrowTypeInfo* original =
      eArrowTypeInfo::_new(fx.at(1), predicateMode::pm_determ, eCallingConvention::cc_stdcall);
  original->originalArity(3);
  original->originalPredicateDomainOpt(domain);
  const eArrowTypeInfo* copy = eArrowTypeInfo::_new_info(*original);

  EXPECT_EQ(copy->_tryGetMode(), predicateMode::pm_determ);
  EXPECT_EQ(copy->_tryGetCallingConvention(), eCallingConvention::cc_stdcall);
  EXPECT_EQ(copy->originalArity(), 3u);
  EXPECT_EQ(copy->originalPredicateDomainOpt(), domain);
}

TEST_F(arrowTypeInfoCopyTest, aCopyOfALinkedInstanceOwnsTheLinkedModeAndAnEmptyOneStaysEmpty) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  eUndoSource source;
  eArrowTypeInfo* declared =
      eArrowTypeInfo::_new(fx.at(1), predicateMode::pm_procedure, eCallingConvention::cc_c);
  eArrowTypeInfo* instance = eArrowTypeInfo::_new_instance(fx.at(2));
  ASSERT_TRUE(instance->tryUnify(source, *declared));

  const eArrowTypeInfo* copy = eArrowTypeInfo::_new_info(*instance);
  EXPECT_EQ(copy->_tryGetMode(), predicateMode::pm_procedure);
  EXPECT_EQ(copy->_tryGetCallingConvention(), eCallingConvention::cc_c);

  const eArrowTypeInfo* empty = eArrowTypeInfo::_new_info(*eArrowTypeInfo::_new_instance(fx.at(3)));
  EXPECT_EQ(empty->_tryGetMode(), std::nullopt);
  EXPECT_EQ(empty->_tryGetCallingConvention(), std::nullopt);
  EXPECT_EQ(empty->originalArity(), 0u);
  EXPECT_EQ(empty->originalPredicateDomainOpt(), nullptr);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
