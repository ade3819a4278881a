// Literal values against numeric ranges: whether a literal lies in a type's range, whether one
// range lies inside another, the checks that report values that do not fit (c224, c504, c204),
// range texts, and the built-in type a literal value gets by itself. Integral comparisons are
// exact: each bound and value is read by its own signedness flag.
#pragma once

#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/eTree.h"

#include <string>

namespace cvx::compiler::eTree::eTypeTools {

using numericProperties = eDomainInfo::numericProperties;

// a ≥ b as numbers, each read as signed or unsigned by its own flag.
bool isGreaterOrEqual_exact(const basicTypes::compileTimeInt_ex& a, const basicTypes::compileTimeInt_ex& b);

bool isInRange_IfSameNumericProperties(basicTypes::unifyOperationKind unifyKind,
                                       const numericProperties& properties, const eLiteral* literal);
// Also an integral literal in the range of a real type.
bool isInRange_NumericProperties(basicTypes::unifyOperationKind unifyKind,
                                 const numericProperties& properties, const eLiteral* literal);
bool inRange_byProperties(basicTypes::unifyOperationKind innerKind, const numericProperties& inner,
                          basicTypes::unifyOperationKind outerKind, const numericProperties& outer);
bool inRange_eTypeExpression(const eTypeExpression* inner, const eTypeExpression* outer);

// Reports a literal that does not fit the type; never fails.
void check_eLiteral_IsInRange(const cursor& position, const eTypeExpression* type, const eLiteral* literal);
void check_NumericLiteral_IsInRange(const cursor& position, const eTypeExpression* type,
                                    const eLiteral* literal);

// The byte domain's properties and declared name, which binary-literal elements are checked with.
struct byteProperties {
  const numericProperties* properties;
  std::u16string domainName;
};
// None while the built-in byte domain is not known or has no numeric properties.
std::optional<byteProperties> _mk_ByteProperties();
void checkBinaryElementAll(const byteProperties& bytes, eList<eTerm> elements);
void checkBinaryElement(const byteProperties& bytes, const eTerm* element, const cursor& position);
void checkBinaryElement_Literal(const byteProperties& bytes, const eLiteral* literal, const cursor& position);
void checkBinaryElement_NamedTerm(const byteProperties& bytes, const eNamedTermInfo& name,
                                  const cursor& position);

// c224 for a value of a numeric type (an internal error for another type), with a "See also"
// at a program domain's declaration.
void error_ValueIsOutOfRange(const cursor& position, const eTypeExpression* type,
                             const std::u16string& valueText);
void error_ValueIsOutOfRange_ByProperties(const cursor& position, const numericProperties& properties,
                                          const std::u16string& domainName, const std::u16string& valueText);
// "[ <minimum> .. <maximum> ]".
std::u16string _getRangeImage(const numericProperties& properties);
void seeAlsoTypeDeclaration_IfNeed(const eTypeExpression* type);

// The built-in domain a value gets by itself: $integerUnsignedLiteral, unsigned,
// $integerUnsigned64Literal, unsigned64, integer or integer64 (nullptr while unknown).
const eMemberDeclaration* _getIntegralTypeDeclaration_byValue(const basicTypes::compileTimeInt_ex& value);
const eMemberDeclaration*
_getIntegralTypeDeclaration_positiveOrNull(const basicTypes::compileTimeInt_ex& value);
const eMemberDeclaration* _getIntegralTypeDeclaration_negative(const basicTypes::compileTimeInt_ex& value);
// real32 where a 4-byte real is expected and the value fits; real otherwise.
const eMemberDeclaration* _getFloatTypeDeclaration_byValue(const eTypeExpression* contextType, double value);

} // namespace cvx::compiler::eTree::eTypeTools
