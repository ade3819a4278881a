// A copied type-name information keeps what the original resolved: the domain, the member name,
// the domain's type parameters and the substitution in force. A copy that lost the parameters would hand back
// a declaration of a generic domain without them, and a generic synonym could no longer be unfolded through
// it.
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"
#include "eTreeTestSupport.h"
#include "entityFixture.h"

namespace cvx::compiler::eTree::testing {
namespace {

class typeNameInfoCopyTest : public entityTest {};

TEST_F(typeNameInfoCopyTest, aCopyKeepsTheResolvedDomainNameAndTypeParameters) {
  entityFixture fx(fileRegion());
  regionGuard guard(fileRegion());
  const auto* plain = static_cast<const eMemberDeclaration::domain*>(
      fx.builtinDomain(u"tree", 4, runtime::TypeKind::signedIntegralType));
  const eList<eTypeVariable> parameters = mkList<eTypeVariable>(
      {mkTypeVariable::name(eTypeVariableInfo::_new(fx.at(1)), mkName(u"Key"), true),
       mkTypeVariable::name(eTypeVariableInfo::_new(fx.at(1)), mkName(u"Value"), true)});
  const eMemberDeclaration* generic = mkMemberDeclaration::domain(plain->info, plain->name, parameters);

  eTypeNameInfo* original = eTypeNameInfo::_new(fx.at(2));
  original->setDeclaration(generic);
  const eTypeNameInfo* copy = eTypeNameInfo::_new_info(*original);

  ASSERT_TRUE(copy->isDeclared());
  EXPECT_EQ(copy->domainInfo(), original->domainInfo());
  EXPECT_EQ(copy->memberName(), original->memberName());
  const eList<eTypeVariable> copied = copy->parameters();
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_EQ(copied[0], parameters[0]);
  EXPECT_EQ(copied[1], parameters[1]);
  const auto& declaration = as<eMemberDeclaration::domain>(copy->_tryGetDeclaration());
  EXPECT_EQ(declaration.parameters.size(), 2u);

  // The substitution the name was resolved under goes with the copy, the empty one as well.
  EXPECT_EQ(copy->getTypeSubstitution(), typeSubstitution::null());
  typeSubstitution* substitution = typeSubstitution::_new(
      fx.at(2), parameters, mkList<eTypeExpression>({fx.typeName(u"integer"), fx.typeName(u"string")}));
  original->setTypeSubstitution(substitution);
  EXPECT_EQ(eTypeNameInfo::_new_info(*original)->getTypeSubstitution(), substitution);
  original->setTypeSubstitution(typeSubstitution::null());
  EXPECT_EQ(eTypeNameInfo::_new_info(*original)->getTypeSubstitution(), typeSubstitution::null());

  // A copy of a name that was never resolved stays undeclared and has no parameters.
  const eTypeNameInfo* unresolved = eTypeNameInfo::_new_info(*eTypeNameInfo::_new(fx.at(3)));
  EXPECT_FALSE(unresolved->isDeclared());
  EXPECT_EQ(unresolved->parameters().size(), 0u);
  EXPECT_EQ(unresolved->_tryGetDeclaration(), nullptr);
}

} // namespace
} // namespace cvx::compiler::eTree::testing
