// Constant data: terms whose value is completely known at compile time, so that the code
// generator can lay them out as read-only data; and the built-in operation a term calls, with
// its class (comparison or arithmetic). Deep terms are checked without machine recursion.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <optional>

namespace cvx::compiler::eTree::eTools {

using basicTypes::speciallyHandledPredicates;

// The built-in operation of the predicate that the term names, through applications and term
// references; none for any other term.
std::optional<speciallyHandledPredicates> _tryGetSpeciallyHandledPredicates_eTerm(const eTerm* term);
// eq, ne, lt, le, gt, ge and mustUnify.
bool isRelationOperation(speciallyHandledPredicates operation);
// plus, minus, mul, pow, real division, div, quot, mod and rem.
bool isArithmeticOperation(speciallyHandledPredicates operation);
bool isOperation(speciallyHandledPredicates operation);

bool isConstantData_eTerm(const eTerm* term);
// The parts that the checks of this process have looked at: what the checks of a clause cost.
std::uint64_t constantDataSteps();
// Every term passes the element rule; the empty list passes.
bool isConstantData_eTerm_list(eList<eTerm> terms);
// A name of a constant counts only when the constant's type is not held by value; any other
// element is constant data on its own terms.
bool isConstantData_TermListElement(const eTerm* term);
bool isConstantData_Literal(const eLiteral* literal);
// No object term, and a class predicate.
bool isConstantData_PredicateLiteral(const eTerm* object, const eMemberDeclaration* declaration);
bool isConstantData_NamedTerm(const eMemberDeclaration* declaration);
// Any domain but an object fact database.
bool isConstantData_DomainInfo(const eDomainInfo& domain);
// An explicit unchecked conversion of an integral literal to a type neither floating-point nor
// boxed.
bool isConstantData_conversionOperation(const eConversionInfo& conversion, const eTypeExpression* target,
                                        const eTerm* converted);

} // namespace cvx::compiler::eTree::eTools
