// What the compile-time evaluator asks of its neighbours, as one narrow interface: type
// questions (numeric properties, machine kinds, sizes, range checks of literals), the target's
// address size, the functors of the built-in compareResult, and the hooks of phase 4's scope
// linking and semantic calculation (a constant's value, a domain's semantic, the component name
// of an external resolution, the linking of a member generated into a scope).
// defaultCalculateServices answers them from the semantic tree as it stands; phase 4 and tests
// give their own as a tree service (treeServices.h).
#pragma once

#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eTools/eTypeKinds.h"
#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cvx::compiler::calculate {

using eTree::eConstantInfo;
using eTree::eConversionInfo;
using eTree::eDomainInfo;
using eTree::eLiteral;
using eTree::eMemberDeclaration;
using eTree::eTerm;
using eTree::eTypeExpression;

// The machine kind of a type, as conversions and superfluous-conversion tests tell them apart:
// the type tools' kinds.
using typeKind = eTree::eTypeTools::typeKind;

struct numericTypeProperties {
  eDomainInfo::numericProperties properties;
  basicTypes::unifyOperationKind unifyKind;
};

class calculateServices {
public:
  virtual ~calculateServices() = default;

  // The numeric properties of the base domain of the domain a type names; empty when there are
  // none (not numeric, or not computed yet).
  virtual std::optional<numericTypeProperties> tryGetNumericTypeProperties(const eTypeExpression* type) = 0;
  virtual typeKind getTypeKind(const eTypeExpression* type) = 0;
  // The kind of the built-in basic type a type names; empty for any other type.
  virtual std::optional<typeKind> isBasicType(const eTypeExpression* type) = 0;
  virtual std::uint32_t typeSizeInMemory(const eTypeExpression* type) = 0;
  virtual bool isConversionNeeded(const eTypeExpression* from, const eTypeExpression* to) = 0;
  // c504 for a real literal and integral properties, c224 for a number out of the type's range,
  // each element of a binary against a byte; reported directly, whatever the report switch says.
  virtual void checkLiteralIsInRange(const basicTypes::cursor& at, const eTypeExpression* type,
                                     const eLiteral* literal) = 0;
  // c224 with the value's text, the type's range and the type's text.
  virtual void reportValueOutOfRange(const basicTypes::cursor& at, const eTypeExpression* type,
                                     const std::u16string& valueText) = 0;
  // Marks an explicit conversion superfluous once and gives c656 where the types call for it.
  virtual void reportSuperfluousConversion(eConversionInfo& conversion, const eTypeExpression* target,
                                           const eTypeExpression* explicitType) = 0;
  // The calling convention of a predicate's (normalised) type; empty when it is no arrow type.
  virtual std::optional<eTree::eCallingConvention>
  predicateCallingConvention(const eMemberDeclaration* member) = 0;
  virtual std::uint32_t addressSizeInBytes() = 0;
  // The functor of compareResult at position 0 (less), 1 (equal) or 2 (greater); nullptr while
  // the built-in scope has none.
  virtual const eMemberDeclaration* compareResultFunctor(int position) = 0;
  // Calculates and stores a constant's value unless it is stored; a constant reached again while
  // its value is being calculated gets fatalerror of its value term and c211.
  virtual void constantSemantic(eConstantInfo& constant) = 0;
  // Computes a domain's semantic, its numeric properties among it, unless that is done; a domain
  // reached again while its semantic is under way is c211, except a compound domain.
  virtual void domainSemantic(eDomainInfo& domain) = 0;
  // The component name of an external resolution "from" a component: the text of a string
  // literal or the string value of a named constant; otherwise c200 "String literal or constant
  // is expected" at the term and an empty text.
  virtual std::u16string getFromComponentName(const eTerm* component) = 0;
  // Resolves the names in a member declaration generated into a scope, with that scope current.
  virtual void linkMemberDeclarationWithCurrentScope(const eMemberDeclaration* member,
                                                     eTree::eScope* scope) = 0;
};

// The services in force: the tree services' calculation, or defaultCalculateServices.
calculateServices& services();

// Answers from the type tools (numeric properties, kinds, sizes) and the newest built-in scope
// (the functors of compareResult), a 4-byte target, the constant semantic as a
// recursion-checked evaluation of the value term, and component names from string literals and
// string constants.
class defaultCalculateServices : public calculateServices {
public:
  std::optional<numericTypeProperties> tryGetNumericTypeProperties(const eTypeExpression* type) override;
  typeKind getTypeKind(const eTypeExpression* type) override;
  std::optional<typeKind> isBasicType(const eTypeExpression* type) override;
  std::uint32_t typeSizeInMemory(const eTypeExpression* type) override;
  bool isConversionNeeded(const eTypeExpression* from, const eTypeExpression* to) override;
  void checkLiteralIsInRange(const basicTypes::cursor& at, const eTypeExpression* type,
                             const eLiteral* literal) override;
  void reportValueOutOfRange(const basicTypes::cursor& at, const eTypeExpression* type,
                             const std::u16string& valueText) override;
  void reportSuperfluousConversion(eConversionInfo& conversion, const eTypeExpression* target,
                                   const eTypeExpression* explicitType) override;
  std::optional<eTree::eCallingConvention>
  predicateCallingConvention(const eMemberDeclaration* member) override;
  std::uint32_t addressSizeInBytes() override { return 4; }
  const eMemberDeclaration* compareResultFunctor(int position) override;
  void constantSemantic(eConstantInfo& constant) override;
  // Nothing until phase 4 installs the domain semantic: domains keep the numeric properties
  // they were given.
  void domainSemantic(eDomainInfo&) override {}
  std::u16string getFromComponentName(const eTerm* component) override;
  // An internal error: only phase 4's scope linker can resolve names, and nothing may go on as if
  // a member had been linked.
  void linkMemberDeclarationWithCurrentScope(const eMemberDeclaration* member, eTree::eScope* scope) override;
};

// The text of a numeric range for messages: "[min..max]".
std::u16string rangeText(const eDomainInfo::numericProperties& properties);

} // namespace cvx::compiler::calculate
